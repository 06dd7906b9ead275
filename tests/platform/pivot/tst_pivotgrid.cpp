// The pivot grid as a user meets it: nested headers, field buttons dragged between the area
// bars and from the field chooser, and a chart fed from the pivot.
#include "DataSet.h"
#include "Field.h"
#include "FormatSettings.h"
#include "PivotAreaBar.h"
#include "PivotChartLink.h"
#include "PivotFieldChooser.h"
#include "PivotFilterPopup.h"
#include "PivotGrid.h"
#include "PivotHeaderView.h"
#include "PivotModel.h"
#include "PivotTableModel.h"
#include "chart/GridDBChartView.h"

#include <QChart>
#include <QDrag>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QListWidget>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace mv;
using namespace mv::data;

namespace {

// Builds four sales records; the expected tables below are derived from them, e.g. SUL in 2024 is
// 10 + 5 = 15 and the grand total is 10 + 5 + 7 + 3 = 25.
void fillSales(DataSet& ds)
{
    ds.addField(QStringLiteral("REGIAO"), FieldType::String, 20);
    ds.addField(QStringLiteral("ANO"), FieldType::Integer);
    ds.addField(QStringLiteral("MES"), FieldType::Integer);
    ds.addField(QStringLiteral("VALOR"), FieldType::Float);
    // The fields are declared before createDataSet; each record below is then opened with append
    // and stored with post.
    ds.createDataSet();
    const struct {
        const char* regiao;
        int ano, mes;
        double valor;
    } sales[] = {{"SUL", 2024, 1, 10}, {"SUL", 2024, 2, 5}, {"SUL", 2025, 1, 7}, {"NORTE", 2024, 1, 3}};
    for (const auto& s : sales) {
        ds.append();
        ds.fieldByName(u"REGIAO").setValue(QString::fromLatin1(s.regiao));
        ds.fieldByName(u"ANO").setValue(s.ano);
        ds.fieldByName(u"MES").setValue(s.mes);
        ds.fieldByName(u"VALOR").setValue(s.valor);
        ds.post();
    }
}

// Finds the button a bar shows for a field by its caption; returns nullptr when no button in that
// bar has that caption.
PivotFieldButton* buttonOf(PivotGrid& grid, PivotArea area, const QString& caption)
{
    for (PivotFieldButton* b : grid.areaBar(area)->buttons())
        if (b->text() == caption)
            return b;
    return nullptr;
}

// Lists the captions of a bar's buttons in the bar's order, so a test can compare a whole
// arrangement, e.g. {"MES", "ANO"} after a reorder.
QStringList captions(PivotGrid& grid, PivotArea area)
{
    QStringList out;
    for (PivotFieldButton* b : grid.areaBar(area)->buttons())
        out << b->text();
    return out;
}

// Catches the data of the drag a source starts (read just before Qt deletes the drag), so
// that it can be carried to the target.
class DragCatcher : public QObject {
public:
    // Own copy of the drag's data: the drag and its QMimeData go away with the deferred delete,
    // while the target events sent later still need the formats.
    QMimeData mime;
    // Set only when a deleted drag carried data; dragAndDrop uses it both to decide on a second
    // mouse move and to fail the test.
    bool started = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sits on the application, so it sees each ChildAdded; a QDrag created with a
        // parent shows up there, and the filter is then put on the drag itself to catch its
        // DeferredDelete.
        if (event->type() == QEvent::ChildAdded)
            if (auto* d = qobject_cast<QDrag*>(static_cast<QChildEvent*>(event)->child()))
                d->installEventFilter(this);
        if (event->type() == QEvent::DeferredDelete)
            if (auto* d = qobject_cast<QDrag*>(watched); d && d->mimeData()) {
                started = true;
                for (const QString& format : d->mimeData()->formats())
                    mime.setData(format, d->mimeData()->data(format));
            }
        // Returning false lets every event go on to its receiver, so watching never changes what
        // the widgets do.
        return false;
    }
};

// Drags with the mouse from a point of one widget to a point of another. The press and the
// moves past the drag distance reach the source through its window, which starts the drag;
// the offscreen platform ends a drag at once, so the drop is delivered here as the window
// system delivers it: enter, move and drop to the widget under the target point.
void dragAndDrop(QWidget* source, QPoint from, QWidget* target, QPoint to)
{
    QTest::qWait(0); // the bars lay out buttons they have just made
    // Mouse events go to the top-level window at window coordinates, so Qt picks the receiving
    // widget itself, as it does for a real press.
    QWindow* window = source->window()->windowHandle();
    const QPoint start = source->mapTo(source->window(), from);
    DragCatcher catcher;
    // Installed before the press so the ChildAdded of a drag created during the press or a move is
    // seen.
    qApp->installEventFilter(&catcher);
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    // an item view takes the first move as the start of its drag state, the next one drags
    QTest::mouseMove(window, start + QPoint(QApplication::startDragDistance() + 4, 0));
    // A second move, 4 px further, is sent only when the first did not already yield the drag's
    // data.
    if (!catcher.started)
        QTest::mouseMove(window, start + QPoint(QApplication::startDragDistance() + 8, 0));
    // Lets pending events run, among them the drag's deferred delete, which is when the catcher
    // copies its data.
    QTest::qWait(0);
    // Removed before the synthetic drop so the events sent below are not watched.
    qApp->removeEventFilter(&catcher);
    QVERIFY2(catcher.started, "no drag started");
    QMimeData& mime = catcher.mime;
    // Releases the button so the source leaves its pressed state; the drop itself is sent to the
    // target below.
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(QApplication::startDragDistance() + 4, 0));

    QWidget* top = target->window();
    const QPoint at = target->mapTo(top, to);
    // childAt gives the deepest widget at the point, e.g. a button inside an area bar, which may
    // not take drops itself.
    QWidget* under = top->childAt(at);
    QVERIFY(under);
    // the drop goes to the first widget up the chain that takes drops, as in Qt's own dispatch
    while (under && !under->acceptDrops())
        under = under->parentWidget();
    QVERIFY(under);
    // Positions in drag events are local to the widget that receives them.
    const QPoint local = under->mapFrom(top, at);
    QDragEnterEvent enter(local, Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(under, &enter);
    // A target that refuses the enter gets no move or drop, as with a real drag; the calling test
    // then finds nothing changed.
    if (!enter.isAccepted())
        return;
    QDragMoveEvent move(local, Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(under, &move);
    QDropEvent drop(QPointF(local), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(under, &drop);
}

// What the table shows: the row header's innermost text, then the cells' display texts.
QStringList shown(PivotGrid& grid)
{
    QStringList out;
    PivotTableModel* m = grid.tableModel();
    PivotHeaderView* rows = grid.rowHeader();
    for (int r = 0; r < m->rowCount(); ++r) {
        // bandCount() - 1 is the innermost band, the one naming each row; with only REGIAO in rows
        // that is band 0, giving texts like "SUL".
        QStringList cells{rows->bandText(r, rows->bandCount() - 1)};
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->index(r, c).data().toString();
        out << cells.join(u'|');
    }
    return out;
}

// The numbers the chart's axes show: visible text items of its scene that read as numbers.
QStringList numbersShown(const GridDBChartView& view)
{
    // Accepts an optional minus, digits and at most one decimal part with either a dot or a comma,
    // so the caller can tell which separator the axis writes.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+([.,][0-9]+)?$"));
    QStringList numbers;
    // Every item in the chart's scene is scanned; hidden text items are skipped.
    for (QGraphicsItem* i : view.chart()->scene()->items())
        if (auto* t = dynamic_cast<QGraphicsTextItem*>(i); t && t->isVisible() && number.match(t->toPlainText()).hasMatch())
            numbers << t->toPlainText();
    return numbers;
}

} // namespace

// Each test builds its own PivotGrid over the shared dataset ds, which initTestCase fills once.
class TestPivotGrid : public QObject {
    Q_OBJECT
    DataSet ds;

    // Puts REGIAO in rows, ANO then MES in columns and VALOR in data inside one
    // beginUpdate/endUpdate batch, then shows the grid and waits until it is exposed, so header
    // and button geometry exist before tests measure or drag.
    void arrange(PivotGrid& grid)
    {
        PivotModel* m = grid.model();
        m->beginUpdate();
        m->setDataSet(&ds);
        m->moveField(m->addField(QStringLiteral("REGIAO")), PivotArea::Row, 0);
        m->moveField(m->addField(QStringLiteral("ANO")), PivotArea::Column, 0);
        m->moveField(m->addField(QStringLiteral("MES")), PivotArea::Column, 1);
        m->moveField(m->addField(QStringLiteral("VALOR")), PivotArea::Data, 0);
        m->endUpdate();
        grid.resize(900, 400);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before any grid is built; the expected texts rely on it, e.g. the decimal comma the
        // chart test looks for.
        FormatSettings::setCurrent(FormatSettings::brazilian());
        fillSales(ds);
    }

    void headersNestTheColumnValues()
    {
        PivotGrid grid;
        arrange(grid);
        PivotHeaderView* h = grid.columnHeader();
        // One band per column field: ANO outside, MES inside.
        QCOMPARE(h->bandCount(), 2);
        // 2024: months 1, 2 and its total; 2025: month 1 and its total; the grand total
        QCOMPARE(grid.tableModel()->columnCount(), 6);
        int first = -1, last = -1;
        // bandText(section, band, &first, &last): section 1 lies under 2024 in band 0, whose cell
        // covers sections 0 to 1.
        QCOMPARE(h->bandText(1, 0, &first, &last), QStringLiteral("2024"));
        QCOMPARE(first, 0);
        QCOMPARE(last, 1);
        // Section 1 in the inner band is month 2.
        QCOMPARE(h->bandText(1, 1), QStringLiteral("2"));
        // a total spans both bands over its own section
        QCOMPARE(h->bandText(2, 0), QStringLiteral("2024 Total"));
        QCOMPARE(h->bandRect(2, 0), h->bandRect(2, 1));
        // The total cell reaches the full header height.
        QCOMPARE(h->bandRect(2, 0).height(), h->height());
        // the 2024 cell is as wide as the two month sections under it
        QCOMPARE(h->bandRect(0, 0).width(), h->sectionSize(0) + h->sectionSize(1));
        QCOMPARE(h->sectionSize(5), 200); // grand total width
        // NORTE only sold in 2024 month 1, so its 2024 Total and grand total are 3 and its 2025
        // cells are empty; Total Geral adds each column, e.g. 10 + 3 = 13 for 2024 month 1.
        QCOMPARE(shown(grid), (QStringList{"NORTE|3||3|||3", "SUL|10|5|15|7|7|22", "Total Geral|13|5|18|7|7|25"}));
        // Grabbing paints the header into a pixmap, so its band painting runs at least once.
        QVERIFY(!h->grab().toImage().isNull());
    }

    void dragsAFieldButtonIntoAnotherArea()
    {
        PivotGrid grid;
        arrange(grid);
        // fieldPosChanged is expected once per completed move.
        QSignalSpy moved(&grid, &PivotGrid::fieldPosChanged);
        PivotFieldButton* regiao = buttonOf(grid, PivotArea::Row, QStringLiteral("REGIAO"));
        QVERIFY(regiao);
        PivotAreaBar* filter = grid.areaBar(PivotArea::Filter);
        dragAndDrop(regiao, regiao->rect().center(), filter, filter->rect().center());
        // QTRY_COMPARE waits and retries, so the move need not be applied within the drop call
        // itself.
        QTRY_COMPARE(moved.count(), 1);
        QTRY_COMPARE(captions(grid, PivotArea::Filter), QStringList{"REGIAO"});
        QVERIFY(captions(grid, PivotArea::Row).isEmpty());
        // the table shows the totals of every region together
        QCOMPARE(shown(grid), (QStringList{"Total Geral|13|5|18|7|7|25"}));
    }

    void dropsBetweenTheButtonsOfABar()
    {
        PivotGrid grid;
        arrange(grid);
        QSignalSpy moved(&grid, &PivotGrid::fieldPosChanged);
        // MES goes in front of ANO in the column bar
        PivotAreaBar* columns = grid.areaBar(PivotArea::Column);
        PivotFieldButton* mes = buttonOf(grid, PivotArea::Column, QStringLiteral("MES"));
        PivotFieldButton* ano = buttonOf(grid, PivotArea::Column, QStringLiteral("ANO"));
        // The target point is 2 px right of ANO's left edge, halfway down, taken in the column
        // bar's coordinates, so the drop lands in front of ANO rather than after it.
        dragAndDrop(mes, mes->rect().center(), columns, ano->geometry().topLeft() + QPoint(2, ano->height() / 2));
        QTRY_COMPARE(captions(grid, PivotArea::Column), (QStringList{"MES", "ANO"}));
        // A reorder inside one bar counts as a single field move.
        QCOMPARE(moved.count(), 1);
        // MES is now the outer band, so section 0 of band 0 reads month "1".
        QCOMPARE(grid.columnHeader()->bandText(0, 0), QStringLiteral("1"));
    }

    void showsAHiddenFieldFromTheChooser()
    {
        PivotGrid grid;
        arrange(grid);
        // A hidden field has no button in any bar; the chooser is where it is offered.
        grid.model()->hideField(grid.model()->indexOfField(QStringLiteral("REGIAO")));
        QVERIFY(!grid.fieldChooser()->isVisible());
        QToolButton* campos = grid.fieldChooserButton();
        QTest::mouseClick(campos, Qt::LeftButton, {}, campos->rect().center());
        QTRY_VERIFY(grid.fieldChooser()->isVisible());
        PivotFieldChooser* chooser = grid.fieldChooser();
        // Only REGIAO is listed, since every other field sits in an area.
        QCOMPARE(chooser->count(), 1);
        QCOMPARE(chooser->item(0)->text(), QStringLiteral("REGIAO"));
        QSignalSpy moved(&grid, &PivotGrid::fieldPosChanged);
        const QPoint at = chooser->visualItemRect(chooser->item(0)).center();
        PivotAreaBar* rows = grid.areaBar(PivotArea::Row);
        // The drag starts on the viewport, since the list's mouse events arrive there.
        dragAndDrop(chooser->viewport(), at, rows, rows->rect().center());
        QTRY_COMPARE(captions(grid, PivotArea::Row), QStringList{"REGIAO"});
        QCOMPARE(moved.count(), 1);
        // Once placed in an area, the field leaves the chooser.
        QCOMPARE(chooser->count(), 0);

        // and a button dropped on the chooser hides its field again
        PivotFieldButton* back = buttonOf(grid, PivotArea::Row, QStringLiteral("REGIAO"));
        // Dropping a button on the chooser viewport hides its field, returning it to the list and
        // counting as a second move.
        dragAndDrop(back, back->rect().center(), chooser->viewport(), chooser->viewport()->rect().center());
        QTRY_COMPARE(chooser->count(), 1);
        QCOMPARE(moved.count(), 2);
    }

    void columnFieldHeadersCanBeHidden()
    {
        PivotGrid grid;
        arrange(grid);
        // Only the column area bar is hidden; the header with the column values stays.
        grid.setColumnFieldHeadersVisible(false);
        QVERIFY(!grid.areaBar(PivotArea::Column)->isVisible());
        QVERIFY(grid.columnHeader()->isVisible());
        QCOMPARE(grid.columnHeader()->bandText(0, 0), QStringLiteral("2024"));

        // with the column bar hidden, a button's menu still moves a field there
        QSignalSpy moved(&grid, &PivotGrid::fieldPosChanged);
        PivotFieldButton* regiao = buttonOf(grid, PivotArea::Row, QStringLiteral("REGIAO"));
        QStringList offered;
        // The menu is read through the active popup widget when the timer fires; if none is open
        // then, nothing is recorded or clicked and the spy below times out.
        QTimer::singleShot(50, &grid, [&offered] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* a : menu->actions())
                offered << a->text();
            for (QAction* a : menu->actions())
                if (a->text() == QStringLiteral("Mover para colunas"))
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        });
        QWindow* window = grid.windowHandle();
        const QPoint at = regiao->mapTo(&grid, regiao->rect().center());
        // The right click goes through the window at grid coordinates, like a real click on the
        // button.
        QTest::mouseClick(window, Qt::RightButton, {}, at);
        QTRY_COMPARE(moved.count(), 1);
        // The offer leaves out rows, the area the field is already in, and ends with hiding it.
        QCOMPARE(offered, (QStringList{"Mover para colunas", "Mover para dados", "Mover para filtros", "Ocultar campo"}));
        QCOMPARE(grid.model()->fieldsInArea(PivotArea::Column).size(), size_t(3));
        QCOMPARE(grid.columnHeader()->bandCount(), 3);
        // REGIAO joins as the third, innermost band, so section 0 reads NORTE, which sorts before
        // SUL.
        QCOMPARE(grid.columnHeader()->bandText(0, 2), QStringLiteral("NORTE"));
    }

    void firstPaintReadsOnlyVisibleCells()
    {
        DataSet big;
        big.addField(QStringLiteral("A"), FieldType::Integer);
        big.addField(QStringLiteral("B"), FieldType::Integer);
        big.addField(QStringLiteral("V"), FieldType::Float);
        big.createDataSet();
        // i % 400 and i % 40 give 400 row values and 40 column values.
        for (int i = 0; i < 4000; ++i) {
            big.append();
            big.fieldByName(u"A").setValue(i % 400);
            big.fieldByName(u"B").setValue(i % 40);
            big.fieldByName(u"V").setValue(1.5);
            big.post();
        }
        PivotGrid grid;
        PivotModel* m = grid.model();
        m->beginUpdate();
        m->setDataSet(&big);
        m->moveField(m->addField(QStringLiteral("A")), PivotArea::Row, 0);
        m->moveField(m->addField(QStringLiteral("B")), PivotArea::Column, 0);
        m->moveField(m->addField(QStringLiteral("V")), PivotArea::Data, 0);
        m->endUpdate();
        grid.resize(600, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // With the grand totals, 401 rows times 41 columns make 16441 cells; the check below
        // allows fewer than 822 reads (16441 / 20), so the first paint must read only a small
        // visible part.
        const qint64 total = qint64(grid.tableModel()->rowCount()) * grid.tableModel()->columnCount();
        // Zero reads would mean nothing was painted, so a lower bound is checked too.
        QVERIFY(grid.tableModel()->cellReads() > 0);
        QVERIFY2(grid.tableModel()->cellReads() < total / 20,
                 qPrintable(QStringLiteral("%1 of %2").arg(grid.tableModel()->cellReads()).arg(total)));
    }

    void aFilterFieldLeavesOutTheValuesUnchecked()
    {
        PivotGrid grid;
        arrange(grid);
        PivotFieldButton* ano = buttonOf(grid, PivotArea::Column, QStringLiteral("ANO"));
        PivotAreaBar* filter = grid.areaBar(PivotArea::Filter);
        dragAndDrop(ano, ano->rect().center(), filter, filter->rect().center());
        QTRY_COMPARE(captions(grid, PivotArea::Filter), QStringList{"ANO"});
        // With ANO in the filter area the columns are months 1, 2 and the total: month 1 is 10 + 7
        // + 3 = 20.
        QCOMPARE(shown(grid).last(), QStringLiteral("Total Geral|20|5|25"));

        // a click on the button opens its values, all checked; 2025 is unchecked at its box
        QTest::qWait(0);
        // The bar makes its buttons anew after a move, so the button is looked up again after
        // events have run instead of reusing the old pointer.
        ano = buttonOf(grid, PivotArea::Filter, QStringLiteral("ANO"));
        QTest::mouseClick(ano, Qt::LeftButton, {}, ano->rect().center());
        PivotFilterPopup* popup = nullptr;
        // The assignment sits inside QTRY_VERIFY so popup holds the filter popup once it has
        // become the active popup widget.
        QTRY_VERIFY((popup = qobject_cast<PivotFilterPopup*>(QApplication::activePopupWidget())));
        QListWidget* values = popup->list();
        QStringList offered;
        for (int i = 0; i < values->count(); ++i)
            offered << values->item(i)->text() + (values->item(i)->checkState() == Qt::Checked ? "+" : "-");
        QCOMPARE(offered, (QStringList{"(Todos)+", "2024+", "2025+"}));
        // Clicks the centre of a row's check box as the list's style places it, so the click
        // toggles the check instead of only selecting the row.
        const auto clickBox = [&values](int row) {
            QStyleOptionViewItem option;
            option.initFrom(values);
            option.rect = values->visualItemRect(values->item(row));
            option.features |= QStyleOptionViewItem::HasCheckIndicator;
            const QRect box = values->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, values);
            QTest::mouseClick(values->viewport(), Qt::LeftButton, {}, box.center());
        };
        clickBox(2);
        QCOMPARE(values->item(2)->checkState(), Qt::Unchecked);
        QCOMPARE(values->item(0)->checkState(), Qt::PartiallyChecked);
        QTest::mouseClick(popup->okButton(), Qt::LeftButton);
        // Unchecking 2025 drops SUL's 7, so SUL is 10 + 5 = 15 and the grand total 18.
        QTRY_COMPARE(shown(grid), (QStringList{"NORTE|3||3", "SUL|10|5|15", "Total Geral|13|5|18"}));

        // "(Todos)" unchecked leaves nothing to show: OK waits for a value
        ano = buttonOf(grid, PivotArea::Filter, QStringLiteral("ANO"));
        // A bold caption marks a field whose filter leaves values out.
        QVERIFY(ano->font().bold());
        QTest::mouseClick(ano, Qt::LeftButton, {}, ano->rect().center());
        QTRY_VERIFY((popup = qobject_cast<PivotFilterPopup*>(QApplication::activePopupWidget())));
        // The popup opens with the stored filter, 2025 still unchecked.
        QCOMPARE(popup->list()->item(2)->checkState(), Qt::Unchecked);
        values = popup->list();
        clickBox(0);
        QCOMPARE(values->item(1)->checkState(), Qt::Checked);
        QCOMPARE(values->item(2)->checkState(), Qt::Checked);
        clickBox(0);
        QCOMPARE(values->item(1)->checkState(), Qt::Unchecked);
        // With no value checked, OK is disabled.
        QVERIFY(!popup->okButton()->isEnabled());
        QTest::mouseClick(popup->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        // Cancel keeps the filter from before, so the totals are unchanged.
        QCOMPARE(shown(grid).last(), QStringLiteral("Total Geral|13|5|18"));
    }

    void chartLinkDrawsColumnLeavesAsCategories()
    {
        PivotGrid grid;
        arrange(grid);
        GridDBChartView chart;
        PivotChartLink link;
        link.setPivot(grid.model());
        // The checks right after show that the chart is filled as soon as the link has both the
        // pivot and the view, before it is shown.
        link.setChartView(&chart);
        QCOMPARE(chart.categoryCount(), 3); // 2024|1, 2024|2, 2025|1
        QCOMPARE(chart.categoryValue(1), QStringLiteral("2024 | 2"));
        // Series are the row values NORTE and SUL without the grand total row; series 1 at
        // category 0 is SUL in 2024 month 1, which is 10.
        QCOMPARE(chart.seriesCount(), 2);
        QCOMPARE(chart.seriesDisplayText(1), QStringLiteral("SUL"));
        QCOMPARE(chart.seriesValue(1, 0), 10.0);
        QCOMPARE(chart.seriesValue(0, 2), 0.0); // NORTE sold nothing in 2025

        // the value axis writes the program's numbers, with its decimal comma
        chart.resize(500, 300);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        QTRY_VERIFY(!numbersShown(chart).isEmpty());
        const QStringList numbers = numbersShown(chart);
        // No axis number may contain a dot and at least one must carry a comma, so an axis showing
        // only integers fails too.
        QVERIFY2(!numbers.join(u' ').contains(u'.') && numbers.join(u' ').contains(u','), qPrintable(numbers.join(u' ')));

        // a move in the grid reaches the chart
        PivotFieldButton* regiao = buttonOf(grid, PivotArea::Row, QStringLiteral("REGIAO"));
        PivotAreaBar* filter = grid.areaBar(PivotArea::Filter);
        dragAndDrop(regiao, regiao->rect().center(), filter, filter->rect().center());
        // With REGIAO in the filter area only the grand total row is left as a series; its 2024
        // month 1 value is 10 + 3 = 13.
        QTRY_COMPARE(chart.seriesCount(), 1);
        QCOMPARE(chart.seriesDisplayText(0), QStringLiteral("Total Geral"));
        QCOMPARE(chart.seriesValue(0, 0), 13.0);
    }
};

// QTEST_MAIN creates the application object the widget tests need and runs each private slot as a
// test.
QTEST_MAIN(TestPivotGrid)
#include "tst_pivotgrid.moc"
