#pragma once
// A combo box of fixed items bound to one field. An item with a value stores that value; an item
// without one stores its text (the field converts it, so "7" fills an integer field). The box
// shows the item whose value, or text, the field holds, and nothing for a null or a value no item
// names. It takes a choice only while the dataset edits, and writes it into the field at once.

#include "DBFieldLink.h"

#include <QComboBox>
#include <QVariant>

namespace mv {

class DBComboBox : public DBControl<QComboBox> {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget* parent = nullptr);

    /// Appends an item; `value` invalid: the item stores its text.
    void addFixedItem(const QString& text, const QVariant& value = {});
    /// Replaces the items with these texts, each storing its text.
    void setFixedItems(const QStringList& texts);
    void clearFixedItems();

    /// The item that holds `value` (compared as numbers when both are, else as trimmed text,
    /// ignoring case); -1 when none.
    int itemOfValue(const QVariant& value) const;

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void refreshFromField();
    void choose(int index);
};

} // namespace mv
