#pragma once
// The error of the packet and in-memory table codecs.

#include "Exceptions.h"

namespace mv::data {

/// Malformed codec input, or a value that its field type cannot carry.
class ECodecError : public mv::EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

} // namespace mv::data
