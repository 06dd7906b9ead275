#pragma once
// Row check boxes for a table view: a box in each row's indicator and one in the corner above
// them. A click on a row's box marks or unmarks that row; the corner box marks every row shown
// (then unmarks them all when all were marked). The marks are the dataset's bookmarks, kept in
// the order they were made, so a window can process the rows in the order the user chose them.
// Rows hidden by a filter or removed leave the marks; closing the dataset drops them all. The
// boxes live in the row indicator, which they switch on; the corner's column chooser gives way.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class QCheckBox;

namespace mv {

class GridTableView;

class GridRowChecks : public QObject {
    Q_OBJECT
public:
    /// Attaches to `view` (which owns this object) and shows its row indicator.
    explicit GridRowChecks(GridTableView* view);

    /// The marked rows' bookmarks, oldest mark first.
    QList<QByteArray> checkedBookmarks() const { return m_order; }
    int checkedCount() const { return int(m_order.size()); }
    bool isChecked(const QByteArray& bookmark) const { return m_set.contains(bookmark); }
    /// Whether the row at a view row (as the table shows it) is marked.
    bool isViewRowChecked(int viewRow) const;
    void setViewRowChecked(int viewRow, bool checked);
    /// Marks every row shown not yet marked, in the order shown.
    void checkAll();
    void clear();
    /// Unchecked, checked (every row shown is marked) or partly checked.
    Qt::CheckState headerState() const;
    /// The corner box (its geometry is where a click on it lands).
    QCheckBox* headerBox() const { return m_headerBox; }

Q_SIGNALS:
    void checksChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Header;
    QByteArray bookmarkOfViewRow(int viewRow) const;
    void prune();
    void changed();
    void placeHeaderBox();

    GridTableView* m_view;
    Header* m_header = nullptr;
    QCheckBox* m_headerBox = nullptr;
    QList<QByteArray> m_order;
    QSet<QByteArray> m_set;
};

} // namespace mv
