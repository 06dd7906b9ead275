#pragma once
// A line edit bound to one field of a data source: it shows the current row's value, takes
// typing only while the dataset edits or inserts, and writes the text into the field when the
// editing finishes (focus out, Return) or the dataset is about to post.

#include "DataSet.h"
#include "DataSource.h"

#include <QLineEdit>
#include <QPointer>

namespace mv {

class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);

    void setDataSource(data::DataSource* source);
    data::DataSource* dataSource() const { return m_source; }
    void setDataField(const QString& name);
    const QString& dataField() const { return m_fieldName; }
    /// The bound field, or null (no dataset, closed, or no such field).
    data::Field* field() const;

    /// Writes the typed text into the field when it differs; raises what the field raises.
    void updateRecord();

private:
    void refresh();

    QPointer<data::DataSource> m_source;
    QString m_fieldName;
    bool m_refreshing = false;
};

} // namespace mv
