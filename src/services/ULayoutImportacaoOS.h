#pragma once
// The order sheet "OS": nine columns, description and unit quantity required.

#include "ULayoutImportacao.h"

class TLayoutImportacaoOS : public TLayoutImportacao {
public:
    explicit TLayoutImportacaoOS(const QString& ACaption = QStringLiteral("OS"));
};
