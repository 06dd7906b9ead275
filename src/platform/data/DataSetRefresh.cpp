/*
 * Re-fetches a provider dataset by closing and opening it, then puts the cursor back. It first
 * locates the saved key values and otherwise keeps the same record number, clamped to the new
 * count. Controls stay disabled across the close, the open and the repositioning, and a scope
 * guard re-enables them even when a step throws.
 */
#include "DataSetRefresh.h"

#include "DataSet.h"
#include "Exceptions.h"
#include "Field.h"

#include <QScopeGuard>

namespace mv::data {

void refreshDataSet(DataSet& ds, const QString& keyFields)
{
    if (!ds.provider())
        throw EDatabaseError(QStringLiteral("%1: nenhum provedor de dados definido").arg(ds.objectName()));
    if (!ds.active()) {
        ds.open();
        return;
    }
    if (isEditing(ds.state()) || ds.changeCount() > 0)
        throw EDatabaseError(
            QStringLiteral("%1: há alterações pendentes; grave ou cancele antes de atualizar").arg(ds.objectName()));

    QStringList keys = splitFieldNames(keyFields);
    // With no key fields given, the fields the provider keys on (pfInKey) are used.
    if (keys.isEmpty())
        for (int i = 0; i < ds.fieldCount(); ++i)
            if (ds.field(i)->providerFlags() & pfInKey)
                keys << ds.field(i)->fieldName();
    QVariantList values;
    // An empty dataset saves no values, so locate is skipped later.
    if (!ds.isEmpty())
        for (const QString& k : keys)
            values << ds.fieldByName(k).value();
    const int recNo = ds.recNo();

    ds.disableControls();
    const auto enable = qScopeGuard([&ds] { ds.enableControls(); });
    ds.close();
    ds.open();
    if (ds.isEmpty())
        return;
    if (!values.isEmpty() && ds.locate(keys.join(u';'), values))
        return;
    // For example, a cursor on record 8 with only 5 rows left lands on record 5.
    ds.setRecNo(qBound(1, recNo, ds.recordCount()));
}

} // namespace mv::data
