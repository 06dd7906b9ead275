#pragma once
// The chart of the Gantt: two header bands (major and minor units of the scale), then one bar
// per row from its start to its finish in the event's label colour, its progress, its caption,
// its start and finish times, and the finish-to-start links as orthogonal connectors with
// arrowheads. Everything is painted in one paintEvent, reading only the rows in view (and the
// far ends of the links drawn from them). Bars are read-only. Rows come from a row controller,
// so they follow the tree beside the chart; the chart scrolls horizontally only.

#include "GanttScale.h"
#include "GanttStorage.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QRect>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QStaticText>
#include <memory>
#include <vector>

namespace mv::gantt {

class GanttEvent;
class GanttRowController;
class GanttScale;
class GanttStorage;

/// A text of a header band as the chart draws it (viewport coordinates).
struct HeaderLabel {
    int band = 0; // 0 the major units, 1 the minor ones
    QRect rect;
    QString text;
};

/// The colours the chart paints with, taken from its palette.
struct ChartColors {
    QColor base, headerBack, headerText, headerLine, grid, link, text;
};

class GanttChartView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit GanttChartView(QWidget* parent = nullptr);
    ~GanttChartView() override;

    void setStorage(GanttStorage* storage);
    GanttStorage* storage() const { return m_storage; }
    void setScale(GanttScale* scale);
    GanttScale* scale() const { return m_scale; }
    /// Not owned.
    void setRowController(GanttRowController* rows);
    GanttRowController* rowController() const { return m_rows; }

    /// Height of one header band; the row area starts below the two bands.
    int bandHeight() const { return m_bandHeight; }
    void setBandHeight(int height);
    int headerHeight() const { return 2 * m_bandHeight; }
    bool showTimeTexts() const { return m_showTimes; }
    void setShowTimeTexts(bool on);

    /// Scrolls so that `at` is at the left edge (the scale's origin moves back when needed).
    void goToDate(const QDateTime& at);
    /// The date-times at the left and right edges and at the centre of the viewport.
    QDateTime visibleStart() const;
    QDateTime visibleFinish() const;
    QDateTime visibleCentre() const;
    /// Scrolls so that `at` is at the centre of the viewport.
    void centreOn(const QDateTime& at);
    /// The span of all events (start of the first to the finish of the last).
    QDateTime firstStart() const;
    QDateTime lastFinish() const;

    /// Viewport x of a date-time; the row rectangle of a bar in viewport coordinates.
    int xOf(const QDateTime& at) const;
    QRect barRect(int row) const;
    /// The width of the start and finish time texts drawn inside bars.
    int timeTextWidth() const;

    /// The header texts as the chart draws them at its present scroll, scale, font and width:
    /// every cell's text when it fits, else every k-th cell's, so that no band is blank.
    std::vector<HeaderLabel> headerLabels() const;
    ChartColors colors() const;

    /// Paints the chart as the viewport shows it (header, grid, bars, links) on any device.
    void paintTo(QPainter& p);
    /// The same, where only `dirty` must be painted: the backdrop is copied for that part alone.
    void paintTo(QPainter& p, const QRect& dirty);

    /// Of the last paint: rows painted and events read (bars and far ends of links).
    int lastRowsShown() const { return m_rowsShown; }
    int lastEventsTouched() const { return m_eventsTouched; }

public Q_SLOTS:
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateRange();
    void paintHeader(QPainter& p, int width);
    void layoutBand(std::vector<HeaderLabel>& out, int band, int width) const;
    int textWidth(const QString& text) const;
    void paintGrid(QPainter& p, const QRect& area);
    void addConnector(std::vector<QRect>& lines, const QRect& from, const QRect& to) const;
    const QStaticText& timeText(const QDateTime& at);
    const QImage& textImage(const QString& text, const QColor& color);

    QPointer<GanttStorage> m_storage;
    QPointer<GanttScale> m_scale;
    GanttRowController* m_rows = nullptr;
    int m_bandHeight = 20;
    bool m_showTimes = true;
    int m_rowsShown = 0;
    int m_eventsTouched = 0;
    std::vector<QMetaObject::Connection> m_connections;
    /// Widths of header texts in the present font.
    mutable QHash<QString, int> m_textWidths;
    /// The date kept in place while the scale changes.
    QDateTime m_anchor;
    QHash<int, QStaticText> m_times;
    /// Texts drawn once into small images, blitted afterwards (by colour and text).
    QHash<QRgb, QHash<QString, QImage>> m_textImages;
    int m_textImageCount = 0;
    /// Links spanning many rows, so a page between their ends still draws them (rows in task order).
    struct LongLink {
        int from, to;
    };
    std::vector<LongLink> m_longLinks;
    bool m_longLinksDirty = true;
    /// What the backdrop image was painted for.
    struct BackdropKey {
        int x, width, height, band, units, minorWidth;
        qint64 origin, palette;
        bool operator==(const BackdropKey&) const = default;
    };
    QImage m_header;
    BackdropKey m_backdropKey{};
    bool m_backdropValid = false;
    mutable int m_timeTextWidth = -1;
};

} // namespace mv::gantt
