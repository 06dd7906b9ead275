// The planning chart over the editor's mirror table: predecessor texts and links, cycles, moves,
// deletes, tree keys, scales, accessors and what the chart paints.

#include "EtapasFixture.h"
#include "Exceptions.h"
#include "FailureOf.h"
#include "Field.h"
#include "GanttChartView.h"
#include "GanttColor.h"
#include "GanttNavigator.h"
#include "GanttScale.h"
#include "GanttTreeModel.h"
#include "GanttTreeView.h"
#include "ScriptedPresenter.h"
#include "Skin.h"
#include "Zarvik.Melvane.Funcoes.h"
#include "Zarvik.Melvane.Gantt.h"

#include <QJsonDocument>
#include <cmath>
#include <QtTest>

using mv::gantt::GanttStorage;
using testing::failureOf;
using mv::gantt::ScaleUnit;

namespace {
// Start date of every fixture order in these tests; the other dates here are offsets from it.
const QDate Monday(2026, 3, 2);

// Parallel to Presets: entry p names the preset at Presets[p], and the data rows store only the
// index p.
const char* const PresetNames[] = {"year", "month", "week", "day", "hour"};
// Member pointers to the five scale presets, called as (gantt.*Presets[p])() so one data column
// can pick the preset.
void (TMvGantt::*const Presets[])() = {&TMvGantt::SetYearScale, &TMvGantt::SetMonthScale, &TMvGantt::SetWeekScale,
                                      &TMvGantt::SetDayScale, &TMvGantt::SetHourScale};

// Relative luminance of a colour, 0 for black to 1 for white: each channel is linearised and the
// three are weighted, with green weighing most.
double luminance(const QColor& c)
{
    const auto channel = [](double v) {
        v /= 255.0;
        // Piecewise sRGB linearisation: small values scale linearly, the rest follow the 2.4 power
        // curve; for example 255 gives 1.0 and 0 gives 0.
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// Contrast ratio of two colours, from 1 (equal luminance) to 21 (black on white: (1 + 0.05) / (0 +
// 0.05)); the argument order does not matter.
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 keeps the ratio finite for pure black, and max over min keeps it at 1 or more.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// The colour most pixels of the line at `y` (logical) have.
QColor commonColour(const QImage& image, int y)
{
    // Occurrences of each pixel value on the scanned row.
    QHash<QRgb, int> counts;
    // Converts the logical y to a device row so the check works on high-DPI grabs, where the image
    // is larger than the widget.
    const int row = int(y * image.devicePixelRatio());
    for (int x = 0; x < image.width(); ++x)
        ++counts[image.pixel(x, row)];
    QRgb best = 0;
    // Starting below zero lets the first counted colour win; on a tie the colour seen first in
    // hash order stays.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), best = it.key();
    return QColor::fromRgb(best);
}

/// The strongest contrast against `back` of the pixels of `image` in `rect` (logical pixels).
double inkIn(const QImage& image, const QRect& rect, const QColor& back)
{
    const qreal dpr = image.devicePixelRatio();
    // Starts at the lowest possible ratio, so an empty rect or one that only shows `back` gives 1.
    double best = 1;
    // QRect's bottom() and right() are inclusive, so the loops use <= to cover every logical
    // pixel; one device pixel is sampled per logical one.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            best = std::max(best, contrast(image.pixelColor(int(x * dpr), int(y * dpr)), back));
    return best;
}

/// Five orders A..E with task indexes 0..4 on a Gantt.
struct Five {
    Five()
    {
        // Each order gets its id, the description "ETAPA <id>", the same start date and the value
        // 2 in the slot where the screenshot test passes a day count.
        for (const char* id : {"A", "B", "C", "D", "E"})
            f.addOrder(QString::fromLatin1(id), QStringLiteral("ETAPA %1").arg(QLatin1String(id)), Monday, 2);
        // The chart reads its events from the fixture's storage, which lives in `f` and must
        // outlive the chart.
        gantt.setStorage(&f.storage);
        gantt.resize(1200, 500);
    }
    // The event the chart holds for a task index, looked up through the chart itself.
    GanttEvent& ev(int taskIndex) { return *gantt.GetEventByTaskIndex(taskIndex); }
    // Writes a predecessor text through the chart's predecessor provider, the same path a cell
    // edit takes.
    void setPred(int taskIndex, const QVariant& text) { gantt.DataProviderPredecessor()->setValue(ev(taskIndex), text); }
    // Reads back the predecessor text the provider shows for the task.
    QString shown(int taskIndex) { return gantt.DataProviderPredecessor()->value(ev(taskIndex)).toString(); }
    void focus(int taskIndex)
    {
        auto* model = gantt.ganttView()->model();
        // Makes the task's row current in the tree, at column 1 (the description column in
        // provider order), mapping the event to its position through the storage's row order.
        gantt.GetTreeList()->setCurrentIndex(model->index(f.storage.orderedRow(&ev(taskIndex)), 1));
    }
    // The current task index of A..E, comma-joined; a deleted order shows as -99, as the delete
    // tests expect.
    QString indexes()
    {
        QStringList out;
        for (const char* id : {"A", "B", "C", "D", "E"})
            out << QString::number(f.taskIndexOf(QString::fromLatin1(id)));
        return out.join(QLatin1Char(','));
    }
    // Declared before `gantt`, so the fixture is built first and destroyed last, and the chart
    // never holds a dead storage.
    EtapasFixture f;
    TMvGantt gantt;
};

} // namespace

// Each private slot is one QtTest case; a slot ending in _data only fills the rows its twin is run
// with.
class TstGantt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseTaskIndexList_data();
    void parseTaskIndexList();
    void predecessorTexts_data();
    void predecessorTexts();
    void linksAreStoredInThePredecessorRow();
    void cycleWarnsOnceAndEmptiesTheRow();
    void sharedPredecessorAndLinkOrder();
    void moves_data();
    void moves();
    void deletes();
    void deleteVetoAndMissingIndex();
    void downArrowAppendsWithItsEvents();
    void upArrowRemovesOnlyAnUnsavedAppendedRow();
    void shiftDeleteAndTheSwitch();
    void scalesAndZoom();
    void headerBandsAreLabelled_data();
    void headerBandsAreLabelled();
    void zoomKeepsTheCentreDate_data();
    void zoomKeepsTheCentreDate();
    void coloursFollowThePalette_data();
    void coloursFollowThePalette();
    void accessorErrors();
    void columns();
    void barPixelsHaveTheLabelColour();
    void treeCellsShowTextSwatchAndSelection();
    void screenshot();
};

void TstGantt::parseTaskIndexList_data()
{
    QTest::addColumn<QString>("text");
    // Rows cover empty text, junk, blanks, repeats, signs, leading zeros, the int limits and one
    // past them, an overflowing number, non-decimal notation, empty pieces, tabs and newlines,
    // quoted pieces, an unterminated quote and a piece given as raw UTF-8 bytes; each text is also
    // its row name.
    for (const char* text : {"", "0", "1;x;3", " 3 ; 0 ", "1;1;2;1", "+4;-0;-7", "007;08", "2147483647;2147483648;-2147483648",
                             "99999999999999999999", "1e2;0x1f;4.0;5,", ";;6;", "\t7\t;\n8", "\"1;2\";3", "'4';5", "1;\"x",
                             "9;\xc2\xb2"})
        QTest::newRow(text) << QString::fromUtf8(text);
}

void TstGantt::parseTaskIndexList()
{
    // Each piece as QString::toInt reads it, repeats once; quoted pieces as the utility routine splits them.
    QFETCH(QString, text);
    // The expected list is built here by an independent rule, not written out, so every row checks
    // the parser against the same reading.
    QList<int> expected;
    // Text with either quote character goes through QuebrarTexto, which splits quoted pieces;
    // anything else is a plain split on ';'.
    const bool quoted = text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\''));
    for (const QString& piece : quoted ? QuebrarTexto(QLatin1Char(';'), text) : text.split(QLatin1Char(';'))) {
        bool ok = false;
        // toInt reads base 10, so "08" is 8 while "0x1f", "1e2", "4.0", "5," and "2147483648" fail
        // and are dropped; "-2147483648" fits and is kept.
        const int v = piece.trimmed().toInt(&ok);
        // Only the first occurrence counts and order is kept: "1;1;2;1" expects [1, 2], and " 3 ;
        // 0 " expects [3, 0].
        if (ok && !expected.contains(v))
            expected << v;
    }
    // Empty text splits into one empty piece that fails toInt, so it expects an empty list.
    QCOMPARE(ParseTaskIndexList(text), expected);
}

void TstGantt::predecessorTexts_data()
{
    QTest::addColumn<QVariant>("text");
    // Every row is applied to task 2 of the five tasks 0..4.
    QTest::addColumn<QString>("shown"); // on row 2, and stored in its field
    QTest::newRow("junk skipped") << QVariant(QStringLiteral("1;x;3")) << QStringLiteral("1;3");
    // A task cannot precede itself, so its own index is dropped and nothing is left.
    QTest::newRow("own index") << QVariant(QStringLiteral("2")) << QString();
    // Five tasks hold indexes 0..4, so 7 names no task.
    QTest::newRow("out of range") << QVariant(QStringLiteral("7")) << QString();
    QTest::newRow("negative") << QVariant(QStringLiteral("-1")) << QString();
    QTest::newRow("repeat counts once") << QVariant(QStringLiteral("1;1")) << QStringLiteral("1");
    // Pieces are trimmed, and the written order "3;0" stays rather than being sorted.
    QTest::newRow("blanks") << QVariant(QStringLiteral(" 3 ; 0 ")) << QStringLiteral("3;0");
}

void TstGantt::predecessorTexts()
{
    QFETCH(QVariant, text);
    QFETCH(QString, shown);
    // Created first so it sees every message the chart shows; a count of 0 below means no text
    // here was treated as a cycle.
    ScriptedPresenter presenter;
    Five t;
    // Starts from an existing predecessor so the row shows that a new text replaces the old one
    // rather than adding to it.
    t.setPred(2, QStringLiteral("4")); // replaced by the text below
    t.setPred(2, text);
    QCOMPARE(t.shown(2), shown);
    // The stored field must match what the provider shows.
    QCOMPARE(t.f.storedPredecessors(2), shown);
    QCOMPARE(presenter.count(), 0);
    // Empty and null remove every predecessor of the row.
    t.setPred(2, QString());
    QCOMPARE(t.shown(2), QString());
    t.setPred(2, QStringLiteral("0"));
    t.setPred(2, QVariant());
    QCOMPARE(t.shown(2), QString());
    QCOMPARE(t.f.storedPredecessors(2), QString());
    // After clearing, no link is left anywhere in the storage, not only on task 2.
    QCOMPARE(t.f.storage.totalLinkCount(), 0);
}

void TstGantt::linksAreStoredInThePredecessorRow()
{
    Five t;
    // D (3) and then E (4) are both set after B (1).
    t.setPred(3, QStringLiteral("1"));
    t.setPred(4, QStringLiteral("1"));
    // Links are kept on the predecessor's row: B's link field holds one JSON entry per successor,
    // in the order they were set, each of type "FS".
    const QVariant blob = t.f.table.lookup(QStringLiteral("PRJ_ID"), QStringLiteral("B"), QStringLiteral("PRJ_TASKLINKSFIELD"));
    QCOMPARE(blob.toByteArray(), QByteArray(R"([{"id":"D","type":"FS"},{"id":"E","type":"FS"}])"));
    // A reload reads them back from the rows.
    t.f.storage.fullRefresh();
    QCOMPARE(t.shown(3), QStringLiteral("1"));
    QCOMPARE(t.shown(4), QStringLiteral("1"));
}

void TstGantt::cycleWarnsOnceAndEmptiesTheRow()
{
    ScriptedPresenter presenter;
    Five t;
    // B after A; then A after E, which closes no loop yet.
    t.setPred(1, QStringLiteral("0"));
    t.setPred(0, QStringLiteral("4"));
    // Adding 1 makes A follow B, which already follows A: a cycle.
    t.setPred(0, QStringLiteral("1;4"));
    // Exactly one warning for the whole text, not one per piece.
    QCOMPARE(presenter.count(), 1);
    QCOMPARE(presenter.last().text, TMvGantt::MsgCircular);
    // The rejected text clears the row entirely, so even "4", valid on its own, is gone.
    QCOMPARE(t.shown(0), QString()); // also the link from 4, which was no cycle
    QCOMPARE(t.f.storedPredecessors(0), QString());
    // The other side of the would-be cycle, B after A, is left as it was.
    QCOMPARE(t.shown(1), QStringLiteral("0"));
    QCOMPARE(t.f.storedPredecessors(1), QStringLiteral("0"));
}

void TstGantt::sharedPredecessorAndLinkOrder()
{
    ScriptedPresenter presenter;
    Five t;
    t.setPred(1, QStringLiteral("0"));
    // B and C both follow A, so A's row holds two links.
    t.setPred(2, QStringLiteral("0"));
    // Clearing B removes only B's link from A's row; C keeps its link.
    t.setPred(1, QString());
    QCOMPARE(t.shown(2), QStringLiteral("0"));
    QCOMPARE(t.shown(1), QString());
    // The order given, 4 before 1, is kept in both the shown and the stored text.
    t.setPred(3, QStringLiteral("4;1"));
    QCOMPARE(t.shown(3), QStringLiteral("4;1"));
    QCOMPARE(t.f.storedPredecessors(3), QStringLiteral("4;1"));
    QCOMPARE(presenter.count(), 0);
}

void TstGantt::moves_data()
{
    QTest::addColumn<int>("focused");
    QTest::addColumn<bool>("up");
    // Expected task indexes of A..E after one move of the focused task.
    QTest::addColumn<QString>("indexes"); // of A..E after the move
    // D (3) moves up past C, so C becomes 3 and D becomes 2.
    QTest::newRow("D up") << 3 << true << QStringLiteral("0,1,3,2,4");
    QTest::newRow("B down") << 1 << false << QStringLiteral("0,2,1,3,4");
    // The first row moving up and the last moving down leave every index as it was.
    QTest::newRow("first up") << 0 << true << QStringLiteral("0,1,2,3,4");
    QTest::newRow("last down") << 4 << false << QStringLiteral("0,1,2,3,4");
}

void TstGantt::moves()
{
    QFETCH(int, focused);
    QFETCH(bool, up);
    QFETCH(QString, indexes);
    Five t;
    // Links exist before the move so the test can check that they are renumbered with their rows.
    t.setPred(4, QStringLiteral("3")); // E after D
    t.setPred(2, QStringLiteral("1")); // C after B
    t.focus(focused);
    up ? t.gantt.MoveEventUp() : t.gantt.MoveEventDown();
    QCOMPARE(t.indexes(), indexes);
    // Links follow the rows, and every stored text names the same rows as before.
    const int b = t.f.taskIndexOf(QStringLiteral("B")), c = t.f.taskIndexOf(QStringLiteral("C"));
    const int d = t.f.taskIndexOf(QStringLiteral("D")), e = t.f.taskIndexOf(QStringLiteral("E"));
    // In "D up" D becomes 2, so E's text must now read "2"; in "B down" B becomes 2 and C's text
    // reads "2".
    QCOMPARE(t.shown(e), QString::number(d));
    QCOMPARE(t.f.storedPredecessors(e), QString::number(d));
    QCOMPARE(t.f.storedPredecessors(c), QString::number(b));
    // The moved row keeps the focus, so the next move goes on with it.
    QCOMPARE(t.gantt.GetSelectedTaskIndex(), t.f.taskIndexOf(QStringList{"A", "B", "C", "D", "E"}[focused]));
}

void TstGantt::deletes()
{
    Five t;
    // A chain C -> D -> E: D follows C and E follows D.
    t.setPred(4, QStringLiteral("3"));
    t.setPred(3, QStringLiteral("2"));
    int deletes = 0;
    // The handler gets the data set and a permission flag; leaving the flag untouched lets the
    // delete go ahead.
    t.gantt.OnDeleteEvent = [&](mv::data::DataSet&, bool&) { ++deletes; };
    t.focus(2);
    // Deletes C, the focused task 2.
    t.gantt.DeleteSelectedEvent();
    QCOMPARE(deletes, 1);
    QCOMPARE(t.f.table.recordCount(), 4);
    // taskIndexOf gives -99 for an id no longer in the table.
    QCOMPARE(t.f.taskIndexOf(QStringLiteral("C")), -99);
    // Tasks after C move down one index; those before keep theirs.
    QCOMPARE(t.indexes(), QStringLiteral("0,1,-99,2,3"));
    QCOMPARE(t.f.storedPredecessors(3), QStringLiteral("2")); // E after D, D now 2
    // D loses its predecessor along with the deleted row.
    QCOMPARE(t.f.storedPredecessors(2), QString());           // D lost C
    QCOMPARE(t.f.storage.eventCount(), 4);
    // D's own link field keeps only its link to E.
    QCOMPARE(t.f.table.lookup(QStringLiteral("PRJ_ID"), QStringLiteral("D"), QStringLiteral("PRJ_TASKLINKSFIELD"))
                 .toByteArray(),
             QByteArray(R"([{"id":"E","type":"FS"}])"));
}

void TstGantt::deleteVetoAndMissingIndex()
{
    Five t;
    // The window is shown and exposed so the chart's viewport actually receives paint events to
    // count.
    t.gantt.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.gantt));
    // Setting the flag to false vetoes the delete.
    t.gantt.OnDeleteEvent = [&](mv::data::DataSet&, bool& can) { can = false; };
    t.focus(1);
    // Flushes the paints the focus change queued, so only those after the delete are counted.
    QCoreApplication::processEvents();
    // The chart is refreshed after a delete, also a vetoed or failed one.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    t.gantt.ganttView()->chart()->viewport()->installEventFilter(&counter);
    t.gantt.DeleteSelectedEvent();
    // A veto leaves the table, the indexes and the selection untouched.
    QCOMPARE(t.f.table.recordCount(), 5);
    QCOMPARE(t.indexes(), QStringLiteral("0,1,2,3,4"));
    QCOMPARE(t.gantt.GetSelectedTaskIndex(), 1);
    // QTRY_VERIFY spins the event loop until the queued repaint arrives or the timeout passes.
    QTRY_VERIFY(counter.paints > 0);

    // An event whose index no row holds.
    t.gantt.OnDeleteEvent = nullptr;
    t.f.storage.beginUpdate();
    // Inside an open update on the storage, task E's index is set to 7, which no table row holds.
    t.ev(4).setTaskIndex(7);
    t.focus(7);
    // failureOf runs the call and returns the message of the failure it raised.
    QCOMPARE(failureOf([&] { t.gantt.DeleteSelectedEvent(); }),
             QStringLiteral("Error trying to delete event! Task index 7 not found!"));
    QCOMPARE(t.f.table.recordCount(), 5);
    // Reset so the check proves that a repaint also follows the failed delete.
    counter.paints = 0;
    QTRY_VERIFY(counter.paints > 0);
}

void TstGantt::downArrowAppendsWithItsEvents()
{
    Five t;
    QStringList order;
    // Records the order of the two insert hooks and the data set state each one sees, as an int.
    t.gantt.OnBeforeInsertEvent = [&](mv::data::DataSet& ds) { order << QStringLiteral("before:%1").arg(int(ds.state())); };
    t.gantt.OnInsertEvent = [&](mv::data::DataSet& ds) {
        order << QStringLiteral("insert:%1").arg(mv::data::isEditing(ds.state()));
        // The insert hook fills the new row's id and its task index, which the selection checks
        // below read back as 5.
        ds.fieldByName(u"PRJ_ID").setValue(QStringLiteral("F"));
        ds.fieldByName(u"PRJ_TASKINDEXFIELD").setValue(ds.recordCount());
    };
    // Down on the last row appends a new row.
    t.focus(4);
    QTest::keyClick(t.gantt.GetTreeList(), Qt::Key_Down);
    // The before-insert hook runs first and sees state 1; the insert hook then sees an editing
    // state.
    QCOMPARE(order, (QStringList{QStringLiteral("before:1"), QStringLiteral("insert:1")}));
    QCOMPARE(t.f.table.recordCount(), 6);
    // Back in Browse: the appended row has been posted, not left open.
    QCOMPARE(t.f.table.state(), mv::data::DataSetState::Browse);
    // The appended row becomes both the selected task and the tree's current row.
    QCOMPARE(t.gantt.GetSelectedTaskIndex(), 5);
    QCOMPARE(t.gantt.GetTreeList()->currentIndex().row(), 5);
    // Not at the end: the key is the tree's.
    t.focus(2);
    // Down from a middle row only moves the tree's cursor and appends nothing.
    QTest::keyClick(t.gantt.GetTreeList(), Qt::Key_Down);
    QCOMPARE(t.f.table.recordCount(), 6);
}

void TstGantt::upArrowRemovesOnlyAnUnsavedAppendedRow()
{
    Five t;
    t.gantt.OnInsertEvent = [&](mv::data::DataSet& ds) {
        // New rows get ids "N<count>", so the first row appended to five is named N5.
        ds.fieldByName(u"PRJ_ID").setValue(QStringLiteral("N%1").arg(ds.recordCount()));
        ds.fieldByName(u"PRJ_TASKINDEXFIELD").setValue(ds.recordCount());
    };
    auto* tree = t.gantt.GetTreeList();
    // A stored order whose description was cleared is never deleted by the arrow.
    t.f.table.locate(QStringLiteral("PRJ_ID"), QStringLiteral("E"));
    t.f.table.edit();
    t.f.table.fieldByName(u"SUBTITULO").setValue(QString());
    t.f.table.post();
    t.focus(4);
    // Up on a stored row without a description keeps it.
    QTest::keyClick(tree, Qt::Key_Up);
    QCOMPARE(t.f.table.recordCount(), 5);

    // Appends an unsaved row with no description, and it becomes current.
    t.gantt.InsertNewEvent();
    QCOMPARE(t.f.table.recordCount(), 6);
    // Up on that unsaved, empty appended row removes it.
    QTest::keyClick(tree, Qt::Key_Up);
    QCOMPARE(t.f.table.recordCount(), 5);
    QVERIFY(!t.f.table.locate(QStringLiteral("PRJ_ID"), QStringLiteral("N5")));

    // With a description it stays.
    t.gantt.InsertNewEvent();
    // Edits the current row, the one just appended, to give it a description.
    t.f.table.edit();
    t.f.table.fieldByName(u"SUBTITULO").setValue(QStringLiteral("NOVA"));
    t.f.table.post();
    t.focus(5);
    // An appended row with a description stays when Up is pressed.
    QTest::keyClick(tree, Qt::Key_Up);
    QCOMPARE(t.f.table.recordCount(), 6);

    // After the table is filled again (the editor saved and reloaded), appended rows count as stored.
    t.gantt.InsertNewEvent();
    QCOMPARE(t.f.table.recordCount(), 7);
    // Reloading the table from its own packet turns appended rows into stored ones, and the
    // storage follows with 7 events.
    t.f.table.loadFromPacket(t.f.table.toPacket());
    QCOMPARE(t.f.storage.eventCount(), 7);
    t.focus(6);
    QTest::keyClick(tree, Qt::Key_Up);
    // The reloaded last row counts as stored, so Up keeps it even without a description.
    QCOMPARE(t.f.table.recordCount(), 7);
}

void TstGantt::shiftDeleteAndTheSwitch()
{
    {
        // A fixture with no orders; Shift+Delete on an empty chart must neither select nor delete
        // anything.
        EtapasFixture empty;
        TMvGantt gantt;
        gantt.setStorage(&empty.storage);
        QTest::keyClick(gantt.GetTreeList(), Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(gantt.GetSelectedTaskIndex(), -1);
        QCOMPARE(empty.table.recordCount(), 0);
    }
    Five t;
    t.focus(4);
    // With the switch off, the chart handles none of the tree's keys: Down on the last row appends
    // nothing and Shift+Delete deletes nothing.
    t.gantt.CanExecTreeListBrowserKeyDown = false;
    QTest::keyClick(t.gantt.GetTreeList(), Qt::Key_Down);
    QTest::keyClick(t.gantt.GetTreeList(), Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(t.f.table.recordCount(), 5);
    t.gantt.CanExecTreeListBrowserKeyDown = true;
    t.focus(1);
    // A plain Delete is left to the tree and never deletes an order.
    QTest::keyClick(t.gantt.GetTreeList(), Qt::Key_Delete); // without Shift: the tree's
    QCOMPARE(t.f.table.recordCount(), 5);
    // With the switch back on, Shift+Delete deletes the focused task B, and the tasks after it
    // move down one index.
    QTest::keyClick(t.gantt.GetTreeList(), Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(t.f.table.recordCount(), 4);
    QCOMPARE(t.indexes(), QStringLiteral("0,-99,1,2,3"));
}

void TstGantt::scalesAndZoom()
{
    TMvGantt gantt;
    mv::gantt::GanttScale& s = *gantt.scale();
    // A new chart starts with weeks over days.
    QCOMPARE(s.majorUnit(), ScaleUnit::Week);
    QCOMPARE(s.minorUnit(), ScaleUnit::Day);
    // One preset's setter and the units and minor width in pixels it must produce.
    struct Preset {
        void (TMvGantt::*set)();
        ScaleUnit major, minor;
        int width;
    };
    for (const Preset& p : {Preset{&TMvGantt::SetYearScale, ScaleUnit::Year, ScaleUnit::Quarter, 20},
                            Preset{&TMvGantt::SetMonthScale, ScaleUnit::Year, ScaleUnit::Month, 20},
                            Preset{&TMvGantt::SetWeekScale, ScaleUnit::Week, ScaleUnit::Day, 20},
                            Preset{&TMvGantt::SetDayScale, ScaleUnit::Month, ScaleUnit::Day, 15},
                            Preset{&TMvGantt::SetHourScale, ScaleUnit::Day, ScaleUnit::Hour, 15}}) {
        (gantt.*p.set)();
        QCOMPARE(s.majorUnit(), p.major);
        QCOMPARE(s.minorUnit(), p.minor);
        QCOMPARE(s.minorWidth(), p.width);
        // Every preset uses the same time step of 60.
        QCOMPARE(s.timeStep(), 60);
    }
    gantt.SetDayScale();
    // From the day preset's 15 px, one zoom-in gives 20 and one zoom-out gives 15 again.
    gantt.ZoomIn();
    QCOMPARE(s.minorWidth(), 20);
    gantt.ZoomOut();
    QCOMPARE(s.minorWidth(), 15);
    for (int i = 0; i < 5; ++i)
        gantt.ZoomOut();
    // Five more zoom-outs from 15 px leave 5 px.
    QCOMPARE(s.minorWidth(), 5);
}

void TstGantt::headerBandsAreLabelled_data()
{
    QTest::addColumn<int>("preset");
    // 0 keeps the widget's font; 12 sets a 12-point font.
    QTest::addColumn<int>("points"); // 0: the default font
    for (int p = 0; p < 5; ++p)
        for (int points : {0, 12})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2pt").arg(QLatin1String(PresetNames[p])).arg(points))) << p << points;
}

void TstGantt::headerBandsAreLabelled()
{
    QFETCH(int, preset);
    QFETCH(int, points);
    Five t;
    if (points) {
        QFont font = t.gantt.font();
        font.setPointSize(points);
        t.gantt.setFont(font);
        // Called after the font change so the header is resized for the new font before anything
        // is measured.
        t.gantt.ganttView()->syncHeader();
    }
    t.gantt.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.gantt));
    mv::gantt::GanttChartView* chart = t.gantt.ganttView()->chart();
    // Band n occupies the rows from n * band up to, but not including, (n + 1) * band.
    const int band = chart->bandHeight();
    // The chart's own font, the one its labels are drawn in.
    const QFontMetrics fm(chart->font());
    // What the chart draws at one zoom step: whole, readable, apart, and every band has some.
    const auto check = [&](const QString& where) {
        // Lets the chart lay out and paint before its labels are read and its viewport grabbed.
        QCoreApplication::processEvents();
        const std::vector<mv::gantt::HeaderLabel> labels = chart->headerLabels();
        const QImage image = chart->viewport()->grab().toImage();
        const QColor back = chart->colors().headerBack;
        const int width = chart->viewport()->width();
        // Labels counted per band: band 0 holds the major labels and band 1 the minor ones.
        int perBand[2] = {0, 0};
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const mv::gantt::HeaderLabel& l = labels[i];
            const QString what = where + QStringLiteral(" \"%1\" at %2,%3 %4x%5")
                                             .arg(l.text)
                                             .arg(l.rect.x())
                                             .arg(l.rect.y())
                                             .arg(l.rect.width())
                                             .arg(l.rect.height());
            QVERIFY2(!l.text.trimmed().isEmpty(), qPrintable(what));
            QVERIFY2(l.rect.left() >= 0 && l.rect.right() < width, qPrintable(what));
            QVERIFY2(l.rect.top() >= l.band * band && l.rect.bottom() < (l.band + 1) * band, qPrintable(what));
            QVERIFY2(l.rect.width() >= fm.horizontalAdvance(l.text), qPrintable(what));
            // Compares each label with every earlier one; labels only collide when they share a
            // band and their rects intersect.
            for (std::size_t j = 0; j < i; ++j)
                QVERIFY2(labels[j].band != l.band || !labels[j].rect.intersects(l.rect), qPrintable(what));
            QVERIFY2(inkIn(image, l.rect, back) >= 3, qPrintable(what));
            ++perBand[l.band];
        }
        // At least one major label, and at least two minor ones, so the minor band is never almost
        // empty.
        QVERIFY2(perBand[0] >= 1, qPrintable(where + QStringLiteral(": no major label")));
        QVERIFY2(perBand[1] >= 2, qPrintable(where + QStringLiteral(": minor band nearly blank")));
    };
    // Both a wide and a narrower window.
    for (int width : {1400, 900}) {
        t.gantt.resize(width, 400);
        (t.gantt.*Presets[preset])();
        // Starts three days before the orders so they sit inside the view.
        t.gantt.GoToDate(QDateTime(Monday.addDays(-3), QTime(0, 0), Qt::UTC));
        // Three zoom-outs, then ten zoom-in steps, each checked, cover widths from narrower than
        // the preset's to wider.
        for (int i = 0; i < 3; ++i)
            t.gantt.ZoomOut();
        for (int step = 0; step < 10; ++step) {
            check(QStringLiteral("width %1, unit %2 px").arg(width).arg(t.gantt.scale()->minorWidth()));
            // A failed QVERIFY2 only returns from the lambda, so this stops the loop after the
            // first failing step.
            if (QTest::currentTestFailed())
                return;
            t.gantt.ZoomIn();
        }
    }
}

void TstGantt::zoomKeepsTheCentreDate_data()
{
    QTest::addColumn<int>("preset");
    for (int p = 0; p < 5; ++p)
        QTest::newRow(PresetNames[p]) << p;
}

void TstGantt::zoomKeepsTheCentreDate()
{
    QFETCH(int, preset);
    Five t;
    t.gantt.resize(1200, 400);
    t.gantt.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.gantt));
    (t.gantt.*Presets[preset])();
    // Goes to a date far from the orders, so the view is positioned by the date alone.
    t.gantt.GoToDate(QDateTime(QDate(2026, 12, 1), QTime(0, 0), Qt::UTC));
    QCoreApplication::processEvents();
    mv::gantt::GanttChartView* chart = t.gantt.ganttView()->chart();
    // Integer half of the viewport width; the checks below allow 1 px of rounding either way.
    const int centre = chart->viewport()->width() / 2;
    // Zooms in and out past the starting width, checking after each step.
    for (auto zoom : {&TMvGantt::ZoomIn, &TMvGantt::ZoomIn, &TMvGantt::ZoomOut, &TMvGantt::ZoomOut, &TMvGantt::ZoomOut,
                      &TMvGantt::ZoomOut, &TMvGantt::ZoomIn}) {
        // The date shown at the centre before the step must still be within 1 px of the centre
        // after it.
        const QDateTime before = chart->visibleCentre();
        (t.gantt.*zoom)();
        QCoreApplication::processEvents();
        QVERIFY2(std::abs(chart->xOf(before) - centre) <= 1,
                 qPrintable(QStringLiteral("%1 now at x %2 of %3 (unit %4 px)")
                                .arg(before.toString(Qt::ISODate))
                                .arg(chart->xOf(before))
                                .arg(centre)
                                .arg(t.gantt.scale()->minorWidth())));
    }
    // A preset also keeps it.
    const QDateTime before = chart->visibleCentre();
    t.gantt.SetHourScale();
    QVERIFY(std::abs(chart->xOf(before) - centre) <= 1);
}

void TstGantt::coloursFollowThePalette_data()
{
    QTest::addColumn<QString>("skin");
    // Skins are registered before their names are listed, so there is one row per standard skin.
    mv::SkinRegistry::instance().registerStandardSkins();
    for (const QString& name : mv::SkinRegistry::instance().names())
        QTest::newRow(qPrintable(name)) << name;
}

void TstGantt::coloursFollowThePalette()
{
    QFETCH(QString, skin);
    Five t;
    // B after A, so a link line is drawn out of task 0.
    t.setPred(1, QStringLiteral("0"));
    t.gantt.setPalette(mv::SkinRegistry::instance().skin(skin).palette);
    t.gantt.resize(1200, 400);
    t.gantt.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.gantt));
    t.gantt.GoToDate(QDateTime(Monday.addDays(-1), QTime(0, 0), Qt::UTC));
    QCoreApplication::processEvents();
    mv::gantt::GanttChartView* chart = t.gantt.ganttView()->chart();
    const QImage image = chart->viewport()->grab().toImage();
    const mv::gantt::ChartColors colors = chart->colors();
    const QPalette& pal = chart->palette();
    // The chart's base colour is the palette's Base colour.
    QCOMPARE(colors.base, pal.color(QPalette::Base));
    const qreal dpr = image.devicePixelRatio();
    const auto pixel = [&](int x, int y) { return image.pixelColor(int(x * dpr), int(y * dpr)); };
    // The rows lie on the palette's base; the header texts read on the header.
    QCOMPARE(commonColour(image, chart->viewport()->height() - 3), colors.base);
    const QColor header = commonColour(image, 1);
    QCOMPARE(header, colors.headerBack);
    const std::vector<mv::gantt::HeaderLabel> labels = chart->headerLabels();
    QVERIFY(!labels.empty());
    for (const mv::gantt::HeaderLabel& l : labels)
        QVERIFY2(inkIn(image, l.rect, header) >= 4.5, qPrintable(l.text));
    // The link out of task 0 and the caption beside its bar read on the base.
    const QRect bar = chart->barRect(t.f.storage.orderedRow(&t.ev(0)));
    // Samples the pixel 3 px past the end of task 0's bar, at its middle height, where the link
    // line runs; it needs a contrast of 3 against the base.
    const QColor link = pixel(bar.left() + bar.width() + 3, bar.center().y());
    QVERIFY2(contrast(link, colors.base) >= 3, qPrintable(link.name()));
    // A 40 px wide strip starting 10 px past the bar's end, as tall as the bar, must hold caption
    // text with a contrast of 4.5.
    const QRect caption(bar.left() + bar.width() + 10, bar.top(), 40, bar.height());
    QVERIFY(inkIn(image, caption, colors.base) >= 4.5);
}

void TstGantt::accessorErrors()
{
    TMvGantt gantt;
    // With no storage set, each of these four calls fails with the same message.
    const QString noStorage = QStringLiteral("Storage not defined or incompatible class type!");
    QCOMPARE(failureOf([&] { gantt.InsertNewEvent(); }), noStorage);
    QCOMPARE(failureOf([&] { gantt.DeleteSelectedEvent(); }), noStorage);
    QCOMPARE(failureOf([&] { gantt.RecalculateTaskIndexes(0); }), noStorage);
    QCOMPARE(failureOf([&] { gantt.GetEventByTaskIndex(0); }), noStorage);
    GanttStorage storage;
    gantt.setStorage(&storage);
    // With storage but no data source, inserting reports the missing data source.
    QCOMPARE(failureOf([&] { gantt.InsertNewEvent(); }), QStringLiteral("DataSource not defined!"));
    mv::data::DataSource source;
    storage.setDataSource(&source);
    // With a data source but no data set, locating the selection reports the missing data set.
    QCOMPARE(failureOf([&] { gantt.LocateSelectedTaskIndex(); }), QStringLiteral("DataSet not defined!"));
}

void TstGantt::columns()
{
    TMvGantt gantt;
    // The thirteen columns in provider order, each with the width below at the same position.
    const QStringList captions = {"Código", "Descrição", "Predecessoras", "Qtde. Total", "Dt. início mínimo",
                                  "Dt. de entrega", "Nº do desenho", "Pos. do desenho", "Rev. do desenho", "Cor",
                                  "% de Conclusão", "Dt. de início previsto", "Dt. de término previsto"};
    const QList<int> widths = {85, 150, 60, 70, 80, 80, 100, 100, 75, 50, 35, 80, 80};
    QCOMPARE(gantt.providers().size(), 13);
    for (int i = 0; i < 13; ++i) {
        QCOMPARE(gantt.providers()[i]->FieldCaption(), captions[i]);
        QCOMPARE(gantt.providers()[i]->Width(), widths[i]);
        // The tree's column widths are the providers' widths.
        QCOMPARE(gantt.GetTreeList()->columnWidth(i), widths[i]);
    }
    // The total-quantity column shows a decimal comma and at most four decimals: "2.123456" rounds
    // to "2,1235", and "3" stays "3".
    QCOMPARE(gantt.providers()[3]->displayText(QStringLiteral("6.5")), QStringLiteral("6,5"));
    QCOMPARE(gantt.providers()[3]->displayText(QStringLiteral("2.123456")), QStringLiteral("2,1235"));
    QCOMPARE(gantt.providers()[3]->displayText(QStringLiteral("3")), QStringLiteral("3"));
    // The colour column shows 65280 (0x00FF00) as "Green".
    QCOMPARE(gantt.providers()[9]->displayText(65280), QStringLiteral("Green"));
    // Colours are stored as 0x00BBGGRR: 0x0000FF is red, and QColor(0x11, 0x22, 0x33) becomes
    // 0x332211.
    QCOMPARE(mv::gantt::colorFromColorRef(0x0000FF), QColor(255, 0, 0));
    QCOMPARE(mv::gantt::colorRefFromColor(QColor(0x11, 0x22, 0x33)), 0x332211);

    Five t;
    // A provider's write: OnSetValue may change the copy, OnChangeColumnValue sees it, the row gets it.
    TMvSchedulerDataProviderFieldCustom* subtitulo = t.gantt.providers()[1];
    // OnSetValue receives the value by reference and uppercases it before it is written.
    subtitulo->OnSetValue = [](GanttEvent&, QVariant& value) { value = value.toString().toUpper(); };
    QStringList changed;
    t.gantt.OnChangeColumnValue = [&](GanttEvent& e, const QString& field, const QVariant& value) {
        changed << e.id().toString() + QLatin1Char(':') + field + QLatin1Char('=') + value.toString();
    };
    subtitulo->setValue(t.ev(1), QStringLiteral("nova etapa"));
    // OnChangeColumnValue sees the event's id, the field name and the value already changed by
    // OnSetValue.
    QCOMPARE(changed, QStringList{QStringLiteral("B:SUBTITULO=NOVA ETAPA")});
    QCOMPARE(t.f.table.lookup(QStringLiteral("PRJ_ID"), QStringLiteral("B"), QStringLiteral("SUBTITULO")).toString(),
             QStringLiteral("NOVA ETAPA"));
    // The caption is recomputed after the write and ends with the new description.
    QCOMPARE(t.ev(1).caption(), QStringLiteral("57/002 - NOVA ETAPA")); // the calculated caption, read again
    // OnGetValue changes only what the provider returns; the stored value keeps no brackets.
    subtitulo->OnGetValue = [](GanttEvent&, QVariant& value) { value = QString(QStringLiteral("[") + value.toString() + QStringLiteral("]")); };
    QCOMPARE(subtitulo->value(t.ev(1)).toString(), QStringLiteral("[NOVA ETAPA]"));
    t.gantt.ListBrowserNavigator()->updateInfo();
    t.focus(2);
    // The navigator shows the current row's one-based position and the total, updated by the focus
    // change.
    QCOMPARE(t.gantt.ListBrowserNavigator()->infoText(), QStringLiteral("3 de 5"));
    // Custom buttons from 16; the click handler may take the click over.
    const int added = t.gantt.ListBrowserNavigator()->addCustomButton(QStringLiteral("Adicionar Etapa"));
    // Custom buttons are numbered from 16, after the built-in ones.
    QCOMPARE(added, 16);
    QList<int> clicked;
    t.gantt.setOnListBrowserNavigatorButtonClick([&](int index, bool& done) {
        clicked << index;
        // The handler records each click and takes over only Next, so Next does not move the
        // selection while Last still does.
        done = index == mv::gantt::GanttNavigator::Next;
    });
    t.gantt.ListBrowserNavigator()->click(mv::gantt::GanttNavigator::Next);
    QCOMPARE(t.gantt.GetSelectedTaskIndex(), 2);
    t.gantt.ListBrowserNavigator()->click(mv::gantt::GanttNavigator::Last);
    QCOMPARE(t.gantt.GetSelectedTaskIndex(), 4);
    t.gantt.ListBrowserNavigator()->click(16);
    // The recorded indexes show the values of Next and Last followed by the custom button.
    QCOMPARE(clicked, (QList<int>{3, 5, 16}));
}

void TstGantt::barPixelsHaveTheLabelColour()
{
    Five t;
    t.f.table.last();
    t.f.table.edit();
    // The last order, E, gets label colour 0x00FF00 and a later DT_PREV_CON_OS, after which its
    // bar must be more than 40 px wide.
    t.f.table.fieldByName(u"PRJ_LABELCOLOR").setValue(65280);
    t.f.table.fieldByName(u"DT_PREV_CON_OS").setValue(QDateTime(Monday.addDays(4), QTime(12, 0), Qt::UTC));
    t.f.table.post();
    t.gantt.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.gantt));
    t.gantt.GoToDate(QDateTime(Monday.addDays(-1), QTime(0, 0), Qt::UTC));
    QCoreApplication::processEvents();
    mv::gantt::GanttChartView* chart = t.gantt.ganttView()->chart();
    const QImage image = chart->viewport()->grab().toImage();
    const GanttEvent& e = t.ev(4);
    const int row = t.f.storage.orderedRow(&e);
    const QRect bar = chart->barRect(row);
    const int x1 = chart->xOf(e.start()), x2 = chart->xOf(e.finish());
    // The bar's left edge is at the start date's x.
    QCOMPARE(bar.left(), x1);
    QVERIFY(x2 - x1 > 40);
    const int y = bar.top() + 1;
    const qreal dpr = image.devicePixelRatio();
    // One pixel below the bar's top, every pixel but the outermost at each end has exactly the
    // label colour.
    for (int x = x1 + 1; x < x2 - 1; ++x)
        QCOMPARE(image.pixelColor(int(x * dpr), int(y * dpr)), QColor(0, 255, 0));
    // Three pixels outside either end the label colour must be absent, so the bar does not spill
    // past its dates.
    QVERIFY(image.pixelColor(int((x1 - 3) * dpr), int(y * dpr)) != QColor(0, 255, 0));
    QVERIFY(image.pixelColor(int((x2 + 3) * dpr), int(y * dpr)) != QColor(0, 255, 0));
    // The paint reads the rows it shows, not the whole storage.
    QVERIFY(chart->lastRowsShown() == 5);
    QVERIFY(chart->lastEventsTouched() <= 5);
}

void TstGantt::treeCellsShowTextSwatchAndSelection()
{
    Five t;
    t.f.table.first();
    t.f.table.edit();
    t.f.table.fieldByName(u"PRJ_LABELCOLOR").setValue(255); // red, as 0x00BBGGRR
    t.f.table.post();
    t.gantt.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.gantt));
    mv::gantt::GanttTreeView* tree = t.gantt.GetTreeList();
    QAbstractItemModel* model = t.gantt.ganttView()->model();
    // Columns are found by their header captions, not by position.
    int cor = -1, descricao = -1;
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString caption = model->headerData(c, Qt::Horizontal).toString();
        if (caption == QLatin1String("Cor"))
            cor = c;
        if (caption == QStringLiteral("Descrição"))
            descricao = c;
    }
    QVERIFY(cor >= 0 && descricao >= 0);
    // A click selects the third row's description, as the user does.
    const int row = t.f.storage.orderedRow(&t.ev(2));
    // Clicks the centre of the third task's description cell, as a user would, to select it.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(model->index(row, descricao)).center());
    QCOMPARE(tree->currentIndex().row(), row);
    QCoreApplication::processEvents();
    QImage image = tree->viewport()->grab().toImage();
    const qreal dpr = image.devicePixelRatio();
    const auto pixel = [&](const QPoint& p) { return image.pixelColor(int(p.x() * dpr), int(p.y() * dpr)); };
    // Pixels of a cell (its border left out) that stand out from `back`.
    const auto tinta = [&](const QRect& cell, const QColor& back) {
        int ink = 0;
        for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y)
            for (int x = cell.left() + 4; x < cell.right() - 4; ++x)
                ink += contrast(pixel(QPoint(x, y)), back) > 2.0 ? 1 : 0;
        return ink;
    };
    const QColor base = tree->palette().color(QPalette::Base);
    // The highlight colour depends on whether the window is active.
    const QPalette::ColorGroup grupo = tree->isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    const QColor highlight = tree->palette().color(grupo, QPalette::Highlight);
    // The selected cell is on the highlight colour, its text in the highlighted-text colour; the
    // first row's caption is drawn.
    const int first = t.f.storage.orderedRow(&t.ev(0));
    const QRect selected = tree->visualRect(model->index(row, descricao));
    // Near the cell's right edge, away from its text, the selected cell shows the plain highlight
    // colour.
    QCOMPARE(pixel(QPoint(selected.right() - 3, selected.center().y())), highlight);
    // More than 10 such pixels means text was drawn on the highlight.
    QVERIFY(tinta(selected, highlight) > 10);
    QVERIFY(tinta(tree->visualRect(model->index(first, descricao)), base) > 10);
    // The swatch of the first row has its label colour (its column scrolled into view).
    tree->scrollTo(model->index(first, cor));
    QCoreApplication::processEvents();
    image = tree->viewport()->grab().toImage();
    const QRect swatchCell = tree->visualRect(model->index(first, cor));
    QVERIFY(tree->viewport()->rect().contains(swatchCell.center()));
    // Eight pixels into the cell the swatch shows the row's label colour, 255 read as red.
    QCOMPARE(pixel(QPoint(swatchCell.left() + 8, swatchCell.center().y())), QColor(255, 0, 0));
    // An empty cell (no predecessors on the first row) shows only its background.
    int predecessoras = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == QLatin1String("Predecessoras"))
            predecessoras = c;
    QVERIFY(predecessoras >= 0);
    QCOMPARE(model->index(first, predecessoras).data().toString(), QString());
    tree->scrollTo(model->index(first, predecessoras));
    QCoreApplication::processEvents();
    image = tree->viewport()->grab().toImage();
    // An empty cell shows no pixel that stands out from the base colour.
    QCOMPARE(tinta(tree->visualRect(model->index(first, predecessoras)), base), 0);
}

void TstGantt::screenshot()
{
    const QString dir = qEnvironmentVariable("ZM_SCREENSHOT_DIR");
    // Runs only when an output folder is given in ZM_SCREENSHOT_DIR.
    if (dir.isEmpty())
        QSKIP("ZM_SCREENSHOT_DIR not set");
    EtapasFixture f;
    const QStringList names = {"CORTE DA CHAPA",      "DOBRA",           "USINAGEM DO EIXO", "FRESAGEM DA BASE",
                               "SOLDA DO SUPORTE",     "TRATAMENTO TÉRMICO", "RETÍFICA",       "FURAÇÃO",
                               "ROSQUEAMENTO",         "PINTURA",         "MONTAGEM PARCIAL", "INSPEÇÃO DIMENSIONAL",
                               "TORNEAMENTO DA BUCHA", "BROCHAMENTO",     "ERROSÃO",          "POLIMENTO",
                               "GALVANIZAÇÃO",         "CALDEIRARIA",     "CORTE A LASER",    "PUNCIONAMENTO",
                               "MONTAGEM FINAL",       "TESTE HIDROSTÁTICO", "EMBALAGEM",     "USINAGEM CNC",
                               "ALARGAMENTO",          "JATEAMENTO",      "ESTAMPAGEM",       "SOLDA TIG",
                               "CONFERÊNCIA",          "EXPEDIÇÃO"};
    const QList<int> colors = {65280, 0xFFBF00, 0x00A5FF, 0x7280FA, 0xE16941, 0x32CD9A, 0xDDA0DD, 0x0045FF};
    QDate start(2026, 3, 2);
    for (int i = 0; i < names.size(); ++i) {
        // Durations cycle through 1, 4, 3 and 2 days for i = 0, 1, 2, 3.
        const int days = 1 + (i * 7) % 4;
        // Colours repeat every eight orders; the last argument cycles through values 0..100 with
        // i.
        f.addOrder(QStringLiteral("ID%1").arg(i), names[i], start, days, colors[i % colors.size()], (i * 37) % 101);
        // The next start stays the same or moves one day, except after every third order, when it
        // moves past that order's duration plus one day: i = 2 (3 days) moves it by 4.
        start = start.addDays(i % 3 == 2 ? days + 1 : (i % 2));
    }
    TMvGantt gantt;
    gantt.setStorage(&f.storage);
    // Every fifth task follows the two tasks before it and the one before those (i = 5 gives
    // "4;2"); any other task not divisible by 3 follows the one before; multiples of 3 get no
    // predecessors.
    for (int i = 1; i < names.size(); ++i)
        gantt.DataProviderPredecessor()->setValue(*gantt.GetEventByTaskIndex(i),
                                                   i % 5 == 0 ? QStringLiteral("%1;%2").arg(i - 1).arg(i - 3)
                                                   : i % 3 ? QString::number(i - 1) : QString());
    gantt.ListBrowserNavigator()->addCustomButton(QStringLiteral("Adicionar Etapa"));
    gantt.ListBrowserNavigator()->addCustomButton(QStringLiteral("Remover Etapa"));
    gantt.ListBrowserNavigator()->addCustomButton(QStringLiteral("Dividir Etapa"));
    gantt.ListBrowserNavigator()->addCustomButton(QStringLiteral("Importar composição de desenho"));
    gantt.setRangeControlVisible(true);
    gantt.resize(1600, 900);
    gantt.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gantt));
    gantt.ganttView()->setTreeBrowserWidth(516);
    gantt.SetWeekScale();
    gantt.GoToDate(QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC));
    // Makes the third row's description current so the selection shows in the picture.
    gantt.GetTreeList()->setCurrentIndex(gantt.ganttView()->model()->index(2, 1));
    QCoreApplication::processEvents();
    // Each grab must be saved, or the test fails.
    QVERIFY(gantt.grab().save(dir + QStringLiteral("/gantt-week.png")));
    // The hour and month presets, and the week in a dark skin.
    gantt.SetHourScale();
    gantt.GoToDate(QDateTime(QDate(2026, 3, 2), QTime(0, 0), Qt::UTC));
    QCoreApplication::processEvents();
    QVERIFY(gantt.grab().save(dir + QStringLiteral("/gantt-hour.png")));
    gantt.SetMonthScale();
    gantt.GoToDate(QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
    QCoreApplication::processEvents();
    QVERIFY(gantt.grab().save(dir + QStringLiteral("/gantt-month.png")));
    // Registers the skins before one is looked up by name.
    mv::SkinRegistry::instance().registerStandardSkins();
    gantt.setPalette(mv::SkinRegistry::instance().skin(QStringLiteral("Office2016Dark")).palette);
    gantt.SetWeekScale();
    gantt.GoToDate(QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC));
    QCoreApplication::processEvents();
    QVERIFY(gantt.grab().save(dir + QStringLiteral("/gantt-week-dark.png")));
}

// Builds the application object and runs every test slot of TstGantt.
QTEST_MAIN(TstGantt)
#include "tst_gantt.moc"
