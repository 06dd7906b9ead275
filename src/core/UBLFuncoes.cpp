/*
 * Picks one of two by-value variants by a flag, moving the chosen one out.
 */
#include "UBLFuncoes.h"

QVariant IIfVar(bool flag, QVariant A, QVariant B)
{
    return flag ? std::move(A) : std::move(B);
}
