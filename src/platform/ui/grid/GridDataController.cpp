/*
 * Binds a table view's data side to a data source and follows the source's signals. Each change in
 * whether the dataset is active is reported once to doActiveChanged, and every data change goes to
 * onDataChanged and dataChanged. A begin/end counter holds back the view's column rebuild until
 * the outermost endUpdate.
 */
#include "GridDataController.h"

#include "DataSet.h"
#include "DataSource.h"
#include "GridTableView.h"
#include "Guard.h"

namespace mv {

GridDataController::GridDataController(QObject* parent) : QObject(parent) {}

data::DataSource* GridDataController::dataSource() const
{
    return m_source.data();
}

data::DataSet* GridDataController::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void GridDataController::beginUpdate()
{
    ++m_updateCount;
}

void GridDataController::endUpdate()
{
    // Unbalanced ends are ignored; with begin, begin, end, end the count goes 2, 1, 0, and columns
    // apply only at 0 and only with a view attached.
    if (m_updateCount > 0 && --m_updateCount == 0 && m_view)
        m_view->applyColumns();
}

void GridDataController::doActiveChanged(bool) {}

void GridDataController::setDataSource(data::DataSource* source)
{
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = source;
    // Reset on every rebind, including to null, after the old source's connections are dropped so
    // an earlier source no longer notifies.
    m_wasActive = false;
    if (!source)
        return;
    auto onActive = [this] {
        const data::DataSet* ds = dataSet();
        const bool active = ds && ds->active();
        if (active != m_wasActive) {
            m_wasActive = active;
            runGuarded([&] { doActiveChanged(active); });
        }
    };
    // Connected before notifyDataChanged below, so on activeChanged doActiveChanged runs ahead of
    // onDataChanged, since Qt calls slots in connection order.
    m_connections << connect(source, &data::DataSource::activeChanged, this, onActive)
                  << connect(source, &data::DataSource::dataSetChanged, this, onActive);
    for (auto sig : {&data::DataSource::stateChanged, &data::DataSource::dataSetChanged})
        m_connections << connect(source, sig, this, &GridDataController::notifyDataChanged);
    m_connections << connect(source, &data::DataSource::recordChanged, this, &GridDataController::notifyDataChanged)
                  << connect(source, &data::DataSource::rowsInserted, this, &GridDataController::notifyDataChanged)
                  << connect(source, &data::DataSource::rowsRemoved, this, &GridDataController::notifyDataChanged)
                  << connect(source, &data::DataSource::activeChanged, this, &GridDataController::notifyDataChanged);
    // A dataset already open when it is bound counts as becoming active.
    onActive();
}

void GridDataController::notifyDataChanged()
{
    runGuarded([this] {
        if (onDataChanged)
            onDataChanged();
    });
    Q_EMIT dataChanged();
}

} // namespace mv
