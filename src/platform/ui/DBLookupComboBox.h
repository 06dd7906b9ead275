#pragma once
// A combo box that picks a row of a list dataset and stores its key in the bound field. The list
// is read through a model over the list's data source (the combo holds no rows of its own);
// `listFields` (";"-separated) are the columns shown, the first of them in the closed box. It
// follows the bound field, and takes a choice only while the dataset edits. It tells when its
// list closes.

#include "DBFieldLink.h"

#include <QComboBox>
#include <QPointer>

namespace mv {
namespace data {
class DataSetModel;
}

class DBLookupComboBox : public DBControl<QComboBox> {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget* parent = nullptr);

    void setListSource(data::DataSource* source);
    data::DataSource* listSource() const { return m_listSource; }
    void setKeyField(const QString& name);
    const QString& keyField() const { return m_keyField; }
    void setListFields(const QString& names);
    const QString& listFields() const { return m_listFields; }

    /// The key of the row shown, null when none.
    QVariant currentKey() const;
    /// The list row whose key is `key`, -1 when none.
    int rowOfKey(const QVariant& key) const;

    void showPopup() override;
    void hidePopup() override;

Q_SIGNALS:
    /// The list was closed (a choice made or not).
    void closedUp();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void refreshFromField();
    void rebuildColumns();
    void choose(int row);
    int columnOf(const QString& name) const;

    QPointer<data::DataSource> m_listSource;
    data::DataSetModel* m_model = nullptr;
    QString m_keyField;
    QString m_listFields;
};

} // namespace mv
