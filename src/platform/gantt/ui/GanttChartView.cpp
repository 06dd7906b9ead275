/*
 * Draws a Gantt chart that scrolls only horizontally: two header bands and a grid, one bar per
 * visible row, and connectors for links between events. Storage signals and scale changes go to
 * refresh or to the scale handlers, which mark caches stale, recompute the scroll range and
 * schedule a repaint. paintTo rebuilds the backdrop image (header and grid) only when its key or
 * validity flag changes, copies the dirty part of it, then draws bars, texts and links for the
 * rows in view. The horizontal scroll value is the content x at the viewport's left edge, and xOf
 * turns scale x into viewport x. Caches of text widths, text images, time texts and long links are
 * cleared by changeEvent, by refresh or when they grow too large.
 */
#include "GanttChartView.h"

#include "GanttColor.h"
#include "GanttRowController.h"
#include "GanttScale.h"
#include "GanttStorage.h"

#include <QContextMenuEvent>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <utility>

namespace mv::gantt {

namespace {
// Bar colour for events whose label colour is negative.
const QColor DefaultBar(0x3d, 0x7e, 0xc6);
// Number of one-pixel columns in a connector's arrowhead; column i is 2*i+1 pixels tall.
constexpr int Arrow = 4;
// Declared here because they are used above their definitions in the second anonymous namespace.
void fillRects(QPainter& p, const std::vector<QRect>& rects, const QColor& color);
QColor scaled(const QColor& c, int percent);

/// `percent` of the way from `from` to `to`.
QColor mixed(const QColor& from, const QColor& to, int percent)
{
    // Integer interpolation per channel, truncated toward zero: from 255 to 0 at 14 gives 255 +
    // (-255*14)/100 = 255 - 35 = 220.
    const auto at = [&](int a, int b) { return a + (b - a) * percent / 100; };
    return QColor(at(from.red(), to.red()), at(from.green(), to.green()), at(from.blue(), to.blue()));
}

// Relative luminance in 0..1: each channel is scaled to 0..1, linearised, then weighted, with
// green weighted most.
double luminance(const QColor& c)
{
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// Contrast ratio from 1 (same luminance) to 21 (black against white: 1.05 / 0.05).
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// `wanted` when it reads on `back`; otherwise black or white, whichever reads better.
QColor readable(const QColor& wanted, const QColor& back)
{
    // Text whose contrast with the background reaches 4.5 is kept as the palette gives it.
    if (contrast(wanted, back) >= 4.5)
        return wanted;
    // Ties go to black.
    return contrast(Qt::black, back) >= contrast(Qt::white, back) ? QColor(Qt::black) : QColor(Qt::white);
}
} // namespace

GanttChartView::GanttChartView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Rows scroll in the tree beside the chart, so the chart has no vertical bar; the horizontal
    // bar stays visible so the viewport height does not change when the range does.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // paintTo covers every pixel of the viewport (backdrop blit or base fill), so Qt need not
    // erase it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setBackgroundRole(QPalette::Base);
    horizontalScrollBar()->setSingleStep(20);
}

GanttChartView::~GanttChartView() = default;

void GanttChartView::setStorage(GanttStorage* storage)
{
    // Only connections this view made are dropped, so other receivers of the old storage keep
    // theirs.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_storage = storage;
    if (storage) {
        // Every change to the event set goes to refresh, which marks the backdrop and the long
        // links stale and recomputes the range.
        for (auto signal : {&GanttStorage::eventsReset, &GanttStorage::eventsChanged})
            m_connections.push_back(connect(storage, signal, this, &GanttChartView::refresh));
        m_connections.push_back(connect(storage, &GanttStorage::eventsInserted, this, &GanttChartView::refresh));
        m_connections.push_back(connect(storage, &GanttStorage::eventsRemoved, this, &GanttChartView::refresh));
    }
    // Runs with a null storage too, which clears the chart to an empty backdrop.
    refresh();
}

void GanttChartView::setScale(GanttScale* scale)
{
    // Drops every connection from the old scale to this view, including the two lambdas below.
    if (m_scale)
        disconnect(m_scale, nullptr, this, nullptr);
    m_scale = scale;
    if (scale) {
        // A new unit or width keeps the date at the centre of the view where it was.
        connect(scale, &GanttScale::aboutToChange, this, [this] {
            // Only the first aboutToChange before a changed records the centre, so several changes
            // in a row keep the date from before all of them.
            if (!m_anchor.isValid())
                m_anchor = visibleCentre();
        });
        connect(scale, &GanttScale::changed, this, [this] {
            // The anchor is taken and cleared at once, so the next aboutToChange records a fresh
            // centre.
            const QDateTime anchor = std::exchange(m_anchor, QDateTime());
            // The long links are rows, not dates: a new scale keeps them.
            m_backdropValid = false;
            // The range depends on xOf of the last finish, which the new scale moves.
            updateRange();
            viewport()->update();
            // Scale changes with no matching aboutToChange leave the anchor invalid and the scroll
            // position as it was.
            if (anchor.isValid())
                centreOn(anchor);
        });
    }
    refresh();
}

void GanttChartView::setRowController(GanttRowController* rows)
{
    m_rows = rows;
    // Row positions are read at paint time, so only a repaint is needed.
    viewport()->update();
}

void GanttChartView::setBandHeight(int height)
{
    // The backdrop key includes the band height, so the next paint rebuilds the header without
    // clearing m_backdropValid.
    m_bandHeight = height;
    viewport()->update();
}

void GanttChartView::setShowTimeTexts(bool on)
{
    m_showTimes = on;
    viewport()->update();
}

void GanttChartView::refresh()
{
    // Event data can change bar extents and links but not the text caches, which depend only on
    // font and palette.
    m_backdropValid = false;
    m_longLinksDirty = true;
    updateRange();
    viewport()->update();
}

QDateTime GanttChartView::firstStart() const
{
    // Full scan of all events; events with an invalid start are ignored, and the result is invalid
    // when there is no storage or no valid start.
    QDateTime first;
    if (m_storage)
        for (int i = 0; i < m_storage->eventCount(); ++i) {
            const QDateTime& s = m_storage->event(i)->start();
            if (s.isValid() && (!first.isValid() || s < first))
                first = s;
        }
    return first;
}

QDateTime GanttChartView::lastFinish() const
{
    // Same scan as firstStart for the latest valid finish.
    QDateTime last;
    if (m_storage)
        for (int i = 0; i < m_storage->eventCount(); ++i) {
            const QDateTime& f = m_storage->event(i)->finish();
            if (f.isValid() && (!last.isValid() || f > last))
                last = f;
        }
    return last;
}

void GanttChartView::updateRange()
{
    // Without a scale there is no date-to-x mapping, so the scroll bar keeps its previous range.
    if (!m_scale)
        return;
    // The content runs from the origin to a few major units past the last finish or the viewport.
    const QDateTime last = lastFinish();
    // With no valid finish the content starts at x 0 and ends at the viewport width at least.
    double right = last.isValid() ? m_scale->xOf(last) : 0;
    // Adds 28 minor widths past the last finish: with a minor width of 30 px and a last finish at
    // x 1000, content ends at 1840 or at the viewport width, whichever is larger.
    right = std::max(right + 4.0 * m_scale->minorWidth() * 7, double(viewport()->width()));
    QScrollBar* bar = horizontalScrollBar();
    bar->setPageStep(viewport()->width());
    // The maximum is the content width minus one page, so scrolling to the end shows the content's
    // right edge at the viewport's right edge.
    bar->setRange(0, std::max(0, int(right) - viewport()->width()));
}

void GanttChartView::goToDate(const QDateTime& at)
{
    if (!m_scale || !at.isValid())
        return;
    // A date left of the origin would need a negative scroll value, so the origin moves to it
    // instead.
    if (m_scale->xOf(at) < 0)
        m_scale->setOrigin(at);
    updateRange();
    const int x = int(m_scale->xOf(at));
    // A date near the content end can lie beyond the range that updateRange set, so the maximum is
    // raised to reach it.
    if (x > horizontalScrollBar()->maximum())
        horizontalScrollBar()->setMaximum(x);
    horizontalScrollBar()->setValue(x);
    viewport()->update();
}

QDateTime GanttChartView::visibleStart() const
{
    // The scroll value is the content x of the viewport's left edge.
    return m_scale ? m_scale->dateAt(horizontalScrollBar()->value()) : QDateTime();
}

QDateTime GanttChartView::visibleFinish() const
{
    return m_scale ? m_scale->dateAt(horizontalScrollBar()->value() + viewport()->width()) : QDateTime();
}

QDateTime GanttChartView::visibleCentre() const
{
    return m_scale ? m_scale->dateAt(horizontalScrollBar()->value() + viewport()->width() / 2) : QDateTime();
}

void GanttChartView::centreOn(const QDateTime& at)
{
    if (!m_scale || !at.isValid())
        return;
    const int half = viewport()->width() / 2;
    // If fewer than half a viewport of content lies left of the date, the origin moves back so
    // that half a width fits: with a half width of 400 and the date at x 150, the new origin is at
    // old x -250.
    if (m_scale->xOf(at) < half)
        m_scale->setOrigin(m_scale->dateAt(m_scale->xOf(at) - half));
    updateRange();
    // Clamped at 0 because the scroll bar has no negative values.
    const int x = std::max(0, int(std::lround(m_scale->xOf(at))) - half);
    if (x > horizontalScrollBar()->maximum())
        horizontalScrollBar()->setMaximum(x);
    horizontalScrollBar()->setValue(x);
    viewport()->update();
}

int GanttChartView::xOf(const QDateTime& at) const
{
    // Floor before subtracting the scroll value: content x 1234.7 with scroll 1000 gives viewport
    // x 234. Without a scale every date maps to 0.
    return m_scale ? int(std::floor(m_scale->xOf(at))) - horizontalScrollBar()->value() : 0;
}

QRect GanttChartView::barRect(int row) const
{
    // Rows are in the storage's display order (ordered), not its event index order.
    if (!m_storage || !m_rows || row < 0 || row >= m_storage->eventCount())
        return {};
    const GanttEvent* e = m_storage->ordered(row);
    if (!e->start().isValid() || !e->finish().isValid())
        return {};
    const int x1 = xOf(e->start());
    // A zero-length or reversed event still gets a bar two pixels wide.
    const int x2 = std::max(x1 + 2, xOf(e->finish()));
    const int top = headerHeight() + m_rows->rowTop(row);
    const int h = m_rows->rowHeight();
    // Vertical padding is a fifth of the row height, at least 2: a 20 px row gives a 12 px bar 4
    // px below the row top; an 8 px row gives a 4 px bar.
    const int pad = std::max(2, h / 5);
    return QRect(x1, top + pad, x2 - x1, h - 2 * pad);
}

int GanttChartView::timeTextWidth() const
{
    if (m_timeTextWidth < 0)
        m_timeTextWidth = fontMetrics().horizontalAdvance(QStringLiteral("00:00") + QLocale().amText()) + 5;
    return m_timeTextWidth;
}

void GanttChartView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
}

void GanttChartView::scrollContentsBy(int, int)
{
    // Every position is derived from the scroll value at paint time, so nothing is scrolled in
    // place; the backdrop key includes that value, so the next paint rebuilds it.
    viewport()->update();
}

void GanttChartView::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepting keeps the event from reaching the parent widget, so no menu opens over the chart.
    event->accept(); // the bars have no popup menu
}

void GanttChartView::changeEvent(QEvent* event)
{
    // The base class handles the change first, so font() and palette() already hold the new values
    // below.
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        // Texts measured or drawn in the old font or colours.
        m_textWidths.clear();
        for (auto& h : m_textImages)
            h.clear();
        m_textImageCount = 0;
        m_timeTextWidth = -1;
        m_backdropValid = false;
        viewport()->update();
        break;
    default: break;
    }
}

ChartColors GanttChartView::colors() const
{
    const QPalette& pal = palette();
    ChartColors c;
    c.base = pal.color(QPalette::Base);
    // Palette text that does not stand out enough from the base is replaced by black or white.
    c.text = readable(pal.color(QPalette::Text), c.base);
    c.headerBack = pal.color(QPalette::Button);
    c.headerText = readable(pal.color(QPalette::ButtonText), c.headerBack);
    c.headerLine = mixed(c.headerBack, c.headerText, 35);
    c.grid = mixed(c.base, c.text, 14);
    c.link = mixed(c.base, c.text, 80);
    return c;
}

const QImage& GanttChartView::textImage(const QString& text, const QColor& color)
{
    // Two-level cache: outer key is the colour, inner key the text, so one caption in two colours
    // gets two images.
    QHash<QString, QImage>& byText = m_textImages[color.rgb()];
    auto it = byText.find(text);
    if (it == byText.end()) {
        // The count covers every colour; past 16384 images all are dropped at once rather than
        // evicted one by one.
        if (++m_textImageCount > 16384) {
            for (auto& h : m_textImages)
                h.clear();
            m_textImageCount = 0;
        }
        QStaticText st(text);
        st.setTextFormat(Qt::PlainText);
        const qreal dpr = devicePixelRatioF();
        // One extra pixel of width covers the fractional part of the text's advance; height is the
        // font's line height so all images share the row baseline.
        const QSize size(int(std::ceil(st.size().width())) + 1, fontMetrics().height());
        // Allocated at device pixel ratio so text drawn on high-DPI screens keeps full resolution.
        QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setFont(font());
        p.setPen(color);
        p.drawStaticText(0, 0, st);
        p.end();
        it = byText.insert(text, image);
    }
    return *it;
}

const QStaticText& GanttChartView::timeText(const QDateTime& at)
{
    // Keyed by minute of day, so 13:45 on any date is key 825 and shares one static text; seconds
    // and date are not shown.
    const int minutes = at.time().hour() * 60 + at.time().minute();
    auto it = m_times.find(minutes);
    if (it == m_times.end()) {
        QStaticText st(at.toString(QStringLiteral("HH:mm")));
        st.setTextFormat(Qt::PlainText);
        it = m_times.insert(minutes, st);
    }
    return *it;
}

int GanttChartView::textWidth(const QString& text) const
{
    auto it = m_textWidths.constFind(text);
    if (it != m_textWidths.cend())
        return *it;
    // Past 4096 entries the cache is emptied and starts over.
    if (m_textWidths.size() > 4096)
        m_textWidths.clear();
    const int w = fontMetrics().horizontalAdvance(text);
    m_textWidths.insert(text, w);
    return w;
}

std::vector<HeaderLabel> GanttChartView::headerLabels() const
{
    std::vector<HeaderLabel> out;
    // The same layout paintHeader draws, at the current viewport width.
    if (m_scale)
        for (int band = 0; band < 2; ++band)
            layoutBand(out, band, viewport()->width());
    return out;
}

void GanttChartView::layoutBand(std::vector<HeaderLabel>& out, int band, int width) const
{
    const bool major = band == 0;
    // Band 0 uses the scale's major unit, band 1 its minor unit.
    const ScaleUnit unit = major ? m_scale->majorUnit() : m_scale->minorUnit();
    const int offset = horizontalScrollBar()->value();
    const QDateTime right = m_scale->dateAt(offset + width);
    struct Cell {
        QDateTime start;
        int x1, x2;
        QStringList texts;
    };
    std::vector<Cell> cells;
    int forms = 0;
    // Cells start at the unit containing the left edge, so the first cell can begin left of the
    // viewport with a negative x1.
    for (QDateTime u = GanttScale::unitStart(m_scale->dateAt(offset), unit); u < right;) {
        const QDateTime next = GanttScale::addUnits(u, unit, 1);
        cells.push_back({u, xOf(u), xOf(next), GanttScale::unitLabels(u, unit, major)});
        // forms is the largest number of alternative texts any visible cell offers.
        forms = std::max(forms, int(cells.back().texts.size()));
        u = next;
    }
    if (cells.empty())
        return;
    const int height = fontMetrics().height();
    const int top = band * m_bandHeight + (m_bandHeight - height) / 2;
    // The smallest step, then the longest text, at which every labelled cell's text fits its run
    // of cells; major texts stay left-aligned (the one on the left edge is kept in view), minor
    // ones are centred in their cell when every cell has one.
    std::vector<HeaderLabel> labels;
    std::vector<std::size_t> marked;
    // Tries one step and text form; returns false as soon as a marked cell's text does not fit,
    // and true only if at least one label is placed.
    const auto attempt = [&](int step, int form) {
        labels.clear();
        marked.clear();
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (GanttScale::labelled(cells[i].start, unit, step))
                marked.push_back(i);
        for (std::size_t m = 0; m < marked.size(); ++m) {
            const Cell& c = cells[marked[m]];
            // A cell with fewer forms than asked for uses its last one.
            const QString& text = c.texts[std::min(form, int(c.texts.size()) - 1)];
            const int w = textWidth(text);
            // With step 1 a label may use its own cell; with larger steps it may run over the
            // following step-1 cells.
            int end = step == 1 ? c.x2 : xOf(GanttScale::addUnits(c.start, unit, step));
            if (m + 1 < marked.size())
                end = std::min(end, cells[marked[m + 1]].x1);
            // Two pixels of margin on each side: a cell from x 100 to 160 holds a text up to 56 px
            // wide.
            if (w > end - c.x1 - 4)
                return false;
            int x;
            if (!major && step == 1) {
                // Centred: a 50 px text in that 60 px cell is placed at x 105.
                x = c.x1 + (c.x2 - c.x1 - w) / 2;
            } else {
                x = c.x1 + 2;
                // A major label whose cell starts left of the view is pinned at x 2 so it stays
                // readable.
                if (major && x < 2)
                    x = 2;
            }
            // A text the edges of the view would cut is left out, not drawn in part.
            if (x < 0 || x + w > end - 2 || x + w > width)
                continue;
            labels.push_back({band, QRect(x, top, w, height), text});
        }
        // A band where every text was cut by the view edges counts as a failure, so a coarser step
        // or shorter form is tried.
        return !labels.empty();
    };
    // Steps are tried in the order labelSteps gives; within each, forms from index 0 up.
    for (int step : GanttScale::labelSteps(unit))
        for (int form = 0; form < forms; ++form)
            if (attempt(step, form)) {
                out.insert(out.end(), labels.begin(), labels.end());
                return;
            }
    // A view narrower than any run: the shortest text of the widest visible cell, as far as it goes.
    const auto widest = std::max_element(cells.begin(), cells.end(), [&](const Cell& a, const Cell& b) {
        // Compares the visible part of each cell: a cell from -30 to 50 shows 50 px.
        return std::min(a.x2, width) - std::max(a.x1, 0) < std::min(b.x2, width) - std::max(b.x1, 0);
    });
    const int x = std::max(widest->x1, 0) + 2;
    // The last form of the widest cell is used here.
    const QString& text = widest->texts.back();
    // Width clamped to the space left in the view and at least 1, so this band is never left blank
    // even when the text is cut.
    out.push_back({band, QRect(x, top, std::min(textWidth(text), std::max(1, width - x)), height), text});
}

void GanttChartView::paintHeader(QPainter& p, int width)
{
    const ChartColors colors = this->colors();
    p.fillRect(0, 0, width, headerHeight(), colors.headerBack);
    std::vector<HeaderLabel> labels;
    for (int band = 0; band < 2; ++band)
        layoutBand(labels, band, width);
    // Separators along the bottom pixel row of each band.
    std::vector<QLine> lines{QLine(0, m_bandHeight - 1, width, m_bandHeight - 1),
                             QLine(0, headerHeight() - 1, width, headerHeight() - 1)};
    const int offset = horizontalScrollBar()->value();
    const QDateTime left = m_scale->dateAt(offset);
    const QDateTime right = m_scale->dateAt(offset + width);
    for (int band = 0; band < 2; ++band) {
        const ScaleUnit unit = band == 0 ? m_scale->majorUnit() : m_scale->minorUnit();
        const int top = band * m_bandHeight;
        for (QDateTime u = GanttScale::unitStart(left, unit); u < right; u = GanttScale::addUnits(u, unit, 1)) {
            // Each cell boundary is drawn on the last pixel of the cell, one pixel left of the
            // next unit's x.
            const int x = xOf(GanttScale::addUnits(u, unit, 1)) - 1;
            int from = top;
            // A text spanning several cells is not crossed out: the cell's edge stops below it.
            for (const HeaderLabel& l : labels)
                if (l.band == band && l.rect.left() <= x && x <= l.rect.right())
                    from = l.rect.bottom() + 1;
            lines.emplace_back(x, from, x, top + m_bandHeight - 1);
        }
    }
    p.setPen(colors.headerLine);
    // All header lines drawn in one call.
    p.drawLines(lines.data(), int(lines.size()));
    p.setPen(colors.headerText);
    for (const HeaderLabel& l : labels)
        p.drawText(l.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, l.text);
}

void GanttChartView::paintGrid(QPainter& p, const QRect& area)
{
    const int offset = horizontalScrollBar()->value();
    const ScaleUnit unit = m_scale->minorUnit();
    const QDateTime right = m_scale->dateAt(offset + area.width());
    // Axis-aligned lines are one-pixel rectangles, filled in one call: the raster engine's fastest path.
    std::vector<QRect> lines;
    for (QDateTime u = GanttScale::unitStart(m_scale->dateAt(offset), unit); u < right;
         u = GanttScale::addUnits(u, unit, 1)) {
        // Vertical lines at each minor-unit boundary, spanning the row area below the header.
        const int x = xOf(GanttScale::addUnits(u, unit, 1)) - 1;
        lines.emplace_back(x, area.top(), 1, area.height());
    }
    fillRects(p, lines, colors().grid);
}

namespace {
void fillRects(QPainter& p, const std::vector<QRect>& rects, const QColor& color)
{
    // One call for all: without a pen an aliased rectangle fills exactly its own pixels.
    if (rects.empty())
        return;
    // save and restore leave the caller's pen, brush and hints as they were.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawRects(rects.data(), int(rects.size()));
    p.restore();
}

QColor scaled(const QColor& c, int percent)
{
    // Darkens by scaling each channel: (60, 120, 200) at 66 becomes (39, 79, 132).
    return QColor(c.red() * percent / 100, c.green() * percent / 100, c.blue() * percent / 100);
}

QRect segment(int x1, int y1, int x2, int y2)
{
    // QRect from two corner points includes both, so a horizontal or vertical segment becomes a
    // rectangle one pixel thick, ready for fillRects.
    return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)));
}
} // namespace

void GanttChartView::addConnector(std::vector<QRect>& lines, const QRect& from, const QRect& to) const
{
    // Orthogonal: out of the predecessor's finish, down or up to the successor's row, into its start.
    const int y1 = from.center().y();
    const int y2 = to.center().y();
    // The line leaves the bar's right edge and runs 6 px out before turning.
    const int xOut = from.left() + from.width() + 6;
    const int xIn = to.left() - 1;
    lines.push_back(segment(from.left() + from.width(), y1, xOut, y1));
    // When the successor starts at least 6 px beyond the turn, the route is right, vertical,
    // right: with the predecessor ending at x 150 the turn is at 156 and a successor from x 162 on
    // takes this route.
    if (to.left() >= xOut + 6) {
        lines.push_back(segment(xOut, y1, xOut, y2));
        lines.push_back(segment(xOut, y2, xIn, y2));
    } else {
        // Otherwise the line passes just above a lower successor or just below a higher one, back
        // to 7 px left of its start, then down or up to its centre.
        const int yMid = y2 > y1 ? to.top() - 3 : to.top() + to.height() + 2;
        lines.push_back(segment(xOut, y1, xOut, yMid));
        lines.push_back(segment(xOut, yMid, xIn - 7, yMid));
        lines.push_back(segment(xIn - 7, yMid, xIn - 7, y2));
        lines.push_back(segment(xIn - 7, y2, xIn, y2));
    }
    // The arrowhead widens leftward from 3 px at xIn-1 to 9 px at xIn-4, so its point touches the
    // successor.
    for (int i = 1; i <= Arrow; ++i)
        lines.push_back(segment(xIn - i, y2 - i, xIn - i, y2 + i));
}

void GanttChartView::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    // Clipped to the exact dirty region, which may be smaller than the bounding rect passed on.
    p.setClipRegion(event->region());
    paintTo(p, event->rect());
}

void GanttChartView::paintTo(QPainter& p)
{
    paintTo(p, viewport()->rect());
}

void GanttChartView::paintTo(QPainter& p, const QRect& dirtyRect)
{
    const QRect all = viewport()->rect();
    const QRect dirty = dirtyRect & all;
    // Counters reset here, so the two accessors describe only the most recent paint, even an empty
    // one.
    m_rowsShown = m_eventsTouched = 0;
    if (!m_scale) {
        p.fillRect(all, palette().color(QPalette::Base));
        return;
    }
    // The row area begins below the two bands and has zero height when the viewport is shorter
    // than the header.
    const QRect area(0, headerHeight(), all.width(), std::max(0, all.height() - headerHeight()));
    // The backdrop (the header bands, the grid on the base colour) changes with the horizontal
    // position and the scale, not while rows scroll: it is painted once and blitted. A font,
    // palette or style change drops it (changeEvent).
    const BackdropKey key{horizontalScrollBar()->value(),
                          all.width(),
                          all.height(),
                          m_bandHeight,
                          int(m_scale->majorUnit()) * 8 + int(m_scale->minorUnit()),
                          m_scale->minorWidth(),
                          m_scale->origin().toMSecsSinceEpoch(),
                          palette().cacheKey()};
    if (!m_backdropValid || !(key == m_backdropKey) || m_header.isNull()) {
        const qreal dpr = devicePixelRatioF();
        // The same picture is painted over at a zoom or a scroll: a new one of that size is only
        // fresh memory to fault in.
        if (m_header.size() != all.size() * dpr || m_header.devicePixelRatio() != dpr) {
            // Reallocated only when the size or pixel ratio differs; otherwise the image is
            // painted over in place.
            m_header = QImage(all.size() * dpr, QImage::Format_RGB32); // opaque: copied, not blended
            m_header.setDevicePixelRatio(dpr);
        }
        m_backdropKey = key;
        m_backdropValid = true;
        QPainter b(&m_header);
        b.setFont(font());
        b.fillRect(all, palette().color(QPalette::Base));
        paintGrid(b, area);
        paintHeader(b, all.width());
    }
    {
        const qreal dpr = m_header.devicePixelRatio();
        // The source rectangle is in device pixels: dirty (10, 40, 100, 20) at ratio 2 reads (20,
        // 80, 200, 40).
        p.drawImage(dirty.topLeft(), m_header,
                    QRectF(dirty.left() * dpr, dirty.top() * dpr, dirty.width() * dpr, dirty.height() * dpr));
    }
    if (m_storage && m_rows && m_rows->rowCount() > 0 && m_storage->eventCount() > 0) {
        p.save();
        p.setClipRect(area, Qt::IntersectClip);
        // Rows beyond either count are ignored, so a controller with more rows than events never
        // indexes past the storage.
        const int rowCount = std::min(m_rows->rowCount(), m_storage->eventCount());
        const int first = std::max(0, m_rows->rowAt(0));
        // The last row is the one at the bottom pixel of the row area, clamped to the valid rows.
        const int last = std::min(rowCount - 1, m_rows->rowAt(area.height() - 1));
        std::vector<const GanttEvent*> touched;
        const int tw = timeTextWidth();
        const ChartColors colors = this->colors();
        const QColor& text = colors.text;
        const int textHeight = fontMetrics().height();
        // The bars of the page, worked out once for the bars and the links between them.
        std::vector<QRect> bars;
        bars.reserve(std::size_t(std::max(0, last - first + 1)));
        // Rows of the page read the bars vector filled in order by the loop below; it must only be
        // called after that loop ends, or the index runs past the filled part.
        const auto barOf = [&](int row) { return row >= first && row <= last ? bars[std::size_t(row - first)] : barRect(row); };
        for (int row = first; row <= last; ++row) {
            const GanttEvent* e = m_storage->ordered(row);
            touched.push_back(e);
            ++m_rowsShown;
            bars.push_back(barRect(row));
            const QRect& bar = bars.back();
            // Events with an invalid start or finish have no bar, and so no texts and no links.
            if (!bar.isValid())
                continue;
            const QColor color = e->labelColor() < 0 ? DefaultBar : colorFromColorRef(e->labelColor());
            // The edge colour under the whole bar, its own colour inside: two fills, not five.
            const QRect inside = bar.adjusted(1, 1, -1, -1);
            p.fillRect(bar, scaled(color, 66));
            p.fillRect(inside, color);
            if (e->complete() > 0) {
                // Progress is clamped to 0..100: a 200 px bar at 25 complete gets a 50 px strip
                // along its bottom 3 pixels, clipped to the inner area.
                const int w = int(bar.width() * std::clamp(e->complete(), 0.0, 100.0) / 100.0);
                p.fillRect(QRect(bar.left(), bar.bottom() - 2, w, 3) & inside, scaled(color, 60));
            }
            const int textY = bar.top() + (bar.height() - textHeight) / 2;
            // Times are drawn only when two time texts and their 6 px margins fit: a time text
            // width of 40 needs a bar 92 px wide.
            if (m_showTimes && bar.width() >= 2 * (tw + 6)) {
                // The start text begins 6 px in; the finish text ends 6 px before x + width
                // (QRect::right() is one pixel short).
                const bool light = color.red() * 299 + color.green() * 587 + color.blue() * 114 > 140000;
                const QColor ink = light ? Qt::black : Qt::white;
                const QImage& s = textImage(timeText(e->start()).text(), ink);
                const QImage& f = textImage(timeText(e->finish()).text(), ink);
                p.drawImage(bar.left() + 6, textY, s);
                p.drawImage(bar.left() + bar.width() - 6 - int(f.deviceIndependentSize().width()), textY, f);
            }
            // The caption is drawn 10 px right of the bar in the palette's text colour, outside
            // the bar.
            p.drawImage(bar.left() + bar.width() + 10, textY, textImage(e->caption(), text));
        }
        std::vector<QRect> lines;
        for (int row = first; row <= last; ++row) {
            const GanttEvent* e = m_storage->ordered(row);
            const QRect bar = barOf(row);
            if (!bar.isValid())
                continue;
            // Links out of a row in view; links into it only when their predecessor is out of view.
            const GanttLinks& model = m_storage->constraints();
            for (GanttLinks::Node n : model.successors(e->node())) {
                const GanttEvent* s = m_storage->eventOfNode(n);
                const int at = m_storage->orderedRow(s);
                // Far ends outside the page are counted as touched events.
                if (at < first || at > last)
                    touched.push_back(s);
                const QRect to = barOf(at);
                if (to.isValid())
                    addConnector(lines, bar, to);
            }
            for (GanttLinks::Node n : model.owners(e->node())) {
                const GanttEvent* o = m_storage->eventOfNode(n);
                const int at = m_storage->orderedRow(o);
                // A predecessor on the page already drew this link from its own successor loop, so
                // it is skipped to avoid drawing it twice.
                if (at >= first && at <= last)
                    continue;
                touched.push_back(o);
                const QRect from = barRect(at);
                if (from.isValid())
                    addConnector(lines, from, bar);
            }
        }
        // Links passing through the page with both ends out of view.
        if (m_longLinksDirty) {
            m_longLinks.clear();
            const GanttLinks& model = m_storage->constraints();
            for (int row = 0; row < m_storage->eventCount(); ++row)
                for (GanttLinks::Node n : model.successors(m_storage->ordered(row)->node())) {
                    const int to = m_storage->orderedRow(m_storage->eventOfNode(n));
                    // Only links spanning more than 16 rows are kept; the list is rebuilt only
                    // after refresh, not on scroll or scale changes.
                    if (std::abs(to - row) > 16)
                        m_longLinks.push_back({row, to});
                }
            m_longLinksDirty = false;
        }
        for (const LongLink& l : m_longLinks) {
            const int lo = std::min(l.from, l.to), hi = std::max(l.from, l.to);
            // Drawn only when both ends lie outside the page on opposite sides; a link with an end
            // on the page was drawn above.
            if (lo < first && hi > last) {
                const QRect from = barRect(l.from), to = barRect(l.to);
                if (from.isValid() && to.isValid())
                    addConnector(lines, from, to);
            }
        }
        // All connector segments are filled in one call.
        fillRects(p, lines, colors.link);
        std::sort(touched.begin(), touched.end());
        // The count of distinct events read, after duplicates from several links to one event are
        // removed.
        m_eventsTouched = int(std::unique(touched.begin(), touched.end()) - touched.begin());
        p.restore();
    }
}

} // namespace mv::gantt
