/*
 * Runs a callable, turning any exception into a dispatch to ApplicationEvents and a false result.
 */
#include "Guard.h"

#include "ApplicationEvents.h"

namespace mv {

bool runGuarded(const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (...) {
        ApplicationEvents::instance().dispatch(std::current_exception());
        return false;
    }
}

} // namespace mv
