/*
 * Links a data source to one dataset at a time. setDataSet detaches from the old dataset, attaches
 * to the new one and emits dataSetChanged; the destructor detaches.
 */
#include "DataSource.h"

#include "DataSet.h"

namespace mv::data {

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSource::DataSource(DataSet* dataSet, QObject* parent) : QObject(parent)
{
    setDataSet(dataSet);
}

DataSource::~DataSource()
{
    if (m_dataSet)
        m_dataSet->detachDataSource(this);
}

void DataSource::setDataSet(DataSet* dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        m_dataSet->detachDataSource(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->attachDataSource(this);
    Q_EMIT dataSetChanged();
}

} // namespace mv::data
