#pragma once
// The two expected-error exceptions: the global handler shows them as a warning or as
// information instead of as an error.

#include "Exceptions.h"

/// An expected problem the user must act on; shown with the warning dialog.
class EWarningException : public mv::Exception {
public:
    using mv::Exception::Exception;
    ~EWarningException() override;
};

/// A hint that stops the current action (missing required fields...); shown with the information dialog.
class EInformationException : public mv::Exception {
public:
    using mv::Exception::Exception;
    ~EInformationException() override;
};
