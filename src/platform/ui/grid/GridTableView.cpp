/*
 * Shows a dataset source as a grid: a QTableView for flat rows and a QTreeView for grouped rows.
 * Both read the dataset through GridProxyModel (find text, filter condition, sorting, cell kinds);
 * the tree reads through GridGroupModel on top of the proxy. The view follows the dataset's
 * current row in syncFromDataSet and moves the dataset when the user moves in
 * currentViewRowChanged, while m_syncing marks changes the code makes itself so they are not sent
 * back. GridColumn objects in m_columns give both headers their order, visibility, widths and cell
 * kinds through applyColumns. Data rows, proxy rows and view rows are separate numberings,
 * converted by dataRowOfViewRow and viewRowOfDataRow.
 */
#include "GridTableView.h"

#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "Field.h"
#include "GridCellDelegate.h"
#include "GridColumn.h"
#include "GridDataController.h"
#include "GridFilterDialog.h"
#include "GridFindPanel.h"
#include "GridGroupModel.h"
#include "GridNavigator.h"
#include "GridProxyModel.h"
#include "Guard.h"
#include "ImageList.h"
#include "Localizer.h"

#include <algorithm>
#include <QAction>
#include <QItemSelectionModel>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

namespace mv {

namespace {
// A view whose open cell editor can be committed from outside (the members it needs are protected).
template <class View>
class CommittingView : public View {
public:
    using View::View;

    // What the open editor holds goes into the row now, and the editor closes: the row is about
    // to be posted or left, and the editor's own commit (queued after Enter, or never with a
    // click on a button that takes no focus) would come too late or land on another row.
    void commitOpenEditor()
    {
        // a commit already queued by Enter runs first, where it would have run
        QCoreApplication::sendPostedEvents(this->itemDelegate(), QEvent::MetaCall);
        // a column with an editor of its own queues its commit on its own delegate
        if (QAbstractItemDelegate* coluna = this->itemDelegateForIndex(this->currentIndex()); coluna && coluna != this->itemDelegate())
            QCoreApplication::sendPostedEvents(coluna, QEvent::MetaCall);
        // No editor is open: there is nothing left to commit.
        if (this->state() != QAbstractItemView::EditingState)
            return;
        // the open editor: the focused widget's ancestor that sits on the viewport
        QWidget* editor = QApplication::focusWidget();
        // Walks up from the focus widget to the direct child of the viewport, which is the editor;
        // focus outside the viewport leaves editor null, and nothing is committed.
        while (editor && editor->parentWidget() != this->viewport())
            editor = editor->parentWidget();
        if (editor) {
            // The value is committed before the editor closes, so it is written while the editor
            // still exists; NoHint opens no neighbouring editor.
            this->commitData(editor);
            this->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
};
} // namespace

// The table widget: keys of the data rows, cut-text hints and incremental search as switched.
class GridTableView::Table : public CommittingView<QTableView> {
public:
    explicit Table(GridTableView* owner) : CommittingView<QTableView>(owner), m_owner(owner) {}

    void keyboardSearch(const QString& search) override
    {
        // Typed keys jump to matching rows only when incremental search is switched on; otherwise
        // they are dropped here.
        if (m_owner->m_optionsBehavior.incSearch)
            QTableView::keyboardSearch(search);
    }

protected:
    // Where the table places its headers, the chooser takes the corner.
    void updateGeometries() override
    {
        // The base places the headers first, so the chooser gets their final sizes.
        QTableView::updateGeometries();
        m_owner->placeChooser();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Data keys (insert, delete, cancel) are taken only while no cell editor is open, so
        // Escape and Delete inside an editor keep their editing meaning.
        if (state() != EditingState && m_owner->dataKey(event))
            return;
        QTableView::keyPressEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // The possible drag start is recorded before the base handles the press, so the press
        // still selects as usual.
        m_owner->rowDragPress(this, event);
        QTableView::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // rowDragMove returns true while it owns the motion (below the drag distance, or once a
        // drag has run), and then the base does no selection by dragging.
        if (!m_owner->rowDragMove(this, event))
            QTableView::mouseMoveEvent(event);
    }
    void dragEnterEvent(QDragEnterEvent* event) override { m_owner->rowDragOver(this, event, true); }
    void dragMoveEvent(QDragMoveEvent* event) override { m_owner->rowDragOver(this, event, false); }
    // Leaving is accepted and does nothing else; the owner decides on every enter, move and drop.
    void dragLeaveEvent(QDragLeaveEvent* event) override { event->accept(); }
    void dropEvent(QDropEvent* event) override { m_owner->rowDrop(this, event); }

    bool viewportEvent(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const QModelIndex index = indexAt(help->pos());
            QString text;
            if (m_owner->m_optionsBehavior.cellHints && index.isValid()) {
                const QString shown = index.data(Qt::DisplayRole).toString();
                // Only a cut text gets a hint.
                if (fontMetrics().horizontalAdvance(shown) + 8 > visualRect(index).width())
                    text = shown;
            }
            if (text.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
            // The event counts as handled in every case, so the base's tool tip handling never
            // runs for the viewport.
            return true;
        }
        return QTableView::viewportEvent(event);
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QTableView::focusOutEvent(event);
        // The base runs first, then the owner may cancel a new row the user left untouched.
        m_owner->focusLeft();
    }

private:
    GridTableView* m_owner;
};

// The grouped view: group rows painted across the whole width with their expand mark; a press
// on one opens or closes it. Data rows behave as the table's.
class GridTableView::Tree : public CommittingView<QTreeView> {
public:
    explicit Tree(GridTableView* owner) : CommittingView<QTreeView>(owner), m_owner(owner) {}

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const GridGroupModel* groups = m_owner->m_groupModel;
        // Data rows are painted by the base, cell by cell through the delegate.
        if (!groups->isGroupRow(index)) {
            QTreeView::drawRow(painter, option, index);
            return;
        }
        // The band spans the viewport or the scrolled header, whichever is wider: e.g. a 500-pixel
        // viewport and a 900-pixel header scrolled by 200 gives 700.
        const QRect row(0, option.rect.y(), qMax(viewport()->width(), header()->length() - header()->offset()),
                        option.rect.height());
        // The group row counts as current when the tree's current index is a group row with the
        // same row number.
        const bool current = currentIndex().isValid() && groups->isGroupRow(currentIndex()) && currentIndex().row() == index.row();
        painter->save();
        painter->fillRect(row, current ? palette().brush(QPalette::Highlight) : palette().brush(QPalette::AlternateBase));
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawLine(row.bottomLeft(), row.bottomRight());
        QStyleOption branch;
        branch.initFrom(this);
        // The expand mark takes one indentation's width at the row's left and moves with
        // horizontal scrolling.
        branch.rect = QRect(row.x() - header()->offset(), row.y(), indentation(), row.height());
        branch.state = QStyle::State_Item | QStyle::State_Children
                       | (isExpanded(index.siblingAtColumn(0)) ? QStyle::State_Open : QStyle::State_None);
        style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, painter, this);
        QFont bold = font();
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(palette().color(current ? QPalette::HighlightedText : QPalette::Text));
        // The text starts 4 pixels right of the mark and ends 4 pixels short of the band, elided
        // to fit.
        const QRect text = row.adjusted(branch.rect.right() + 4, 0, -4, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(bold).elidedText(groups->groupText(index.row()), Qt::ElideRight, text.width()));
        painter->restore();
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        const QModelIndex at = indexAt(event->position().toPoint());
        // A left press on a group row makes it current and opens or closes it. It is not passed
        // on, so no drag and no selection change starts from a group row.
        if (event->button() == Qt::LeftButton && m_owner->m_groupModel->isGroupRow(at)) {
            const QModelIndex group = at.siblingAtColumn(0);
            setCurrentIndex(at);
            setExpanded(group, !isExpanded(group));
            event->accept();
            return;
        }
        m_owner->rowDragPress(this, event);
        QTreeView::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_owner->rowDragMove(this, event))
            QTreeView::mouseMoveEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // As in the table: data keys only while no editor is open.
        if (state() != EditingState && m_owner->dataKey(event))
            return;
        QTreeView::keyPressEvent(event);
    }
    void dragEnterEvent(QDragEnterEvent* event) override { m_owner->rowDragOver(this, event, true); }
    void dragMoveEvent(QDragMoveEvent* event) override { m_owner->rowDragOver(this, event, false); }
    void dragLeaveEvent(QDragLeaveEvent* event) override { event->accept(); }
    void dropEvent(QDropEvent* event) override { m_owner->rowDrop(this, event); }

    void focusOutEvent(QFocusEvent* event) override
    {
        QTreeView::focusOutEvent(event);
        m_owner->focusLeft();
    }

private:
    GridTableView* m_owner;
};

namespace {
// What a row drag carries: the view and the dataset row it left from.
class RowMimeData : public QMimeData {
public:
    static QString format() { return QStringLiteral("application/x-mv-grid-row"); }
    RowMimeData(GridTableView* source, int dataRow) : m_source(source), m_dataRow(dataRow)
    {
        // The data row is also set under the format as text, so the drag lists that format; the
        // views read the object's fields through dynamic_cast.
        setData(format(), QByteArray::number(dataRow));
    }
    GridTableView* source() const { return m_source.data(); }
    int dataRow() const { return m_dataRow; }

private:
    // QPointer: once the source view is gone, source() gives null, and rowDragOver and rowDrop
    // refuse the drag.
    QPointer<GridTableView> m_source;
    int m_dataRow;
};
} // namespace

GridTableView::GridTableView(QWidget* parent, GridDataController* controller) : GridView(parent)
{
    // Without a controller, one is made; either way this view becomes its parent.
    m_controller = controller ? controller : new GridDataController;
    m_controller->setParent(this);
    m_controller->setView(this);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    m_groupBox = new QLabel(this);
    m_groupBox->setObjectName(QStringLiteral("groupByBox"));
    m_groupBox->setText(tr_builtin(u"scxGridGroupByBoxCaption", u"Drag a column header here to group by that column"));
    m_groupBox->setContentsMargins(8, 6, 8, 6);
    m_groupBox->setAutoFillBackground(true);
    m_groupBox->setBackgroundRole(QPalette::AlternateBase);
    m_groupBox->setForegroundRole(QPalette::PlaceholderText);

    m_findPanel = new GridFindPanel(this);
    m_findPanel->hide();
    connect(m_findPanel, &GridFindPanel::findRequested, this, [this](const QString& text) {
        // The find text goes to the proxy first, so followFilter sees the rows it now shows.
        m_proxy->setFindText(text);
        followFilter();
    });
    connect(m_findPanel, &GridFindPanel::closeRequested, this, &GridTableView::hideFindPanel);

    m_proxy = new GridProxyModel(this);
    // A source column is mapped to its field name and then to the GridColumn of that name; no
    // column, or no field name, gives an empty caption.
    m_proxy->captionOf = [this](int sourceColumn) {
        const QString name = m_model ? m_model->headerData(sourceColumn, Qt::Horizontal, data::DataSetModel::FieldNameRole).toString()
                                     : QString();
        const GridColumn* c = findColumnByFieldName(name);
        return c ? c->caption() : QString();
    };
    m_proxy->editableColumn = [this](int sourceColumn) {
        // Only text columns are edited in place; picture and check-box columns never are, and
        // switching off view-wide editing makes every column read-only.
        if (!m_optionsData.editing)
            return false;
        const QString name = m_model ? m_model->headerData(sourceColumn, Qt::Horizontal, data::DataSetModel::FieldNameRole).toString()
                                     : QString();
        const GridColumn* c = findColumnByFieldName(name);
        return c && !c->readOnly() && c->options().editing && c->displayKind() == GridColumn::DisplayKind::Text;
    };
    m_proxy->checkableColumn = [this](int sourceColumn) {
        // m_kindColumns holds only columns of a non-text kind, so a text column or a column past
        // its end is never checkable.
        if (!m_optionsData.editing || size_t(sourceColumn) >= m_kindColumns.size())
            return false;
        const GridColumn* c = m_kindColumns[size_t(sourceColumn)].data();
        return c && c->displayKind() == GridColumn::DisplayKind::CheckBox && !c->readOnly() && c->options().editing;
    };
    m_proxy->checkChanged = [this](const QModelIndex& source, Qt::CheckState state) {
        const GridColumn* c = size_t(source.column()) < m_kindColumns.size() ? m_kindColumns[size_t(source.column())].data() : nullptr;
        data::DataSet* ds = dataSet();
        if (!c || !ds || !m_model)
            return false;
        const GridColumn::CheckBoxProperties& p = c->checkBoxProperties();
        // The column's own checked or unchecked value is stored through the model's value role,
        // not the check state itself.
        const QVariant value = state == Qt::Checked ? p.valueChecked : p.valueUnchecked;
        if (!m_model->setData(source, value, data::DataSetModel::ValueRole))
            return false;
        // With immediatePost the row is posted at once if it is being edited, and the result is
        // then runGuarded's.
        if (p.immediatePost)
            return runGuarded([ds] {
                if (data::isEditing(ds->state()))
                    ds->post();
            });
        return true;
    };
    m_proxy->indicatorOf = [this](int dataRow) { return indicatorOf(dataRow); };
    // A new row is empty: it would never match the find text, yet the user must see it.
    m_proxy->alwaysShown = [this](int dataRow) {
        const data::DataSet* ds = dataSet();
        // Only in Insert state, and only the dataset's current row.
        return ds && ds->state() == data::DataSetState::Insert && dataRow == ds->currentDisplayRow();
    };

    m_table = new Table(this);
    m_table->setObjectName(QStringLiteral("table"));
    m_table->setModel(m_proxy);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any key press opens an editor, so typing into a cell starts editing it.
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    m_table->setWordWrap(false);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height from the font plus 8; applyColumns raises it for option or picture heights.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    m_table->horizontalHeader()->setSectionsMovable(true);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The view's event filter catches the find key and resizes, which set the navigator's page
    // size.
    m_table->installEventFilter(this);
    // a click on a column's header sorts the rows shown by it
    m_table->horizontalHeader()->setSectionsClickable(true);
    m_table->horizontalHeader()->viewport()->installEventFilter(this);
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { showCellMenu(m_table, p); });
    // A current-row change the user makes goes to the dataset; currentViewRowChanged drops those
    // made while m_syncing is set.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { currentViewRowChanged(current.isValid() ? current.row() : -1); });
    wireHeader(m_table->horizontalHeader());

    m_groupModel = new GridGroupModel(this);
    // The group model reads cells through the dataset model's value role.
    m_groupModel->setValueRole(data::DataSetModel::ValueRole);
    m_tree = new Tree(this);
    m_tree->setObjectName(QStringLiteral("groupedTree"));
    m_tree->setModel(m_groupModel);
    m_tree->setItemDelegate(new GridCellDelegate(m_tree));
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(m_table->editTriggers());
    m_tree->setUniformRowHeights(true);
    m_tree->setAllColumnsShowFocus(true);
    // Double clicks open editors; a single press on a group row toggles it instead.
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setWordWrap(false);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setAcceptDrops(true);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionsMovable(true);
    m_tree->header()->setHighlightSections(false);
    m_tree->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->installEventFilter(this);
    m_tree->hide();
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { showCellMenu(m_tree, p); });
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        // A group row made current keeps the dataset row that was current then, so syncFromDataSet
        // leaves the group row current until the dataset moves.
        if (m_groupModel->isGroupRow(current)) {
            const data::DataSet* ds = dataSet();
            m_groupRowDataRow = ds ? ds->currentDisplayRow() : -1;
            return;
        }
        // A data row's proxy row is converted to its position among the tree's data rows, the
        // numbering grouped view rows use.
        const int proxyRow = m_groupModel->sourceRowOf(current);
        if (proxyRow >= 0)
            currentViewRowChanged(m_groupModel->positionOfSourceRow(proxyRow));
    });
    // Groups built anew open as the user left them: all open for another list.
    connect(m_groupModel, &GridGroupModel::regrouped, this, [this](bool newRows) {
        if (newRows)
            m_collapsedGroups.clear();
        if (!isGrouped())
            return;
        // m_regrouping keeps these toggles, made by the code, out of m_collapsedGroups, which
        // holds only the user's.
        m_regrouping = true;
        m_tree->expandAll();
        // Groups are known by groupKey, so a closed group stays closed when its position changes;
        // the loop is skipped when none were closed.
        for (int g = 0; !m_collapsedGroups.isEmpty() && g < m_groupModel->groupCount(); ++g)
            if (m_collapsedGroups.contains(groupKey(g)))
                m_tree->collapse(m_groupModel->groupIndex(g));
        m_regrouping = false;
        syncFromDataSet();
    });
    connect(m_tree, &QTreeView::collapsed, this, [this](const QModelIndex& group) {
        // Only a user's toggle is remembered.
        if (!m_regrouping)
            m_collapsedGroups.insert(groupKey(group.row()));
    });
    connect(m_tree, &QTreeView::expanded, this, [this](const QModelIndex& group) {
        if (!m_regrouping)
            m_collapsedGroups.remove(groupKey(group.row()));
    });
    wireHeader(m_tree->header());
    // The table's delegate draws pictures and check boxes as the tree's does.
    m_table->setItemDelegate(new GridCellDelegate(m_table));
    m_table->setAcceptDrops(true);
    m_table->viewport()->setAcceptDrops(true);
    m_tree->viewport()->setAcceptDrops(true);
    m_proxy->cellData = [this](const QModelIndex& source, int role) { return cellData(source, role); };
    m_proxy->ownsCells = [this](int column) {
        // A column owns its cells when it is of a non-text kind, or when any format rule names its
        // field (case-insensitive).
        const GridColumn* c = size_t(column) < m_kindColumns.size() ? m_kindColumns[size_t(column)].data() : nullptr;
        if (c && c->displayKind() != GridColumn::DisplayKind::Text)
            return true;
        if (m_formatRules.isEmpty())
            return false;
        // Only reached with format rules, which a field name is compared against.
        const QString field = m_model->headerData(column, Qt::Horizontal, data::DataSetModel::FieldNameRole).toString();
        return std::any_of(m_formatRules.cbegin(), m_formatRules.cend(),
                           [&](const GridFormatRule& r) { return r.fieldName.compare(field, Qt::CaseInsensitive) == 0; });
    };

    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_optionsView.cellAutoHeight)
            return;
        // Only the rows on screen are measured, never the whole dataset.
        const int top = m_table->rowAt(0);
        // rowAt gives -1 below the last row; then rows are measured to the last one. With no rows
        // at all, the loop does not run, since the bound is then -1.
        const int bottom = m_table->rowAt(m_table->viewport()->height() - 1);
        for (int r = qMax(0, top); r >= 0 && r <= (bottom < 0 ? viewRowCount() - 1 : bottom); ++r)
            m_table->resizeRowToContents(r);
    });
    // The searched columns and the current row are read again after the rows change.
    auto reread = [this] {
        updateSearchedColumns();
        syncFromDataSet();
    };
    // A reset header forgets its sections' widths and modes: the columns give them again.
    connect(m_proxy, &QAbstractItemModel::modelReset, this, [this, reread] {
        // applyColumns first, so the searched columns follow the sections it hides.
        applyColumns();
        reread();
    });
    // Sorting and filtering change the layout, and with it the rows the current row sits among.
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, reread);


    // The chooser is a child of the table, so it sits on top of the table's corner.
    m_chooser = new QToolButton(m_table);
    m_chooser->setObjectName(QStringLiteral("columnChooser"));
    m_chooser->setAutoRaise(true);
    m_chooser->setIcon(QIcon::fromTheme(QStringLiteral("view-list-details")));
    m_chooser->setToolTip(tr_builtin(u"scxGridColumnsQuickCustomizationHint", u"Click here to show/hide columns"));
    m_chooser->hide();
    connect(m_chooser, &QToolButton::clicked, this, [this] {
        // The menu is built anew on each click, so it shows the columns as they are now.
        QMenu menu(this);
        fillHeaderMenu(menu);
        menu.exec(m_chooser->mapToGlobal(QPoint(0, m_chooser->height())));
    });

    m_navigator = new GridNavigator(this);
    m_navigator->setObjectName(QStringLiteral("navigator"));
    m_navigator->hide();
    GridNavigator::RowCursor cursor;
    // The navigator counts and moves in view rows, so first, last and paging follow the view's
    // sort and filter, not the dataset's order.
    cursor.count = [this] { return viewRowCount(); };
    cursor.current = [this] {
        const data::DataSet* ds = dataSet();
        return ds ? viewRowOfDataRow(ds->currentDisplayRow()) : -1;
    };
    cursor.moveTo = [this](int row) { moveToViewRow(row); };
    m_navigator->setRowCursor(cursor);
    m_navigator->onFilter = [this](data::DataSet&) {
        // The Filter button filters what this view shows, as its find panel does.
        data::DataSet* ds = dataSet();
        if (!ds)
            return;
        // The condition goes through setFilterCondition, so the view's filter changes, not the
        // dataset's.
        GridFilterDialog dialog(*ds, [this](const QString& condition) { setFilterCondition(condition); }, this);
        dialog.exec();
    };

    box->addWidget(m_groupBox);
    box->addWidget(m_findPanel);
    box->addWidget(m_table, 1);
    box->addWidget(m_tree, 1);
    box->addWidget(m_navigator);

    // The options are applied once every part exists, since placeChooser and applyColumns use the
    // chooser, the headers and the navigator.
    setOptionsView(m_optionsView);
    setOptionsBehavior(m_optionsBehavior);
    setOptionsCustomize(m_optionsCustomize);
    updateFindPanel();
    updatePermissions();
}

GridTableView::~GridTableView()
{
    // Children go after this part of the view: nothing they emit may reach it.
    m_proxy->disconnect(this);
    if (m_model)
        m_model->disconnect(this);
    if (dataSource())
        dataSource()->disconnect(this);
    m_groupModel->disconnect(this);
    // Views are detached from their models, the tree and its group model before the table.
    m_tree->setModel(nullptr);
    m_groupModel->setSourceModel(nullptr);
    m_table->setModel(nullptr);
}

QString GridTableView::viewClassName() const
{
    return QStringLiteral("DB Table");
}

// ---- data

void GridTableView::setDataSource(data::DataSource* source)
{
    // The same source again: nothing to rebuild.
    if (m_model && m_model->dataSource() == source)
        return;
    // The old model is deleted only after the proxy has switched to the new one.
    data::DataSetModel* old = m_model;
    // The connections to the old source go; connections made elsewhere stay.
    for (const auto& c : std::as_const(m_sourceConnections))
        disconnect(c);
    m_sourceConnections.clear();
    // While the model announces inserted or removed rows, the table moves its current index on
    // its own (to a neighbour of a removed row, say): the dataset's row is the one that counts, so
    // those moves are ignored and the table follows the dataset once the model is done. The
    // first pair of slots runs before the model's, the second after.
    auto begin = [this] { m_syncing = true; };
    auto end = [this] {
        m_syncing = false;
        syncFromDataSet();
    };
    if (source)
        m_sourceConnections << connect(source, &data::DataSource::rowsInserted, this, begin)
                            << connect(source, &data::DataSource::rowsRemoved, this, begin);
    // Slots of one signal run in the order they were connected: the begin pair is made before the
    // model exists, the end pair after.
    m_model = source ? new data::DataSetModel(source, this) : nullptr;
    if (source)
        m_sourceConnections << connect(source, &data::DataSource::rowsInserted, this, end)
                            << connect(source, &data::DataSource::rowsRemoved, this, end);
    m_proxy->setSourceModel(m_model);
    showSortMarks(); // another source starts in its own order
    delete old;
    if (m_model)
        connect(m_model, &data::DataSetModel::currentRowChanged, this, &GridTableView::syncFromDataSet);
    m_navigator->setDataSource(source);
    m_controller->setDataSource(source);
    if (source) {
        // the dataset asks its controls for what they hold before it posts or leaves a row
        m_sourceConnections << connect(source, &data::DataSource::updateData, this, [this] {
            // A nested updateData, raised while the editor's value is written, does not commit
            // again; the scope guard clears the flag even if the commit throws.
            if (m_committingEditor)
                return;
            m_committingEditor = true;
            auto done = qScopeGuard([this] { m_committingEditor = false; });
            if (isGrouped())
                m_tree->commitOpenEditor();
            else
                m_table->commitOpenEditor();
        });
        m_sourceConnections << connect(source, &data::DataSource::stateChanged, this, [this] {
            // Permissions are refreshed on every state change, so the navigator's buttons follow.
            updatePermissions();
            // A new row starts in its first visible column.
            const data::DataSet* ds = dataSet();
            if (m_optionsBehavior.focusFirstCellOnNewRecord && ds && ds->state() == data::DataSetState::Insert) {
                const int row = viewRowOfDataRow(ds->currentDisplayRow());
                const QHeaderView* h = m_table->horizontalHeader();
                // Visual positions are walked left to right and the first section not hidden is
                // taken; m_syncing keeps this cell move from going back to the dataset.
                for (int visual = 0; visual < h->count(); ++visual)
                    if (!h->isSectionHidden(h->logicalIndex(visual))) {
                        m_syncing = true;
                        m_table->setCurrentIndex(m_proxy->index(row, h->logicalIndex(visual)));
                        m_syncing = false;
                        break;
                    }
            }
        });
    }
    // The columns are applied to the new sections, then the current row is taken from the new
    // dataset.
    applyColumns();
    syncFromDataSet();
}

data::DataSource* GridTableView::dataSource() const
{
    return m_model ? m_model->dataSource() : nullptr;
}

data::DataSet* GridTableView::dataSet() const
{
    data::DataSource* s = dataSource();
    return s ? s->dataSet() : nullptr;
}

int GridTableView::dataRowOfViewRow(int viewRow) const
{
    if (isGrouped())
        viewRow = m_groupModel->sourceRowAt(viewRow);
    // Any row out of range, including a negative one from sourceRowAt, gives -1.
    if (viewRow < 0 || viewRow >= m_proxy->rowCount())
        return -1;
    return m_proxy->mapToSource(m_proxy->index(viewRow, 0)).row();
}

int GridTableView::viewRowOfDataRow(int dataRow) const
{
    if (!m_model || dataRow < 0 || dataRow >= m_model->rowCount())
        return -1;
    // A data row the proxy hides maps to an invalid index whose row is -1, so in the flat view a
    // hidden row gives -1.
    const int proxyRow = m_proxy->mapFromSource(m_model->index(dataRow, 0)).row();
    return isGrouped() ? m_groupModel->positionOfSourceRow(proxyRow) : proxyRow;
}

int GridTableView::viewRowCount() const
{
    // When grouped, group rows are not counted.
    return isGrouped() ? m_groupModel->dataRowCount() : m_proxy->rowCount();
}

QVariant GridTableView::valueAt(int dataRow, const QString& fieldName) const
{
    const data::DataSet* ds = dataSet();
    const data::Field* f = ds && ds->active() ? ds->findField(fieldName) : nullptr;
    // Rows are the dataset's display rows; an unknown field, a closed dataset or a row out of
    // range gives a null QVariant.
    if (!f || dataRow < 0 || dataRow >= ds->displayRowCount())
        return QVariant();
    return ds->valueAt(dataRow, *f);
}

void GridTableView::setMultiSelect(bool on)
{
    // Only the flat table changes; the tree stays single-selection.
    m_table->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool GridTableView::multiSelect() const
{
    return m_table->selectionMode() == QAbstractItemView::ExtendedSelection;
}

QList<QByteArray> GridTableView::selectedBookmarks() const
{
    QList<QByteArray> marks;
    data::DataSet* ds = dataSet();
    // Empty while the dataset is closed or editing, so no row is left while it is being changed.
    if (!ds || !ds->active() || data::isEditing(ds->state()))
        return marks;
    QList<int> rows;
    for (const QModelIndex& i : m_table->selectionModel()->selectedRows())
        rows << i.row();
    // Sorted view rows, so the bookmarks come out in the order the rows are shown.
    std::sort(rows.begin(), rows.end());
    // Visits the rows with the controls off, so no view follows, and comes back to the current one.
    const QByteArray current = ds->bookmark();
    ds->disableControls();
    try {
        for (int viewRow : rows) {
            const int dataRow = dataRowOfViewRow(viewRow);
            // recordCount bounds setRecNo, whose numbers start at 1: data row 0 is record 1.
            if (dataRow < 0 || dataRow >= ds->recordCount())
                continue;
            ds->setRecNo(dataRow + 1);
            marks << ds->bookmark();
        }
        // With no bookmark taken before, the dataset stays on the last row visited.
        if (!current.isEmpty())
            ds->gotoBookmark(current);
    } catch (...) {
        // enableControls runs on every path: an exception restores it before going on.
        ds->enableControls();
        throw;
    }
    ds->enableControls();
    // the views refreshed when the controls came back: the user's selection stays
    QItemSelection selecao;
    for (int viewRow : rows)
        selecao.select(m_proxy->index(viewRow, 0), m_proxy->index(viewRow, m_proxy->columnCount() - 1));
    m_table->selectionModel()->select(selecao, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return marks;
}

void GridTableView::syncFromDataSet()
{
    const data::DataSet* ds = dataSet();
    if (isGrouped()) {
        // The dataset's current display row is mapped to a proxy row, then to the tree index in
        // the current column, or in the first visual column when there is none.
        const int dataRow = ds ? ds->currentDisplayRow() : -1;
        const int proxyRow = m_model && dataRow >= 0 && dataRow < m_model->rowCount()
                                 ? m_proxy->mapFromSource(m_model->index(dataRow, 0)).row()
                                 : -1;
        const QModelIndex current = m_tree->currentIndex();
        // qMax guards an empty header, where logicalIndex gives -1.
        const int column = current.isValid() ? current.column() : qMax(0, m_tree->header()->logicalIndex(0));
        const QModelIndex target = m_groupModel->indexOfSourceRow(proxyRow, column);
        // A group row the user went to stays current until the dataset moves.
        const bool onItsGroup = m_groupModel->isGroupRow(current) && dataRow == m_groupRowDataRow;
        if (current != target && !onItsGroup) {
            // m_syncing stops currentViewRowChanged from sending this move back to the dataset.
            m_syncing = true;
            if (target.isValid()) {
                m_tree->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                m_tree->scrollTo(target);
            } else {
                // A dataset row not shown, or no dataset, leaves nothing selected.
                m_tree->selectionModel()->clear();
            }
            m_syncing = false;
        }
        // The navigator is refreshed in both views, whether or not the current index moved.
        m_navigator->refreshState();
        return;
    }
    const int viewRow = ds ? viewRowOfDataRow(ds->currentDisplayRow()) : -1;
    const QModelIndex current = m_table->currentIndex();
    // Only a different row moves the index, so the user's column is kept.
    if (current.row() != viewRow) {
        m_syncing = true;
        const int column = current.isValid() ? current.column() : qMax(0, m_table->horizontalHeader()->logicalIndex(0));
        const QModelIndex target = m_proxy->index(viewRow, column);
        if (target.isValid()) {
            m_table->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            m_table->scrollTo(target);
        } else {
            m_table->selectionModel()->clear();
        }
        m_syncing = false;
    }
    m_navigator->refreshState();
}

void GridTableView::currentViewRowChanged(int viewRow)
{
    // A move made by syncFromDataSet, or during model changes, is the dataset's own.
    if (m_syncing)
        return;
    data::DataSet* ds = dataSet();
    if (!ds || !ds->active() || viewRow < 0)
        return;
    const int dataRow = dataRowOfViewRow(viewRow);
    // Already the dataset's current row: nothing to move.
    if (dataRow < 0 || dataRow == ds->currentDisplayRow())
        return;
    // Leaving a changed row posts it; a refused post keeps the user on that row.
    const bool moved = runGuarded([&] {
        ds->checkBrowseMode();
        // The post may have moved or dropped rows: map again.
        const int target = dataRowOfViewRow(viewRow);
        if (target >= 0)
            ds->setRecNo(target + 1);
    });
    if (!moved)
        QMetaObject::invokeMethod(this, &GridTableView::syncFromDataSet, Qt::QueuedConnection);
    m_navigator->refreshState();
}

void GridTableView::moveToViewRow(int viewRow)
{
    data::DataSet* ds = dataSet();
    // Unlike currentViewRowChanged, nothing here is guarded; followFilter wraps its call in
    // runGuarded.
    const int dataRow = dataRowOfViewRow(viewRow);
    if (!ds || dataRow < 0)
        return;
    ds->checkBrowseMode();
    const int target = dataRowOfViewRow(viewRow);
    if (target >= 0)
        ds->setRecNo(target + 1);
}

QString GridTableView::indicatorOf(int dataRow) const
{
    const data::DataSet* ds = dataSet();
    // Only the dataset's current row gets a mark: one for insert, one for edit and one otherwise;
    // other rows get an empty text.
    if (!ds || dataRow < 0 || dataRow != ds->currentDisplayRow())
        return QString();
    switch (ds->state()) {
    case data::DataSetState::Insert: return QStringLiteral("*");
    case data::DataSetState::Edit: return QStringLiteral("\u270E");
    default: return QStringLiteral("\u25B6");
    }
}

void GridTableView::focusLeft()
{
    if (!m_optionsData.cancelOnExit)
        return;
    // Focus moving into this view's own parts (an editor, the find panel) is not leaving.
    QWidget* focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus))
        return;
    data::DataSet* ds = dataSet();
    // Only a new row left unchanged is cancelled; a changed new row, or an edited one, stays.
    if (ds && ds->state() == data::DataSetState::Insert && !ds->modified())
        runGuarded([&] { ds->cancel(); });
}

// ---- sorting

QList<GridProxyModel::SortKey> GridTableView::sortKeys() const
{
    return m_proxy->sortKeys();
}

void GridTableView::sortByColumn(int column, bool addKey)
{
    // Columns are source columns of the dataset model; one out of range changes nothing.
    if (!m_model || column < 0 || column >= m_model->columnCount())
        return;
    QList<GridProxyModel::SortKey> keys = m_proxy->sortKeys();
    qsizetype at = -1;
    for (qsizetype k = 0; k < keys.size(); ++k)
        if (keys[k].column == column)
            at = k;
    const auto turned = [](Qt::SortOrder o) { return o == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder; };
    // A plain click flips the order of a sole key on this column, otherwise makes the column the
    // only key, ascending. With addKey (a shift click) an existing key on the column flips,
    // otherwise the column is appended, ascending. E.g. from [A asc], a plain click on A gives [A
    // desc]; a shift click on B gives [A asc, B asc]; a plain click on B then gives [B asc].
    if (addKey && at >= 0)
        keys[at].order = turned(keys[at].order);
    else if (addKey)
        keys << GridProxyModel::SortKey{column, Qt::AscendingOrder};
    else if (keys.size() == 1 && at == 0)
        keys[0].order = turned(keys[0].order);
    else
        keys = {GridProxyModel::SortKey{column, Qt::AscendingOrder}};
    applySortKeys(keys);
}

void GridTableView::clearSorting()
{
    applySortKeys({});
}

void GridTableView::applySortKeys(const QList<GridProxyModel::SortKey>& keys)
{
    // a changed row is posted first, as leaving it would; a refused post leaves the order
    if (data::DataSet* ds = dataSet(); ds && ds->active())
        ds->checkBrowseMode();
    // m_syncing hides the table's index moves during the resort; syncFromDataSet then puts the
    // current row back on the dataset's.
    m_syncing = true;
    m_proxy->setSortKeys(keys);
    m_syncing = false;
    showSortMarks();
    syncFromDataSet();
    if (itemView()->currentIndex().isValid())
        itemView()->scrollTo(itemView()->currentIndex());
}

void GridTableView::showSortMarks()
{
    const QList<GridProxyModel::SortKey> keys = m_proxy->sortKeys();
    for (QHeaderView* h : {m_table->horizontalHeader(), m_tree->header()}) {
        h->setSortIndicatorShown(!keys.isEmpty());
        // Only the first key gets the header's arrow; column -1 with no keys clears it.
        h->setSortIndicator(keys.isEmpty() ? -1 : keys.front().column, keys.isEmpty() ? Qt::AscendingOrder : keys.front().order);
        if (h->count() > 0)
            h->headerDataChanged(Qt::Horizontal, 0, h->count() - 1);
    }
}

void GridTableView::wireHeader(QHeaderView* header)
{
    header->setSectionsClickable(true);
    header->viewport()->installEventFilter(this);
    // a click on a column's header sorts the rows shown by it
    connect(header, &QHeaderView::sectionClicked, this, [this](int logical) {
        // Shift adds a key. The modifiers come from the last press or release the event filter saw
        // on a header viewport; it sees the release before the header emits the click.
        runGuarded([&] { sortByColumn(logical, m_headerClickModifiers.testFlag(Qt::ShiftModifier)); });
    });
    connect(header, &QWidget::customContextMenuRequested, this,
            [this, header](const QPoint& p) { showHeaderMenu(header, p); });
    // A header dragged by the user becomes the columns' order.
    connect(header, &QHeaderView::sectionMoved, this, [this, header] {
        if (m_syncing)
            return;
        QList<GridColumn*> ordered;
        // Columns come in the header's visual order first, then every column whose field has no
        // section, in their old order. m_syncing skips the moves applyColumns makes itself.
        for (int visual = 0; visual < header->count(); ++visual) {
            const QString name = m_model ? m_model->headerData(header->logicalIndex(visual), Qt::Horizontal,
                                                               data::DataSetModel::FieldNameRole).toString()
                                         : QString();
            if (GridColumn* c = findColumnByFieldName(name); c && !ordered.contains(c))
                ordered << c;
        }
        for (GridColumn* c : std::as_const(m_columns))
            if (!ordered.contains(c))
                ordered << c;
        m_columns = ordered;
        if (header == m_tree->header())
            applyColumns(); // the group rows' text follows the first column
    });
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (m_syncing || !m_model)
            return;
        const QString name = m_model->headerData(logical, Qt::Horizontal, data::DataSetModel::FieldNameRole).toString();
        // Widths the user sets are kept on the column; a size of 0 is not stored.
        if (GridColumn* c = findColumnByFieldName(name); c && size > 0)
            c->m_width = size;
    });
}

// ---- grouping

void GridTableView::groupByColumn(const QString& fieldName)
{
    GridColumn* c = findColumnByFieldName(fieldName);
    // An unknown field ungroups; grouping again by the grouped column does nothing.
    if (!c) {
        ungroup();
        return;
    }
    if (c == m_groupedColumn)
        return;
    if (data::DataSet* ds = dataSet(); ds && ds->active())
        ds->checkBrowseMode();
    const bool hadFocus = itemView()->hasFocus();
    m_groupedColumn = c;
    m_collapsedGroups.clear();
    m_groupModel->setSourceModel(nullptr); // one build below, not one per setting
    // The group column is a source column of the proxy, found by field name.
    m_groupModel->setGroupColumn(logicalOfField(c->fieldName()));
    m_groupModel->setGroupCaption(c->caption());
    m_groupModel->setSourceModel(m_proxy);
    m_table->hide();
    m_tree->show();
    // applyColumns hides the grouped column's section in the tree and chooses the group rows' text
    // column.
    applyColumns();
    m_tree->expandAll();
    syncFromDataSet();
    // Focus moves to the tree only if the table had it.
    if (hadFocus)
        m_tree->setFocus();
}

void GridTableView::ungroup()
{
    if (!m_groupedColumn)
        return;
    const bool hadFocus = itemView()->hasFocus();
    m_groupedColumn = nullptr;
    m_groupModel->setSourceModel(nullptr); // an ungrouped view reads nothing through it
    m_tree->hide();
    m_table->show();
    applyColumns();
    syncFromDataSet();
    if (hadFocus)
        m_table->setFocus();
}

bool GridTableView::isGrouped() const
{
    // A QPointer, so deleting the grouped column reads as not grouped.
    return !m_groupedColumn.isNull();
}

GridColumn* GridTableView::groupedColumn() const
{
    return m_groupedColumn.data();
}

void GridTableView::expandAllGroups()
{
    if (isGrouped())
        m_tree->expandAll();
}

void GridTableView::collapseAllGroups()
{
    if (isGrouped())
        m_tree->collapseAll();
}

QTreeView* GridTableView::treeView() const
{
    return m_tree;
}

QAbstractItemView* GridTableView::itemView() const
{
    if (isGrouped())
        return m_tree;
    return m_table;
}

QString GridTableView::groupKey(int group) const
{
    const QVariant v = m_groupModel->groupValue(group);
    // The type id is part of the key, so an int 5 and a string "5" give different keys; a null
    // group value gives an empty key.
    return v.isNull() ? QString() : QStringLiteral("%1:%2").arg(v.typeId()).arg(v.toString());
}

void GridTableView::showGroupBox()
{
    if (isGrouped()) {
        const data::Field* f = dataSet() ? dataSet()->findField(m_groupedColumn->fieldName()) : nullptr;
        // The caption is the column's own, then the field's display label, then the field name; it
        // is HTML-escaped, as it goes into rich text.
        const QString caption = !m_groupedColumn->caption().isEmpty() ? m_groupedColumn->caption()
                                : f                                   ? f->displayLabel()
                                                                      : m_groupedColumn->fieldName();
        m_groupBox->setForegroundRole(QPalette::WindowText);
        m_groupBox->setText(QStringLiteral("<span style=\"border:1px solid gray; padding:2px 6px;\">&nbsp;%1&nbsp;</span>")
                                .arg(caption.toHtmlEscaped()));
    } else {
        m_groupBox->setForegroundRole(QPalette::PlaceholderText);
        m_groupBox->setText(tr_builtin(u"scxGridGroupByBoxCaption", u"Drag a column header here to group by that column"));
    }
}

// ---- keys and dragging

bool GridTableView::dataKey(QKeyEvent* event)
{
    data::DataSet* ds = dataSet();
    if (!ds || !ds->active())
        return false;
    const auto& od = m_optionsData;
    // Insert without modifiers inserts and Ctrl+Delete deletes, each only when its option allows;
    // Escape cancels an insert or edit. Any other key, or a closed dataset, gives false and the
    // view handles the key.
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier && od.inserting) {
        runGuarded([&] { ds->insert(); });
        return true;
    }
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier && od.deleting) {
        runGuarded([&] {
            // An empty dataset deletes nothing, yet the key is still taken.
            if (ds->isEmpty())
                return;
            if (od.deletingConfirmation
                && QMessageBox::question(window(), QString(),
                                         tr_builtin(u"scxGridDeletingFocusedConfirmationText", u"Delete record?"))
                       != QMessageBox::Yes)
                return;
            ds->remove();
        });
        return true;
    }
    if (event->key() == Qt::Key_Escape && isEditing(ds->state())) {
        runGuarded([&] { ds->cancel(); });
        return true;
    }
    return false;
}

int GridTableView::dataRowOfIndex(const QAbstractItemView* view, const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    if (view == m_tree) {
        // Tree indices are mapped through the group model; a negative proxy row gives -1. Table
        // indices use the view-row mapping.
        const int proxyRow = m_groupModel->sourceRowOf(index);
        return proxyRow < 0 ? -1 : m_proxy->mapToSource(m_proxy->index(proxyRow, 0)).row();
    }
    return dataRowOfViewRow(index.row());
}

void GridTableView::rowDragPress(QAbstractItemView* view, QMouseEvent* event)
{
    // Cleared on every press, so a row from an earlier press never starts a drag.
    m_dragDataRow = -1;
    if (!m_rowDrag || event->button() != Qt::LeftButton)
        return;
    m_dragStart = event->position().toPoint();
    m_dragDataRow = dataRowOfIndex(view, view->indexAt(m_dragStart));
}

bool GridTableView::rowDragMove(QAbstractItemView* view, QMouseEvent* event)
{
    if (!m_rowDrag || m_dragDataRow < 0 || !(event->buttons() & Qt::LeftButton))
        return false;
    // Below the distance the motion is taken, yet no drag starts.
    if ((event->position().toPoint() - m_dragStart).manhattanLength() < QApplication::startDragDistance())
        return true; // not a drag yet, nor a selection by dragging
    // std::exchange clears the pending row first, so moves during the drag do not start another
    // one; exec returns when the drag ends.
    const int row = std::exchange(m_dragDataRow, -1);
    Q_EMIT rowDragStarted(row);
    auto* drag = new QDrag(view);
    drag->setMimeData(createRowDragData(row));
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    return true;
}

QMimeData* GridTableView::createRowDragData(int dataRow)
{
    return new RowMimeData(this, dataRow);
}

void GridTableView::rowDragOver(QAbstractItemView* view, QDragMoveEvent* event, bool entering)
{
    const auto* mime = dynamic_cast<const RowMimeData*>(event->mimeData());
    if (!mime || !mime->source()) {
        event->ignore();
        return;
    }
    RowDrop drop{mime->source(), mime->dataRow(), -1, event->position().toPoint()};
    // The row under the cursor is the target; empty space gives -1.
    drop.dataRow = dataRowOfIndex(view, view->indexAt(drop.pos));
    bool accept = false;
    // Without onDragOver nothing is accepted.
    if (onDragOver)
        runGuarded([&] { onDragOver(drop, accept); });
    // An enter is accepted even when refused, but with IgnoreAction, so later moves are still
    // asked.
    if (accept || entering) {
        // entering must be accepted for moves to follow; whether it may drop there is the move's
        event->setDropAction(accept ? Qt::MoveAction : Qt::IgnoreAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void GridTableView::rowDrop(QAbstractItemView* view, QDropEvent* event)
{
    const auto* mime = dynamic_cast<const RowMimeData*>(event->mimeData());
    if (!mime || !mime->source()) {
        event->ignore();
        return;
    }
    RowDrop drop{mime->source(), mime->dataRow(), -1, event->position().toPoint()};
    drop.dataRow = dataRowOfIndex(view, view->indexAt(drop.pos));
    bool accept = false;
    // The drop is asked again under the same rule as the hover, so only a place onDragOver accepts
    // gets onDragDrop.
    if (onDragOver)
        runGuarded([&] { onDragOver(drop, accept); });
    if (!accept) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    if (onDragDrop)
        runGuarded([&] { onDragDrop(drop); });
}

void GridTableView::setRowDragEnabled(bool enabled)
{
    m_rowDrag = enabled;
    // A pending drag row is dropped, so switching it off ends a press under way.
    m_dragDataRow = -1;
}

// ---- columns

GridColumn* GridTableView::column(int index) const
{
    // Out of range gives null.
    return index >= 0 && index < m_columns.size() ? m_columns[index] : nullptr;
}

GridColumn* GridTableView::createColumn(const QString& fieldName)
{
    // The column is parented to this view and owned by it.
    auto* c = new GridColumn(this);
    c->m_fieldName = fieldName;
    m_columns << c;
    connect(c, &GridColumn::changed, this, [this] {
        m_proxy->ownedCellsChanged(); // its kind may be another
        if (!m_controller->updating())
            applyColumns();
    });
    // While the controller is updating, applying is put off.
    if (!m_controller->updating())
        applyColumns();
    return c;
}

GridColumn* GridTableView::findColumnByFieldName(const QString& fieldName) const
{
    // An empty name never matches; otherwise the first column whose field matches
    // (case-insensitive) wins.
    if (fieldName.isEmpty())
        return nullptr;
    for (GridColumn* c : m_columns)
        if (c->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

void GridTableView::removeColumn(GridColumn* column)
{
    if (column && column == m_groupedColumn)
        ungroup(); // the rows go back to the table before their column goes
    // Only columns of this view are deleted.
    if (m_columns.removeOne(column)) {
        delete column;
        applyColumns();
    }
}

void GridTableView::clearColumns()
{
    // The rows go back to the table before every column, the grouped one among them, is deleted.
    ungroup();
    const QList<GridColumn*> old = m_columns;
    // m_columns is emptied before the columns are deleted, so nothing reached during their
    // deletion finds them in the list.
    m_columns.clear();
    qDeleteAll(old);
    applyColumns();
}

void GridTableView::moveColumn(GridColumn* column, int index)
{
    const int from = int(m_columns.indexOf(column));
    if (from < 0)
        return;
    // The target is clamped: e.g. with 5 columns, index 9 becomes 4.
    index = qBound(0, index, int(m_columns.size()) - 1);
    if (from == index)
        return;
    m_columns.move(from, index);
    if (!m_controller->updating())
        applyColumns();
}

void GridTableView::applyColumns()
{
    if (m_controller->updating())
        return;
    const int sections = m_model ? m_model->columnCount() : 0;
    // m_syncing keeps the moves and resizes made here from being written back to the columns.
    m_syncing = true;
    applyColumnsTo(m_table->horizontalHeader(), sections, -1);
    if (isGrouped()) {
        // The grouped field's section may have moved with the model's columns.
        const int grouped = logicalOfField(m_groupedColumn->fieldName());
        if (m_groupModel->groupColumn() != grouped)
            m_groupModel->setGroupColumn(grouped);
        QHeaderView* h = m_tree->header();
        applyColumnsTo(h, m_groupModel->columnCount(), grouped);
        // The first section shown in visual order gives the group rows' text, or section 0 when
        // none is shown.
        int text = 0;
        for (int visual = 0; visual < h->count(); ++visual)
            if (!h->isSectionHidden(h->logicalIndex(visual))) {
                text = h->logicalIndex(visual);
                break;
            }
        m_groupModel->setTextColumn(text);
        m_groupModel->setGroupCaption(m_groupedColumn->caption());
    }
    m_syncing = false;
    // Cells ask for their column's kind on every paint: a look-up by section, not by name.
    m_kindColumns.assign(size_t(sections), nullptr);
    for (int sec = 0; sec < sections; ++sec) {
        GridColumn* c = findColumnByFieldName(m_model->headerData(sec, Qt::Horizontal, data::DataSetModel::FieldNameRole).toString());
        // Only columns of a non-text kind are kept; text columns stay null.
        if (c && c->displayKind() != GridColumn::DisplayKind::Text)
            m_kindColumns[size_t(sec)] = c;
    }
    // The kinds may have changed, so the proxy asks ownsCells again.
    m_proxy->ownedCellsChanged();
    // Rows are as tall as their pictures need.
    // setting it walks every row's section, even to the same size
    if (!m_optionsView.cellAutoHeight && m_table->verticalHeader()->defaultSectionSize() != rowHeight())
        m_table->verticalHeader()->setDefaultSectionSize(rowHeight());
    updateSearchedColumns();
    showGroupBox();
}

void GridTableView::applyColumnsTo(QHeaderView* h, int sections, int hiddenSection)
{
    // Sections are matched to columns by upper-cased field name, so the match ignores case.
    QHash<QString, int> logicalOf;
    for (int s = 0; s < sections; ++s)
        logicalOf.insert(m_model->headerData(s, Qt::Horizontal, data::DataSetModel::FieldNameRole).toString().toUpper(), s);
    QVector<bool> shown(sections, false);
    int visual = 0;
    for (GridColumn* c : std::as_const(m_columns)) {
        const int logical = logicalOf.value(c->fieldName().toUpper(), -1);
        // A column with no section, or a second column on the same field, is skipped.
        if (logical < 0 || shown[logical])
            continue;
        shown[logical] = true;
        const int from = h->visualIndex(logical);
        // Columns go to visual positions 0, 1, 2... in m_columns order: e.g. columns [B, A] over
        // sections A, B, C give the visual order B, A, C.
        if (from != visual)
            h->moveSection(from, visual);
        ++visual;
        // A section is hidden when its column is not visible or when it is the grouped section.
        h->setSectionHidden(logical, !c->visible() || logical == hiddenSection);
        const bool stretch = m_optionsView.columnAutoWidth && c->options().autoWidthSizeable;
        h->setSectionResizeMode(logical, stretch ? QHeaderView::Stretch : QHeaderView::Interactive);
        // A stretched section takes its width from the view, so the stored width is applied only
        // to interactive ones.
        if (c->width() > 0 && !stretch)
            h->resizeSection(logical, c->width());
    }
    for (int s = 0; s < sections; ++s)
        if (!shown[s])
            h->setSectionHidden(s, true);
    if (sections > 0)
        h->headerDataChanged(Qt::Horizontal, 0, sections - 1);
}

int GridTableView::rowHeight() const
{
    // E.g. a 16-pixel font gives 24; a shown picture column whose list is 32 pixels high raises it
    // to 36.
    int height = qMax(m_table->fontMetrics().height() + 8, m_optionsView.dataRowHeight);
    for (const GridColumn* c : m_columns)
        if (c->visible() && c->displayKind() == GridColumn::DisplayKind::Picture) {
            // A column's own image list wins over the view's.
            const ImageList* list = c->pictureProperties().images ? c->pictureProperties().images.data() : m_images.data();
            if (list)
                height = qMax(height, list->size().height() + 4);
        }
    return height;
}

int GridTableView::logicalOfField(const QString& fieldName) const
{
    // The first section whose field matches, ignoring case; -1 when none does or there is no
    // model.
    for (int s = 0; m_model && s < m_model->columnCount(); ++s)
        if (m_model->headerData(s, Qt::Horizontal, data::DataSetModel::FieldNameRole).toString().compare(fieldName, Qt::CaseInsensitive) == 0)
            return s;
    return -1;
}

QVariant GridTableView::cellData(const QModelIndex& source, int role) const
{
    // Colours come from the first format rule on the cell's field whose condition matches the
    // value; if that rule has no such colour, the search still stops and no colour is given.
    if ((role == Qt::BackgroundRole || role == Qt::ForegroundRole) && source.isValid() && !m_formatRules.isEmpty()) {
        const QString field = m_model->headerData(source.column(), Qt::Horizontal, data::DataSetModel::FieldNameRole).toString();
        for (const GridFormatRule& r : m_formatRules)
            if (r.fieldName.compare(field, Qt::CaseInsensitive) == 0 && r.matches(source.data(data::DataSetModel::ValueRole))) {
                const QColor& colour = role == Qt::BackgroundRole ? r.background : r.foreground;
                return colour.isValid() ? QVariant(colour) : QVariant();
            }
        return QVariant();
    }
    // Other roles come only for columns of a non-text kind, found in m_kindColumns.
    if (!source.isValid() || size_t(source.column()) >= m_kindColumns.size())
        return QVariant();
    const GridColumn* c = m_kindColumns[size_t(source.column())].data();
    if (!c || c->displayKind() == GridColumn::DisplayKind::Text)
        return QVariant();
    if (role == GridProxyModel::DisplayKindRole)
        return int(c->displayKind());
    const QVariant value = source.data(data::DataSetModel::ValueRole);
    if (c->displayKind() == GridColumn::DisplayKind::Picture && role == Qt::DecorationRole) {
        const ImageList* list = c->pictureProperties().images ? c->pictureProperties().images.data() : m_images.data();
        // The value picks the picture index; an index outside the list gives no picture.
        const int index = c->pictureIndexOf(value);
        if (!list || index < 0 || index >= list->count())
            return QVariant();
        return list->pixmap(index);
    }
    if (c->displayKind() == GridColumn::DisplayKind::CheckBox) {
        const GridColumn::CheckBoxProperties& p = c->checkBoxProperties();
        const bool checked = c->isCheckedValue(value);
        if (role == Qt::CheckStateRole)
            return int(checked ? Qt::Checked : Qt::Unchecked);
        if (role == Qt::DisplayRole) {
            const QString& text = checked ? p.displayChecked : p.displayUnchecked;
            // An empty display text gives an invalid value, so the source's text is used.
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(p.alignment | Qt::AlignVCenter));
    }
    return QVariant();
}

void GridTableView::updateSearchedColumns()
{
    QVector<int> searched;
    const QHeaderView* h = m_table->horizontalHeader();
    // Every section not hidden in the table's header is searched, so the find text never matches a
    // hidden column; the table's header is read even when grouped.
    for (int s = 0; m_model && s < m_model->columnCount(); ++s)
        if (!h->isSectionHidden(s))
            searched << s;
    m_proxy->setSearchedColumns(searched);
}

// ---- options

void GridTableView::setOptionsData(const OptionsData& options)
{
    m_optionsData = options;
    updatePermissions();
}

void GridTableView::updatePermissions()
{
    // The navigator's buttons follow the data options; refreshState applies them now.
    m_navigator->setButtonAllowed(GridNavigator::Insert, m_optionsData.inserting);
    m_navigator->setButtonAllowed(GridNavigator::Append, m_optionsData.appending);
    m_navigator->setButtonAllowed(GridNavigator::Edit, m_optionsData.editing);
    m_navigator->setButtonAllowed(GridNavigator::Delete, m_optionsData.deleting);
    m_navigator->setConfirmDelete(m_optionsData.deletingConfirmation);
    m_navigator->refreshState();
}

void GridTableView::setOptionsView(const OptionsView& options)
{
    m_optionsView = options;
    m_groupBox->setVisible(options.groupByBox);
    if (m_tree)
        m_tree->setWordWrap(options.cellAutoHeight);
    m_table->verticalHeader()->setVisible(options.indicator);
    m_table->verticalHeader()->setMinimumWidth(20);
    placeChooser();
    m_table->setWordWrap(options.cellAutoHeight);
    // applyColumns uses the new options for stretching and row height.
    applyColumns();
}

void GridTableView::setOptionsBehavior(const OptionsBehavior& options)
{
    m_optionsBehavior = options;
    // Tab moves between cells only when this option is on.
    m_table->setTabKeyNavigation(options.focusCellOnTab);
    m_navigator->setShowHints(options.navigatorHints);
}

void GridTableView::setOptionsCustomize(const OptionsCustomize& options)
{
    m_optionsCustomize = options;
    placeChooser();
}

void GridTableView::placeChooser()
{
    // The chooser sits in the corner above the row indicator; without the indicator the header's
    // menu still offers it.
    if (!m_chooser)
        return; // the table lays itself out while it is being built
    // Shown only with quick customization on and the row indicator shown.
    const bool shown = m_optionsCustomize.columnsQuickCustomization && m_optionsView.indicator;
    m_chooser->setVisible(shown);
    // The table's own corner button is switched off while the chooser covers it.
    m_table->setCornerButtonEnabled(!shown);
    if (!shown)
        return;
    const int fw = m_table->frameWidth();
    m_chooser->setGeometry(fw, fw, m_table->verticalHeader()->width(), m_table->horizontalHeader()->height());
    m_chooser->raise();
}

// ---- find panel

void GridTableView::setFindPanelDisplayMode(FindPanelDisplayMode mode)
{
    m_findMode = mode;
    // Leaving Manual forgets an open panel, so it only decides Manual mode.
    if (mode != FindPanelDisplayMode::Manual)
        m_findOpen = false;
    updateFindPanel();
}

bool GridTableView::isFindPanelVisible() const
{
    return m_findMode == FindPanelDisplayMode::Always || (m_findMode == FindPanelDisplayMode::Manual && m_findOpen);
}

void GridTableView::showFindPanel()
{
    if (m_findMode != FindPanelDisplayMode::Manual)
        return;
    m_findOpen = true;
    updateFindPanel();
    m_findPanel->editor()->setFocus();
}

void GridTableView::hideFindPanel()
{
    if (m_findMode != FindPanelDisplayMode::Manual)
        return;
    m_findOpen = false;
    updateFindPanel();
    m_table->setFocus();
}

void GridTableView::updateFindPanel()
{
    const bool visible = isFindPanelVisible();
    const bool was = !m_findPanel->isHidden();
    m_findPanel->setClosable(m_findMode == FindPanelDisplayMode::Manual);
    m_findPanel->setVisible(visible);
    if (!visible && !m_findPanel->text().isEmpty())
        m_findPanel->setText(QString()); // a hidden panel filters nothing
    // The signal fires only when visibility actually changes.
    if (was != visible)
        Q_EMIT findPanelVisibleChanged(visible);
}

QString GridTableView::findText() const
{
    return m_proxy->findText();
}

void GridTableView::setFindText(const QString& text)
{
    m_findPanel->setText(text);
}

void GridTableView::setFilterCondition(const QString& text)
{
    // A condition the proxy refuses throws before followFilter runs.
    m_proxy->setCondition(text);
    followFilter();
}

void GridTableView::followFilter()
{
    // A current row the filter hides gives way to the first row shown.
    const data::DataSet* ds = dataSet();
    if (ds && ds->active() && viewRowCount() > 0 && viewRowOfDataRow(ds->currentDisplayRow()) < 0)
        runGuarded([this] { moveToViewRow(0); });
    syncFromDataSet();
}

QString GridTableView::filterCondition() const
{
    return m_proxy->condition();
}

void GridTableView::setFormatRules(const GridFormatRules& rules)
{
    m_formatRules = rules;
    // Rules decide which columns own their cells, so the proxy asks again; the repaint shows the
    // new colours.
    m_proxy->ownedCellsChanged();
    itemView()->viewport()->update();
}

// ---- parts

void GridTableView::setNavigatorVisible(bool visible)
{
    m_navigator->setVisible(visible);
}

bool GridTableView::isNavigatorVisible() const
{
    return !m_navigator->isHidden();
}

QTableView* GridTableView::tableView() const
{
    return m_table;
}

ImageList* GridTableView::images() const
{
    return m_images.data();
}

QMenu* GridTableView::cellPopupMenu() const
{
    return m_cellMenu.data();
}

void GridTableView::setImages(ImageList* images)
{
    m_images = images;
    m_navigator->setImages(images);
    // Rows may need another height for pictures from the new list.
    applyColumns(); // picture columns may take their pictures from this list
}

void GridTableView::setCellPopupMenu(QMenu* menu)
{
    m_cellMenu = menu;
}

void GridTableView::showCellMenu(QAbstractItemView* view, const QPoint& pos)
{
    if (!m_cellMenu)
        return;
    // A scroll area reports its context-menu position in viewport coordinates. A right click on
    // a row makes it current first, as a left click would.
    const QModelIndex index = view->indexAt(pos);
    const QModelIndex current = view->currentIndex();
    // The parent is compared too, so rows of different groups in the tree are not taken for the
    // same row.
    if (index.isValid() && (index.row() != current.row() || index.parent() != current.parent()))
        view->setCurrentIndex(index);
    m_cellMenu->popup(view->viewport()->mapToGlobal(pos));
}

void GridTableView::showHeaderMenu(QHeaderView* header, const QPoint& pos)
{
    if (!m_headerMenuEnabled)
        return;
    // The menu deletes itself when it closes.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("headerMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int section = header->logicalIndexAt(pos);
    const QString field = m_model && section >= 0
                              ? m_model->headerData(section, Qt::Horizontal, data::DataSetModel::FieldNameRole).toString()
                              : QString();
    // Group entries only for a field that has a column.
    if (findColumnByFieldName(field)) {
        auto* group = menu->addAction(tr_builtin(u"cxSGridGroupByThisField", u"Group By This Field"));
        group->setObjectName(QStringLiteral("actGroupByThisField"));
        connectGuarded(group, &QAction::triggered, this, [this, field] { groupByColumn(field); });
    }
    if (isGrouped()) {
        auto* remove = menu->addAction(tr_builtin(u"cxSGridRemoveThisGroupItem", u"Remove from grouping"));
        remove->setObjectName(QStringLiteral("actRemoveGrouping"));
        connectGuarded(remove, &QAction::triggered, this, [this] { ungroup(); });
    }
    if (!menu->isEmpty())
        menu->addSeparator();
    // The shared entries follow, after a separator when the group entries came first.
    fillHeaderMenu(*menu);
    menu->popup(header->mapToGlobal(pos));
}

void GridTableView::fillHeaderMenu(QMenu& menu)
{
    auto* group = menu.addAction(tr_builtin(u"cxSGridGroupByBox", u"Group By Box"));
    group->setObjectName(QStringLiteral("actGroupByBox"));
    group->setCheckable(true);
    group->setChecked(m_optionsView.groupByBox);
    connectGuarded(group, &QAction::triggered, this, [this](bool on) {
        OptionsView o = m_optionsView;
        o.groupByBox = on;
        setOptionsView(o);
    });
    if (m_findMode == FindPanelDisplayMode::Manual) {
        const bool open = isFindPanelVisible();
        auto* find = menu.addAction(open ? tr_builtin(u"cxSGridHideFindPanel", u"Hide Find Panel")
                                         : tr_builtin(u"cxSGridShowFindPanel", u"Show Find Panel"));
        find->setObjectName(QStringLiteral("actFindPanel"));
        // open is taken when the menu is built, so the entry does what its text says.
        connectGuarded(find, &QAction::triggered, this, [this, open] { open ? hideFindPanel() : showFindPanel(); });
    }
    // The field chooser shows only with quick customization on and at least one column.
    if (!m_optionsCustomize.columnsQuickCustomization || m_columns.isEmpty())
        return;
    menu.addSeparator();
    QMenu* chooser = menu.addMenu(tr_builtin(u"cxSGridFieldChooser", u"Field Chooser"));
    chooser->setObjectName(QStringLiteral("columnChooserMenu"));
    for (GridColumn* c : std::as_const(m_columns)) {
        const data::Field* f = dataSet() ? dataSet()->findField(c->fieldName()) : nullptr;
        const QString caption = !c->caption().isEmpty() ? c->caption() : f ? f->displayLabel() : c->fieldName();
        auto* a = chooser->addAction(caption);
        a->setCheckable(true);
        a->setChecked(c->visible());
        // A QPointer, so a column deleted while the menu is open is not touched.
        QPointer<GridColumn> column(c);
        connectGuarded(a, &QAction::toggled, this, [column](bool on) {
            if (column)
                column->setVisible(on);
        });
    }
}

void GridTableView::addViewAction(QAction* action)
{
    // The action's shortcut works while focus is anywhere inside this view.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
}

bool GridTableView::eventFilter(QObject* watched, QEvent* event)
{
    // For both headers, a press stores the field under a left press and a release stores the
    // modifiers; a release over the visible group-by box groups by the pressed field.
    for (QHeaderView* header : {m_table->horizontalHeader(), m_tree->header()}) {
        if (watched != header->viewport()
            || (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease))
            continue;
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_headerClickModifiers = mouse->modifiers();
        const QPoint pos = mouse->position().toPoint();
        if (event->type() == QEvent::MouseButtonPress) {
            const int section = header->logicalIndexAt(pos);
            m_headerPressField = m_model && section >= 0 && mouse->button() == Qt::LeftButton
                                     ? m_model->headerData(section, Qt::Horizontal, data::DataSetModel::FieldNameRole).toString()
                                     : QString();
            continue;
        }
        // A header let go over the group-by box groups by its column; its columns keep their order.
        const QString field = std::exchange(m_headerPressField, QString());
        const QPoint inBox = m_groupBox->mapFromGlobal(header->viewport()->mapToGlobal(pos));
        if (!field.isEmpty() && m_groupBox->isVisible() && m_groupBox->rect().contains(inBox)) {
            const QList<GridColumn*> order = m_columns;
            // Queued, so grouping runs after the header has finished the release. By then a
            // section drag may have rewritten m_columns through sectionMoved, so the order taken
            // at release is put back (deleted columns dropped, new ones appended) before grouping.
            QMetaObject::invokeMethod(this, [this, order, field] {
                QList<GridColumn*> kept;
                for (GridColumn* c : order)
                    if (m_columns.contains(c))
                        kept << c;
                for (GridColumn* c : std::as_const(m_columns))
                    if (!kept.contains(c))
                        kept << c;
                m_columns = kept;
                runGuarded([&] { groupByColumn(field); });
                applyColumns();
            }, Qt::QueuedConnection);
        }
    }
    if ((watched == m_table || watched == m_tree) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The find key opens the find panel only in Manual mode; in other modes it goes on as
        // usual.
        if (key->matches(QKeySequence::Find) && m_findMode == FindPanelDisplayMode::Manual) {
            showFindPanel();
            return true;
        }
    }
    if ((watched == m_table || watched == m_tree) && event->type() == QEvent::Resize) {
        const int rowHeight = qMax(1, m_table->verticalHeader()->defaultSectionSize());
        // One page is as many rows as fit: e.g. a 300-pixel viewport with 24-pixel rows gives 12.
        m_navigator->setPageSize(qMax(1, static_cast<QAbstractItemView*>(watched)->viewport()->height() / rowHeight));
    }
    return GridView::eventFilter(watched, event);
}

} // namespace mv
