/*
 * Keeps one editor in step with a field: setDataSource wires the source's signals to refresh and
 * its updateData signal to onUpdateData. field, editing, canModify and hasRecord look the field up
 * anew on each call. refresh runs the editor's onRefresh under m_refreshing, which stops re-entry
 * and lets the editor's change handlers tell a refresh from typing.
 */
#include "DBFieldLink.h"

#include "Field.h"

namespace mv {

namespace {
bool isEditingState(data::DataSetState state)
{
    return state == data::DataSetState::Edit || state == data::DataSetState::Insert;
}
} // namespace

void DBFieldLink::setDataSource(data::DataSource* source)
{
    // Dropping every connection from the old source stops it from refreshing or writing through
    // this link.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &data::DataSource::stateChanged, this, &DBFieldLink::refresh);
        connect(source, &data::DataSource::dataSetChanged, this, &DBFieldLink::refresh);
        connect(source, &data::DataSource::activeChanged, this, &DBFieldLink::refresh);
        connect(source, &data::DataSource::scrolled, this, &DBFieldLink::refresh);
        connect(source, &data::DataSource::recordChanged, this, [this](data::Field* f) {
            // A null field stands for a change of the whole row; otherwise only a change to this
            // link's own field refreshes.
            if (!f || f == field())
                refresh();
        });
        // the dataset asks before posting: whatever is typed goes into the field first
        connect(source, &data::DataSource::updateData, this, [this] {
            // Skipped during a refresh, so the editor never writes while it is still showing the
            // field.
            if (onUpdateData && !m_refreshing)
                onUpdateData();
        });
    }
    refresh();
}

void DBFieldLink::setDataField(const QString& name)
{
    m_fieldName = name;
    refresh();
}

void DBFieldLink::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    refresh();
}

data::Field* DBFieldLink::field() const
{
    data::DataSet* ds = m_source ? m_source->dataSet() : nullptr;
    // A closed dataset, or a name no field has, yields null.
    return ds && ds->active() ? ds->findField(m_fieldName) : nullptr;
}

bool DBFieldLink::editing() const
{
    const data::Field* f = field();
    return f && isEditingState(f->dataSet().state());
}

bool DBFieldLink::canModify() const
{
    const data::Field* f = field();
    return !m_readOnly && f && !f->readOnly() && isEditingState(f->dataSet().state());
}

bool DBFieldLink::hasRecord() const
{
    const data::Field* f = field();
    return f && (isEditingState(f->dataSet().state()) || !f->dataSet().isEmpty());
}

void DBFieldLink::refresh()
{
    // A nested refresh while onRefresh runs is dropped, not run again.
    if (!onRefresh || m_refreshing)
        return;
    m_refreshing = true;
    try {
        onRefresh();
    } catch (...) {
        m_refreshing = false;
        throw;
    }
    m_refreshing = false;
}

} // namespace mv
