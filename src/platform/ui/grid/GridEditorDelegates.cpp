/*
 * Cell delegates for fields not edited as their raw value. A time of day held in a date-time is
 * shown and edited as a fixed-format time and keeps its date. A rich-text value is shown and
 * edited as plain text. setColumnDelegate binds a delegate to the columns of a named field.
 */
#include "GridEditorDelegates.h"

#include "DataSetModel.h"
#include "DataSet.h"
#include "DataSource.h"
#include "RtfText.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTimeEdit>

namespace mv {

namespace {

const QString kTimeFormat = QStringLiteral("HH:mm:ss");
const QDate kDayZero(1899, 12, 30);

// Null or any other type gives an invalid time, which callers treat as no time.
QTime timeOf(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().time();
    if (value.metaType().id() == QMetaType::QTime)
        return value.toTime();
    return QTime();
}

} // namespace

QString GridTimeDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    Q_UNUSED(locale);
    // the display role holds the field's text; the time is read from the value
    const QTime t = timeOf(value);
    if (t.isValid())
        return t.toString(kTimeFormat);
    // Without a time value, the text after the last space is shown: "30/12/1899 08:15:00" gives
    // "08:15:00", and text with no space shows whole.
    const QString text = value.toString().trimmed();
    const qsizetype space = text.lastIndexOf(u' ');
    return space >= 0 ? text.mid(space + 1) : text;
}

QWidget* GridTimeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QTimeEdit(parent);
    editor->setDisplayFormat(kTimeFormat);
    editor->setFrame(false);
    return editor;
}

void GridTimeDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* e = qobject_cast<QTimeEdit*>(editor)) {
        const QTime t = timeOf(index.data(data::DataSetModel::ValueRole));
        e->setTime(t.isValid() ? t : QTime(0, 0));
    }
}

void GridTimeDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* e = qobject_cast<QTimeEdit*>(editor);
    if (!e)
        return;
    const QVariant old = index.data(data::DataSetModel::ValueRole);
    // An unchanged time writes nothing, so the stored date and value stay as they were.
    if (timeOf(old) == e->time())
        return;
    // A valid date-time keeps its date; any other old value takes kDayZero, and the result is
    // written as UTC.
    const QDate day = old.metaType().id() == QMetaType::QDateTime && old.toDateTime().isValid() ? old.toDateTime().date() : kDayZero;
    model->setData(index, QDateTime(day, e->time(), Qt::UTC), data::DataSetModel::ValueRole);
}

QString GridRtfTextDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    // Line breaks become spaces so the cell shows one line: plain text "a\nb" displays as "a b".
    return GridCellDelegate::displayText(rtfToPlainText(value.toString()).replace(u'\n', u' '), locale);
}

QWidget* GridRtfTextDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    return editor;
}

void GridRtfTextDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* e = qobject_cast<QLineEdit*>(editor))
        e->setText(rtfToPlainText(index.data(data::DataSetModel::ValueRole).toString()));
}

void GridRtfTextDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* e = qobject_cast<QLineEdit*>(editor);
    if (!e)
        return;
    const QString old = index.data(data::DataSetModel::ValueRole).toString();
    // Compared as plain text, so closing the editor without typing leaves the stored RTF and its
    // formatting untouched.
    if (rtfToPlainText(old) == e->text())
        return;
    model->setData(index, isRtf(old) ? plainTextToRtf(e->text()) : e->text(), data::DataSetModel::ValueRole);
}

void setColumnDelegate(QAbstractItemView& view, const QString& fieldName, QAbstractItemDelegate* delegate)
{
    QAbstractItemModel* model = view.model();
    if (!model)
        return;
    // Every column whose field name matches, ignoring case, gets the delegate, not just the first.
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal, data::DataSetModel::FieldNameRole).toString().compare(fieldName, Qt::CaseInsensitive) == 0)
            view.setItemDelegateForColumn(c, delegate);
}

} // namespace mv
