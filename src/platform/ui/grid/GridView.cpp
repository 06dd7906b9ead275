/*
 * Keeps the view's grid pointer and runs doLoaded() only on the first loaded() call.
 */
#include "GridView.h"

#include "GridControl.h"

namespace mv {

GridView::GridView(QWidget* parent) : QWidget(parent) {}

GridControl* GridView::gridControl() const
{
    return m_grid.data();
}

void GridView::loaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    doLoaded();
}

} // namespace mv
