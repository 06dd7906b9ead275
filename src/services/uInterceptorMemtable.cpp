/*
 * Keeps an in-memory dataset and a linked client dataset (the mirror) in step, copying one row or
 * all rows in either direction. SetMirrorTable links the mirror; the copy and control methods do
 * nothing while none is linked. AtualizarDadosDataSet pushes this table's current row into the
 * mirror. AtualizarDadosMemTable pulls one row, or every row for tpInsertAll, from the mirror, and
 * AtualizarAlteradas patches only changed cells when both sides hold the same keys in the same
 * order. In each of them m_modoAtual overrides the operation passed in, and while it is
 * tpLoadingMode every copy method returns at once; pairFields, convertForField and copyFields do
 * the matching and conversion for all three.
 */
#include "uInterceptorMemtable.h"

#include "Exceptions.h"
#include "Field.h"
#include "FieldValue.h"
#include "Zarvik.Melvane.ClientDataSet.h"

#include <QLocale>
#include <QScopeGuard>

using mv::data::DataSet;
using mv::data::Field;
using mv::data::FieldKind;
using mv::data::FieldType;
namespace fieldvalue = mv::data::fieldvalue;

TFDMemTable::TFDMemTable(QObject* parent) : DataSet(parent) {}

void TFDMemTable::SetMirrorTable(TMvClientDataSet* pDataSet)
{
    // A null mirror leaves any earlier link and the mirror mode as they were.
    if (!pDataSet)
        return;
    m_mirror = pDataSet;
    m_mirrorMode = true;
}

void TFDMemTable::MirrorDataSetEnableControls(bool pEnableControls)
{
    if (!m_mirror)
        return;
    // The nested variants count the mirror itself and every dataset nested in it.
    if (pEnableControls)
        m_mirror->NestedEnableControls();
    else
        m_mirror->NestedDisableControls();
}

void TFDMemTable::MemTableEnableControls(bool pEnableControls)
{
    if (!m_mirror)
        return;
    pEnableControls ? enableControls() : disableControls();
}

void TFDMemTable::LimparRegistros()
{
    // The table is emptied by closing it and creating its storage again, not by deleting rows one
    // by one.
    if (!m_mirror)
        return;
    close();
    createDataSet();
}

void TFDMemTable::BeginBatch()
{
    // Each BeginBatch adds one disable level that a matching EndBatch removes.
    ++m_batch;
    disableControls();
}

void TFDMemTable::EndBatch()
{
    // The counter never goes below zero, so an extra EndBatch cannot enable controls that another
    // caller disabled.
    if (m_batch == 0)
        return;
    --m_batch;
    enableControls();
}

bool TFDMemTable::locateCode(DataSet& dataSet, const QString& code)
{
    // A blank code returns false without searching, so an empty key never matches a row whose key
    // is also empty.
    if (code.trimmed().isEmpty())
        return false;
    return dataSet.locate(KeyField, code, mv::data::LocateOptions{false, false});
}

namespace {
bool isBlob(FieldType type)
{
    return type == FieldType::Blob || type == FieldType::Graphic || type == FieldType::Memo || type == FieldType::WideMemo;
}

/// A number from a text with a point or a comma as its decimal mark; throws on anything else.
double numberFromText(const QString& text, const QString& fieldName)
{
    QString t = text.trimmed();
    // A comma is read as the decimal mark only when the text has no point: '1,5' becomes '1.5' and
    // reads as 1.5, while a text with both marks is passed on unchanged.
    if (t.contains(QLatin1Char(',')) && !t.contains(QLatin1Char('.')))
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    // The message quotes the untrimmed input as the caller gave it.
    if (!ok)
        throw mv::EConvertError(QStringLiteral("'%1' não é um número válido para o campo %2").arg(text, fieldName));
    return value;
}

// Runs `change` on the row being edited in `ds` and posts it; when either throws, the edit is
// cancelled so that no half-copied row stays open.
template <typename F>
void postOrCancel(DataSet& ds, F&& change)
{
    try {
        change();
        ds.post();
    } catch (...) {
        // Cancel only while the dataset is still in an edit state; the exception is rethrown
        // either way.
        if (mv::data::isEditing(ds.state()))
            ds.cancel();
        throw;
    }
}
} // namespace

QVariant TFDMemTable::convertForField(const QVariant& value, const Field& source, const Field& target)
{
    // Invalid and null values become a null QVariant before any type check, so a null stays null
    // whichever way the types cross.
    if (!value.isValid() || value.isNull())
        return QVariant();
    const bool sourceText = fieldvalue::isTextType(source.dataType());
    const bool targetText = fieldvalue::isTextType(target.dataType());
    // Text into a number: a blank text becomes null, not 0; any other text is parsed by
    // numberFromText and coerced to the target's numeric type.
    if (sourceText && fieldvalue::isNumericType(target.dataType())) {
        const QString text = value.toString();
        if (text.trimmed().isEmpty())
            return QVariant();
        return fieldvalue::coerce(numberFromText(text, target.fieldName()), target.dataType(), target.fieldName());
    }
    if (targetText && fieldvalue::isNumericType(source.dataType())) {
        // Number into text: a float or double gets the shortest form that reads back to the same
        // value (0.1 gives '0.1'); every other numeric value goes through toLongLong.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        return QString::number(value.toLongLong());
    }
    // Every other pairing, text to text and number to number included, is left to coerce.
    return fieldvalue::coerce(value, target.dataType(), target.fieldName());
}

std::vector<TFDMemTable::FieldPair> TFDMemTable::pairFields(const DataSet& table, DataSet& from, DataSet& to)
{
    std::vector<FieldPair> pairs;
    // The fields of `table` are walked, not those of `from` or `to`, so only fields this table
    // defines are copied; fieldByName on either side is where a missing name throws.
    for (Field* tableField : table.fields()) {
        if (tableField->fieldKind() != FieldKind::Data)
            continue;
        Field& source = from.fieldByName(tableField->fieldName());
        Field& target = to.fieldByName(tableField->fieldName());
        // A name that is not a data field on either side is skipped.
        if (source.fieldKind() == FieldKind::Data && target.fieldKind() == FieldKind::Data)
            pairs.push_back({&source, &target});
    }
    return pairs;
}

void TFDMemTable::copyFields(const std::vector<FieldPair>& pairs)
{
    for (const FieldPair& p : pairs) {
        const QVariant value = convertForField(p.source->value(), *p.source, *p.target);
        // Blobs are always written; other fields only when the converted value differs, so an
        // unchanged value is not set again.
        if (isBlob(p.target->dataType()) || !fieldvalue::equal(value, p.target->value()))
            p.target->setValue(value);
    }
}

void TFDMemTable::AtualizarDadosDataSet(TTypeOP pTypeOp)
{
    // Nothing is pushed during a bulk load, without a mirror, or while this table is closed.
    if (m_modoAtual == tpLoadingMode || !m_mirror || !active())
        return;
    if (fieldByName(QStringLiteral("QTDE_PECAS")).asString().isEmpty())
        return;
    // When the mode is one of the DataSet modes, it overrides pTypeOp; an edit takes the current
    // row's code as its key, and a delete takes the code stored by setCodigoEtapaParaDeletar.
    TTypeOP op = pTypeOp;
    QString key;
    switch (m_modoAtual) {
    case tpInsertModeDataSet: op = tpInsert; break;
    case tpEditModeDataset:
        op = tpEdit;
        key = fieldByName(KeyField).asString();
        break;
    case tpDeleteModeDataSet:
        op = tpDelete;
        key = m_codigoEtapaParaDeletar;
        break;
    default: break;
    }
    TMvClientDataSet& mirror = *m_mirror;
    // An edit whose code is missing from the mirror becomes an insert, and a delete of a missing
    // code does nothing. Example: editing a code not yet in the mirror appends it there.
    if (op == tpEdit || op == tpDelete) {
        if (!locateCode(mirror, key)) {
            if (op == tpDelete)
                return;
            op = tpInsert;
        }
    }
    if (op == tpInsert || op == tpEdit) {
        // The mirror's controls, with those of its nested datasets, stay disabled for the whole
        // copy, and the guard enables them again even when the copy throws.
        MirrorDataSetEnableControls(false);
        auto enable = qScopeGuard([this] { MirrorDataSetEnableControls(true); });
        postOrCancel(mirror, [&] {
            op == tpInsert ? mirror.append() : mirror.edit();
            // Fields are paired through this table's own definitions, from this table into the
            // mirror row just opened.
            copyFields(pairFields(*this, *this, mirror));
        });
    } else if (op == tpDelete) {
        MirrorDataSetEnableControls(false);
        auto enable = qScopeGuard([this] { MirrorDataSetEnableControls(true); });
        // remove acts on the mirror row that locateCode has just made current.
        mirror.remove();
    }
}

void TFDMemTable::AtualizarDadosMemTable(TMvClientDataSet* DataSet, TTypeOP pTypeOp)
{
    // Unlike the push, this does not require this table to be open.
    if (!m_mirror || m_modoAtual == tpLoadingMode || !DataSet)
        return;
    // The empty-quantity check applies only to edits started in the mirror; inserts and deletes
    // pass it.
    if (m_modoAtual == tpEditModeMemTable && DataSet->fieldByName(QStringLiteral("QTDE_PECAS")).asString().isEmpty())
        return;
    TTypeOP op = pTypeOp;
    QString key;
    switch (m_modoAtual) {
    case tpInsertModeMemTable: op = tpInsert; break;
    case tpEditModeMemTable:
        op = tpEdit;
        key = DataSet->fieldByName(KeyField).asString();
        break;
    case tpDeleteModeMemTable:
        op = tpDelete;
        key = m_codigoEtapaParaDeletar;
        break;
    default: break;
    }
    // A missing key aborts with EAbort instead of falling back to an insert as the push does.
    if ((op == tpEdit || op == tpDelete) && !locateCode(*this, key))
        throw mv::EAbort();
    const auto copyRow = [this, DataSet](bool insert) {
        // The row is opened before the source's controls are disabled; post and the field copy run
        // inside postOrCancel, so a failure cancels the opened row.
        insert ? append() : edit();
        DataSet->disableControls();
        auto enable = qScopeGuard([DataSet] { DataSet->enableControls(); });
        postOrCancel(*this, [&] { copyFields(pairFields(*this, *DataSet, *this)); });
    };
    switch (op) {
    case tpInsert:
    case tpEdit: copyRow(op == tpInsert); break;
    case tpDelete:
        // The editor deletes from its grid with this table's controls disabled; the Gantt over the
        // table must see the delete, so one level is undone (never below zero).
        if (controlsDisabled())
            enableControls();
        remove();
        break;
    case tpInsertAll: {
        // The table is rebuilt from scratch; tpLoadingMode makes every copy method return at once
        // until setModoAtual changes it.
        m_modoAtual = tpLoadingMode;
        close();
        createDataSet();
        // An empty source leaves the table empty and skips the batch and control handling.
        if (DataSet->isEmpty())
            break;
        DataSet->disableControls();
        // The guard enables the source's controls and ends the batch even when a row throws, in
        // which case the remaining rows are not loaded.
        BeginBatch();
        auto end = qScopeGuard([this, DataSet] {
            DataSet->enableControls();
            EndBatch();
        });
        // One pass over the rows where they lie: the orders' cursor never walks them, so their
        // nested datasets are not filtered again for every row.
        const std::vector<FieldPair> pairs = pairFields(*this, *DataSet, *this);
        // displayRowCount and valueAt address rows by index, so r runs over the rows as the source
        // currently shows them.
        const int rows = DataSet->displayRowCount();
        for (int r = 0; r < rows; ++r) {
            append();
            postOrCancel(*this, [&] {
                for (const FieldPair& p : pairs) {
                    // Same rule as copyFields, except that the source value is read at row r
                    // instead of at the source's cursor.
                    const QVariant value = convertForField(DataSet->valueAt(r, *p.source), *p.source, *p.target);
                    if (isBlob(p.target->dataType()) || !fieldvalue::equal(value, p.target->value()))
                        p.target->setValue(value);
                }
            });
        }
        // Both cursors end on their first row.
        first();
        DataSet->first();
        break;
    }
    case tpNone: break;
    }
}

bool TFDMemTable::AtualizarAlteradas(TMvClientDataSet* DataSet)
{
    // Nothing is compared during a bulk load, while either side is closed, or while either has a
    // row in edit; these return false just as a mismatch does.
    if (!m_mirror || !DataSet || m_modoAtual == tpLoadingMode || !active() || !DataSet->active())
        return false;
    if (mv::data::isEditing(state()) || mv::data::isEditing(DataSet->state()))
        return false;
    const int rows = DataSet->displayRowCount();
    // Different row counts mean the orders differ.
    if (rows != displayRowCount())
        return false;
    const Field& theirKey = DataSet->fieldByName(KeyField);
    const Field& ourKey = fieldByName(KeyField);
    const Field& theirCode = DataSet->fieldByName(QStringLiteral("CODIGO"));
    const Field& ourCode = fieldByName(QStringLiteral("CODIGO"));
    // Both the order code and CODIGO must agree at every index, and one mismatch returns false
    // before anything changes. Example: two swapped rows with the same codes fail at the first
    // swapped index.
    for (int r = 0; r < rows; ++r)
        if (!fieldvalue::equal(DataSet->valueAt(r, theirKey), valueAt(r, ourKey))
            || !fieldvalue::equal(DataSet->valueAt(r, theirCode), valueAt(r, ourCode)))
            return false;

    // Values are read where they lie: neither cursor walks the rows that did not change.
    const std::vector<FieldPair> pairs = pairFields(*this, *DataSet, *this);
    // Differences are collected per row first, so a row with none is never put into edit.
    std::vector<std::vector<std::pair<Field*, QVariant>>> changes;
    changes.resize(std::size_t(rows));
    bool any = false;
    for (int r = 0; r < rows; ++r)
        for (const FieldPair& p : pairs) {
            QVariant value = convertForField(DataSet->valueAt(r, *p.source), *p.source, *p.target);
            if (!fieldvalue::equal(value, valueAt(r, *p.target))) {
                changes[std::size_t(r)].emplace_back(p.target, std::move(value));
                any = true;
            }
        }
    if (any) {
        // While the patch runs, tpLoadingMode makes any copy call return at once; the guard
        // restores the earlier mode even when a row throws.
        const TTypeModoAtual before = m_modoAtual;
        m_modoAtual = tpLoadingMode;
        auto restore = qScopeGuard([this, before] { m_modoAtual = before; });
        for (int r = 0; r < rows; ++r) {
            if (changes[std::size_t(r)].empty())
                continue;
            // setRecNo counts from one, hence r + 1.
            setRecNo(r + 1);
            edit();
            postOrCancel(*this, [&] {
                for (auto& [field, value] : changes[std::size_t(r)])
                    field->setValue(value);
            });
        }
    }
    // first() also runs when nothing changed, so after a true result the caller always finds the
    // table on its first row.
    first();
    return true;
}
