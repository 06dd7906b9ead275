#pragma once
// A read-only tree list with a find field always shown above it: rows of a source model whose
// parent column holds the root value, one visible caption column with a picture from an image
// list by index, no header and no lines. Typing in the find field keeps the rows whose caption
// contains the text, whatever the case.

#include <QPointer>
#include <QWidget>

class QAbstractItemModel;
class QLineEdit;
class QTreeView;

namespace mv {

class ImageList;

class FindTreeView : public QWidget {
    Q_OBJECT
public:
    struct Columns {
        int caption = 0;
        int image = -1;  ///< the picture's index in the image list; -1: none
        int parent = -1; ///< the parent key; -1: every row is at the top
        int rootValue = -1;
    };

    explicit FindTreeView(QWidget* parent = nullptr);

    /// Shows `model` (not owned) with these columns and pictures.
    void setModel(QAbstractItemModel* model, const Columns& columns, ImageList* images);

    QLineEdit* findEdit() const { return m_find; }
    QTreeView* view() const { return m_view; }
    void setRowHeight(int pixels);

    /// The source rows shown, in order.
    QList<int> shownRows() const;
    /// The source row of the focused row; -1 when none.
    int focusedRow() const;

Q_SIGNALS:
    /// A row was double-clicked (or Enter pressed on it); the row of the source model.
    void rowActivated(int sourceRow);

private:
    class Proxy;
    QLineEdit* m_find;
    QTreeView* m_view;
    Proxy* m_proxy;
};

} // namespace mv
