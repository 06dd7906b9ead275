#include "DBEdit.h"

#include "DataSet.h"
#include "Field.h"
#include "Guard.h"

namespace mv {

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::editingFinished, this, [this] { runGuarded([this] { updateRecord(); }); });
    refresh();
}

void DBEdit::setDataSource(data::DataSource* source)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        for (auto signal : {&data::DataSource::stateChanged, &data::DataSource::dataSetChanged})
            connect(source, signal, this, &DBEdit::refresh);
        connect(source, &data::DataSource::activeChanged, this, &DBEdit::refresh);
        connect(source, &data::DataSource::scrolled, this, &DBEdit::refresh);
        connect(source, &data::DataSource::recordChanged, this, [this](data::Field* f) {
            if (!f || f == field())
                refresh();
        });
        // the dataset asks before posting: whatever is typed goes into the field first
        connect(source, &data::DataSource::updateData, this, &DBEdit::updateRecord);
    }
    refresh();
}

void DBEdit::setDataField(const QString& name)
{
    m_fieldName = name;
    refresh();
}

data::Field* DBEdit::field() const
{
    data::DataSet* ds = m_source ? m_source->dataSet() : nullptr;
    return ds && ds->active() ? ds->findField(m_fieldName) : nullptr;
}

void DBEdit::updateRecord()
{
    data::Field* f = field();
    if (m_refreshing || !f || !isModified())
        return;
    const auto state = f->dataSet().state();
    if (state != data::DataSetState::Edit && state != data::DataSetState::Insert)
        return;
    setModified(false);
    if (f->text() != text())
        f->setText(text());
}

void DBEdit::refresh()
{
    data::Field* f = field();
    const auto state = f ? f->dataSet().state() : data::DataSetState::Inactive;
    const bool editing = state == data::DataSetState::Edit || state == data::DataSetState::Insert;
    m_refreshing = true;
    // a field being typed into keeps the typed text until it is written
    if (!(editing && isModified()))
        setText(f && (editing || !f->dataSet().isEmpty()) ? f->text() : QString());
    setReadOnly(!editing || (f && f->readOnly()));
    if (!editing)
        setModified(false);
    m_refreshing = false;
}

} // namespace mv
