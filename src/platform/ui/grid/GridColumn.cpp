/*
 * Holds one grid column's settings. Each simple setter emits changed() through touch only when the
 * value really differs. setOptions, setPictureProperties and setCheckBoxProperties always emit,
 * and the last two also switch the display kind. Grouping and position are not stored here: they
 * are read from and delegated to the owning GridTableView. isCheckedValue and pictureIndexOf
 * compare values as numbers when both sides parse as numbers, otherwise as text.
 */
#include "GridColumn.h"

#include "GridTableView.h"

namespace mv {

// As the view's child, the column's lifetime belongs to the view.
GridColumn::GridColumn(GridTableView* view) : QObject(view), m_view(view) {}

void GridColumn::touch()
{
    Q_EMIT changed();
}

void GridColumn::setFieldName(const QString& name)
{
    if (m_fieldName != name) {
        m_fieldName = name;
        touch();
    }
}

void GridColumn::setCaption(const QString& caption)
{
    if (m_caption != caption) {
        m_caption = caption;
        touch();
    }
}

void GridColumn::setVisible(bool visible)
{
    if (m_visible != visible) {
        m_visible = visible;
        touch();
    }
}

void GridColumn::setWidth(int width)
{
    // A negative width is stored as 0, which means the header's default width.
    width = qMax(0, width);
    if (m_width != width) {
        m_width = width;
        touch();
    }
}

void GridColumn::setReadOnly(bool readOnly)
{
    if (m_readOnly != readOnly) {
        m_readOnly = readOnly;
        touch();
    }
}

void GridColumn::setOptions(const Options& options)
{
    m_options = options;
    touch();
}

void GridColumn::setDisplayKind(DisplayKind kind)
{
    if (m_displayKind != kind) {
        m_displayKind = kind;
        touch();
    }
}

void GridColumn::setPictureProperties(const PictureProperties& properties)
{
    m_picture = properties;
    m_displayKind = DisplayKind::Picture;
    touch();
}

void GridColumn::setCheckBoxProperties(const CheckBoxProperties& properties)
{
    m_checkBox = properties;
    m_displayKind = DisplayKind::CheckBox;
    touch();
}

// The check is numeric when both sides parse, otherwise a trimmed, case-insensitive text match
// against valueChecked or displayChecked. With the defaults, "1.0" and "sim" both show ticked,
// while "2" does not.
bool GridColumn::isCheckedValue(const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return false;
    bool numberValue = false, numberChecked = false;
    const double v = value.toDouble(&numberValue);
    const double c = m_checkBox.valueChecked.toDouble(&numberChecked);
    if (numberValue && numberChecked)
        return v == c;
    const QString text = value.toString().trimmed();
    return text.compare(m_checkBox.valueChecked.toString().trimmed(), Qt::CaseInsensitive) == 0
           || (!m_checkBox.displayChecked.isEmpty() && text.compare(m_checkBox.displayChecked, Qt::CaseInsensitive) == 0);
}

int GridColumn::pictureIndexOf(const QVariant& value) const
{
    // Null values take the default picture, and so do values that no item matches.
    if (value.isNull() || !value.isValid())
        return m_picture.defaultImageIndex;
    bool valueIsNumber = false;
    const double number = value.toDouble(&valueIsNumber);
    const QString text = value.toString();
    for (const PictureItem& item : m_picture.items) {
        // Items with a null value never match, and the first matching item wins.
        if (item.value.isNull() || !item.value.isValid())
            continue;
        bool itemIsNumber = false;
        const double n = item.value.toDouble(&itemIsNumber);
        if (valueIsNumber && itemIsNumber ? n == number : item.value.toString() == text)
            return item.imageIndex;
    }
    return m_picture.defaultImageIndex;
}

int GridColumn::groupIndex() const
{
    // There is only one grouping level, so the result is either 0 or -1.
    return m_view->groupedColumn() == this ? 0 : -1;
}

void GridColumn::setGroupIndex(int index)
{
    // Any non-negative index groups by this column. A negative one ungroups only when this column
    // is the grouped one, so another column's grouping is left alone.
    if (index >= 0)
        m_view->groupByColumn(m_fieldName);
    else if (groupIndex() == 0)
        m_view->ungroup();
}

int GridColumn::index() const
{
    // The result is -1 if the view's list does not hold this column.
    return m_view->columns().indexOf(const_cast<GridColumn*>(this));
}

void GridColumn::setIndex(int index)
{
    m_view->moveColumn(this, index);
}

} // namespace mv
