#pragma once
// How a sheet becomes a table: the layout's columns found in the header row (first row), the
// data rows read into a new in-memory table with type checks, and the required columns checked.
// A missing cell counts as empty, rows are read up to the sheet's last row, and every record
// keeps the sheet row it came from.

#include "Exceptions.h"

#include <QHash>
#include <QObject>
#include <QVector>
#include <memory>

namespace mv::data {
class DataSet;
}
namespace mv::sheet {
class Sheet;
}

/// A cell whose text the column refuses, or a required column left empty.
class EArgumentException : public mv::Exception {
public:
    using mv::Exception::Exception;
};

class TRegraImportacao : public QObject {
    Q_OBJECT
public:
    explicit TRegraImportacao(QObject* AOwner = nullptr);
    ~TRegraImportacao() override;

    /// MapColumns, then LoadRows: a new table of the sheet's data, kept as ValidatedMemTable.
    virtual std::shared_ptr<mv::data::DataSet> Validate(mv::data::DataSet& ALayoutDataSet, mv::sheet::Sheet& ASheet);
    /// Raises at the first Null of a required field, in field order; a table without rows fails at
    /// its first required field.
    virtual void ValidateRequired(mv::data::DataSet& ADataSet);

    /// The table of the last validation; the rule owns it and drops it on the next one.
    std::shared_ptr<mv::data::DataSet> ValidatedMemTable() const { return FValidatedMemTable; }
    /// Field name → zero-based sheet column of its header.
    const QHash<QString, int>& FieldsIndex() const { return FFieldsIndex; }
    /// The sheet row of record ARecNo (1-based) of the validated table; -1 when none.
    int LinhaPlanilha(int ARecNo) const;

    /// Trimmed, and the letters a to z in upper case (accented letters keep their case).
    static QString Normalizar(const QString& ATexto);
    /// A date and time as the user types them (the program's format settings); invalid when not.
    static QDateTime LerDataHora(const QString& ATexto);

protected:
    void MapColumns(mv::data::DataSet& ALayoutDataSet, const mv::sheet::Sheet& ASheet, mv::data::DataSet& AResult);
    void LoadRows(const mv::sheet::Sheet& ASheet, mv::data::DataSet& AResult);
    /// Drops the validated table (a failed validation keeps none).
    void LiberarValidacao();

    QHash<QString, int> FFieldsIndex;
    /// The layout's required fields among the mapped ones.
    QStringList FObrigatorios;
    std::shared_ptr<mv::data::DataSet> FValidatedMemTable;

private:
    QVector<int> FLinhas;
};
