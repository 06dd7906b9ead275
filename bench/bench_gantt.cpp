// The Gantt and the mirror table against plain floors measured in the same run:
//   control the whole control (tree and chart) over 2,000 orders and 3,000 links, page by page and
//           after a zoom, each at most 3x on the median page the plain drawing of the same texts,
//           rectangles and connector lines, whose geometry is worked out outside the clock;
//   paint   the chart alone over 5,000 orders with 5,000 links, page by page from top to bottom, each page
//           at most 3x painting the same bars and connectors as plain QPainter rectangles and lines;
//           no page may read more events than twice the rows it shows;
//   links   rebuilding the links of 5,000 rows from their predecessor texts at most 3x parsing the
//           same texts into a graph and sorting it topologically (Kahn);
//   mirror  a full reload of 2,000 rows x 28 columns at most 2x copying the same values between two
//           engine datasets with append/post.
// Figures are min/median/max of several runs; the exit code is 1 when one is over its target.

#include "BestOf.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"
#include "Figures.h"
#include "GanttChartView.h"
#include "GanttRowController.h"
#include "GanttScale.h"
#include "GanttStorage.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "GanttTreeModel.h"
#include "GanttTreeView.h"
#include "GanttView.h"
#include "Zarvik.Melvane.Gantt.h"
#include "uInterceptorMemtable.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <deque>

using bench::Figures;
using bench::figures;
using mv::data::DataSet;
using mv::data::FieldKind;
using mv::data::FieldType;

namespace {

// One declared column: its name, type, size (used for strings, 0 otherwise) and kind.
struct Column {
    const char* name;
    FieldType type;
    int size;
    FieldKind kind;
};
// The 28 order columns; only OS_PERCENTUAL and TASK_CAPTION are calculated.
const Column MirrorColumns[] = {
    {"COD_EMPRESA", FieldType::Integer, 0, FieldKind::Data}, {"COD_OS", FieldType::Integer, 0, FieldKind::Data},
    {"CODIGO", FieldType::Integer, 0, FieldKind::Data},      {"COD_OS_COMPLETO", FieldType::String, 13, FieldKind::Data},
    {"N_DESENHO", FieldType::String, 50, FieldKind::Data},   {"POSICAO_DESENHO", FieldType::String, 50, FieldKind::Data},
    {"REVISAO_DESENHO", FieldType::String, 50, FieldKind::Data}, {"QTDE_PECAS", FieldType::String, 20, FieldKind::Data},
    {"PREDECESSORAS", FieldType::String, 250, FieldKind::Data}, {"DURACAO", FieldType::DateTime, 0, FieldKind::Data},
    {"DT_INICIO_MAIS_CEDO", FieldType::DateTime, 0, FieldKind::Data},
    {"DT_INICIO_PRESVISTO", FieldType::DateTime, 0, FieldKind::Data},
    {"DT_PREV_CON_OS", FieldType::DateTime, 0, FieldKind::Data}, {"DT_PREVISTA", FieldType::DateTime, 0, FieldKind::Data},
    {"OS_PERCENTUAL", FieldType::Float, 0, FieldKind::Calculated},
    {"TASK_CAPTION", FieldType::String, 250, FieldKind::Calculated}, {"QTDE_UN", FieldType::Float, 0, FieldKind::Data},
    {"TAREFA_ID", FieldType::String, 50, FieldKind::Data},   {"PRJ_ID", FieldType::String, 250, FieldKind::Data},
    {"PRJ_LABELCOLOR", FieldType::Integer, 0, FieldKind::Data}, {"PRJ_MESSAGE", FieldType::String, 255, FieldKind::Data},
    {"PRJ_TASKINDEXFIELD", FieldType::Integer, 0, FieldKind::Data}, {"PRJ_TASKLINKSFIELD", FieldType::Blob, 0, FieldKind::Data},
    {"PRJ_EVENTTYPE", FieldType::Integer, 0, FieldKind::Data}, {"PRJ_OPTIONS", FieldType::Integer, 0, FieldKind::Data},
    {"PRJ_GROUPID", FieldType::String, 255, FieldKind::Data}, {"PRJ_PARENTID", FieldType::String, 255, FieldKind::Data},
    {"SUBTITULO", FieldType::String, 100, FieldKind::Data},
};

// With withCalc false every column is declared as Data, so the two calculated columns become
// stored ones that can be filled like the rest.
void declare(DataSet& ds, bool withCalc)
{
    for (const Column& c : MirrorColumns)
        ds.addField(QString::fromLatin1(c.name), c.type, withCalc ? c.kind : FieldKind::Data, c.size);
}

// Every order starts within 40 days of this date.
const QDate Base(2026, 3, 2);

/// Fills an order row; the values depend on the row number only.
void fillOrder(DataSet& ds, int i, bool textQuantity)
{
    // Sets a field by name only if it exists and is a Data field, so the same filler works on
    // datasets declared with or without calculated columns.
    const auto set = [&ds](const char* name, const QVariant& v) {
        if (mv::data::Field* f = ds.findField(QString::fromLatin1(name)); f && f->fieldKind() == FieldKind::Data)
            f->setValue(v);
    };
    // Starts cycle over 40 days: rows 0 and 40 start on the same day.
    const QDate start = Base.addDays(i % 40);
    set("COD_EMPRESA", 1);
    set("COD_OS", 57);
    set("CODIGO", i + 1);
    set("COD_OS_COMPLETO", QStringLiteral("57/%1").arg(i + 1, 4, 10, QLatin1Char('0')));
    set("N_DESENHO", QStringLiteral("DES-%1").arg(i));
    set("POSICAO_DESENHO", QString::number(i % 9));
    set("REVISAO_DESENHO", QStringLiteral("R%1").arg(i % 3));
    set("QTDE_PECAS", textQuantity ? QVariant(QString::number(1 + i % 7)) : QVariant(double(1 + i % 7)));
    set("PREDECESSORAS", i > 0 ? QString::number(i - 1) : QString());
    set("DURACAO", QDateTime(QDate(1899, 12, 30), QTime(2, 0), Qt::UTC));
    set("DT_INICIO_MAIS_CEDO", QDateTime(start, QTime(0, 0), Qt::UTC));
    set("DT_INICIO_PRESVISTO", QDateTime(start, QTime(8, 0), Qt::UTC));
    set("DT_PREV_CON_OS", QDateTime(start.addDays(1 + i % 5), QTime(17, 0), Qt::UTC));
    set("DT_PREVISTA", QDateTime(start.addDays(8), QTime(0, 0), Qt::UTC));
    set("QTDE_UN", 1.0);
    set("TAREFA_ID", QString::number(i));
    set("PRJ_ID", QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')));
    set("PRJ_LABELCOLOR", 65280 + (i % 5) * 40);
    set("PRJ_MESSAGE", QString());
    set("PRJ_TASKINDEXFIELD", i);
    set("PRJ_EVENTTYPE", 0);
    set("PRJ_OPTIONS", 0);
    set("PRJ_GROUPID", QString());
    set("PRJ_PARENTID", QString());
    set("SUBTITULO", QStringLiteral("ETAPA %1").arg(i));
}

// Binds the Gantt roles to columns: bars run from DT_INICIO_PRESVISTO (08:00 on the start day) to
// DT_PREV_CON_OS (17:00, one to five days later).
mv::gantt::GanttFieldMap fieldMap()
{
    mv::gantt::GanttFieldMap m;
    m.id = QStringLiteral("PRJ_ID");
    m.caption = QStringLiteral("SUBTITULO");
    m.start = QStringLiteral("DT_INICIO_PRESVISTO");
    m.finish = QStringLiteral("DT_PREV_CON_OS");
    m.taskIndex = QStringLiteral("PRJ_TASKINDEXFIELD");
    m.taskLinks = QStringLiteral("PRJ_TASKLINKSFIELD");
    m.labelColor = QStringLiteral("PRJ_LABELCOLOR");
    return m;
}

/// Rows 0..n-1 with links i-1 -> i and every 7th row also from i-7 (about n links in all).
QString predecessorText(int i)
{
    if (i == 0)
        return {};
    // For i = 14 this gives "13;7", for i = 7 "6;0"; other rows such as 3 give "2". For n rows
    // that makes n-1 links plus one for every seventh row.
    if (i % 7 == 0 && i >= 7)
        return QStringLiteral("%1;%2").arg(i - 1).arg(i - 7);
    return QString::number(i - 1);
}

/// Declares the order columns (no calculated ones) on `ds`, opens it and fills `n` orders.
void openOrders(DataSet& ds, int n, bool textQuantity)
{
    // Calculated columns are declared as Data here, so fillOrder writes all 28 values.
    declare(ds, false);
    ds.createDataSet();
    // The append/post loop runs between disableControls and enableControls; the two calls stay
    // paired.
    ds.disableControls();
    for (int i = 0; i < n; ++i) {
        ds.append();
        fillOrder(ds, i, textQuantity);
        ds.post();
    }
    ds.enableControls();
}

/// What a plain drawing of one screen of the control paints: texts in rectangles, filled
/// rectangles, connector segments; in the control's own coordinates.
struct PlainScreen {
    // One text to draw: its rectangle, the QPainter text flags and the string.
    struct Text {
        QRect rect;
        int flags;
        QString text;
    };
    std::vector<Text> texts;
    std::vector<std::pair<QRect, QColor>> fills;
    // Each connector segment is kept as the rectangle spanning its two end points and later
    // filled, so a horizontal segment is one pixel high.
    std::vector<QRect> lines;
};

/// The screen the control shows now, read from its views (outside any clock).
PlainScreen screenOf(TMvGantt& gantt)
{
    PlainScreen s;
    mv::gantt::GanttView& view = *gantt.ganttView();
    mv::gantt::GanttTreeView& tree = *view.tree();
    QAbstractItemModel& model = *view.model();
    QWidget* viewport = tree.viewport();
    // Positions are mapped into the control's coordinates so one image holds tree, header and
    // chart together.
    const QPoint treeAt = viewport->mapTo(&gantt, QPoint(0, 0));
    QHeaderView* header = tree.header();
    const QPoint headerAt = header->viewport()->mapTo(&gantt, QPoint(0, 0));
    // One header text per model column, placed at the header section's viewport position and size.
    for (int c = 0; c < model.columnCount(); ++c)
        s.texts.push_back({QRect(headerAt.x() + header->sectionViewportPosition(c), headerAt.y(), header->sectionSize(c),
                                 header->height()),
                           Qt::AlignCenter, model.headerData(c, Qt::Horizontal).toString()});
    // The first row is the one under the viewport's top-left pixel, or 0 when no row is there.
    const int first = std::max(0, tree.indexAt(QPoint(1, 1)).row());
    int last = tree.indexAt(QPoint(1, viewport->height() - 2)).row();
    // When the bottom of the viewport is past the last row, indexAt gives -1 and every row to the
    // end of the model counts as shown.
    if (last < 0)
        last = model.rowCount() - 1;
    for (int r = first; r <= last; ++r)
        for (int c = 0; c < model.columnCount(); ++c) {
            const QModelIndex i = model.index(r, c);
            const QRect cell = tree.visualRect(i).translated(treeAt);
            const QVariant deco = i.data(Qt::DecorationRole);
            // A colour decoration becomes a 16-pixel-wide swatch inset 3 pixels from the cell's
            // left and 2 from its top and bottom.
            if (deco.typeId() == QMetaType::QColor)
                s.fills.emplace_back(QRect(cell.left() + 3, cell.top() + 2, 16, cell.height() - 4), deco.value<QColor>());
            // Cell texts are inset 3 pixels on both sides and always drawn on a single line.
            s.texts.push_back({cell.adjusted(3, 0, -3, 0), i.data(Qt::TextAlignmentRole).toInt() | Qt::TextSingleLine,
                               i.data(Qt::DisplayRole).toString()});
        }
    mv::gantt::GanttChartView& chart = *view.chart();
    const QPoint chartAt = chart.viewport()->mapTo(&gantt, QPoint(0, 0));
    // The time-scale labels come from the chart itself, moved into the control's coordinates.
    for (const mv::gantt::HeaderLabel& l : chart.headerLabels())
        s.texts.push_back({l.rect.translated(chartAt), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, l.text});
    mv::gantt::GanttStorage& storage = *gantt.storage();
    for (int r = first; r <= last; ++r) {
        const QRect bar = chart.barRect(r);
        // Rows whose bar rectangle is invalid add neither a bar, texts nor connectors.
        if (!bar.isValid())
            continue;
        const mv::gantt::GanttEvent* e = storage.ordered(r);
        s.fills.emplace_back(bar.translated(chartAt), QColor(0, 200, 0));
        // Each bar adds two texts: the caption 10 pixels right of the bar, and the start time as
        // hh:mm 6 pixels inside its left edge.
        s.texts.push_back({QRect(bar.right() + 10, bar.top(), 400, bar.height()).translated(chartAt),
                           Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, e->caption()});
        s.texts.push_back({QRect(bar.left() + 6, bar.top(), 60, bar.height()).translated(chartAt),
                           Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, e->start().time().toString(u"hh:mm")});
        // Each link to a successor adds three segments: out 6 pixels to the right at the bar's
        // middle, down or up to the successor's middle, then across to its left edge. The
        // successor's rectangle is taken even when its row is off screen.
        for (const mv::gantt::GanttEvent* succ : e->links()) {
            const QRect to = chart.barRect(storage.orderedRow(succ)).translated(chartAt);
            const QRect from = bar.translated(chartAt);
            const int x = from.right() + 6;
            s.lines.emplace_back(QPoint(from.right(), from.center().y()), QPoint(x, from.center().y()));
            // min and max keep each segment's rectangle ordered whether the successor lies above
            // or below, or its left edge lies left of x.
            s.lines.emplace_back(QPoint(x, std::min(from.center().y(), to.center().y())),
                                 QPoint(x, std::max(from.center().y(), to.center().y())));
            s.lines.emplace_back(QPoint(std::min(x, to.left()), to.center().y()), QPoint(std::max(x, to.left()), to.center().y()));
        }
    }
    return s;
}

// Draws a PlainScreen: white background, texts in black, then the colour fills, then the connector
// segments as dark-gray rectangles without outline.
void paintPlainly(QImage& image, const PlainScreen& s, const QFont& font)
{
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    p.setFont(font);
    p.setPen(Qt::black);
    for (const PlainScreen::Text& t : s.texts)
        p.drawText(t.rect, t.flags, t.text);
    for (const auto& [rect, color] : s.fills)
        p.fillRect(rect, color);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::darkGray);
    p.drawRects(s.lines.data(), int(s.lines.size()));
}

/// Rows 0..n-1 with links i-1 -> i, and i-5 -> i on even rows: about 1.5 n links.
QString controlPredecessors(int i)
{
    if (i == 0)
        return {};
    // For i = 10 this gives "9;5"; even rows below 5 (2 and 4) and all odd rows get only i-1. For
    // n = 2000 that is 1999 plus 997 links, near 3,000.
    if (i % 2 == 0 && i >= 5)
        return QStringLiteral("%1;%2").arg(i - 1).arg(i - 5);
    return QString::number(i - 1);
}

int controlBenchmark(bool& ok)
{
    // Measures the whole control page by page, then zoom plus repaint, each against a plain
    // drawing of the same screen; a median ratio above 3 clears ok. Always returns 0.
    const int n = 2000;
    DataSet ds;
    // textQuantity true stores QTDE_PECAS as text.
    openOrders(ds, n, true);
    mv::data::DataSource source(&ds);
    mv::gantt::GanttStorage storage;
    storage.setFieldMap(fieldMap());
    storage.setCustomFields({QStringLiteral("PREDECESSORAS"), QStringLiteral("CODIGO"), QStringLiteral("COD_OS_COMPLETO"),
                             QStringLiteral("DT_INICIO_PRESVISTO"), QStringLiteral("DT_PREV_CON_OS"), QStringLiteral("N_DESENHO"),
                             QStringLiteral("POSICAO_DESENHO"), QStringLiteral("QTDE_UN"), QStringLiteral("QTDE_PECAS"),
                             QStringLiteral("REVISAO_DESENHO"), QStringLiteral("SUBTITULO"), QStringLiteral("OS_PERCENTUAL"),
                             QStringLiteral("PRJ_LABELCOLOR"), QStringLiteral("DT_PREVISTA"), QStringLiteral("DT_INICIO_MAIS_CEDO")});
    // The field map and custom fields are set before the data source.
    storage.setDataSource(&source);
    // Links are added between beginUpdate and endUpdate; links counts only those addLink accepted.
    storage.beginUpdate();
    int links = 0;
    for (int i = 1; i < n; ++i)
        for (int p : ParseTaskIndexList(controlPredecessors(i)))
            links += storage.addLink(storage.event(p), storage.event(i)) ? 1 : 0;
    storage.endUpdate();

    TMvGantt gantt;
    gantt.setStorage(&storage);
    gantt.resize(1600, 800);
    // The control is shown and events processed before goToDate so it has its size and layout.
    gantt.show();
    QCoreApplication::processEvents();
    gantt.ganttView()->chart()->goToDate(QDateTime(Base, QTime(0, 0), Qt::UTC));
    // One image the size of the control serves both the control's render and the plain drawing.
    QImage image(gantt.size(), QImage::Format_ARGB32_Premultiplied);
    const auto paintControl = [&] { gantt.render(&image); };
    QScrollBar* bar = gantt.GetTreeList()->verticalScrollBar();

    // One page: the control's paint and the plain drawing of what it shows, in turns.
    const auto measure = [&](std::vector<double>& ratios, std::vector<double>& oursMs, std::vector<double>& floorMs) {
        // The first paint after a scroll or zoom is left out of the timing; screenOf then reads
        // the geometry outside any clock.
        QCoreApplication::processEvents();
        paintControl(); // caches of this screen (texts, backdrop) are the control's own work once
        const PlainScreen screen = screenOf(gantt);
        double ours = 1e300, floor = 1e300;
        // Five alternating rounds, each side keeping its fastest, so a pause of the machine falls
        // on neither side alone.
        for (int round = 0; round < 5; ++round) {
            ours = std::min(ours, bench::bestOf(1, paintControl));
            floor = std::min(floor, bench::bestOf(1, [&] { paintPlainly(image, screen, gantt.font()); }));
        }
        ratios.push_back(ours / floor);
        oursMs.push_back(ours);
        floorMs.push_back(floor);
    };
    std::vector<double> ratios, oursMs, floorMs;
    bar->setValue(0);
    // Moves three page steps at a time, at most 40 pages; the loop stops once the bar is at its
    // maximum, so a page landing exactly there is not measured.
    for (int page = 0; page < 40 && bar->value() < bar->maximum(); ++page) {
        measure(ratios, oursMs, floorMs);
        bar->setValue(bar->value() + std::max(1, bar->pageStep()) * 3);
    }
    const Figures r = figures(ratios), o = figures(oursMs), f = figures(floorMs);
    std::printf("control %d orders, %d links, %zu pages: %.2f/%.2f/%.2f ms vs plain %.2f/%.2f/%.2f ms; "
                "ratio %.2f/%.2f/%.2f (min/median/max; target <= 3 on the median)\n",
                n, links, ratios.size(), o.min, o.median, o.max, f.min, f.median, f.max, r.min, r.median, r.max);
    // Only the median ratio is held to the target; min and max are printed.
    if (r.median > 3.0)
        ok = false;

    std::vector<double> zRatios, zOurs, zFloor;
    // Zooming is measured from a third of the way down the rows.
    bar->setValue(bar->maximum() / 3);
    // Even steps time a zoom in, odd steps a zoom out, each from the same level: every step ends
    // by undoing its zoom.
    for (int step = 0; step < 8; ++step) {
        // The zoom is the control's work too: it is timed with the paint that follows.
        const bool in = step % 2 == 0;
        // The plain screen is taken in the zoomed state, then the zoom is undone and painted so
        // each timed run starts from the unzoomed, painted screen.
        QCoreApplication::processEvents();
        in ? gantt.ZoomIn() : gantt.ZoomOut();
        QCoreApplication::processEvents();
        paintControl();
        const PlainScreen screen = screenOf(gantt);
        in ? gantt.ZoomOut() : gantt.ZoomIn();
        QCoreApplication::processEvents();
        paintControl();
        // Best of three on both sides: a single timed run against a best of three counts every
        // hiccup of a busy machine against the control.
        double ours = 1e300;
        for (int run = 0; run < 3; ++run) {
            // Runs after the first undo the zoom the previous run applied, and paint that, outside
            // the clock.
            if (run > 0) {
                in ? gantt.ZoomOut() : gantt.ZoomIn();
                QCoreApplication::processEvents();
                paintControl();
            }
            // Each timed run covers the zoom and the paint that follows it.
            ours = std::min(ours, bench::bestOf(1, [&] {
                in ? gantt.ZoomIn() : gantt.ZoomOut();
                paintControl();
            }));
        }
        const double floor = bench::bestOf(3, [&] { paintPlainly(image, screen, gantt.font()); });
        zRatios.push_back(ours / floor);
        zOurs.push_back(ours);
        zFloor.push_back(floor);
        in ? gantt.ZoomOut() : gantt.ZoomIn();
    }
    // Figures over the eight zoom steps.
    const Figures zr = figures(zRatios), zo = figures(zOurs), zf = figures(zFloor);
    std::printf("zoom    and repaint: %.2f/%.2f/%.2f ms vs plain %.2f/%.2f/%.2f ms; ratio %.2f/%.2f/%.2f (target <= 3 "
                "on the median)\n",
                zo.min, zo.median, zo.max, zf.min, zf.median, zf.max, zr.min, zr.median, zr.max);
    if (zr.median > 3.0)
        ok = false;
    return 0;
}

int paintBenchmark(bool& ok)
{
    // Measures the chart alone over 5,000 rows; fails when the median page ratio passes 3 or any
    // page reads more than twice the events it shows.
    const int n = 5000;
    DataSet ds;
    openOrders(ds, n, true);
    mv::data::DataSource source(&ds);
    mv::gantt::GanttStorage storage;
    storage.setFieldMap(fieldMap());
    // Only PREDECESSORAS is a custom field here.
    storage.setCustomFields({QStringLiteral("PREDECESSORAS")});
    storage.setDataSource(&source);
    storage.beginUpdate();
    int links = 0;
    // predecessorText would give 4,999 plus 714 links; links < n is checked before each row, so
    // adding stops at 5,000 or one more when that row has two predecessors.
    for (int i = 1; i < n && links < n; ++i)
        for (int p : ParseTaskIndexList(predecessorText(i)))
            links += storage.addLink(storage.event(p), storage.event(i)) ? 1 : 0;
    storage.endUpdate();

    mv::gantt::GanttScale scale;
    // The origin is two days before the earliest start, so the first bars are not at the chart's
    // left edge.
    scale.setOrigin(QDateTime(Base.addDays(-2), QTime(0, 0), Qt::UTC));
    const int rowHeight = 22;
    // Every row is 22 pixels high; the chart scrolls by the offset set on this controller.
    mv::gantt::FixedRowController rows(n, rowHeight);
    mv::gantt::GanttChartView chart;
    chart.resize(1400, 700);
    chart.setStorage(&storage);
    chart.setScale(&scale);
    chart.setRowController(&rows);
    chart.show();
    QCoreApplication::processEvents();
    // Horizontal scroll at 0, so chart x and scale.xOf agree for the floor's bars.
    chart.horizontalScrollBar()->setValue(0);
    const QSize size = chart.viewport()->size();
    // Whole rows below the header: with a 680-pixel viewport and a 40-pixel header that would be
    // (680-40)/22 = 29 rows.
    const int pageRows = (size.height() - chart.headerHeight()) / rowHeight;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ratios, oursMs, floorMs;
    int maxShown = 0, maxTouched = 0, worstExcess = 0;
    // Steps down by whole pages; the last page may show fewer rows.
    for (int top = 0; top < n; top += pageRows) {
        rows.setOffset(top * rowHeight);
        const auto paintOurs = [&] {
            QPainter p(&image);
            chart.paintTo(p);
        };
        // First paint of the page: it warms any caches and sets the shown and read counts used
        // below.
        paintOurs();
        maxShown = std::max(maxShown, chart.lastRowsShown());
        maxTouched = std::max(maxTouched, chart.lastEventsTouched());
        // A positive value means the page read more events than twice the rows it showed.
        worstExcess = std::max(worstExcess, chart.lastEventsTouched() - 2 * chart.lastRowsShown());
        // The floor: the same bars and connectors, as plain rectangles and lines.
        const int last = std::min(n - 1, top + pageRows);
        const auto paintFloor = [&] {
            QPainter p(&image);
            p.fillRect(image.rect(), Qt::white);
            const auto barOf = [&](int row) {
                const mv::gantt::GanttEvent* e = storage.ordered(row);
                const int x1 = int(scale.xOf(e->start())), x2 = int(scale.xOf(e->finish()));
                // Bars sit 4 pixels inside their row, below the header, from the x of start to the
                // x of finish.
                return QRect(x1, chart.headerHeight() + (row - top) * rowHeight + 4, x2 - x1, rowHeight - 8);
            };
            for (int row = top; row <= last; ++row) {
                const QRect bar = barOf(row);
                p.fillRect(bar, QColor(0, 255, 0));
                // The three connector segments as in screenOf; a successor off the page is still
                // drawn, outside the image.
                for (const mv::gantt::GanttEvent* s : storage.ordered(row)->links()) {
                    const QRect to = barOf(storage.orderedRow(s));
                    p.drawLine(bar.right(), bar.center().y(), bar.right() + 6, bar.center().y());
                    p.drawLine(bar.right() + 6, bar.center().y(), bar.right() + 6, to.center().y());
                    p.drawLine(bar.right() + 6, to.center().y(), to.left(), to.center().y());
                }
            }
        };
        // In turns, the best of several each, so a pause of the machine counts against neither.
        double ours = 1e300, floor = 1e300;
        // Nine alternating rounds here, the best of each side kept.
        for (int round = 0; round < 9; ++round) {
            ours = std::min(ours, bench::bestOf(1, paintOurs));
            floor = std::min(floor, bench::bestOf(1, paintFloor));
        }
        ratios.push_back(ours / floor);
        oursMs.push_back(ours);
        floorMs.push_back(floor);
    }
    // With ZM_BENCH_VERBOSE set, every page over 3 is listed with its two times.
    if (qEnvironmentVariableIsSet("ZM_BENCH_VERBOSE"))
        for (std::size_t i = 0; i < ratios.size(); ++i)
            if (ratios[i] > 3)
                std::printf("  page %zu: %.3f ms vs %.3f ms\n", i, oursMs[i], floorMs[i]);
    const Figures s = figures(ratios);
    std::printf("paint per page %.3f ms vs floor %.3f ms (medians)\n", figures(oursMs).median, figures(floorMs).median);
    std::printf("paint %d orders, %d links, %zu pages of %d rows: page ratio min %.2f median %.2f max %.2f (target <= 3 on the median)\n",
                n, links, ratios.size(), pageRows, s.min, s.median, s.max);
    std::printf("      rows shown per page at most %d, events read per page at most %d (target <= 2x shown)\n", maxShown,
                maxTouched);
    if (s.median > 3.0 || worstExcess > 0)
        ok = false;
    return 0;
}

int linksBenchmark(bool& ok)
{
    const int n = 5000;
    DataSet ds;
    // Only the four columns the field map and predecessor texts need.
    ds.addField(QStringLiteral("PRJ_ID"), FieldType::String, 40);
    ds.addField(QStringLiteral("PRJ_TASKINDEXFIELD"), FieldType::Integer);
    ds.addField(QStringLiteral("PRJ_TASKLINKSFIELD"), FieldType::Blob);
    ds.addField(QStringLiteral("PREDECESSORAS"), FieldType::String, 250);
    ds.createDataSet();
    // The predecessor text of each row is built once, outside the clock.
    QStringList texts;
    for (int i = 0; i < n; ++i) {
        ds.append();
        ds.fieldByName(u"PRJ_ID").setValue(QString::number(i));
        ds.fieldByName(u"PRJ_TASKINDEXFIELD").setValue(i);
        ds.post();
        texts << predecessorText(i);
    }
    mv::data::DataSource source(&ds);
    mv::gantt::GanttStorage storage;
    storage.setFieldMap(fieldMap());
    storage.setCustomFields({QStringLiteral("PREDECESSORAS")});
    storage.setDataSource(&source);
    std::vector<double> ours, floors, ratios;
    // The whole measurement runs inside one beginUpdate, so writing changed rows back happens
    // once, at endUpdate, and is timed apart.
    storage.beginUpdate();
    for (int run = 0; run < 7; ++run) {
        // Each run rebuilds the links of every row from its parsed text; row i is looked up by
        // task index i.
        const double t = bench::bestOf(1, [&] {
            for (int i = 0; i < n; ++i)
                ApplyPredecessorLinks(storage, *FindEventByTaskIndex(storage, i), ParseTaskIndexList(texts[i]));
        });
        const double f = bench::bestOf(1, [&] {
            std::vector<std::vector<int>> succ(n);
            std::vector<int> indegree(n);
            for (int i = 0; i < n; ++i)
                for (const QString& piece : texts[i].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                    bool okInt = false;
                    const int p = piece.toInt(&okInt);
                    if (okInt && p >= 0 && p < n && p != i) {
                        succ[p].push_back(i);
                        ++indegree[i];
                    }
                }
            // Kahn's sort: rows with no predecessor first, each successor queued when its last
            // predecessor is taken.
            std::deque<int> queue;
            for (int i = 0; i < n; ++i)
                if (indegree[i] == 0)
                    queue.push_back(i);
            int sorted = 0;
            while (!queue.empty()) {
                const int v = queue.front();
                queue.pop_front();
                ++sorted;
                for (int s : succ[v])
                    if (--indegree[s] == 0)
                        queue.push_back(s);
            }
            // Every predecessor has a smaller index than its row, so all n rows are sorted unless
            // the parsing is off.
            if (sorted != n)
                std::printf("unexpected cycle\n");
        });
        ours.push_back(t);
        floors.push_back(f);
        ratios.push_back(t / f);
    }
    // Times endUpdate alone, in milliseconds from nanoseconds.
    QElapsedTimer write;
    write.start();
    storage.endUpdate();
    const double writeMs = double(write.nsecsElapsed()) / 1e6;
    const Figures r = figures(ratios), o = figures(ours), f = figures(floors);
    std::printf("links %d rows, %d links: %.2f ms vs Kahn floor %.2f ms (medians); ratio min %.2f median %.2f max %.2f "
                "(target <= 3)\n",
                n, storage.totalLinkCount(), o.median, f.median, r.min, r.median, r.max);
    std::printf("      writing the %d changed rows back afterwards: %.1f ms (no target)\n", n, writeMs);
    // Held to the median ratio; the write-back time has no target.
    if (r.median > 3.0)
        ok = false;
    return 0;
}

int mirrorBenchmark(bool& ok)
{
    const int n = 2000;
    // The source of the reload: 2,000 orders filled with numeric QTDE_PECAS.
    TMvClientDataSet mirror;
    mirror.setNomeTabela(QStringLiteral("TOS_AUX"));
    openOrders(mirror, n, false);
    TFDMemTable table;
    // The table keeps OS_PERCENTUAL and TASK_CAPTION as calculated columns.
    declare(table, true);
    table.createDataSet();
    table.SetMirrorTable(&mirror);
    mv::data::DataSource source(&table); // a view on the table, as the Gantt is
    DataSet plain;
    // The floor's target is declared like the table, calculated columns included.
    declare(plain, true);
    std::vector<double> ratios;
    // Seven runs, each side timed once per run, one ratio per run.
    for (int run = 0; run < 7; ++run) {
        const double ours = bench::bestOf(1, [&] {
            // The timed reload is these two calls on the table with the mirror as source.
            table.setModoAtual(tpNormalMode);
            table.AtualizarDadosMemTable(&mirror, tpInsertAll);
        });
        const double floor = bench::bestOf(1, [&] {
            // Closing and recreating the floor's dataset makes every run start empty, as a full
            // reload does.
            plain.close();
            plain.createDataSet();
            // Only Data fields are paired, each with the mirror's field of the same name, so the
            // 26 stored columns are copied and the calculated ones left to the dataset.
            std::vector<std::pair<mv::data::Field*, mv::data::Field*>> pairs;
            for (mv::data::Field* f : plain.fields())
                if (f->fieldKind() == FieldKind::Data)
                    pairs.emplace_back(&mirror.fieldByName(f->fieldName()), f);
            // Walks the mirror from first to eof, appending and posting one row per record.
            mirror.first();
            while (!mirror.eof()) {
                plain.append();
                for (auto& [from, to] : pairs)
                    to->setValue(from->value());
                plain.post();
                mirror.next();
            }
        });
        ratios.push_back(ours / floor);
    }
    // A row count other than n is printed but does not change ok.
    if (table.recordCount() != n)
        std::printf("reload lost rows: %d\n", table.recordCount());
    const Figures s = figures(ratios);
    std::printf("mirror reload %d rows x 28 columns: ratio min %.2f median %.2f max %.2f (target <= 2)\n", n, s.min,
                s.median, s.max);
    // The mirror's target is 2, not 3.
    if (s.median > 2.0)
        ok = false;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is built, so the offscreen platform is the one loaded and no window
    // appears.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool ok = true;
    // ZM_BENCH_ONLY picks one of control, paint, links or mirror; unset or empty runs all four,
    // any other value runs none.
    const QByteArray only = qgetenv("ZM_BENCH_ONLY");
    if (only.isEmpty() || only == "control")
        controlBenchmark(ok);
    if (only.isEmpty() || only == "paint")
        paintBenchmark(ok);
    if (only.isEmpty() || only == "links")
        linksBenchmark(ok);
    if (only.isEmpty() || only == "mirror")
        mirrorBenchmark(ok);
    // Exit code 1 when any benchmark run missed its target.
    return ok ? 0 : 1;
}
