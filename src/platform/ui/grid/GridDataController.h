#pragma once
// The data side of a table view: the data source it shows and the notifications the view acts
// on. Descendants add behaviour on activation through doActiveChanged() (automatic columns).

#include <QObject>
#include <QPointer>
#include <functional>

namespace mv::data {
class DataSet;
class DataSource;
} // namespace mv::data

namespace mv {

class GridTableView;

class GridDataController : public QObject {
    Q_OBJECT
public:
    explicit GridDataController(QObject* parent = nullptr);

    data::DataSource* dataSource() const;
    data::DataSet* dataSet() const;
    GridTableView* view() const { return m_view; }

    /// Called whenever rows, values or the dataset's state changed.
    std::function<void()> onDataChanged;

    /// Nested begin/end of an update: the view applies its columns once, at the last end.
    void beginUpdate();
    void endUpdate();
    bool updating() const { return m_updateCount > 0; }

Q_SIGNALS:
    void dataChanged();

protected:
    /// The dataset became active (or inactive). The base does nothing.
    virtual void doActiveChanged(bool active);

private:
    friend class GridTableView;
    void setView(GridTableView* view) { m_view = view; }
    void setDataSource(data::DataSource* source);
    void notifyDataChanged();

    GridTableView* m_view = nullptr;
    QPointer<data::DataSource> m_source;
    QList<QMetaObject::Connection> m_connections;
    int m_updateCount = 0;
    bool m_wasActive = false;
};

} // namespace mv
