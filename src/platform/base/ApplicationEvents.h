#pragma once
// One multicast dispatcher for exceptions that no code handled. Modules subscribe in order
// (the application data module shows dialogs, the connection module closes the connection);
// the silent abort is dropped before any subscriber sees it.

#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <vector>

namespace mv {

class ApplicationEvents {
public:
    using Handler = std::function<void(const std::exception_ptr&)>;

    static ApplicationEvents& instance();

    /// Adds a handler that lives as long as `owner`; returns an id for unsubscribe().
    int subscribe(QObject* owner, Handler handler);
    void unsubscribe(int id);

    /// Calls every live subscriber in subscription order. Never throws: a handler that fails is logged.
    void dispatch(const std::exception_ptr& error);

    /// Text of an exception for logs and fallbacks.
    static QString describe(const std::exception_ptr& error);

private:
    struct Entry {
        int id;
        QPointer<QObject> owner;
        bool hasOwner;
        Handler handler;
    };
    std::vector<Entry> m_entries;
    int m_nextId = 1;
};

} // namespace mv
