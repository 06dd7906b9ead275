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
#include <unordered_set>

namespace mv::gantt {

namespace {
const QColor DefaultBar(0x3d, 0x7e, 0xc6);
const QColor GridLine(0xe4, 0xe4, 0xe4);
const QColor HeaderBack(0xf3, 0xf3, 0xf3);
const QColor LinkColor(0x30, 0x30, 0x30);
constexpr int Arrow = 4;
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

void GanttChartView::paintHeader(QPainter& p, int width)
{
    p.fillRect(0, 0, width, headerHeight(), HeaderBack);
    p.setPen(GridLine.darker(130));
    p.drawLine(0, m_bandHeight - 1, width, m_bandHeight - 1);
    p.drawLine(0, headerHeight() - 1, width, headerHeight() - 1);
    const int offset = horizontalScrollBar()->value();
    const QDateTime left = m_scale->dateAt(offset);
    const QDateTime right = m_scale->dateAt(offset + width);
    for (int band = 0; band < 2; ++band) {
        const ScaleUnit unit = band == 0 ? m_scale->majorUnit() : m_scale->minorUnit();
        const int top = band * m_bandHeight;
        for (QDateTime u = GanttScale::unitStart(left, unit); u < right; u = GanttScale::addUnits(u, unit, 1)) {
            const int x1 = xOf(u);
            const int x2 = xOf(GanttScale::addUnits(u, unit, 1));
            p.setPen(GridLine.darker(130));
            p.drawLine(x2 - 1, top, x2 - 1, top + m_bandHeight - 1);
            p.setPen(palette().color(QPalette::Text));
            const QRect cell(std::max(x1, 0) + 2, top, x2 - std::max(x1, 0) - 4, m_bandHeight);
            QString text = GanttScale::unitLabel(u, unit, band == 0);
            if (fontMetrics().horizontalAdvance(text) > cell.width())
                text = GanttScale::shortUnitLabel(u, unit);
            const int flags = band == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
            if (fontMetrics().horizontalAdvance(text) <= cell.width())
                p.drawText(cell, flags, text);
        }
    }
}

void GanttChartView::paintGrid(QPainter& p, const QRect& area)
{
    const int offset = horizontalScrollBar()->value();
    const ScaleUnit unit = m_scale->minorUnit();
    const QDateTime right = m_scale->dateAt(offset + area.width());
    p.setPen(GridLine);
    for (QDateTime u = GanttScale::unitStart(m_scale->dateAt(offset), unit); u < right;
         u = GanttScale::addUnits(u, unit, 1)) {
        const int x = xOf(GanttScale::addUnits(u, unit, 1)) - 1;
        p.drawLine(x, area.top(), x, area.bottom());
    }
}

void GanttChartView::paintConnector(QPainter& p, const QRect& from, const QRect& to)
{
    // Orthogonal: out of the predecessor's finish, down or up to the successor's row, into its start.
    const int y1 = from.center().y();
    const int y2 = to.center().y();
    const int xOut = from.right() + 1 + 6;
    QPolygon line;
    line << QPoint(from.right() + 1, y1) << QPoint(xOut, y1);
    if (to.left() >= xOut + 6) {
        line << QPoint(xOut, y2) << QPoint(to.left() - 1, y2);
    } else {
        const int yMid = y2 > y1 ? to.top() - 3 : to.bottom() + 3;
        line << QPoint(xOut, yMid) << QPoint(to.left() - 8, yMid) << QPoint(to.left() - 8, y2)
             << QPoint(to.left() - 1, y2);
    }
    p.drawPolyline(line);
    const QPoint tip(to.left() - 1, y2);
    p.drawPolygon(QPolygon{tip, tip + QPoint(-Arrow, -Arrow), tip + QPoint(-Arrow, Arrow)});
}

void GanttChartView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QRect all = viewport()->rect();
    p.fillRect(all, palette().color(QPalette::Base));
    m_rowsShown = m_eventsTouched = 0;
    if (!m_scale)
        return;
    const QRect area(0, headerHeight(), all.width(), std::max(0, all.height() - headerHeight()));
    paintGrid(p, area);
    if (m_storage && m_rows && m_rows->rowCount() > 0 && m_storage->eventCount() > 0) {
        p.save();
        p.setClipRect(area);
        const int rowCount = std::min(m_rows->rowCount(), m_storage->eventCount());
        const int first = std::max(0, m_rows->rowAt(0));
        const int last = std::min(rowCount - 1, m_rows->rowAt(area.height() - 1));
        std::unordered_set<const GanttEvent*> touched;
        const int tw = timeTextWidth();
        for (int row = first; row <= last; ++row) {
            const GanttEvent* e = m_storage->ordered(row);
            touched.insert(e);
            ++m_rowsShown;
            const QRect bar = barRect(row);
            if (!bar.isValid())
                continue;
            const QColor color = e->labelColor() < 0 ? DefaultBar : colorFromColorRef(e->labelColor());
            p.fillRect(bar, color);
            if (e->complete() > 0) {
                const int w = int(bar.width() * std::clamp(e->complete(), 0.0, 100.0) / 100.0);
                p.fillRect(QRect(bar.left(), bar.bottom() - 2, w, 3), color.darker(170));
            }
            p.setPen(color.darker(150));
            p.drawRect(bar.adjusted(0, 0, -1, -1));
            p.setPen(color.lightness() > 140 ? Qt::black : Qt::white);
            if (m_showTimes && bar.width() >= 2 * (tw + 6)) {
                // x + width for the right edge: QRect::right() is one pixel short.
                const QRect startText(bar.left() + 6, bar.top(), tw, bar.height());
                const QRect finishText(bar.left() + bar.width() - 6 - tw, bar.top(), tw, bar.height());
                p.drawText(startText, Qt::AlignLeft | Qt::AlignVCenter, e->start().toString(QStringLiteral("HH:mm")));
                p.drawText(finishText, Qt::AlignRight | Qt::AlignVCenter,
                           e->finish().toString(QStringLiteral("HH:mm")));
            }
            p.setPen(palette().color(QPalette::Text));
            p.drawText(QRect(bar.left() + bar.width() + 10, bar.top() - 4, 400, bar.height() + 8),
                       Qt::AlignLeft | Qt::AlignVCenter, e->caption());
        }
        p.setPen(LinkColor);
        p.setBrush(LinkColor);
        for (int row = first; row <= last; ++row) {
            const GanttEvent* e = m_storage->ordered(row);
            const QRect bar = barRect(row);
            if (!bar.isValid())
                continue;
            // Links out of a row in view; links into it only when their predecessor is out of view.
            for (const GanttEvent* s : e->links()) {
                touched.insert(s);
                const QRect to = barRect(m_storage->orderedRow(s));
                if (to.isValid())
                    paintConnector(p, bar, to);
            }
            for (const GanttEvent* o : e->linkOwners()) {
                const int at = m_storage->orderedRow(o);
                if (at >= first && at <= last)
                    continue;
                touched.insert(o);
                const QRect from = barRect(at);
                if (from.isValid())
                    paintConnector(p, from, bar);
            }
        }
        m_eventsTouched = int(touched.size());
        p.restore();
    }
    paintHeader(p, all.width());
}

} // namespace mv::gantt
