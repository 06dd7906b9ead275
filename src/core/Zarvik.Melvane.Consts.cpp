#include "Zarvik.Melvane.Consts.h"

// Out of line so that each class has one home for its vtable.
EWarningException::~EWarningException() = default;
EInformationException::~EInformationException() = default;
