#pragma once
// What data-aware controls and item models observe: the notifications of one dataset. Nothing is
// emitted while the dataset's controls are disabled; the last enableControls emits one
// dataSetChanged (and stateChanged when the state moved meanwhile).

#include <QObject>
#include <QPointer>

namespace mv::data {

class DataSet;
class Field;

class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr);
    explicit DataSource(DataSet* dataSet, QObject* parent = nullptr);
    ~DataSource() override;

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const { return m_dataSet.data(); }

Q_SIGNALS:
    void activeChanged(bool active);
    void stateChanged();
    /// Rows, order or structure changed as a whole: views re-read everything.
    void dataSetChanged();
    /// A value of the current row changed (field null: the whole row).
    void recordChanged(mv::data::Field* field);
    /// The current row moved; `displayRow` as in DataSet::currentDisplayRow.
    void scrolled(int displayRow);
    void rowsInserted(int first, int count);
    void rowsRemoved(int first, int count);
    void rowChanged(int displayRow);
    /// Before a post: editors write their pending values into the fields now.
    void updateData();

private:
    friend class DataSet;
    QPointer<DataSet> m_dataSet;
};

} // namespace mv::data

Q_DECLARE_OPAQUE_POINTER(mv::data::Field*)
Q_DECLARE_METATYPE(mv::data::Field*)
