#pragma once
// The filter of a pivot field: a popup under the field's button listing its values with check
// boxes, "(Todos)" first; "OK" leaves out the unchecked values, "Cancelar" changes nothing.

#include <QFrame>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace mv {

class PivotModel;

class PivotFilterPopup : public QFrame {
    Q_OBJECT
public:
    PivotFilterPopup(PivotModel* model, int field, QWidget* parent);

    QListWidget* list() const { return m_list; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void itemChanged(QListWidgetItem* item);
    void apply();

    PivotModel* m_model;
    int m_field;
    QListWidget* m_list;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    bool m_syncing = false;
};

} // namespace mv
