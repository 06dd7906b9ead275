#pragma once
// A table view's navigator: 16 standard buttons at fixed indexes (0 First ... 15 Filter), then
// custom buttons numbered from 16 in the order they were added, and an info panel
// "[RecordIndex] de [RecordCount]". A click goes first to the click handler with a done flag;
// unless the handler sets it, a standard button then performs its dataset action (custom buttons
// have none). Standard buttons enable themselves from the dataset's state.

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace mv::data {
class DataSet;
class DataSource;
} // namespace mv::data

namespace mv {

class ImageList;
class GridNavigator;

/// A custom navigator button; the hint identifies it.
class NavigatorButton : public QObject {
    Q_OBJECT
public:
    const QString& hint() const { return m_hint; }
    void setHint(const QString& hint);
    int imageIndex() const { return m_imageIndex; }
    void setImageIndex(int index);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    /// Position among the custom buttons (navigator index = 16 + position).
    int position() const;
    QToolButton* toolButton() const { return m_button; }

private:
    friend class GridNavigator;
    NavigatorButton(GridNavigator* navigator, QToolButton* button);
    void update();

    GridNavigator* m_navigator;
    QToolButton* m_button;
    QString m_hint;
    int m_imageIndex = -1;
    bool m_enabled = true;
    bool m_visible = true;
};

class GridNavigator : public QWidget {
    Q_OBJECT
public:
    enum StandardButton {
        First, PriorPage, Prior, Next, NextPage, Last, Insert, Append, Delete, Edit, Post, Cancel,
        Refresh, SaveBookmark, GotoBookmark, Filter,
        StandardButtonCount
    };
    static constexpr int FirstCustomIndex = 16;

    explicit GridNavigator(QWidget* parent = nullptr);

    void setDataSource(data::DataSource* source);
    data::DataSource* dataSource() const;

    /// Images of the custom buttons.
    void setImages(ImageList* images);
    ImageList* images() const;

    // Standard buttons
    void setButtonVisible(int index, bool visible);
    bool isButtonVisible(int index) const;
    /// Whether the owner allows a standard button at all (e.g. Insert on a read-only list).
    void setButtonAllowed(int index, bool allowed);
    /// Enabled now: allowed and possible in the dataset's state.
    bool isButtonEnabled(int index) const;
    QToolButton* standardButton(int index) const;
    /// Ask before Delete.
    void setConfirmDelete(bool confirm) { m_confirmDelete = confirm; }
    bool confirmDelete() const { return m_confirmDelete; }
    /// Rows a page move goes by.
    void setPageSize(int rows) { m_pageSize = qMax(1, rows); }
    /// Button tooltips on or off.
    void setShowHints(bool show);
    bool showHints() const { return m_showHints; }

    // Custom buttons
    NavigatorButton* addCustomButton(const QString& hint, int imageIndex = -1);
    int customButtonCount() const { return int(m_custom.size()); }
    NavigatorButton* customButton(int position) const;

    void setInfoPanelVisible(bool visible);
    QLabel* infoPanel() const { return m_info; }
    QString infoText() const;

    /// Where row moves go and what the info panel counts. Without one, the dataset's own rows;
    /// a table view sets it to the rows it shows (after its find panel and filter).
    struct RowCursor {
        std::function<int()> count;
        std::function<int()> current; ///< -1 when none
        std::function<void(int row)> moveTo;
    };
    void setRowCursor(RowCursor cursor);

    /// Handler of every click, before the standard action: (navigator index, done).
    std::function<void(int index, bool& done)> onButtonClick;
    /// Opens the local filter dialog for the Filter button (default: GridFilterDialog).
    std::function<void(data::DataSet&)> onFilter;

    /// Clicks a button by navigator index, as the user would (a disabled or unknown one does nothing).
    void clickButton(int index);

    /// Re-reads the dataset's state.
    void refreshState();

private:
    void performStandard(int index);
    int rowCount() const;
    int currentRow() const;
    void moveTo(data::DataSet& ds, int row);
    void updateStandard();

    QPointer<data::DataSource> m_source;
    QList<QMetaObject::Connection> m_connections;
    QPointer<ImageList> m_images;
    QToolButton* m_standard[StandardButtonCount] = {};
    bool m_allowed[StandardButtonCount];
    QList<NavigatorButton*> m_custom;
    QHBoxLayout* m_customBox = nullptr;
    QLabel* m_info = nullptr;
    QByteArray m_bookmark;
    RowCursor m_cursor;
    int m_pageSize = 10;
    bool m_confirmDelete = true;
    bool m_showHints = true;
};

} // namespace mv
