#pragma once
// A look-up column of a grid: the cell shows the field's display text, and its editor is a
// drop-down of a list dataset's visible rows (a second list column beside the first, when given)
// that writes the chosen row's key field back into the cell. A row picked in the open list goes
// into the cell at once; turning the mouse wheel over an open editor closes it and scrolls the
// grid instead of changing the value.

#include <QComboBox>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>

namespace mv {

namespace data {
class DataSet;
}

/// The editor: tells when its list closes (on a pick, Escape or a click outside).
class GridLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void hidePopup() override;
Q_SIGNALS:
    void listClosed();
};

class GridLookupDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    /// `list` holds `keyField` (stored), `listField` (shown) and, when not empty, `secondColumn`
    /// (shown beside it in the list).
    GridLookupDelegate(data::DataSet& list, const QString& keyField, const QString& listField,
                       const QString& secondColumn = QString(), QObject* parent = nullptr);

    /// Editing is allowed for the current row; empty: always.
    std::function<bool()> canEdit;
    /// Before the list is filled (a caller may filter it here) and after the editor closes with
    /// the text of the chosen row (empty when none).
    std::function<void()> beforeOpen;
    std::function<void(const QString& text)> afterClose;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<data::DataSet> m_list;
    QString m_key, m_text, m_second;
};

} // namespace mv
