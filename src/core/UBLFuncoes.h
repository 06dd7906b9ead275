#pragma once

#include <QVariant>

/// A copy of A when flag is true, else of B (both taken as copies first).
QVariant IIfVar(bool flag, QVariant A, QVariant B);
