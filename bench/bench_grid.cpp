// The grid over 100,000 rows x 20 columns against its floors:
//   first paint  the time to the first paint against a plain QTableView over a QStandardItemModel
//                holding only the 100 rows on screen (that model is filled outside the clock);
//   model        what a view asks of the model to paint a page (text, alignment, font, colours,
//                check state, decoration of every cell), against a table model over a vector of
//                the same texts built outside the clock; at most 2x on the median;
//   scroll       page by page from top to bottom, counting for every step the rows the grid read
//                against the rows it painted.
// Figures are min/median/max of several runs; exits non-zero when a median is over its limit or a
// step reads more rows than it paints.

#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"
#include "Figures.h"
#include "Zarvik.Melvane.Grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace mv::data;
using bench::Figures;
using bench::figures;

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 20;
constexpr int kVisible = 100;
constexpr int kRuns = 7;
constexpr double kLimit = 2.0;
constexpr double kModelLimit = 2.0;
constexpr int kPages = 20;
constexpr int kPageStride = kRows / kPages;

DataPacket bigPacket()
{
    DataPacket p;
    p.def.table = QStringLiteral("TBENCH");
    for (int c = 0; c < kColumns; ++c) {
        FieldDef f;
        f.name = c == 0 ? QStringLiteral("CODIGO") : QStringLiteral("C%1").arg(c);
        f.type = c == 0 ? FieldType::Integer : c % 4 == 1 ? FieldType::Float : FieldType::String;
        f.size = f.type == FieldType::String ? 30 : 0;
        p.def.fields << f;
    }
    p.rows.resize(kRows);
    for (int r = 0; r < kRows; ++r) {
        auto& values = p.rows[size_t(r)].values;
        values.reserve(kColumns);
        values.emplace_back(r + 1);
        for (int c = 1; c < kColumns; ++c)
            if (c % 4 == 1)
                values.emplace_back((r + 1) * 0.25 + c);
            else
                values.emplace_back(QStringLiteral("Linha %1 coluna %2").arg(r + 1).arg(c));
    }
    return p;
}

// Processes events until `viewport` has been painted once.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* viewport) : m_viewport(viewport) { viewport->installEventFilter(this); }
    void waitForPaint()
    {
        m_painted = false;
        while (!m_painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The paint runs right after this, inside the same processEvents call that waitForPaint checks.
        if (o == m_viewport && e->type() == QEvent::Paint)
            m_painted = true;
        return false;
    }

private:
    QWidget* m_viewport;
    bool m_painted = false;
};

QSize screenSize(int rowHeight)
{
    // 100 rows on screen, 20 columns of 100 px.
    return QSize(kColumns * 100 + 60, kVisible * rowHeight + 40);
}

// The floor: a plain QTableView over a QStandardItemModel of `rows` rows, shown (not yet painted).
struct FloorTable {
    QStandardItemModel model;
    QTableView view;
    PaintWatch watch;

    FloorTable(int rowHeight, int rows) : model(rows, kColumns), watch(view.viewport())
    {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < kColumns; ++c)
                model.setItem(r, c, new QStandardItem(c == 0 ? QString::number(r + 1)
                                                             : QStringLiteral("Linha %1 coluna %2").arg(r + 1).arg(c)));
        view.setModel(&model);
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.verticalHeader()->setDefaultSectionSize(rowHeight);
        view.resize(screenSize(rowHeight));
        view.show();
    }
};

double floorFirstPaint(int rowHeight)
{
    QStandardItemModel model(kVisible, kColumns);
    for (int r = 0; r < kVisible; ++r)
        for (int c = 0; c < kColumns; ++c)
            model.setItem(r, c, new QStandardItem(c == 0 ? QString::number(r + 1)
                                                         : QStringLiteral("Linha %1 coluna %2").arg(r + 1).arg(c)));
    QElapsedTimer t;
    t.start();
    QTableView view;
    PaintWatch watch(view.viewport());
    view.setModel(&model);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(rowHeight);
    view.resize(screenSize(rowHeight));
    view.show();
    watch.waitForPaint();
    return double(t.nsecsElapsed()) / 1e6;
}

/// A table model over a vector of texts: the rows of the pages measured, nothing else.
class VectorModel : public QAbstractTableModel {
public:
    VectorModel(std::vector<QString> texts, std::vector<int> alignments)
        : m_texts(std::move(texts)), m_alignments(std::move(alignments))
    {
    }
    int rowCount(const QModelIndex& = {}) const override { return kRows; }
    int columnCount(const QModelIndex& = {}) const override { return kColumns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::TextAlignmentRole)
            return m_alignments[std::size_t(index.column())];
        if (role != Qt::DisplayRole)
            return QVariant();
        const int offset = index.row() % kPageStride;
        if (offset >= kVisible)
            return QVariant();
        const std::size_t slot = std::size_t(index.row() / kPageStride) * kVisible + std::size_t(offset);
        return m_texts[slot * kColumns + std::size_t(index.column())];
    }

private:
    std::vector<QString> m_texts;
    std::vector<int> m_alignments;
};

/// The roles a view's default delegate asks of every cell it paints.
constexpr int kPaintRoles[] = {Qt::FontRole,     Qt::TextAlignmentRole, Qt::ForegroundRole, Qt::CheckStateRole,
                               Qt::DecorationRole, Qt::DisplayRole,     Qt::BackgroundRole};

/// Asks `model` for every cell of the kPages pages what a paint asks; a count of the values given.
long readPages(const QAbstractItemModel& model)
{
    long given = 0;
    for (int page = 0; page < kPages; ++page)
        for (int r = page * kPageStride; r < page * kPageStride + kVisible; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const QModelIndex index = model.index(r, c);
                for (int role : kPaintRoles)
                    given += model.data(index, role).isValid() ? 1 : 0;
            }
    return given;
}

double gridFirstPaint(DataSource& source, int rowHeight)
{
    QElapsedTimer t;
    t.start();
    TMvGrid grid;
    TMvGridDBTableView* view = grid.addTableView();
    view->setDataSource(&source);
    grid.loaded();
    view->tableView()->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid.resize(screenSize(rowHeight) + QSize(0, 80));
    PaintWatch watch(view->tableView()->viewport());
    grid.show();
    watch.waitForPaint();
    return double(t.nsecsElapsed()) / 1e6;
}

// Milliseconds a page step of a plain QTableView takes over a QStandardItemModel of `rows` rows.
double floorScrollStep(int rowHeight, int rows)
{
    FloorTable floor(rowHeight, rows);
    PaintWatch& watch = floor.watch;
    watch.waitForPaint();
    QScrollBar* bar = floor.view.verticalScrollBar();
    int steps = 0;
    QElapsedTimer t;
    t.start();
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + bar->pageStep());
        watch.waitForPaint();
        ++steps;
    }
    return double(t.nsecsElapsed()) / 1e6 / qMax(1, steps);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    DataSet ds;
    ds.loadFromPacket(bigPacket());
    DataSource source(&ds);
    const int rowHeight = QFontMetrics(app.font()).height() + 8;
    // ZM_BENCH_ONLY=paint|model|scroll runs one part (for a profiler); the gate counts only what ran.
    const QByteArray only = qgetenv("ZM_BENCH_ONLY");
    const auto wanted = [&only](const char* part) { return only.isEmpty() || only == part; };

    bool paintOk = true;
    if (wanted("paint")) {
        // Warm both paths once (fonts, styles, icon theme), then take them in turns.
        floorFirstPaint(rowHeight);
        gridFirstPaint(source, rowHeight);
        std::vector<double> floorMs, gridMs, ratios;
        for (int i = 0; i < kRuns; ++i) {
            const double f = floorFirstPaint(rowHeight);
            const double g = gridFirstPaint(source, rowHeight);
            floorMs.push_back(f);
            gridMs.push_back(g);
            ratios.push_back(g / f);
        }
        const Figures ff = figures(floorMs), gf = figures(gridMs), rf = figures(ratios);
        std::printf("first paint, %d x %d: grid %.2f / %.2f / %.2f ms, floor (QTableView, %d rows) %.2f / %.2f / %.2f ms "
                    "(min / median / max)\n",
                    kRows, kColumns, gf.min, gf.median, gf.max, kVisible, ff.min, ff.median, ff.max);
        std::printf("first paint ratio: %.2f / %.2f / %.2f (limit %.1f on the median)\n", rf.min, rf.median, rf.max, kLimit);
        paintOk = rf.median <= kLimit;
    }

    // The model side of a page.
    bool modelOk = true;
    if (wanted("model")) {
        TMvGrid grid;
        TMvGridDBTableView* view = grid.addTableView();
        view->setDataSource(&source);
        grid.loaded();
        const QAbstractItemModel& model = *view->tableView()->model();
        std::vector<QString> texts;
        texts.reserve(std::size_t(kPages) * kVisible * kColumns);
        for (int page = 0; page < kPages; ++page)
            for (int r = page * kPageStride; r < page * kPageStride + kVisible; ++r)
                for (int c = 0; c < kColumns; ++c)
                    texts.push_back(model.index(r, c).data(Qt::DisplayRole).toString());
        std::vector<int> alignments;
        for (int c = 0; c < kColumns; ++c)
            alignments.push_back(model.index(0, c).data(Qt::TextAlignmentRole).toInt());
        const VectorModel vectors(std::move(texts), std::move(alignments));
        if (readPages(model) != readPages(vectors))
            std::printf("model: the grid's model and the vector model give different cells\n");
        std::vector<double> oursMs, floorMs, modelRatios;
        for (int i = 0; i < kRuns; ++i) {
            QElapsedTimer m;
            m.start();
            readPages(model);
            const double ours = double(m.nsecsElapsed()) / 1e6 / kPages;
            m.restart();
            readPages(vectors);
            const double floor = double(m.nsecsElapsed()) / 1e6 / kPages;
            oursMs.push_back(ours);
            floorMs.push_back(floor);
            modelRatios.push_back(ours / floor);
        }
        const Figures o = figures(oursMs), f = figures(floorMs), r = figures(modelRatios);
        std::printf("model side per page of %d x %d: grid %.3f / %.3f / %.3f ms, vector model %.3f / %.3f / %.3f ms; "
                    "ratio %.2f / %.2f / %.2f (limit %.1f on the median)\n",
                    kVisible, kColumns, o.min, o.median, o.max, f.min, f.median, f.max, r.min, r.median, r.max, kModelLimit);
        modelOk = r.median <= kModelLimit;
    }

    bool scrollOk = true;
    if (wanted("scroll")) {
        // Scroll top to bottom, page by page, counting the rows read per step.
        TMvGrid grid;
        TMvGridDBTableView* view = grid.addTableView();
        view->setDataSource(&source);
        grid.loaded();
        QTableView* table = view->tableView();
        table->verticalHeader()->setDefaultSectionSize(rowHeight);
        grid.resize(screenSize(rowHeight) + QSize(0, 80));
        QSet<int> read;
        Field& key = ds.fieldByName(u"CODIGO");
        key.onGetText = [&read](Field& f, QString&, bool) { read.insert(f.asInteger()); };
        PaintWatch watch(table->viewport());
        grid.show();
        watch.waitForPaint();
        QScrollBar* bar = table->verticalScrollBar();
        int steps = 0, worstRead = 0, worstPainted = 0, over = 0;
        QElapsedTimer t;
        t.start();
        while (bar->value() < bar->maximum()) {
            read.clear();
            bar->setValue(bar->value() + bar->pageStep());
            watch.waitForPaint();
            const int top = table->rowAt(0);
            int bottom = table->rowAt(table->viewport()->height() - 1);
            if (bottom < 0)
                bottom = table->model()->rowCount() - 1;
            const int painted = bottom - top + 1;
            ++steps;
            if (int(read.size()) > painted)
                ++over;
            if (int(read.size()) > worstRead) {
                worstRead = int(read.size());
                worstPainted = painted;
            }
        }
        const double scrollMs = double(t.nsecsElapsed()) / 1e6;
        std::printf("scroll: %d page steps in %.0f ms (%.2f ms a step); most rows read in one step %d, with %d painted; "
                    "steps reading more than they paint: %d\n",
                    steps, scrollMs, scrollMs / qMax(1, steps), worstRead, worstPainted, over);
        std::printf("floor scroll: %.2f ms a step (QTableView over a QStandardItemModel of 10,000 rows)\n",
                    floorScrollStep(rowHeight, 10000));

        // A header click: the sort reads each row's key once and orders the rows shown.
        key.onGetText = nullptr;
        const int textColumn = 1;
        t.restart();
        view->sortByColumn(textColumn, false);
        watch.waitForPaint();
        const double sortMs = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        view->sortByColumn(textColumn, false);
        watch.waitForPaint();
        std::printf("sort by a text column, %d rows: %.0f ms, the other way round %.0f ms (to the next paint)\n", kRows,
                    sortMs, double(t.nsecsElapsed()) / 1e6);
        scrollOk = over == 0 && steps > 0;
    }
    const bool ok = paintOk && modelOk && scrollOk;
    std::printf("%s\n", ok ? "within target" : "OVER TARGET");
    return ok ? 0 : 1;
}
