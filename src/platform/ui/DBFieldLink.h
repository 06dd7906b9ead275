#pragma once
// What every data-aware editor shares: the binding to one field of a data source, the moments
// it must show the field again (state change, scroll, a change of the row or of that field, a
// reopen) and the moment it must write what is typed (the dataset is about to post). An editor
// takes input only while the dataset edits or inserts, the field is writable and the editor
// itself is not set read-only.

#include "DataSet.h"
#include "DataSource.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace mv {

class DBFieldLink : public QObject {
    Q_OBJECT
public:
    DBFieldLink() = default;

    void setDataSource(data::DataSource* source);
    data::DataSource* dataSource() const { return m_source; }
    void setDataField(const QString& name);
    const QString& dataField() const { return m_fieldName; }
    /// The bound field, or null (no dataset, closed, or no such field).
    data::Field* field() const;

    /// The editor's own read-only switch, on top of the dataset's state.
    void setReadOnly(bool readOnly);
    bool readOnly() const { return m_readOnly; }

    /// The dataset edits or inserts.
    bool editing() const;
    /// Editing, the field writable and the editor not read-only.
    bool canModify() const;
    /// The current row has values to show (the dataset edits, or it holds rows).
    bool hasRecord() const;
    /// True while onRefresh runs, so that an editor's change signals can tell a refresh from typing.
    bool refreshing() const { return m_refreshing; }

    /// Shows the field again; runs onRefresh.
    void refresh();

    /// Shows the field's value and state in the editor.
    std::function<void()> onRefresh;
    /// Writes a pending typed value into the field (it may raise what the field raises).
    std::function<void()> onUpdateData;

private:
    QPointer<data::DataSource> m_source;
    QString m_fieldName;
    bool m_readOnly = false;
    bool m_refreshing = false;
};

/// A widget type made data-aware: the binding's settings on the widget itself. `Widget` is a
/// Qt widget class; the derived editor fills the link's two hooks.
template <class Widget>
class DBControl : public Widget {
public:
    explicit DBControl(QWidget* parent = nullptr) : Widget(parent) {}

    void setDataSource(data::DataSource* source) { m_link.setDataSource(source); }
    data::DataSource* dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString& name) { m_link.setDataField(name); }
    const QString& dataField() const { return m_link.dataField(); }
    data::Field* field() const { return m_link.field(); }
    /// Never takes input, whatever the dataset's state.
    void setDataReadOnly(bool readOnly) { m_link.setReadOnly(readOnly); }
    bool dataReadOnly() const { return m_link.readOnly(); }
    /// Writes what is typed into the field now (a save calls this through the dataset).
    void updateRecord()
    {
        if (m_link.onUpdateData && !m_link.refreshing())
            m_link.onUpdateData();
    }

protected:
    DBFieldLink m_link;
};

} // namespace mv
