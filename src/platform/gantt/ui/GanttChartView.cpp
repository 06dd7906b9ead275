#include "GanttChartView.h"

#include "GanttColor.h"
#include "GanttRowController.h"
#include "GanttScale.h"
#include "GanttStorage.h"

#include <QContextMenuEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace mv::gantt {

namespace {
const QColor DefaultBar(0x3d, 0x7e, 0xc6);
const QColor GridLine(0xe4, 0xe4, 0xe4);
const QColor HeaderBack(0xf3, 0xf3, 0xf3);
const QColor LinkColor(0x30, 0x30, 0x30);
constexpr int Arrow = 4;
void fillRects(QPainter& p, const std::vector<QRect>& rects, const QColor& color);
QColor scaled(const QColor& c, int percent);
} // namespace

GanttChartView::GanttChartView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setBackgroundRole(QPalette::Base);
    horizontalScrollBar()->setSingleStep(20);
}

GanttChartView::~GanttChartView() = default;

void GanttChartView::setStorage(GanttStorage* storage)
{
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_storage = storage;
    if (storage) {
        for (auto signal : {&GanttStorage::eventsReset, &GanttStorage::eventsChanged})
            m_connections.push_back(connect(storage, signal, this, &GanttChartView::refresh));
        m_connections.push_back(connect(storage, &GanttStorage::eventsInserted, this, &GanttChartView::refresh));
        m_connections.push_back(connect(storage, &GanttStorage::eventsRemoved, this, &GanttChartView::refresh));
    }
    refresh();
}

void GanttChartView::setScale(GanttScale* scale)
{
    if (m_scale)
        disconnect(m_scale, nullptr, this, nullptr);
    m_scale = scale;
    if (scale)
        connect(scale, &GanttScale::changed, this, &GanttChartView::refresh);
    refresh();
}

void GanttChartView::setRowController(GanttRowController* rows)
{
    m_rows = rows;
    viewport()->update();
}

void GanttChartView::setBandHeight(int height)
{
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
    m_headerKey.clear();
    m_longLinksDirty = true;
    updateRange();
    viewport()->update();
}

QDateTime GanttChartView::firstStart() const
{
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
    if (!m_scale)
        return;
    // The content runs from the origin to a few major units past the last finish or the viewport.
    const QDateTime last = lastFinish();
    double right = last.isValid() ? m_scale->xOf(last) : 0;
    right = std::max(right + 4.0 * m_scale->minorWidth() * 7, double(viewport()->width()));
    QScrollBar* bar = horizontalScrollBar();
    bar->setPageStep(viewport()->width());
    bar->setRange(0, std::max(0, int(right) - viewport()->width()));
}

void GanttChartView::goToDate(const QDateTime& at)
{
    if (!m_scale || !at.isValid())
        return;
    if (m_scale->xOf(at) < 0)
        m_scale->setOrigin(at);
    updateRange();
    const int x = int(m_scale->xOf(at));
    if (x > horizontalScrollBar()->maximum())
        horizontalScrollBar()->setMaximum(x);
    horizontalScrollBar()->setValue(x);
    viewport()->update();
}

QDateTime GanttChartView::visibleStart() const
{
    return m_scale ? m_scale->dateAt(horizontalScrollBar()->value()) : QDateTime();
}

QDateTime GanttChartView::visibleFinish() const
{
    return m_scale ? m_scale->dateAt(horizontalScrollBar()->value() + viewport()->width()) : QDateTime();
}

int GanttChartView::xOf(const QDateTime& at) const
{
    return m_scale ? int(std::floor(m_scale->xOf(at))) - horizontalScrollBar()->value() : 0;
}

QRect GanttChartView::barRect(int row) const
{
    if (!m_storage || !m_rows || row < 0 || row >= m_storage->eventCount())
        return {};
    const GanttEvent* e = m_storage->ordered(row);
    if (!e->start().isValid() || !e->finish().isValid())
        return {};
    const int x1 = xOf(e->start());
    const int x2 = std::max(x1 + 2, xOf(e->finish()));
    const int top = headerHeight() + m_rows->rowTop(row);
    const int h = m_rows->rowHeight();
    const int pad = std::max(2, h / 5);
    return QRect(x1, top + pad, x2 - x1, h - 2 * pad);
}

int GanttChartView::timeTextWidth() const
{
    return fontMetrics().horizontalAdvance(QStringLiteral("00:00") + QLocale().amText()) + 5;
}

void GanttChartView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
}

void GanttChartView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void GanttChartView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept(); // the bars have no popup menu
}

const QImage& GanttChartView::textImage(const QString& text, const QColor& color)
{
    QHash<QString, QImage>& byText = m_textImages[color.rgb()];
    auto it = byText.find(text);
    if (it == byText.end()) {
        if (++m_textImageCount > 16384) {
            for (auto& h : m_textImages)
                h.clear();
            m_textImageCount = 0;
        }
        QStaticText st(text);
        st.setTextFormat(Qt::PlainText);
        const qreal dpr = devicePixelRatioF();
        const QSize size(int(std::ceil(st.size().width())) + 1, fontMetrics().height());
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
    const int minutes = at.time().hour() * 60 + at.time().minute();
    auto it = m_times.find(minutes);
    if (it == m_times.end()) {
        QStaticText st(at.toString(QStringLiteral("HH:mm")));
        st.setTextFormat(Qt::PlainText);
        it = m_times.insert(minutes, st);
    }
    return *it;
}

const std::pair<QStaticText, QStaticText>& GanttChartView::unitLabels(const QDateTime& start, ScaleUnit unit, bool major)
{
    const qint64 key = (start.toMSecsSinceEpoch() / 60000) * 16 + int(unit) * 2 + (major ? 1 : 0);
    auto it = m_labels.find(key);
    if (it == m_labels.end()) {
        if (m_labels.size() > 20000)
            m_labels.clear();
        QStaticText full(GanttScale::unitLabel(start, unit, major));
        QStaticText brief(GanttScale::shortUnitLabel(start, unit));
        full.setTextFormat(Qt::PlainText);
        brief.setTextFormat(Qt::PlainText);
        it = m_labels.insert(key, {full, brief});
    }
    return *it;
}

void GanttChartView::paintHeader(QPainter& p, int width)
{
    p.fillRect(0, 0, width, headerHeight(), HeaderBack);
    std::vector<QLine> lines{QLine(0, m_bandHeight - 1, width, m_bandHeight - 1),
                             QLine(0, headerHeight() - 1, width, headerHeight() - 1)};
    const int offset = horizontalScrollBar()->value();
    const QDateTime left = m_scale->dateAt(offset);
    const QDateTime right = m_scale->dateAt(offset + width);
    const QFontMetrics fm = fontMetrics();
    const int textTop = (m_bandHeight - fm.height()) / 2;
    p.setPen(palette().color(QPalette::Text));
    for (int band = 0; band < 2; ++band) {
        const ScaleUnit unit = band == 0 ? m_scale->majorUnit() : m_scale->minorUnit();
        const int top = band * m_bandHeight;
        for (QDateTime u = GanttScale::unitStart(left, unit); u < right; u = GanttScale::addUnits(u, unit, 1)) {
            const int x1 = xOf(u);
            const int x2 = xOf(GanttScale::addUnits(u, unit, 1));
            lines.emplace_back(x2 - 1, top, x2 - 1, top + m_bandHeight - 1);
            const int cellLeft = std::max(x1, 0) + 2;
            const int cellWidth = x2 - std::max(x1, 0) - 4;
            const auto& labels = unitLabels(u, unit, band == 0);
            const QStaticText* st = labels.first.size().width() > cellWidth ? &labels.second : &labels.first;
            const int w = int(std::ceil(st->size().width()));
            if (w <= cellWidth) {
                const int x = band == 0 ? cellLeft : cellLeft + (cellWidth - w) / 2;
                p.drawStaticText(x, top + textTop, *st);
            }
        }
    }
    p.setPen(GridLine.darker(130));
    p.drawLines(lines.data(), int(lines.size()));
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
        const int x = xOf(GanttScale::addUnits(u, unit, 1)) - 1;
        lines.emplace_back(x, area.top(), 1, area.height());
    }
    fillRects(p, lines, GridLine);
}

namespace {
void fillRects(QPainter& p, const std::vector<QRect>& rects, const QColor& color)
{
    for (const QRect& r : rects)
        p.fillRect(r, color);
}

QColor scaled(const QColor& c, int percent)
{
    return QColor(c.red() * percent / 100, c.green() * percent / 100, c.blue() * percent / 100);
}

QRect segment(int x1, int y1, int x2, int y2)
{
    return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)));
}
} // namespace

void GanttChartView::addConnector(std::vector<QRect>& lines, const QRect& from, const QRect& to) const
{
    // Orthogonal: out of the predecessor's finish, down or up to the successor's row, into its start.
    const int y1 = from.center().y();
    const int y2 = to.center().y();
    const int xOut = from.left() + from.width() + 6;
    const int xIn = to.left() - 1;
    lines.push_back(segment(from.left() + from.width(), y1, xOut, y1));
    if (to.left() >= xOut + 6) {
        lines.push_back(segment(xOut, y1, xOut, y2));
        lines.push_back(segment(xOut, y2, xIn, y2));
    } else {
        const int yMid = y2 > y1 ? to.top() - 3 : to.top() + to.height() + 2;
        lines.push_back(segment(xOut, y1, xOut, yMid));
        lines.push_back(segment(xOut, yMid, xIn - 7, yMid));
        lines.push_back(segment(xIn - 7, yMid, xIn - 7, y2));
        lines.push_back(segment(xIn - 7, y2, xIn, y2));
    }
    for (int i = 1; i <= Arrow; ++i)
        lines.push_back(segment(xIn - i, y2 - i, xIn - i, y2 + i));
}

void GanttChartView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    paintTo(p);
}

void GanttChartView::paintTo(QPainter& p)
{
    const QRect all = viewport()->rect();
    m_rowsShown = m_eventsTouched = 0;
    if (!m_scale) {
        p.fillRect(all, palette().color(QPalette::Base));
        return;
    }
    const QRect area(0, headerHeight(), all.width(), std::max(0, all.height() - headerHeight()));
    // The backdrop (the header bands, the grid on the base colour) changes with the horizontal
    // position and the scale, not while rows scroll: it is painted once and blitted.
    const QString key = QStringLiteral("%1/%2/%3/%4/%5/%6/%7/%8")
                            .arg(horizontalScrollBar()->value())
                            .arg(all.width())
                            .arg(all.height())
                            .arg(m_bandHeight)
                            .arg(int(m_scale->majorUnit()) * 8 + int(m_scale->minorUnit()))
                            .arg(m_scale->minorWidth())
                            .arg(m_scale->origin().toMSecsSinceEpoch())
                            .arg(font().key());
    if (key != m_headerKey || m_header.isNull()) {
        const qreal dpr = devicePixelRatioF();
        m_header = QImage(all.size() * dpr, QImage::Format_RGB32); // opaque: copied, not blended
        m_header.setDevicePixelRatio(dpr);
        m_headerKey = key;
        QPainter b(&m_header);
        b.setFont(font());
        b.fillRect(all, palette().color(QPalette::Base));
        paintGrid(b, area);
        paintHeader(b, all.width());
    }
    p.drawImage(0, 0, m_header);
    if (m_storage && m_rows && m_rows->rowCount() > 0 && m_storage->eventCount() > 0) {
        p.save();
        p.setClipRect(area);
        const int rowCount = std::min(m_rows->rowCount(), m_storage->eventCount());
        const int first = std::max(0, m_rows->rowAt(0));
        const int last = std::min(rowCount - 1, m_rows->rowAt(area.height() - 1));
        std::vector<const GanttEvent*> touched;
        const int tw = timeTextWidth();
        const QColor text = palette().color(QPalette::Text);
        const int textHeight = fontMetrics().height();
        for (int row = first; row <= last; ++row) {
            const GanttEvent* e = m_storage->ordered(row);
            touched.push_back(e);
            ++m_rowsShown;
            const QRect bar = barRect(row);
            if (!bar.isValid())
                continue;
            const QColor color = e->labelColor() < 0 ? DefaultBar : colorFromColorRef(e->labelColor());
            p.fillRect(bar, color);
            if (e->complete() > 0) {
                const int w = int(bar.width() * std::clamp(e->complete(), 0.0, 100.0) / 100.0);
                p.fillRect(QRect(bar.left(), bar.bottom() - 2, w, 3), scaled(color, 60));
            }
            const QColor edge = scaled(color, 66);
            p.fillRect(bar.left(), bar.top(), bar.width(), 1, edge);
            p.fillRect(bar.left(), bar.bottom(), bar.width(), 1, edge);
            p.fillRect(bar.left(), bar.top(), 1, bar.height(), edge);
            p.fillRect(bar.right(), bar.top(), 1, bar.height(), edge);
            const int textY = bar.top() + (bar.height() - textHeight) / 2;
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
            p.drawImage(bar.left() + bar.width() + 10, textY, textImage(e->caption(), text));
        }
        std::vector<QRect> lines;
        for (int row = first; row <= last; ++row) {
            const GanttEvent* e = m_storage->ordered(row);
            const QRect bar = barRect(row);
            if (!bar.isValid())
                continue;
            // Links out of a row in view; links into it only when their predecessor is out of view.
            const GanttLinks& model = m_storage->constraints();
            for (GanttLinks::Node n : model.successors(e->node())) {
                const GanttEvent* s = m_storage->eventOfNode(n);
                const int at = m_storage->orderedRow(s);
                if (at < first || at > last)
                    touched.push_back(s);
                const QRect to = barRect(at);
                if (to.isValid())
                    addConnector(lines, bar, to);
            }
            for (GanttLinks::Node n : model.owners(e->node())) {
                const GanttEvent* o = m_storage->eventOfNode(n);
                const int at = m_storage->orderedRow(o);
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
                    if (std::abs(to - row) > 16)
                        m_longLinks.push_back({row, to});
                }
            m_longLinksDirty = false;
        }
        for (const LongLink& l : m_longLinks) {
            const int lo = std::min(l.from, l.to), hi = std::max(l.from, l.to);
            if (lo < first && hi > last) {
                const QRect from = barRect(l.from), to = barRect(l.to);
                if (from.isValid() && to.isValid())
                    addConnector(lines, from, to);
            }
        }
        fillRects(p, lines, LinkColor);
        std::sort(touched.begin(), touched.end());
        m_eventsTouched = int(std::unique(touched.begin(), touched.end()) - touched.begin());
        p.restore();
    }
}

} // namespace mv::gantt
