// The Gantt's widget-free layer: the constraint model against a plain reachability check, the
// storage following its dataset (and writing back to it), and the calendar scale.

#include "DataSet.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "GanttLinks.h"
#include "GanttScale.h"
#include "GanttStorage.h"

#include <QRandomGenerator>
#include <QtTest>

using mv::data::DataSet;
using mv::data::FieldType;
using mv::gantt::GanttLinks;
using mv::gantt::GanttScale;
using mv::gantt::GanttStorage;
using mv::gantt::ScaleUnit;

namespace {
// Member order matters: the source is built from the dataset declared before it, and the storage,
// declared last, is destroyed first, before the source and dataset it listens to.
struct Rows {
    // Rows are appended before the source is attached, and the field map and custom field are set
    // first. Tests built with a count use the events at once without fullRefresh, so the storage
    // holds those rows once the source is set.
    explicit Rows(int count)
    {
        ds.addField(QStringLiteral("ID"), FieldType::String, 20);
        ds.addField(QStringLiteral("IDX"), FieldType::Integer);
        ds.addField(QStringLiteral("LINKS"), FieldType::Blob);
        ds.addField(QStringLiteral("NOTE"), FieldType::String, 20);
        ds.createDataSet();
        for (int i = 0; i < count; ++i)
            add(QString(QChar(u'A' + i)), i);
        map.id = QStringLiteral("ID");
        map.taskIndex = QStringLiteral("IDX");
        map.taskLinks = QStringLiteral("LINKS");
        storage.setFieldMap(map);
        storage.setCustomFields({QStringLiteral("NOTE")});
        storage.setDataSource(&source);
    }
    void add(const QString& id, int index, const QByteArray& links = {})
    {
        ds.append();
        ds.fieldByName(u"ID").setValue(id);
        ds.fieldByName(u"IDX").setValue(index);
        // Without links the LINKS field is left alone, so a lookup of it comes back null.
        if (!links.isEmpty())
            ds.fieldByName(u"LINKS").setValue(links);
        ds.post();
    }
    mv::gantt::GanttEvent* byId(const QString& id)
    {
        // Linear search by id text; nullptr when nothing matches, which the reload test uses to
        // show a row is gone.
        for (int i = 0; i < storage.eventCount(); ++i)
            if (storage.event(i)->id().toString() == id)
                return storage.event(i);
        return nullptr;
    }
    QByteArray blob(const QString& id) { return ds.lookup(QStringLiteral("ID"), id, QStringLiteral("LINKS")).toByteArray(); }
    DataSet ds;
    mv::data::DataSource source{&ds};
    mv::gantt::GanttFieldMap map;
    GanttStorage storage;
};

// UTC times, so no daylight-saving shift changes the distance between two instants; the hour
// defaults to midnight.
QDateTime at(int y, int m, int d, int h = 0) { return QDateTime(QDate(y, m, d), QTime(h, 0), Qt::UTC); }
} // namespace

class TstGanttStorage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void linkRefusals();
    void linksStayAcyclicUnderRandomChanges();
    void storageReadsRowsAndLinks();
    void deletedRowIsDroppedInsideTheDelete();
    void disabledControlsThenOneReload();
    void changesAreWrittenBack();
    void scaleFollowsTheCalendar_data();
    void scaleFollowsTheCalendar();
};

void TstGanttStorage::linkRefusals()
{
    GanttLinks g;
    const int a = g.addNode(), b = g.addNode(), c = g.addNode();
    // A node linked to itself is refused as Self, not as Cycle.
    QCOMPARE(g.addLink(a, a), GanttLinks::Refusal::Self);
    QCOMPARE(g.addLink(a, b), GanttLinks::Refusal::None);
    QCOMPARE(g.addLink(a, b), GanttLinks::Refusal::Duplicate);
    QCOMPARE(g.addLink(b, c), GanttLinks::Refusal::None);
    // With a→b→c in place, c→a would close a loop, so it is refused and not counted.
    QCOMPARE(g.addLink(c, a), GanttLinks::Refusal::Cycle);
    QCOMPARE(g.linkCount(), 2);
    // Against the node order: allowed when no path closes, and owners keep the order of adding.
    QCOMPARE(g.addLink(c, g.addNode()), GanttLinks::Refusal::None);
    const int d = 3;
    // d is the node added two lines up; d→a is refused because a→b→c→d already leads back to a.
    QCOMPARE(g.addLink(d, a), GanttLinks::Refusal::Cycle);
    const int e = g.addNode();
    QCOMPARE(g.addLink(e, b), GanttLinks::Refusal::None);
    // Owners of b come in the order their links were added, a before e.
    QCOMPARE(g.owners(b), (std::vector<int>{a, e}));
    g.removeNode(a);
    QCOMPARE(g.owners(b), (std::vector<int>{e}));
    // Removing a takes its link to b with it, leaving b→c, c→d and e→b.
    QCOMPARE(g.linkCount(), 3);
}

void TstGanttStorage::linksStayAcyclicUnderRandomChanges()
{
    // Each refusal and each acceptance is checked against a plain search on the same graph.
    QRandomGenerator rng(17);
    // The fixed seed makes all 3000 steps the same on every run, so a failure repeats.
    const int n = 40;
    GanttLinks g;
    // Successor lists mirroring every accepted link; the reference the model is checked against.
    std::vector<std::vector<int>> adj(n);
    for (int i = 0; i < n; ++i)
        g.addNode();
    // Iterative depth-first search over the mirror; the target is tested before the seen mark, so
    // from == to is true at once.
    const auto reaches = [&](int from, int to) {
        std::vector<bool> seen(n);
        std::vector<int> stack{from};
        while (!stack.empty()) {
            const int v = stack.back();
            stack.pop_back();
            if (v == to)
                return true;
            if (seen[v])
                continue;
            seen[v] = true;
            for (int s : adj[v])
                stack.push_back(s);
        }
        return false;
    };
    int accepted = 0, cycles = 0;
    for (int step = 0; step < 3000; ++step) {
        const int p = int(rng.bounded(n)), s = int(rng.bounded(n));
        // About one step in five removes a link; removeLink must return true exactly when the
        // mirror holds that link, and only then is it dropped from the mirror.
        if (rng.bounded(5) == 0) {
            const bool had = std::find(adj[p].begin(), adj[p].end(), s) != adj[p].end();
            QCOMPARE(g.removeLink(p, s), had);
            if (had)
                adj[p].erase(std::find(adj[p].begin(), adj[p].end(), s));
            continue;
        }
        // Adding p→s closes a loop exactly when s already reaches p: with 1→2 and 2→3 present, 3→1
        // is a Cycle because 1 reaches 3.
        GanttLinks::Refusal expected = GanttLinks::Refusal::None;
        if (p == s)
            expected = GanttLinks::Refusal::Self;
        else if (std::find(adj[p].begin(), adj[p].end(), s) != adj[p].end())
            expected = GanttLinks::Refusal::Duplicate;
        else if (reaches(s, p))
            expected = GanttLinks::Refusal::Cycle;
        QCOMPARE(g.addLink(p, s), expected);
        if (expected == GanttLinks::Refusal::None) {
            adj[p].push_back(s);
            ++accepted;
        }
        cycles += expected == GanttLinks::Refusal::Cycle;
    }
    // Both counts above 100 show the run exercised acceptance and cycle refusal often, not only
    // self and duplicate cases.
    QVERIFY(accepted > 100 && cycles > 100);
}

void TstGanttStorage::storageReadsRowsAndLinks()
{
    Rows r(0);
    // A's blob holds a link to C, an entry with an unknown id and no type, and an SS link to B.
    r.add(QStringLiteral("A"), 2, R"([{"id":"C","type":"FS"},{"id":"nobody"},{"id":"B","type":"SS"}])");
    r.add(QStringLiteral("B"), 0, R"([{"id":"A","type":"FS"}])");
    // A blob that is not JSON does not keep C from loading; the count below is still 3.
    r.add(QStringLiteral("C"), 1, "not json");
    r.storage.fullRefresh();
    QCOMPARE(r.storage.eventCount(), 3);
    // Task order, not row order.
    QCOMPARE(r.storage.ordered(0)->id().toString(), QStringLiteral("B"));
    QCOMPARE(r.storage.ordered(2)->id().toString(), QStringLiteral("A"));
    QCOMPARE(r.byId(QStringLiteral("A"))->linkCount(), 1); // unknown ids and kinds are skipped
    QCOMPARE(r.byId(QStringLiteral("C"))->linkOwners().front(), r.byId(QStringLiteral("A")));
    // B owns B→A; that incoming link is not in A's count, so linkCount counts owned links only.
    QCOMPARE(r.byId(QStringLiteral("B"))->linkCount(), 1);
    // A stored link closing a cycle is not taken.
    QVERIFY(!r.storage.addLink(r.byId(QStringLiteral("C")), r.byId(QStringLiteral("B"))));
}

void TstGanttStorage::deletedRowIsDroppedInsideTheDelete()
{
    Rows r(3);
    QVERIFY(r.storage.addLink(r.byId(QStringLiteral("A")), r.byId(QStringLiteral("B"))));
    // Stays -1 if the hook never fires, which fails the comparison below.
    int countInside = -1;
    // The hook runs inside the delete; reading 2 there shows B was dropped before afterDelete.
    r.ds.events.afterDelete = [&](DataSet&) { countInside = r.storage.eventCount(); };
    r.ds.locate(QStringLiteral("ID"), QStringLiteral("B"));
    r.ds.remove();
    QCOMPARE(countInside, 2);
    QCOMPARE(r.byId(QStringLiteral("A"))->linkCount(), 0);
    // Rows appended and edited elsewhere arrive one by one.
    r.add(QStringLiteral("Z"), 9);
    QCOMPARE(r.storage.eventCount(), 3);
    QCOMPARE(r.byId(QStringLiteral("Z"))->taskIndex(), 9);
    // The just-posted Z row is current, so this edit changes Z's index from 9 to 5 with no
    // refresh.
    r.ds.edit();
    r.ds.fieldByName(u"IDX").setValue(5);
    r.ds.post();
    QCOMPARE(r.byId(QStringLiteral("Z"))->taskIndex(), 5);
}

void TstGanttStorage::disabledControlsThenOneReload()
{
    Rows r(2);
    int resets = 0;
    connect(&r.storage, &GanttStorage::eventsReset, this, [&] { ++resets; });
    // Disabled twice, so the first enable below still gives no reset.
    r.ds.disableControls();
    r.ds.disableControls();
    r.add(QStringLiteral("X"), 2);
    r.ds.first();
    r.ds.remove();
    QCOMPARE(r.storage.eventCount(), 2); // hears nothing yet
    r.ds.enableControls();
    QCOMPARE(resets, 0);
    r.ds.enableControls();
    // One reset for the whole batch; the reloaded storage holds B and X, not the removed first row
    // A.
    QCOMPARE(resets, 1);
    QCOMPARE(r.storage.eventCount(), 2);
    QVERIFY(r.byId(QStringLiteral("X")));
    QVERIFY(!r.byId(QStringLiteral("A")));
}

void TstGanttStorage::changesAreWrittenBack()
{
    Rows r(3);
    r.ds.first();
    // Taken before the changes and compared after the write-back: the storage leaves the cursor
    // where it was.
    const QByteArray cursor = r.ds.bookmark();
    r.storage.beginUpdate();
    QVERIFY(r.storage.addLink(r.byId(QStringLiteral("A")), r.byId(QStringLiteral("C"))));
    QVERIFY(r.storage.addLink(r.byId(QStringLiteral("A")), r.byId(QStringLiteral("B"))));
    // Lower-case "note" reaches the NOTE field, as the lookup below shows.
    r.byId(QStringLiteral("C"))->setCustomValue(u"note", QStringLiteral("N"));
    r.byId(QStringLiteral("C"))->setTaskIndex(7);
    QVERIFY(r.blob(QStringLiteral("A")).isEmpty()); // nothing written inside the update
    r.storage.endUpdate();
    // Links are written in the order added, C then B, each as FS since no other kind was given.
    QCOMPARE(r.blob(QStringLiteral("A")), QByteArray(R"([{"id":"C","type":"FS"},{"id":"B","type":"FS"}])"));
    // A field list joined with ';' makes lookup return one value per field, in that order.
    QCOMPARE(r.ds.lookup(QStringLiteral("ID"), QStringLiteral("C"), QStringLiteral("NOTE;IDX")),
             QVariant(QVariantList{QStringLiteral("N"), 7}));
    QCOMPARE(r.ds.bookmark(), cursor);
    // A link removed outside an update is written at once; none left stores nothing.
    QVERIFY(r.storage.deleteLink(r.byId(QStringLiteral("A")), r.byId(QStringLiteral("C"))));
    QVERIFY(r.storage.deleteLink(r.byId(QStringLiteral("A")), r.byId(QStringLiteral("B"))));
    QVERIFY(r.ds.lookup(QStringLiteral("ID"), QStringLiteral("A"), QStringLiteral("LINKS")).isNull());
    // A custom name the storage was not given throws.
    QVERIFY_THROWS_EXCEPTION(mv::Exception, r.byId(QStringLiteral("A"))->setCustomValue(u"MISSING", 1));
}

void TstGanttStorage::scaleFollowsTheCalendar_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QDateTime>("a");
    QTest::addColumn<QDateTime>("b");
    QTest::addColumn<double>("dx"); // x(b) - x(a)
    // Month scale: every month is one 20-pixel cell, whatever its length.
    QTest::newRow("february") << 1 << at(2026, 2, 1) << at(2026, 3, 1) << 20.0;
    QTest::newRow("march") << 1 << at(2026, 3, 1) << at(2026, 4, 1) << 20.0;
    // April has 30 days, so the 15 days to the 16th are half a cell: 10 pixels.
    QTest::newRow("half of april") << 1 << at(2026, 4, 1) << at(2026, 4, 16) << 10.0;
    // Preset 0 is the year scale; January to April, one quarter, spans 20 pixels.
    QTest::newRow("quarter") << 0 << at(2026, 1, 1) << at(2026, 4, 1) << 20.0;
    // Week scale: a day and a half gives 30 pixels, so a day is 20.
    QTest::newRow("day") << 2 << at(2026, 3, 2) << at(2026, 3, 3, 12) << 30.0;
    QTest::newRow("hour") << 4 << at(2026, 3, 2, 1) << at(2026, 3, 2, 3) << 30.0;
    // Day scale across the end of February 2026, which has 28 days: Feb 27 to Mar 2 is three days,
    // 45 pixels at 15 each.
    QTest::newRow("day scale") << 3 << at(2026, 2, 27) << at(2026, 3, 2) << 45.0;
}

void TstGanttStorage::scaleFollowsTheCalendar()
{
    QFETCH(int, preset);
    QFETCH(QDateTime, a);
    QFETCH(QDateTime, b);
    QFETCH(double, dx);
    GanttScale s;
    // An origin in mid-month and mid-week; it must still map to x 0.
    s.setOrigin(at(2025, 12, 20));
    // Indexed by the preset column: 0 year, 1 month, 2 week, 3 day, 4 hour.
    void (GanttScale::*presets[])() = {&GanttScale::setYearScale, &GanttScale::setMonthScale, &GanttScale::setWeekScale,
                                       &GanttScale::setDayScale, &GanttScale::setHourScale};
    (s.*presets[preset])();
    QVERIFY(qAbs(s.xOf(b) - s.xOf(a) - dx) < 1e-9);
    // Mapping the pixel back must give the exact instant, not the start of its cell.
    QCOMPARE(s.dateAt(s.xOf(b)), b);
    QVERIFY(s.xOf(s.origin()) == 0);
    // Weeks begin on Monday.
    QCOMPARE(GanttScale::unitStart(at(2026, 3, 8), ScaleUnit::Week).date(), QDate(2026, 3, 2));
}

QTEST_MAIN(TstGanttStorage)
#include "tst_ganttstorage.moc"
