/*
 * Routes any exception escaping an event handler to ApplicationEvents and reports the event as
 * unhandled, so unwinding stops before Qt.
 */
#include "GuardedApplication.h"

#include "ApplicationEvents.h"

namespace mv {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ApplicationEvents::instance().dispatch(std::current_exception());
        return false;
    }
}

} // namespace mv
