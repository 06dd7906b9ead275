#pragma once
// A layout column that the sheet's header row lacks.

#include "Exceptions.h"

class EColumnNotFound : public mv::Exception {
public:
    /// "A coluna <label> não foi encontrada na planilha".
    explicit EColumnNotFound(const QString& AColumnLabel);
};
