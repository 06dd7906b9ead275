#include "ULayoutImportacaoServico.h"

TLayoutImportacaoServico::TLayoutImportacaoServico(const QString& ACaption) : TLayoutImportacao(ACaption)
{
    using mv::data::FieldType;
    // The product is looked up by this code first and by TITULO otherwise, so only the title is
    // required.
    AddColumn(QStringLiteral("CODIGO_INTERNO"), QStringLiteral("Cód. produto"), FieldType::String, 100, false);
    AddColumn(QStringLiteral("TITULO"), QStringLiteral("Descrição do produto"), FieldType::String, 100, true);
    AddColumn(QStringLiteral("QTDE"), QStringLiteral("Quantidade"), FieldType::Integer, 0, true);
    // Optional, because empty customers are filled in by the service rule.
    AddColumn(QStringLiteral("CLIENTE"), QStringLiteral("Cliente"), FieldType::String, 60, false);
    // a date field: its text is converted by the field itself
    AddColumn(QStringLiteral("DT_PREVISTA"), QStringLiteral("Data entrega"), FieldType::Date, 0, true);
    ApplyColumnLabels();
}
