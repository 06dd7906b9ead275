#include "GridColumn.h"

#include "GridTableView.h"

namespace mv {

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

int GridColumn::index() const
{
    return m_view->columns().indexOf(const_cast<GridColumn*>(this));
}

void GridColumn::setIndex(int index)
{
    m_view->moveColumn(this, index);
}

} // namespace mv
