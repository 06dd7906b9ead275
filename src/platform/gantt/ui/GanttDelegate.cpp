/*
 * Editing and painting of the Gantt tree's cells. createEditor picks an editor by the column's
 * GanttEditor kind and remembers it as the active one until destroyEditor. setEditorData and
 * setModelData tell the editor apart by its widget class and move Qt::EditRole values between it
 * and the model. paint draws from the model's display, decoration and alignment roles, using a
 * style margin asked once and cached in m_textMargin. Cells outside a GanttTreeModel, and editors
 * of an unknown widget class, fall back to QStyledItemDelegate.
 */
#include "GanttDelegate.h"

#include "GanttColor.h"
#include "GanttColumn.h"
#include "GanttTreeModel.h"
#include "UpperCaseLineEdit.h"
#include "X11Colors.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace mv::gantt {

namespace {
const GanttColumn* columnOf(const QModelIndex& index)
{
    // Null when the index belongs to another model or its column is past the model's columns, so
    // callers fall back to the stock editor.
    const auto* model = qobject_cast<const GanttTreeModel*>(index.model());
    return model && index.column() < model->columnCountTotal() ? model->column(index.column()) : nullptr;
}

QIcon swatch(const QColor& color)
{
    // A 14×14 square of the colour with a one-pixel black frame on its outer edge, used as the
    // combo items' icons.
    QPixmap pm(14, 14);
    pm.fill(color);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 13, 13);
    return QIcon(pm);
}
} // namespace

void GanttDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QWidget* view = option.widget;
    // The margin is asked of the style on the first paint only. A focus-frame margin of 2 gives 3
    // pixels on each side, and without a style it is 2 + 1 = 3 as well.
    if (m_textMargin < 0) {
        const QStyle* style = view ? view->style() : nullptr;
        m_textMargin = (style ? style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) : 2) + 1;
    }
    // Disabled cells use the disabled colours. Enabled ones use the normal colours when the window
    // is active and the inactive ones otherwise.
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                               : QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));

    QRect textRect = option.rect.adjusted(m_textMargin, 0, -m_textMargin, 0);
    const QVariant decoration = index.data(Qt::DecorationRole);
    // Colour cells get a swatch of the decoration size (16×16 if unset), centred vertically, and
    // the text then starts one margin to the right of it.
    if (decoration.typeId() == QMetaType::QColor) {
        const QSize size = option.decorationSize.isValid() ? option.decorationSize : QSize(16, 16);
        const QRect swatchRect(textRect.left(), option.rect.top() + (option.rect.height() - size.height()) / 2,
                               size.width(), size.height());
        painter->fillRect(swatchRect, decoration.value<QColor>());
        textRect.setLeft(swatchRect.right() + 1 + m_textMargin);
    }

    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty() && textRect.width() > 0) {
        const QVariant alignment = index.data(Qt::TextAlignmentRole);
        const int flags = (alignment.isValid() ? alignment.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter)) | Qt::TextSingleLine;
        const QFontMetrics& metrics = option.fontMetrics;
        // Elides only when the text is wider than the space left, so a text that fits is drawn
        // unchanged.
        const QString shown = metrics.horizontalAdvance(text) <= textRect.width()
                                  ? text
                                  : metrics.elidedText(text, option.textElideMode, textRect.width());
        painter->setFont(option.font);
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(textRect, flags, shown);
    }
    // The focused cell is framed inside its rectangle, in the highlighted-text colour when
    // selected so the frame stays visible over the highlight.
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Highlight));
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
}

void GanttDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Clears the active editor before the base class deletes the widget.
    if (editor == m_editor)
        m_editor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

QWidget* GanttDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    QWidget* editor = makeEditor(parent, option, index);
    m_editor = editor;
    return editor;
}

QWidget* GanttDelegate::makeEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    const GanttColumn* column = columnOf(index);
    if (!column)
        return QStyledItemDelegate::createEditor(parent, option, index);
    const GanttColumnSettings& s = column->settings();
    // Each GanttEditor kind returns its own widget; Text breaks out to the line edit below.
    switch (column->editorKind()) {
    case GanttEditor::Date: {
        auto* edit = new QDateEdit(parent);
        edit->setCalendarPopup(true);
        // The shown format is fixed as day/month/year.
        edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        if (s.weekNumbers)
            edit->calendarWidget()->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
        return edit;
    }
    case GanttEditor::Spin: {
        auto* spin = new QDoubleSpinBox(parent);
        // Allows up to four decimals in a range of ±1e9.
        spin->setRange(-1e9, 1e9);
        spin->setDecimals(4);
        return spin;
    }
    case GanttEditor::ColorCombo: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(false); // list only
        // Each item's data is the colour's colour ref, which setEditorData looks up and
        // setModelData writes back.
        for (const NamedColor& c : x11Colors())
            combo->addItem(swatch(c.color), c.name, colorRefFromColor(c.color));
        return combo;
    }
    case GanttEditor::Text: break;
    }
    QLineEdit* edit = s.upperCase ? new UpperCaseLineEdit(parent) : new QLineEdit(parent);
    edit->setFrame(false);
    if (s.centred)
        edit->setAlignment(Qt::AlignCenter);
    return edit;
}

void GanttDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QVariant value = index.data(Qt::EditRole);
    // The casts go from the specific editors to QLineEdit; any other widget is left to the base
    // class.
    if (auto* date = qobject_cast<QDateEdit*>(editor)) {
        const QDateTime dt = value.toDateTime();
        // An empty or invalid date opens the editor on today's date.
        date->setDate(dt.isValid() ? dt.date() : QDate::currentDate());
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const int at = value.isValid() ? combo->findData(value.toInt()) : -1;
        // A value with no matching item selects the first colour.
        combo->setCurrentIndex(std::max(at, 0));
    } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor)) {
        spin->setValue(value.toDouble());
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(value.toString());
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

void GanttDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* date = qobject_cast<QDateEdit*>(editor)) {
        // Date only: the stored time of day is kept.
        const QDateTime old = index.data(Qt::EditRole).toDateTime();
        // Only the date part is taken from the editor. The time of day comes from the old value,
        // or is midnight when there was none, and the result is built as UTC.
        model->setData(index, QDateTime(date->date(), old.isValid() ? old.time() : QTime(0, 0), Qt::UTC), Qt::EditRole);
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, combo->currentData(), Qt::EditRole);
    } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor)) {
        model->setData(index, spin->value(), Qt::EditRole);
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        const QString old = index.data(Qt::EditRole).toString();
        // Writes when the text changed, or when the stored value's nullness disagrees with the
        // text's emptiness. A null value left empty is therefore not written back as an empty
        // string, and an untouched cell stays null.
        if (line->text() != old || index.data(Qt::EditRole).isNull() != line->text().isEmpty())
            model->setData(index, line->text(), Qt::EditRole);
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
    }
}

} // namespace mv::gantt
