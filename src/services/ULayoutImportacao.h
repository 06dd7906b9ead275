#pragma once
// The fixed columns a sheet must have for an import, and the sheet's name: one field definition
// per column in an in-memory table, its display label the column's caption.

#include "DataPacket.h"
#include "DataSet.h"

#include <QStringList>

class TLayoutImportacao {
public:
    explicit TLayoutImportacao(const QString& ACaption);
    virtual ~TLayoutImportacao();
    TLayoutImportacao(const TLayoutImportacao&) = delete;
    TLayoutImportacao& operator=(const TLayoutImportacao&) = delete;

    const QStringList& Columns() const { return FColumnDisplayLabel; }
    const QString& Caption() const { return FCaption; }
    mv::data::DataSet& LayoutDataSet() { return FLayoutDataSet; }
    const mv::data::DataSet& LayoutDataSet() const { return FLayoutDataSet; }

protected:
    void AddColumn(const QString& AFieldName, const QString& ACaption, mv::data::FieldType AType, int ASize, bool ARequired);
    /// Opens the table and gives each field the caption at its position.
    void ApplyColumnLabels();

private:
    QStringList FColumnDisplayLabel;
    QString FCaption;
    mv::data::DataSet FLayoutDataSet;
};
