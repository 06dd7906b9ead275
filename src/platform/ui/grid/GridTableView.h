#pragma once
// A table view over a dataset: a QTableView over the dataset's model (which reads only the rows
// it paints) through GridProxyModel (find panel, filter condition, captions, read-only columns),
// with its columns, options, find panel, group-by box, navigator, cell and header popup menus
// and per-view actions. The view's current row and the dataset's follow each other; leaving an
// edited row posts it. Every dataset change goes through the dataset, so its events and checks run.

#include "GridProxyModel.h"
#include "GridView.h"

#include <QList>
#include <QPointer>

class QLabel;
class QMenu;
class QTableView;
class QToolButton;

namespace mv::data {
class DataSet;
class DataSetModel;
class DataSource;
} // namespace mv::data

namespace mv {

class GridColumn;
class GridDataController;
class GridFindPanel;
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

    /// The dataset row shown at a view row and back (-1 when none).
    int dataRowOfViewRow(int viewRow) const;
    int viewRowOfDataRow(int dataRow) const;
    int viewRowCount() const;

    /// Several rows selectable (Ctrl and Shift with the mouse or the keys); off by default.
    void setMultiSelect(bool on);
    bool multiSelect() const;
    /// The bookmarks of the selected rows, in the order the view shows them.
    QList<QByteArray> selectedBookmarks() const;

Q_SIGNALS:
    void findPanelVisibleChanged(bool visible);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Table;
    void syncFromDataSet();
    void followFilter();
    void currentViewRowChanged(int viewRow);
    void moveToViewRow(int viewRow);
    void updateFindPanel();
    void updatePermissions();
    void updateSearchedColumns();
    void showCellMenu(const QPoint& pos);
    void showHeaderMenu(const QPoint& pos);
    void applySortKeys(const QList<GridProxyModel::SortKey>& keys);
    void showSortMarks();
    void focusLeft();
    void placeChooser();
    QString indicatorOf(int dataRow) const;

    GridDataController* m_controller = nullptr;
    data::DataSetModel* m_model = nullptr;
    GridProxyModel* m_proxy = nullptr;
    Table* m_table = nullptr;
    QLabel* m_groupBox = nullptr;
    GridFindPanel* m_findPanel = nullptr;
    GridNavigator* m_navigator = nullptr;
    QToolButton* m_chooser = nullptr;
    QList<GridColumn*> m_columns;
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
    Qt::KeyboardModifiers m_headerClickModifiers; // of the last mouse release on the header
    QList<QMetaObject::Connection> m_sourceConnections;
};

} // namespace mv
