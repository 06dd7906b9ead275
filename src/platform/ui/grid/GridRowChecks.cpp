/*
 * Draws a check box in each row's vertical header section and a tristate box in the table's
 * corner, and stores the marks as dataset bookmarks. Header paints each box from isViewRowChecked
 * and turns a left press into setViewRowChecked; HeaderBox turns a click into clear or checkAll,
 * chosen by headerState. Every change goes through changed(), which repaints the header, resets
 * the corner box and emits checksChanged. Model resets, removals and layout changes go through
 * prune(). m_order and m_set are updated together everywhere: the list keeps the marking order,
 * the set answers look-ups.
 */
#include "GridRowChecks.h"

#include "DataSet.h"
#include "DataSource.h"
#include "GridTableView.h"
#include "Guard.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>

namespace mv {

namespace {
// The indicator size comes from the widget's style, so the row boxes and the corner box match that
// style's own check boxes.
QSize boxSize(const QWidget* w)
{
    return QSize(w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w),
                 w->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, w));
}

QRect boxRect(const QWidget* w, const QRect& section)
{
    const QSize s = boxSize(w);
    // The box sits 3 pixels in from the section's left edge, centred vertically; e.g. a 13-pixel
    // indicator in a section spanning y 20..39 (centre 29) gets its top at 29 - 6 = 23.
    return QRect(section.left() + 3, section.center().y() - s.height() / 2, s.width(), s.height());
}

// The corner box: a click asks the owner, which then shows the state the rows give.
class HeaderBox : public QCheckBox {
public:
    HeaderBox(QWidget* parent, GridRowChecks* owner) : QCheckBox(parent), m_owner(owner) {}

protected:
    // QCheckBox calls this on a click to pick its next state. Here the owner's marks change
    // instead: a fully checked corner clears every mark, while a partly checked or unchecked one
    // marks every row shown. The box's own tristate cycle never runs; changed() then sets the
    // state the rows give.
    void nextCheckState() override
    {
        runGuarded([this] {
            if (m_owner->headerState() == Qt::Checked)
                m_owner->clear();
            else
                m_owner->checkAll();
        });
    }

private:
    GridRowChecks* m_owner;
};
} // namespace

class GridRowChecks::Header : public QHeaderView {
public:
    Header(GridRowChecks* owner, QWidget* parent) : QHeaderView(Qt::Vertical, parent), m_owner(owner) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        // the base leaves the painter clipped to nothing
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        // A second save, so the clip rectangle set for this section is undone before the next
        // section paints.
        painter->save();
        painter->setClipRect(rect);
        QStyleOptionButton opt;
        opt.initFrom(this);
        opt.rect = boxRect(this, rect);
        // Only the on or off state is added; a row box is never drawn as partly checked.
        opt.state |= m_owner->isViewRowChecked(logicalIndex) ? QStyle::State_On : QStyle::State_Off;
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, painter, this);
        painter->restore();
    }
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        QSize s = QHeaderView::sectionSizeFromContents(logicalIndex);
        // the indicator's mark stays centred, clear of the box on the left
        s.rwidth() += 2 * (boxSize(this).width() + 3);
        return s;
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const int row = logicalIndexAt(event->position().toPoint());
        // Other buttons, and presses below the last row (logicalIndexAt gives -1), go to the base.
        // Release and move are swallowed below, so the base neither selects rows nor resizes
        // sections from the header.
        if (event->button() != Qt::LeftButton || row < 0) {
            QHeaderView::mousePressEvent(event);
            return;
        }
        runGuarded([&] { m_owner->setViewRowChecked(row, !m_owner->isViewRowChecked(row)); });
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }

private:
    GridRowChecks* m_owner;
};

// Replaces the table's vertical header with Header, copying its row height and minimum width, so
// the rows keep their size.
GridRowChecks::GridRowChecks(GridTableView* view) : QObject(view), m_view(view)
{
    QTableView* table = view->tableView();
    const QHeaderView* old = table->verticalHeader();
    m_header = new Header(this, table);
    m_header->setSectionResizeMode(QHeaderView::Fixed);
    m_header->setDefaultSectionSize(old->defaultSectionSize());
    m_header->setMinimumWidth(old->minimumWidth());
    m_header->setHighlightSections(false);
    table->setVerticalHeader(m_header);
    GridTableView::OptionsView options = view->optionsView();
    // setOptionsView makes the vertical header visible from this flag; the boxes need it shown.
    options.indicator = true;
    view->setOptionsView(options);
    // the corner is the box's; the header's menu still offers the column chooser
    GridTableView::OptionsCustomize customize = view->optionsCustomize();
    customize.columnsQuickCustomization = false;
    view->setOptionsCustomize(customize);

    m_headerBox = new HeaderBox(table, this);
    m_headerBox->setObjectName(QStringLiteral("rowChecksHeaderBox"));
    // Tristate so the partly checked state can be shown; the user never cycles through it, because
    // nextCheckState is replaced.
    m_headerBox->setTristate(true);
    m_headerBox->setFocusPolicy(Qt::NoFocus);
    // Table resizes, shows and layout requests move the corner box, as do changes of the header's
    // geometry.
    table->installEventFilter(this);
    connect(m_header, &QHeaderView::geometriesChanged, this, &GridRowChecks::placeHeaderBox);
    placeHeaderBox();

    QAbstractItemModel* model = table->model();
    // Resets, removals and layout changes may leave bookmarks the dataset no longer accepts, so
    // prune checks them. Inserted rows need only a repaint and a new corner state.
    connect(model, &QAbstractItemModel::modelReset, this, &GridRowChecks::prune);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &GridRowChecks::prune);
    connect(model, &QAbstractItemModel::layoutChanged, this, &GridRowChecks::prune);
    connect(model, &QAbstractItemModel::rowsInserted, this, &GridRowChecks::changed);
    if (data::DataSource* source = view->dataSource())
        connect(source, &data::DataSource::activeChanged, this, [this](bool active) {
            // Closing the dataset drops all marks at once.
            if (!active)
                clear();
        });
}

QByteArray GridRowChecks::bookmarkOfViewRow(int viewRow) const
{
    const data::DataSet* ds = m_view->dataSet();
    const int dataRow = m_view->dataRowOfViewRow(viewRow);
    // Empty when no dataset is open or the view row maps to no data row; each caller here treats
    // an empty bookmark as a row that cannot be marked.
    return ds && ds->active() && dataRow >= 0 ? ds->bookmarkAt(dataRow) : QByteArray();
}

bool GridRowChecks::isViewRowChecked(int viewRow) const
{
    const QByteArray b = bookmarkOfViewRow(viewRow);
    return !b.isEmpty() && m_set.contains(b);
}

void GridRowChecks::setViewRowChecked(int viewRow, bool checked)
{
    const QByteArray b = bookmarkOfViewRow(viewRow);
    // Nothing happens when the mark already matches, so changed() fires only on a real change.
    if (b.isEmpty() || m_set.contains(b) == checked)
        return;
    if (checked) {
        m_order.append(b);
        m_set.insert(b);
    } else {
        // removeOne keeps the other marks in their order.
        m_order.removeOne(b);
        m_set.remove(b);
    }
    changed();
}

void GridRowChecks::checkAll()
{
    const int rows = m_view->viewRowCount();
    bool any = false;
    for (int r = 0; r < rows; ++r) {
        const QByteArray b = bookmarkOfViewRow(r);
        if (b.isEmpty() || m_set.contains(b))
            continue;
        m_order.append(b);
        m_set.insert(b);
        any = true;
    }
    // A single changed() for the whole batch, and none when every shown row was already marked.
    if (any)
        changed();
}

void GridRowChecks::clear()
{
    if (m_order.isEmpty())
        return;
    m_order.clear();
    m_set.clear();
    changed();
}

Qt::CheckState GridRowChecks::headerState() const
{
    const int rows = m_view->viewRowCount();
    int marked = 0;
    // Only rows shown are counted, so marks on rows a filter hides do not count: e.g. 3 rows shown
    // with 2 marked gives partly checked, and no rows shown gives unchecked.
    for (int r = 0; r < rows; ++r)
        marked += isViewRowChecked(r) ? 1 : 0;
    if (marked == 0)
        return Qt::Unchecked;
    return marked == rows ? Qt::Checked : Qt::PartiallyChecked;
}

void GridRowChecks::prune()
{
    const data::DataSet* ds = m_view->dataSet();
    const qsizetype before = m_order.size();
    if (!ds || !ds->active()) {
        m_order.clear();
        m_set.clear();
    } else {
        // Each bookmark the dataset no longer calls valid leaves both the list and the set.
        m_order.removeIf([&](const QByteArray& b) {
            if (ds->bookmarkValid(b))
                return false;
            m_set.remove(b);
            return true;
        });
    }
    // checksChanged fires only when marks were dropped, but the header and corner are refreshed
    // every time, since rows may now sit elsewhere.
    if (m_order.size() != before)
        Q_EMIT checksChanged();
    m_header->viewport()->update();
    m_headerBox->setCheckState(headerState());
}

void GridRowChecks::changed()
{
    m_header->viewport()->update();
    m_headerBox->setCheckState(headerState());
    Q_EMIT checksChanged();
}

bool GridRowChecks::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
        placeHeaderBox();
    return QObject::eventFilter(watched, event);
}

void GridRowChecks::placeHeaderBox()
{
    QTableView* table = m_view->tableView();
    const int fw = table->frameWidth();
    // The corner is the vertical header's width by the horizontal header's height, inside the
    // table's frame.
    const QRect corner(fw, fw, m_header->width(), table->horizontalHeader()->height());
    const QRect box = boxRect(table, corner);
    // Laid out as the row boxes are, then grown by one pixel on each side; it is shown only while
    // the row header is.
    m_headerBox->setGeometry(box.adjusted(-1, -1, 1, 1));
    m_headerBox->setVisible(m_header->isVisible());
    m_headerBox->raise();
}

} // namespace mv
