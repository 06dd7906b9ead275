/*
 * The nine columns of the order sheet, in sheet order; the integer and date fields take size 0.
 */
#include "ULayoutImportacaoOS.h"

TLayoutImportacaoOS::TLayoutImportacaoOS(const QString& ACaption) : TLayoutImportacao(ACaption)
{
    using mv::data::FieldType;
    // The rule copies each field's name, type, size and required flag into its validated table.
    // These calls therefore decide which cells are parsed as integers or dates, and which columns
    // may not be empty.
    AddColumn(QStringLiteral("SEQUENCIA"), QStringLiteral("Sequência"), FieldType::Integer, 0, false);
    AddColumn(QStringLiteral("SUBTITULO"), QStringLiteral("Descrição"), FieldType::String, 100, true);
    AddColumn(QStringLiteral("QTDE_UN"), QStringLiteral("Quantidade Unitária"), FieldType::Integer, 0, true);
    AddColumn(QStringLiteral("PREDECESSORAS"), QStringLiteral("Predecessora"), FieldType::String, 250, false);
    AddColumn(QStringLiteral("N_DESENHO"), QStringLiteral("Nº do desenho"), FieldType::String, 50, false);
    AddColumn(QStringLiteral("REVISAO_DESENHO"), QStringLiteral("Revisão"), FieldType::String, 20, false);
    AddColumn(QStringLiteral("POSICAO_DESENHO"), QStringLiteral("Posição"), FieldType::String, 20, false);
    AddColumn(QStringLiteral("DT_INICIO_MAIS_CEDO"), QStringLiteral("Data início mais cedo"), FieldType::DateTime, 0, false);
    // A DateTime field is parsed through LerDataHora. It is optional here, so a rule can fill it
    // when the sheet leaves it empty.
    AddColumn(QStringLiteral("DT_PREVISTA"), QStringLiteral("Data entrega"), FieldType::DateTime, 0, false);
    ApplyColumnLabels();
}
