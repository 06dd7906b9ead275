/*
 * Shows one caption column of a source model through a filtering proxy, with a find edit above a
 * flat tree view. The proxy keeps rows whose parent column equals rootValue and whose caption
 * contains the find text. It adds the picture from the image list as a decoration and forbids
 * editing. Every signal and query reports source rows, mapped back through the proxy; a
 * double-click and Enter on the focused row both emit rowActivated.
 */
#include "FindTreeView.h"

#include "ImageList.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace mv {

class FindTreeView::Proxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    Columns columns;
    QPointer<ImageList> images;

    QVariant data(const QModelIndex& index, int role) const override
    {
        // the view shows the caption column alone, so the proxy's column numbers are not the source's
        const QModelIndex source = mapToSource(index);
        // Only the caption cell gets a picture, and only when both an image list and an image
        // column are set; the picture's index is read as an integer from that column's display
        // value.
        if (role == Qt::DecorationRole && source.column() == columns.caption && images && columns.image >= 0) {
            const QVariant image = sourceModel()->index(source.row(), columns.image).data(Qt::DisplayRole);
            bool ok = false;
            const int i = image.toInt(&ok);
            // an index beyond the list gives no picture
            // at the list's size, so that every caption starts at the same place
            const QPixmap figura = ok ? images->pixmap(i) : QPixmap();
            // A value that is not an integer also gives no decoration.
            return figura.isNull() ? QVariant() : QVariant(QIcon(figura));
        }
        return QSortFilterProxyModel::data(index, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return QSortFilterProxyModel::flags(index) & ~Qt::ItemIsEditable;
    }
    void refilter() { invalidateFilter(); }

protected:
    // Hides every source column but the caption, so proxy column 0 is the caption.
    bool filterAcceptsColumn(int column, const QModelIndex&) const override { return column == columns.caption; }
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const QAbstractItemModel* m = sourceModel();
        // With a parent column set, only rows whose parent value equals rootValue pass; the base
        // test then matches the find text against the caption column.
        if (columns.parent >= 0 && m->index(row, columns.parent, parent).data().toInt() != columns.rootValue)
            return false;
        return QSortFilterProxyModel::filterAcceptsRow(row, parent);
    }
};

FindTreeView::FindTreeView(QWidget* parent)
    : QWidget(parent), m_find(new QLineEdit), m_view(new QTreeView), m_proxy(new Proxy(this))
{
    m_find->setObjectName(QStringLiteral("findEdit"));
    m_find->setClearButtonEnabled(false);
    m_view->setObjectName(QStringLiteral("treeView"));
    m_view->setHeaderHidden(true);
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    m_view->setIndentation(0);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setUniformRowHeights(true);
    m_view->setIconSize(QSize(30, 30));
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // A parent row stays shown when any row under it matches the text.
    m_proxy->setRecursiveFilteringEnabled(true);
    m_view->setModel(m_proxy);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(2);
    coluna->addWidget(m_find);
    coluna->addWidget(m_view, 1);
    connect(m_find, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_proxy->setFilterFixedString(text);
    });
    connect(m_view, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Q_EMIT rowActivated(m_proxy->mapToSource(index).row());
    });
    // Enter on a row opens it too; activated() would also fire on the double-click
    m_view->installEventFilter(this);
}

void FindTreeView::setModel(QAbstractItemModel* model, const Columns& columns, ImageList* images)
{
    m_proxy->columns = columns;
    m_proxy->images = images;
    m_proxy->setFilterKeyColumn(columns.caption);
    // Columns and filter key are set before the source, so the first filtering already uses them;
    // refilter runs filterAcceptsRow again for the new columns.
    m_proxy->setSourceModel(model);
    m_proxy->refilter();
    if (images)
        m_view->setIconSize(images->size());
}

bool FindTreeView::eventFilter(QObject* watched, QEvent* event)
{
    // Return and Enter on a valid current row are consumed, so the view does not also act on them.
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QModelIndex current = m_view->currentIndex();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && current.isValid()) {
            Q_EMIT rowActivated(m_proxy->mapToSource(current).row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

// The rows' height without a style sheet of the view's own: one would fix its palette at the
// time it is polished, and the view would keep the colours of the skin it started with.
class AlturaLinha : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int altura = 0;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // A height of zero or less keeps the style's own height.
        if (altura > 0)
            s.setHeight(altura);
        return s;
    }
};

} // namespace

void FindTreeView::setRowHeight(int pixels)
{
    // Reuses the delegate once installed, so repeated calls only change the height.
    auto* delegado = dynamic_cast<AlturaLinha*>(m_view->itemDelegate());
    if (!delegado) {
        delegado = new AlturaLinha(m_view);
        m_view->setItemDelegate(delegado);
    }
    delegado->altura = pixels;
    // Lays the items out again so the new height applies to rows already shown.
    m_view->doItemsLayout();
}

QList<int> FindTreeView::shownRows() const
{
    QList<int> out;
    for (int r = 0; r < m_proxy->rowCount(); ++r)
        out.append(m_proxy->mapToSource(m_proxy->index(r, 0)).row());
    return out;
}

int FindTreeView::focusedRow() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? m_proxy->mapToSource(current).row() : -1;
}

} // namespace mv
