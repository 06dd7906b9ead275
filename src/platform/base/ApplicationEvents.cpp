/*
 * Keeps an ordered list of exception handlers, each with an optional owner, and passes uncaught
 * exceptions to them. It drops aborts and entries whose owner is gone.
 */
#include "ApplicationEvents.h"

#include "Exceptions.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAppEvents, "mv.appevents")

namespace mv {

ApplicationEvents& ApplicationEvents::instance()
{
    static ApplicationEvents events;
    return events;
}

int ApplicationEvents::subscribe(QObject* owner, Handler handler)
{
    const int id = m_nextId++;
    // hasOwner separates a subscription without owner, kept until unsubscribed, from one whose
    // owner was destroyed and whose QPointer turned null.
    m_entries.push_back({id, owner, owner != nullptr, std::move(handler)});
    return id;
}

void ApplicationEvents::unsubscribe(int id)
{
    std::erase_if(m_entries, [id](const Entry& e) { return e.id == id; });
}

QString ApplicationEvents::describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

void ApplicationEvents::dispatch(const std::exception_ptr& error)
{
    if (!error)
        return;
    // Rethrown only to test its type: EAbort ends dispatch silently, anything else falls through.
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        return;
    } catch (...) {
    }
    std::erase_if(m_entries, [](const Entry& e) { return e.hasOwner && !e.owner; });
    if (m_entries.empty()) {
        qCWarning(lcAppEvents) << "unhandled:" << describe(error);
        return;
    }
    // A handler may subscribe or unsubscribe while it runs (a dialog's event loop): iterate a copy.
    const auto entries = m_entries;
    for (const Entry& e : entries) {
        // A handler run earlier in this pass may have destroyed this owner.
        if (e.hasOwner && !e.owner)
            continue;
        try {
            e.handler(error);
        } catch (...) {
            qCWarning(lcAppEvents) << "exception handler failed:" << describe(std::current_exception());
        }
    }
}

} // namespace mv
