#pragma once
// The service sheet "Serviços": product code, product description, quantity, customer and
// delivery date.

#include "ULayoutImportacao.h"

class TLayoutImportacaoServico : public TLayoutImportacao {
public:
    explicit TLayoutImportacaoServico(const QString& ACaption = QStringLiteral("Serviços"));
};
