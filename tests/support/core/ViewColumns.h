#pragma once
// Columns of a table view as the user sees them: found by field name, captions left to right.

#include "DataSetModel.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QStringList>
#include <QTableView>

namespace testing {

/// The model column of `field` (case-insensitive), -1 when the model has none.
inline int fieldColumn(const QAbstractItemModel* m, const QString& field)
{
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString().compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

/// The captions of the columns shown, in their visual order.
inline QStringList visibleCaptions(const QTableView* t)
{
    QStringList out;
    const QHeaderView* h = t->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int l = h->logicalIndex(v);
        if (!h->isSectionHidden(l))
            out << t->model()->headerData(l, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    return out;
}

} // namespace testing
