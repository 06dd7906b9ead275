/*
 * Veil fills its whole rectangle with one colour. BusyIndicator's timer advances m_step every 120
 * ms through 0..4 and repaints. Each paint draws five dots, the one at m_step opaque while the
 * timer runs and the rest at 30% alpha. stop resets the step and repaints, so all dots show dim.
 */
#include "BusyIndicator.h"

#include <QPainter>
#include <QTimer>

namespace mv {

namespace {
// Five dots of 8 px diameter; sizeHint gives twice that per dot, 80 x 16.
constexpr int kDots = 5;
constexpr int kDot = 8;
} // namespace

Veil::Veil(QColor color, QWidget* parent) : QWidget(parent), m_color(color)
{
    // the veil takes the mouse so nothing under it is clicked
    setAttribute(Qt::WA_NoSystemBackground);
}

void Veil::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), m_color);
}

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(120);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Wraps after the last dot: step 4 becomes 0.
        m_step = (m_step + 1) % kDots;
        update();
    });
}

void BusyIndicator::start()
{
    m_timer->start();
}

void BusyIndicator::stop()
{
    m_timer->stop();
    // Reset so the next start lights the first dot.
    m_step = 0;
    update();
}

bool BusyIndicator::isActive() const
{
    return m_timer->isActive();
}

QSize BusyIndicator::sizeHint() const
{
    return QSize(kDots * kDot * 2, kDot * 2);
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The width is split into five equal cells with a dot centred in each: width 80 gives gap 16
    // and centres at x 8, 24, 40, 56, 72.
    const int gap = width() / kDots;
    for (int i = 0; i < kDots; ++i) {
        QColor c = palette().color(QPalette::Highlight);
        c.setAlphaF(isActive() && i == m_step ? 1.0 : 0.3);
        painter.setBrush(c);
        painter.drawEllipse(QPoint(gap * i + gap / 2, height() / 2), kDot / 2, kDot / 2);
    }
}

} // namespace mv
