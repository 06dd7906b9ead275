/*
 * Fills a combo-box editor for a look-up cell from a second cursor on the list dataset. Each item
 * shows the list field and stores the key under kKeyRole, with a table popup when a second column
 * is given. setEditorData selects the item whose key matches the cell, setModelData writes the
 * chosen key back, and destroyEditor passes the chosen text to afterClose. Closing the popup
 * queues a commit and close, and the event filter turns wheel turns over the editor into grid
 * scrolling.
 */
#include "GridLookupDelegate.h"

#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "Field.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QWheelEvent>

namespace mv {

namespace {

// Item role that holds a row's key field value; the display role holds the list field's text.
constexpr int kKeyRole = Qt::UserRole + 1;

} // namespace

void GridLookupComboBox::hidePopup()
{
    QComboBox::hidePopup();
    Q_EMIT listClosed();
}

GridLookupDelegate::GridLookupDelegate(data::DataSet& list, const QString& keyField, const QString& listField,
                                       const QString& secondColumn, QObject* parent)
    : QStyledItemDelegate(parent), m_list(&list), m_key(keyField), m_text(listField), m_second(secondColumn)
{
}

QWidget* GridLookupDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    // With no editor returned, the cell is not edited. m_list is a QPointer, so it is null once
    // the list is gone.
    if (!m_list || !m_list->active() || (canEdit && !canEdit()))
        return nullptr;
    // Runs before the clone is made, so filter changes made here decide which rows are listed.
    if (beforeOpen)
        beforeOpen();
    auto* combo = new GridLookupComboBox(parent);
    auto* model = new QStandardItemModel(combo);
    // The list's rows as the filter leaves them, read through a second cursor.
    data::DataSet rows;
    rows.cloneCursor(*m_list);
    rows.setFilter(m_list->filter());
    // The clone is given the list's filter text and its on/off flag, so it lists the same rows as
    // the list.
    rows.setFiltered(m_list->filtered());
    for (rows.first(); !rows.eof(); rows.next()) {
        QList<QStandardItem*> line;
        auto* text = new QStandardItem(rows.fieldByName(m_text).asString());
        text->setData(rows.fieldByName(m_key).value(), kKeyRole);
        line << text;
        if (!m_second.isEmpty())
            line << new QStandardItem(rows.fieldByName(m_second).asString());
        model->appendRow(line);
    }
    combo->setModel(model);
    combo->setModelColumn(0);
    if (!m_second.isEmpty()) {
        auto* view = new QTableView(combo);
        view->horizontalHeader()->hide();
        view->verticalHeader()->hide();
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setShowGrid(false);
        combo->setView(view);
        view->resizeColumnsToContents();
    }
    // Wheel events on the editor go to eventFilter below. The const_cast is needed because
    // createEditor is const while the filter and the connection need a non-const object.
    combo->installEventFilter(const_cast<GridLookupDelegate*>(this));
    // A row picked in the open list goes into the cell at once; typing only moves the choice
    // until Enter or leaving the cell.
    auto* self = const_cast<GridLookupDelegate*>(this);
    connect(combo, &GridLookupComboBox::listClosed, self, [self, combo] {
        // Deferred to the event loop so that the popup finishes closing first. The QPointer skips
        // the call if the editor was destroyed in the meantime. Escape also lands here, but
        // setModelData then finds no new key and writes nothing.
        QMetaObject::invokeMethod(
            self,
            [self, combo = QPointer<QComboBox>(combo)] {
                if (!combo)
                    return;
                Q_EMIT self->commitData(combo);
                Q_EMIT self->closeEditor(combo, QAbstractItemDelegate::NoHint);
            },
            Qt::QueuedConnection);
    });
    return combo;
}

void GridLookupDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return;
    const QVariant key = index.data(data::DataSetModel::ValueRole);
    int found = -1;
    for (int i = 0; i < combo->count(); ++i)
        if (!key.isNull() && combo->itemData(i, kKeyRole).toString() == key.toString()) {
            found = i;
            break;
        }
    combo->setCurrentIndex(found);
}

void GridLookupDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo || combo->currentIndex() < 0)
        return;
    const QVariant key = combo->itemData(combo->currentIndex(), kKeyRole);
    // An unchanged key is not written, so closing the list on the current row leaves the record
    // untouched.
    if (key.toString() == index.data(data::DataSetModel::ValueRole).toString())
        return;
    model->setData(index, key, Qt::EditRole);
}

void GridLookupDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && afterClose)
        afterClose(combo->currentIndex() >= 0 ? combo->currentText() : QString());
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool GridLookupDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        auto* editor = qobject_cast<QWidget*>(watched);
        // The cell's view is the editor's parent's parent (the editor sits in the viewport).
        QWidget* viewport = editor ? editor->parentWidget() : nullptr;
        // Returning true below keeps the wheel from reaching the combo, where it would change the
        // row. A fresh copy of the event goes to the editor's parent instead, so the grid scrolls.
        Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (viewport) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            QWheelEvent copy(wheel->position(), wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                             wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted());
            QCoreApplication::sendEvent(viewport, &copy);
        }
        return true;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

} // namespace mv
