#pragma once
// A table view over a dataset: a QTableView over the dataset's model (which reads only the rows
// it paints) through GridProxyModel (find panel, filter condition, captions, read-only columns),
// with its columns, options, find panel, group-by box, navigator, cell and header popup menus
// and per-view actions. The view's current row and the dataset's follow each other; leaving an
// edited row posts it. Every dataset change goes through the dataset, so its events and checks run.
// Grouped by a column, it shows a QTreeView over GridGroupModel instead: one group row per value
// with the rows of that value below it; the table and its model stay as they are meanwhile.

#include "GridFormatRule.h"
#include "GridProxyModel.h"
#include "GridView.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <functional>
#include <vector>

class QAbstractItemView;
class QDragMoveEvent;
class QDropEvent;
class QHeaderView;
class QKeyEvent;
class QLabel;
class QMenu;
class QMimeData;
class QMouseEvent;
class QTableView;
class QToolButton;
class QTreeView;

namespace mv::data {
class DataSet;
class DataSetModel;
class DataSource;
} // namespace mv::data

namespace mv {

class GridColumn;
class GridDataController;
class GridFindPanel;
class GridGroupModel;
class GridNavigator;
class GridProxyModel;
class ImageList;

class GridTableView : public GridView {
    Q_OBJECT
public:
    enum class FindPanelDisplayMode { Manual, Always, Never };
    enum class ShowEditButtons { Never, ForFocusedRecord, Always };

    struct OptionsData {
        bool appending = true;
        bool inserting = true;
        bool editing = true;
        bool deleting = true;
        bool cancelOnExit = true;         ///< leaving the view drops an inserted row not yet changed
        bool deletingConfirmation = true; ///< ask before deleting
    };
    struct OptionsView {
        bool groupByBox = true;
        bool indicator = false;       ///< row indicator column
        bool cellAutoHeight = false;  ///< visible rows grow to their wrapped text
        ShowEditButtons showEditButtons = ShowEditButtons::Never; ///< for editors with buttons
        bool groupFooterMultiSummaries = false;                   ///< kept for grouped printing
        bool columnAutoWidth = false; ///< the sizeable columns share the width the view has
        int dataRowHeight = 0;        ///< the rows' least height in pixels; 0: the text's and pictures'
    };
    struct OptionsBehavior {
        bool cellHints = false;                 ///< tooltip with a cut cell's whole text
        bool focusCellOnTab = false;            ///< Tab moves between cells
        bool focusFirstCellOnNewRecord = false; ///< a new row starts in its first column
        bool incSearch = false;                 ///< typing on a read-only cell looks for the text
        bool navigatorHints = false;            ///< navigator buttons show their hints
    };
    struct OptionsCustomize {
        bool columnsQuickCustomization = false; ///< the header's column chooser
    };

    /// `controller`: the data controller to use (the view takes it); null for the plain one.
    explicit GridTableView(QWidget* parent = nullptr, GridDataController* controller = nullptr);
    ~GridTableView() override;

    QString viewClassName() const override;

    // Data
    void setDataSource(data::DataSource* source);
    data::DataSource* dataSource() const;
    data::DataSet* dataSet() const;
    GridDataController* dataController() const { return m_controller; }

    // Columns
    QList<GridColumn*> columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    GridColumn* column(int index) const;
    /// A new column at the end, bound to `fieldName`.
    GridColumn* createColumn(const QString& fieldName = QString());
    GridColumn* findColumnByFieldName(const QString& fieldName) const;
    void removeColumn(GridColumn* column);
    void clearColumns();
    void moveColumn(GridColumn* column, int index);
    /// Shows the columns in the header (order, visibility, width, captions).
    void applyColumns();

    // Options
    const OptionsData& optionsData() const { return m_optionsData; }
    void setOptionsData(const OptionsData& options);
    const OptionsView& optionsView() const { return m_optionsView; }
    void setOptionsView(const OptionsView& options);
    const OptionsBehavior& optionsBehavior() const { return m_optionsBehavior; }
    void setOptionsBehavior(const OptionsBehavior& options);
    const OptionsCustomize& optionsCustomize() const { return m_optionsCustomize; }
    void setOptionsCustomize(const OptionsCustomize& options);

    // Find panel
    FindPanelDisplayMode findPanelDisplayMode() const { return m_findMode; }
    void setFindPanelDisplayMode(FindPanelDisplayMode mode);
    bool isFindPanelVisible() const;
    /// Manual mode: opens (Ctrl+F) or closes (Esc, close button; clears the text) the panel.
    void showFindPanel();
    void hideFindPanel();
    QString findText() const;
    void setFindText(const QString& text);
    GridFindPanel* findPanel() const { return m_findPanel; }

    /// The view's own filter condition (the navigator's Filter), in the dataset's filter language.
    void setFilterCondition(const QString& text);
    QString filterCondition() const;

    /// Conditional formatting: the cells of a rule's column that meet it show its colours.
    void setFormatRules(const GridFormatRules& rules);
    const GridFormatRules& formatRules() const { return m_formatRules; }

    // Parts
    QTableView* tableView() const;
    data::DataSetModel* model() const { return m_model; }
    GridProxyModel* proxyModel() const { return m_proxy; }
    GridNavigator* navigator() const { return m_navigator; }
    QLabel* groupByBoxBar() const { return m_groupBox; }
    void setNavigatorVisible(bool visible);
    bool isNavigatorVisible() const;

    void setImages(ImageList* images);
    ImageList* images() const;

    /// The menu shown for a right click on a cell or the empty area (not owned; null: none).
    void setCellPopupMenu(QMenu* menu);
    QMenu* cellPopupMenu() const;
    /// The header's menu: column chooser and the panel toggles; built on each right click.
    void setHeaderPopupEnabled(bool enabled) { m_headerMenuEnabled = enabled; }
    void fillHeaderMenu(QMenu& menu);

    /// Adds an action whose shortcut works while the focus is inside this view.
    void addViewAction(QAction* action);

    /// Sorting of the shown rows (the dataset keeps its order): a click on a column's header sorts
    /// by it, a second click the other way round; Shift+click adds the column as a further key
    /// (or turns its order). The current row stays current. Columns are source model columns.
    void sortByColumn(int column, bool addKey);
    void clearSorting();
    QList<GridProxyModel::SortKey> sortKeys() const;

    /// The dataset row shown at a view row and back (-1 when none). Grouped, view rows count
    /// the data rows in the order the groups show them, group rows left out.
    int dataRowOfViewRow(int viewRow) const;
    int viewRowOfDataRow(int dataRow) const;
    int viewRowCount() const;
    /// A field's value at a dataset row (as dataRowOfViewRow gives it) without moving the
    /// cursor; null for an unknown field or row.
    QVariant valueAt(int dataRow, const QString& fieldName) const;

    // Grouping
    /// Groups the rows by the column bound to `fieldName` (an empty or unknown name ungroups):
    /// one group row per value, "Caption: value (count)", groups in ascending order of value,
    /// all expanded; the grouped column leaves the header while grouped. The grouping stays
    /// when the dataset is closed and opened again (the groups are built anew, expanded); the
    /// find text, the filter condition and the sort keys apply within the groups. Removing the
    /// grouped column ungroups.
    void groupByColumn(const QString& fieldName);
    void ungroup();
    bool isGrouped() const;
    /// The grouped column; null when not grouped.
    GridColumn* groupedColumn() const;
    void expandAllGroups();
    void collapseAllGroups();
    /// The grouped view and its model; they exist always, shown only while grouped.
    QTreeView* treeView() const;
    GridGroupModel* groupModel() const { return m_groupModel; }
    /// The item view shown: the tree while grouped, the table otherwise.
    QAbstractItemView* itemView() const;

    // Dragging rows
    /// What a drop concerns: the row dragged and the row under the pointer.
    struct RowDrop {
        GridTableView* source = nullptr; ///< the view the row was dragged from (this one or another)
        int sourceDataRow = -1;          ///< its dataset row there
        int dataRow = -1;                ///< dataset row under the pointer here; -1: none (empty area, group row)
        QPoint pos;                      ///< pointer position in the shown view's viewport
    };
    /// A press and move on a data row starts a drag of that row (off by default).
    void setRowDragEnabled(bool enabled);
    bool rowDragEnabled() const { return m_rowDrag; }
    /// Decides, while a row is dragged over this view, whether it may be dropped there; the
    /// drop is refused unless the handler sets `accept`. Without a handler nothing is accepted.
    std::function<void(const RowDrop& drop, bool& accept)> onDragOver;
    /// A row was dropped where onDragOver accepted it.
    std::function<void(const RowDrop& drop)> onDragDrop;
    /// What a drag of one of this view's rows carries (the caller owns it): in drops on any grid
    /// view it reads as RowDrop::source and sourceDataRow.
    QMimeData* createRowDragData(int dataRow);

    /// Several rows selectable (Ctrl and Shift with the mouse or the keys); off by default.
    void setMultiSelect(bool on);
    bool multiSelect() const;
    /// The bookmarks of the selected rows, in the order the view shows them.
    QList<QByteArray> selectedBookmarks() const;

Q_SIGNALS:
    void findPanelVisibleChanged(bool visible);
    /// A drag of a dataset row starts (before it is carried).
    void rowDragStarted(int dataRow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Table;
    class Tree;
    friend class GridColumn;
    void syncFromDataSet();
    void followFilter();
    void currentViewRowChanged(int viewRow);
    void moveToViewRow(int viewRow);
    void updateFindPanel();
    void updatePermissions();
    void updateSearchedColumns();
    void showCellMenu(QAbstractItemView* view, const QPoint& pos);
    void showHeaderMenu(QHeaderView* header, const QPoint& pos);
    void applySortKeys(const QList<GridProxyModel::SortKey>& keys);
    void showSortMarks();
    void focusLeft();
    void wireHeader(QHeaderView* header);
    void applyColumnsTo(QHeaderView* header, int sections, int hiddenSection);
    int rowHeight() const;
    QVariant cellData(const QModelIndex& source, int role) const;
    QString groupKey(int group) const;
    int logicalOfField(const QString& fieldName) const;
    void showGroupBox();
    // the data keys of both item views (insert, delete, cancel); true when handled
    bool dataKey(QKeyEvent* event);
    int dataRowOfIndex(const QAbstractItemView* view, const QModelIndex& index) const;
    void rowDragPress(QAbstractItemView* view, QMouseEvent* event);
    bool rowDragMove(QAbstractItemView* view, QMouseEvent* event);
    void rowDragOver(QAbstractItemView* view, QDragMoveEvent* event, bool entering);
    void rowDrop(QAbstractItemView* view, QDropEvent* event);
    void placeChooser();
    QString indicatorOf(int dataRow) const;

    GridDataController* m_controller = nullptr;
    data::DataSetModel* m_model = nullptr;
    GridProxyModel* m_proxy = nullptr;
    Table* m_table = nullptr;
    Tree* m_tree = nullptr;
    GridGroupModel* m_groupModel = nullptr;
    QPointer<GridColumn> m_groupedColumn;
    bool m_rowDrag = false;
    QSet<QString> m_collapsedGroups;   // by group value, kept while the rows only change
    bool m_regrouping = false;
    QPoint m_dragStart;                // viewport position of the press that may start a drag
    int m_dragDataRow = -1;
    int m_groupRowDataRow = -1;        // the dataset's row when a group row became current
    QString m_headerPressField;        // the header section a press on a header started on
    QLabel* m_groupBox = nullptr;
    GridFindPanel* m_findPanel = nullptr;
    GridNavigator* m_navigator = nullptr;
    QToolButton* m_chooser = nullptr;
    QList<GridColumn*> m_columns;
    GridFormatRules m_formatRules;
    std::vector<QPointer<GridColumn>> m_kindColumns; // per model section: its picture or check-box column
    OptionsData m_optionsData;
    OptionsView m_optionsView;
    OptionsBehavior m_optionsBehavior;
    OptionsCustomize m_optionsCustomize;
    FindPanelDisplayMode m_findMode = FindPanelDisplayMode::Manual;
    bool m_findOpen = false; // manual mode: opened by the user
    QPointer<ImageList> m_images;
    QPointer<QMenu> m_cellMenu;
    bool m_headerMenuEnabled = true;
    bool m_syncing = false;
    bool m_committingEditor = false; // an editor's commit that asks the dataset for its row again
    Qt::KeyboardModifiers m_headerClickModifiers; // of the last mouse release on the header
    QList<QMetaObject::Connection> m_sourceConnections;
};

} // namespace mv
