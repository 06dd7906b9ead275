#include "Provider.h"

namespace mv::data {

Provider::~Provider() = default;

} // namespace mv::data
