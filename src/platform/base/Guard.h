#pragma once
// Every action, timer, button and event handler runs through runGuarded: an exception it raises
// is caught here and passed to ApplicationEvents, never left to unwind through Qt.

#include <QObject>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace mv {

/// Runs `fn`; returns false when it raised (the exception has been dispatched).
bool runGuarded(const std::function<void()>& fn);

namespace detail {
// Calls f with the longest leading part of the arguments it accepts, as Qt does for slots
// (a signal may carry more arguments than the slot takes, or a private tag).
template <typename F, typename Tuple, std::size_t... I>
void callPrefix(F& f, Tuple& args, std::index_sequence<I...>)
{
    if constexpr (std::is_invocable_v<F&, std::tuple_element_t<I, Tuple>...>)
        std::invoke(f, std::get<I>(std::move(args))...);
    else if constexpr (sizeof...(I) > 0)
        callPrefix(f, args, std::make_index_sequence<sizeof...(I) - 1>{});
    else
        static_assert(sizeof...(I) > 0, "the slot takes none of the signal's arguments");
}
} // namespace detail

/// Wraps a callable so that calling it runs guarded.
template <typename F>
auto guarded(F fn)
{
    return [fn = std::move(fn)](auto&&... args) mutable {
        runGuarded([&] {
            auto tuple = std::forward_as_tuple(std::forward<decltype(args)>(args)...);
            detail::callPrefix(fn, tuple, std::make_index_sequence<sizeof...(args)>{});
        });
    };
}

/// QObject::connect with the slot run guarded.
template <typename Sender, typename Signal, typename F>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, const QObject* context, F fn,
                                       Qt::ConnectionType type = Qt::AutoConnection)
{
    return QObject::connect(sender, signal, context, guarded(std::move(fn)), type);
}

} // namespace mv
