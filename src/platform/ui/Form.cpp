#include "Form.h"

namespace mv {

Form::Form(QWidget* parent) : QDialog(parent) {}

void Form::construct()
{
    if (m_constructed)
        return;
    m_constructed = true;
    afterConstruction();
}

void Form::showEvent(QShowEvent* event)
{
    construct();
    QDialog::showEvent(event);
}

} // namespace mv
