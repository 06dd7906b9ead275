/*
 * Shows the rows of a list dataset through a DataSetModel and stores the chosen row's key in the
 * bound field. setListSource builds the model and refreshes on each model reset, insert, removal
 * or data change. rebuildColumns maps listFields to model columns and switches the pop-up between
 * a list and a table. refreshFromField finds the row holding the field's value through rowOfKey;
 * choose writes the key of the activated row, then shows the field again. Key and list columns are
 * matched by field name, ignoring case, on every call.
 */
#include "DBLookupComboBox.h"

#include "DataSetModel.h"
#include "Field.h"
#include "Guard.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QStringListModel>
#include <QTableView>

namespace mv {

DBLookupComboBox::DBLookupComboBox(QWidget* parent) : DBControl<QComboBox>(parent)
{
    setEditable(false);
    m_link.onRefresh = [this] { refreshFromField(); };
    // activated is emitted only for the user's choices, not for setCurrentIndex in
    // refreshFromField, so a refresh never writes.
    connect(this, &QComboBox::activated, this, [this](int row) { runGuarded([this, row] { choose(row); }); });
    m_link.refresh();
}

void DBLookupComboBox::setListSource(data::DataSource* source)
{
    m_listSource = source;
    m_model = source ? new data::DataSetModel(source, this) : nullptr;
    // the combo frees the model it replaces when it is its parent
    setModel(m_model ? static_cast<QAbstractItemModel*>(m_model) : new QStringListModel(this));
    if (m_model) {
        // after the combo's own handling: the row shown is the bound field's again
        connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
            // Columns are mapped again because a reset may bring other columns.
            rebuildColumns();
            m_link.refresh();
        });
        // Rows added or removed move the indexes, so the shown row is looked up again by its key.
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(m_model, signal, this, [this] { m_link.refresh(); });
        connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { m_link.refresh(); });
    }
    rebuildColumns();
    m_link.refresh();
}

void DBLookupComboBox::setKeyField(const QString& name)
{
    m_keyField = name;
    m_link.refresh();
}

void DBLookupComboBox::setListFields(const QString& names)
{
    m_listFields = names;
    rebuildColumns();
    m_link.refresh();
}

int DBLookupComboBox::columnOf(const QString& name) const
{
    if (!m_model)
        return -1;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_model->headerData(c, Qt::Horizontal, data::DataSetModel::FieldNameRole).toString().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void DBLookupComboBox::rebuildColumns()
{
    if (!m_model)
        return;
    QList<int> shown;
    // Example: "id; name;;city" gives three trimmed names with the empty part skipped; names no
    // column has are dropped.
    for (const QString& name : m_listFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (const int c = columnOf(name.trimmed()); c >= 0)
            shown << c;
    // With no known list field, the model column and the view stay as they were.
    if (shown.isEmpty())
        return;
    setModelColumn(shown.first());
    if (shown.size() == 1) {
        // A single shown field swaps a table view left from an earlier setting back for a plain
        // list.
        if (qobject_cast<QTableView*>(view()))
            setView(new QListView(this));
        return;
    }
    // several list fields: the open list shows them side by side
    auto* table = qobject_cast<QTableView*>(view());
    if (!table) {
        table = new QTableView(this);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->verticalHeader()->hide();
        table->horizontalHeader()->hide();
        table->setShowGrid(false);
        setView(table);
    }
    // Each column outside listFields is hidden, the key column too when it is not listed.
    for (int c = 0; c < m_model->columnCount(); ++c)
        table->setColumnHidden(c, !shown.contains(c));
    table->resizeColumnsToContents();
}

int DBLookupComboBox::rowOfKey(const QVariant& key) const
{
    const int keyColumn = columnOf(m_keyField);
    // An invalid key matches no row.
    if (!m_model || keyColumn < 0 || !key.isValid())
        return -1;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QVariant v = m_model->data(m_model->index(r, keyColumn), data::DataSetModel::ValueRole);
        QVariant k = key;
        // Values compare first as they are, then after converting the key to the column's type, so
        // an integer key 7 finds a text column holding "7"; k is copied afresh each row because
        // convert changes it in place.
        if (v.isValid() && (v == k || (k.convert(v.metaType()) && v == k)))
            return r;
    }
    return -1;
}

QVariant DBLookupComboBox::currentKey() const
{
    const int keyColumn = columnOf(m_keyField);
    if (!m_model || keyColumn < 0 || currentIndex() < 0)
        return QVariant();
    return m_model->data(m_model->index(currentIndex(), keyColumn), data::DataSetModel::ValueRole);
}

void DBLookupComboBox::refreshFromField()
{
    const data::Field* f = field();
    // With no record, or no row holding the value, index -1 shows nothing.
    setCurrentIndex(m_link.hasRecord() ? rowOfKey(f->value()) : -1);
}

void DBLookupComboBox::choose(int row)
{
    data::Field* f = field();
    const int keyColumn = columnOf(m_keyField);
    // Every condition is checked before reading the key, so a choice outside editing writes
    // nothing.
    if (f && m_link.canModify() && m_model && keyColumn >= 0 && row >= 0) {
        const QVariant key = m_model->data(m_model->index(row, keyColumn), data::DataSetModel::ValueRole);
        if (f->value() != key)
            f->setValue(key);
    }
    // refused, or not editing: the box shows the field again
    m_link.refresh();
}

void DBLookupComboBox::showPopup()
{
    // Outside editing the list never opens.
    if (m_link.canModify())
        QComboBox::showPopup();
}

void DBLookupComboBox::keyPressEvent(QKeyEvent* event)
{
    // Tab and Backtab still pass so the focus can move on; other ignored keys go to the parent.
    if (!m_link.canModify() && event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void DBLookupComboBox::wheelEvent(QWheelEvent* event)
{
    // An ignored wheel event goes to the parent, which can then scroll instead.
    if (!m_link.canModify()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void DBLookupComboBox::hidePopup()
{
    // closedUp is emitted after the base hides the list, whether or not a row was activated.
    QComboBox::hidePopup();
    Q_EMIT closedUp();
}

} // namespace mv
