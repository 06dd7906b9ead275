#include "Form.h"

#include "grid/GridControl.h"

namespace mv {

Form::Form(QWidget* parent) : QDialog(parent) {}

void Form::construct()
{
    if (m_constructed)
        return;
    m_constructed = true;
    // the grids declared are complete before any construction step looks at them
    for (GridControl* grid : findChildren<GridControl*>())
        grid->loaded();
    afterConstruction();
    created();
}

void Form::showEvent(QShowEvent* event)
{
    construct();
    QDialog::showEvent(event);
}

} // namespace mv
