#pragma once
// What a call under test raises, as text a test can compare.

#include "Exceptions.h"

#include <QString>

namespace testing {

/// The message of the mv::Exception `run` raises, or "" when it raises nothing. Any other
/// exception goes through and fails the test.
template <typename F>
QString failureOf(F&& run)
{
    try {
        run();
    } catch (const mv::Exception& e) {
        return e.message();
    }
    return {};
}

} // namespace testing
