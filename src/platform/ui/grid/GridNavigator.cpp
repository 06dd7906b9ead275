/*
 * Builds a toolbar of 16 standard tool buttons from kStandard, a second layout of custom buttons
 * wrapped in NavigatorButton, and an info label. updateStandard is the hub: it runs on every data
 * source signal, after each action, on permission and localizer changes, and when the row cursor
 * changes. It enables each standard button only when the owner allows it and the dataset's state
 * makes it possible, and it rewrites the info text. A click runs through clickButton, then
 * onButtonClick, then performStandard. Row moves use the RowCursor when one is set, otherwise the
 * dataset's display rows.
 */
#include "GridNavigator.h"

#include "DataSet.h"
#include "DataSource.h"
#include "GridFilterDialog.h"
#include "Guard.h"
#include "ImageList.h"
#include "Localizer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>

namespace mv {

namespace {
// One entry per standard button: a translation key, the text passed with it as the fallback, and
// an icon-theme name.
struct StandardInfo {
    const char16_t* key;
    const char16_t* fallback;
    const char* icon;
};
// Hint keys of the translation resource, and icon-theme pictures.
const StandardInfo kStandard[GridNavigator::StandardButtonCount] = {
    {u"cxNavigatorHint_First", u"First", "go-first"},
    {u"cxNavigatorHint_PriorPage", u"Prior Page", "go-previous-skip"},
    {u"cxNavigatorHint_Prior", u"Prior", "go-previous"},
    {u"cxNavigatorHint_Next", u"Next", "go-next"},
    {u"cxNavigatorHint_NextPage", u"Next Page", "go-next-skip"},
    {u"cxNavigatorHint_Last", u"Last", "go-last"},
    {u"cxNavigatorHint_Insert", u"Insert", "list-add"},
    {u"cxNavigatorHint_Append", u"Append", "list-add"},
    {u"cxNavigatorHint_Delete", u"Delete", "list-remove"},
    {u"cxNavigatorHint_Edit", u"Edit", "document-edit"},
    {u"cxNavigatorHint_Post", u"Post", "dialog-ok-apply"},
    {u"cxNavigatorHint_Cancel", u"Cancel", "dialog-cancel"},
    {u"cxNavigatorHint_Refresh", u"Refresh", "view-refresh"},
    {u"cxNavigatorHint_SaveBookmark", u"Save Bookmark", "bookmark-new"},
    {u"cxNavigatorHint_GotoBookmark", u"Goto Bookmark", "bookmarks"},
    {u"cxNavigatorHint_Filter", u"Filter Data", "view-filter"},
};
} // namespace

// ---- NavigatorButton

NavigatorButton::NavigatorButton(GridNavigator* navigator, QToolButton* button)
    : QObject(navigator), m_navigator(navigator), m_button(button)
{
}

// Each setter stores its value and calls update, which pushes all of the button's state to its
// QToolButton.
void NavigatorButton::setHint(const QString& hint)
{
    m_hint = hint;
    update();
}

void NavigatorButton::setImageIndex(int index)
{
    m_imageIndex = index;
    update();
}

void NavigatorButton::setEnabled(bool enabled)
{
    m_enabled = enabled;
    update();
}

void NavigatorButton::setVisible(bool visible)
{
    m_visible = visible;
    update();
}

int NavigatorButton::position() const
{
    // Found by searching the navigator's list, so it is -1 for a button that is not listed.
    for (int i = 0; i < m_navigator->customButtonCount(); ++i)
        if (m_navigator->customButton(i) == this)
            return i;
    return -1;
}

void NavigatorButton::update()
{
    m_button->setEnabled(m_enabled);
    m_button->setVisible(m_visible);
    // Hints switched off clear the tooltip, but the stored hint is kept for later.
    m_button->setToolTip(m_navigator->showHints() ? m_hint : QString());
    // With no image list set, the icon is null, so the button falls back to showing its hint as
    // text.
    const QIcon icon = m_navigator->images() ? m_navigator->images()->icon(m_imageIndex) : QIcon();
    m_button->setIcon(icon);
    // A button without a picture shows its hint, so that it can still be told apart.
    m_button->setText(icon.isNull() ? m_hint : QString());
    m_button->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
}

// ---- GridNavigator

GridNavigator::GridNavigator(QWidget* parent) : QWidget(parent)
{
    // Every standard button is allowed except Refresh.
    std::fill(std::begin(m_allowed), std::end(m_allowed), true);
    m_allowed[Refresh] = false; // the engine re-reads through its owner, not through a view
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(2, 2, 2, 2);
    box->setSpacing(1);
    for (int i = 0; i < StandardButtonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("navButton%1").arg(i));
        b->setAutoRaise(true);
        b->setIcon(QIcon::fromTheme(QString::fromLatin1(kStandard[i].icon)));
        // The buttons take no focus, so a click leaves keyboard focus where it was, for example in
        // the grid.
        b->setFocusPolicy(Qt::NoFocus);
        // Each lambda captures its own index, so button i clicks index i; the table's order must
        // follow the StandardButton enum.
        connect(b, &QToolButton::clicked, this, [this, i] { clickButton(i); });
        box->addWidget(b);
        m_standard[i] = b;
    }
    m_customBox = new QHBoxLayout;
    m_customBox->setSpacing(1);
    box->addLayout(m_customBox);
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("infoPanel"));
    m_info->setContentsMargins(6, 0, 6, 0);
    box->addWidget(m_info);
    // The stretch keeps the buttons and the info panel packed to the left.
    box->addStretch(1);
    setShowHints(true);
    updateStandard();
    if (Localizer* l = Localizer::application())
        connect(l, &Localizer::changed, this, [this] {
            setShowHints(m_showHints);
            updateStandard();
        });
}

void GridNavigator::setDataSource(data::DataSource* source)
{
    // Connections to the old source are dropped first, so the old source no longer refreshes this
    // navigator. The saved bookmark is cleared because it belonged to the old dataset.
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = source;
    m_bookmark.clear();
    if (source) {
        using S = data::DataSource;
        for (auto sig : {&S::stateChanged, &S::dataSetChanged})
            m_connections << connect(source, sig, this, &GridNavigator::updateStandard);
        m_connections << connect(source, &S::activeChanged, this, &GridNavigator::updateStandard)
                      << connect(source, &S::scrolled, this, &GridNavigator::updateStandard)
                      << connect(source, &S::rowsInserted, this, &GridNavigator::updateStandard)
                      << connect(source, &S::rowsRemoved, this, &GridNavigator::updateStandard);
    }
    updateStandard();
}

data::DataSource* GridNavigator::dataSource() const
{
    return m_source.data();
}

ImageList* GridNavigator::images() const
{
    return m_images.data();
}

void GridNavigator::setImages(ImageList* images)
{
    // Only custom buttons use the image list; standard buttons keep their theme icons.
    m_images = images;
    for (NavigatorButton* b : std::as_const(m_custom))
        b->update();
}

void GridNavigator::setButtonVisible(int index, bool visible)
{
    // Indexes 0 to 15 are standard buttons and 16 upwards are custom ones; any other index matches
    // nothing and is ignored.
    if (index >= 0 && index < StandardButtonCount)
        m_standard[index]->setVisible(visible);
    else if (NavigatorButton* b = customButton(index - FirstCustomIndex))
        b->setVisible(visible);
}

bool GridNavigator::isButtonVisible(int index) const
{
    // isHidden reports the button's own flag even while the navigator itself is not shown, where
    // isVisible would be false.
    if (index >= 0 && index < StandardButtonCount)
        return !m_standard[index]->isHidden();
    const NavigatorButton* b = customButton(index - FirstCustomIndex);
    return b && b->visible();
}

void GridNavigator::setButtonAllowed(int index, bool allowed)
{
    // Only standard buttons have an allowed flag; custom buttons are enabled through
    // NavigatorButton::setEnabled.
    if (index < 0 || index >= StandardButtonCount)
        return;
    m_allowed[index] = allowed;
    updateStandard();
}

bool GridNavigator::isButtonEnabled(int index) const
{
    if (index >= 0 && index < StandardButtonCount)
        return m_standard[index]->isEnabled();
    const NavigatorButton* b = customButton(index - FirstCustomIndex);
    return b && b->enabled();
}

QToolButton* GridNavigator::standardButton(int index) const
{
    return index >= 0 && index < StandardButtonCount ? m_standard[index] : nullptr;
}

void GridNavigator::setShowHints(bool show)
{
    m_showHints = show;
    for (int i = 0; i < StandardButtonCount; ++i)
        m_standard[i]->setToolTip(show ? tr_builtin(kStandard[i].key, kStandard[i].fallback) : QString());
    for (NavigatorButton* b : std::as_const(m_custom))
        b->update();
}

NavigatorButton* GridNavigator::addCustomButton(const QString& hint, int imageIndex)
{
    auto* tb = new QToolButton(this);
    tb->setAutoRaise(true);
    tb->setFocusPolicy(Qt::NoFocus);
    auto* b = new NavigatorButton(this, tb);
    m_custom << b;
    // The object name continues the standard numbering: the first custom button is named
    // navButton16.
    tb->setObjectName(QStringLiteral("navButton%1").arg(FirstCustomIndex + m_custom.size() - 1));
    m_customBox->addWidget(tb);
    // Hint and image are set directly (friend access), so the button is updated once instead of
    // twice.
    b->m_hint = hint;
    b->m_imageIndex = imageIndex;
    b->update();
    // The position is looked up at click time, so the index passed is the button's current one.
    connect(tb, &QToolButton::clicked, this, [this, b] { clickButton(FirstCustomIndex + b->position()); });
    return b;
}

NavigatorButton* GridNavigator::customButton(int position) const
{
    return position >= 0 && position < m_custom.size() ? m_custom[position] : nullptr;
}

void GridNavigator::setInfoPanelVisible(bool visible)
{
    m_info->setVisible(visible);
}

void GridNavigator::setRowCursor(RowCursor cursor)
{
    m_cursor = std::move(cursor);
    updateStandard();
}

int GridNavigator::rowCount() const
{
    const data::DataSet* ds = m_source ? m_source->dataSet() : nullptr;
    // With no source, an inactive dataset or disabled controls, there are no rows, and currentRow
    // gives -1.
    if (!ds || !ds->active() || ds->controlsDisabled())
        return 0;
    return m_cursor.count ? m_cursor.count() : ds->displayRowCount();
}

int GridNavigator::currentRow() const
{
    const data::DataSet* ds = m_source ? m_source->dataSet() : nullptr;
    if (!ds || !ds->active() || ds->controlsDisabled())
        return -1;
    return m_cursor.current ? m_cursor.current() : ds->currentDisplayRow();
}

void GridNavigator::moveTo(data::DataSet& ds, int row)
{
    const int count = rowCount();
    if (count == 0)
        return;
    // The target is clamped to the rows that exist. For example, with 25 rows, row 3 and a page
    // size of 10, PriorPage asks for -7 and moves to 0.
    row = qBound(0, row, count - 1);
    if (m_cursor.moveTo) {
        m_cursor.moveTo(row);
    } else {
        ds.checkBrowseMode();
        // Record numbers count from 1 while display rows count from 0.
        ds.setRecNo(row + 1);
    }
}

QString GridNavigator::infoText() const
{
    const int count = rowCount();
    // The row is shown 1-based, and as 0 when there are no rows. For example, row 4 of 25 gives "5
    // of 25" with the default mask, and an empty list gives "0 of 0".
    const int index = count > 0 ? currentRow() + 1 : 0;
    QString mask = tr_builtin(u"cxNavigatorInfoPanelDefaultDisplayMask", u"[RecordIndex] of [RecordCount]");
    return mask.replace(QLatin1String("[RecordIndex]"), QString::number(index))
        .replace(QLatin1String("[RecordCount]"), QString::number(count));
}

void GridNavigator::clickButton(int index)
{
    runGuarded([&] {
        const bool standard = index >= 0 && index < StandardButtonCount;
        // A standard button is checked through its tool button's enabled state, and a custom one
        // through its own flag. Disabled buttons are ignored even when clicked from code.
        if (standard ? !m_standard[index]->isEnabled() : !isButtonEnabled(index))
            return;
        bool done = false;
        if (onButtonClick)
            onButtonClick(index, done);
        // Custom buttons have no standard action, so without a handler their clicks do nothing.
        if (!done && standard)
            performStandard(index);
    });
}

void GridNavigator::refreshState()
{
    updateStandard();
}

void GridNavigator::performStandard(int index)
{
    data::DataSet* ds = m_source ? m_source->dataSet() : nullptr;
    // With an inactive dataset, nothing happens, including the refresh at the end.
    if (!ds || !ds->active())
        return;
    switch (index) {
    case First: moveTo(*ds, 0); break;
    case PriorPage: moveTo(*ds, currentRow() - m_pageSize); break;
    case Prior: moveTo(*ds, currentRow() - 1); break;
    case Next: moveTo(*ds, currentRow() + 1); break;
    case NextPage: moveTo(*ds, currentRow() + m_pageSize); break;
    case Last: moveTo(*ds, rowCount() - 1); break;
    case Insert: ds->insert(); break;
    case Append: ds->append(); break;
    case Delete:
        if (ds->isEmpty())
            break;
        // Any answer other than Yes, including closing the dialog, keeps the record.
        if (m_confirmDelete
            && QMessageBox::question(window(), QString(),
                                     tr_builtin(u"cxNavigator_DeleteRecordQuestion", u"Delete record?"))
                   != QMessageBox::Yes)
            break;
        ds->remove();
        break;
    case Edit: ds->edit(); break;
    case Post: ds->post(); break;
    case Cancel: ds->cancel(); break;
    case Refresh: break;
    case SaveBookmark: m_bookmark = ds->bookmark(); break;
    case GotoBookmark:
        // The bookmark is checked first because its record may have been deleted since it was
        // saved.
        if (!m_bookmark.isEmpty() && ds->bookmarkValid(m_bookmark))
            ds->gotoBookmark(m_bookmark);
        break;
    case Filter:
        if (onFilter)
            onFilter(*ds);
        else
            GridFilterDialog::edit(*ds, this);
        break;
    default: break;
    }
    // Enabling and the info text are brought up to date with whatever the action changed.
    updateStandard();
}

void GridNavigator::updateStandard()
{
    const data::DataSet* ds = m_source ? m_source->dataSet() : nullptr;
    const bool active = ds && ds->active() && !ds->controlsDisabled();
    const int count = rowCount();
    const int row = currentRow();
    const bool editing = active && data::isEditing(ds->state());
    const bool rows = active && ds->recordCount() > 0;
    bool possible[StandardButtonCount];
    // Backward moves need a current row after the first and forward moves one before the last. For
    // example, with 1 row at row 0, all six moves are off.
    possible[First] = possible[PriorPage] = possible[Prior] = active && row > 0;
    possible[Next] = possible[NextPage] = possible[Last] = active && row >= 0 && row < count - 1;
    possible[Insert] = possible[Append] = active;
    possible[Delete] = rows;
    // Post and Cancel are possible only while the dataset is editing, and Edit only while it is
    // not. Delete and the bookmark buttons need at least one record.
    possible[Edit] = rows && !editing;
    possible[Post] = possible[Cancel] = editing;
    possible[Refresh] = active;
    possible[SaveBookmark] = rows;
    possible[GotoBookmark] = rows && !m_bookmark.isEmpty();
    possible[Filter] = active;
    for (int i = 0; i < StandardButtonCount; ++i)
        m_standard[i]->setEnabled(m_allowed[i] && possible[i]);
    m_info->setText(infoText());
}

} // namespace mv
