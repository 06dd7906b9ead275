/*
 * Describes an import sheet as an in-memory table. Subclasses call AddColumn once per column and
 * then ApplyColumnLabels, which opens the table and gives each field its caption by position.
 */
#include "ULayoutImportacao.h"

#include "Field.h"

TLayoutImportacao::TLayoutImportacao(const QString& ACaption) : FCaption(ACaption)
{
    FLayoutDataSet.setObjectName(QStringLiteral("FLayoutDataSet"));
}

TLayoutImportacao::~TLayoutImportacao() = default;

void TLayoutImportacao::AddColumn(const QString& AFieldName, const QString& ACaption, mv::data::FieldType AType, int ASize,
                                  bool ARequired)
{
    // The caption and the field are added at the same index, and ApplyColumnLabels relies on that
    // pairing.
    FColumnDisplayLabel << ACaption;
    FLayoutDataSet.addField(AFieldName, AType, ASize).setRequired(ARequired);
}

void TLayoutImportacao::ApplyColumnLabels()
{
    FLayoutDataSet.createDataSet();
    const QList<mv::data::Field*> campos = FLayoutDataSet.fields();
    // Pairs fields and captions by index, stopping at the shorter list.
    for (int i = 0; i < campos.size() && i < FColumnDisplayLabel.size(); ++i)
        campos[i]->setDisplayLabel(FColumnDisplayLabel[i]);
}
