// The order in which a dataset fires its events, master and nested, and the hooks around them.

#include "DataSet.h"
#include "Exceptions.h"
#include "FakeProvider.h"
#include "Field.h"
#include "Samples.h"
#include "TreeDataSets.h"

#include <QTest>
#include <functional>
#include <map>

using namespace mv::data;
using namespace mv::data::testing;

namespace {

// Test fixture pairing the master and nested sets from TreeDataSets with one shared log. The
// expected lists in order_data show each entry is the tag followed by the event name, so "m."
// marks the master and "n." marks the nested items set.
struct Tree : TreeDataSets {
    QStringList log;
    Tree()
    {
        // Both sets are hooked at construction, so every event from either set lands in the same
        // list in the order it fired. This is what lets one comparison check how the master and
        // nested events interleave.
        logEvents(master, log, QStringLiteral("m."));
        logEvents(items, log, QStringLiteral("n."));
    }
};

using Step = std::function<void(Tree&)>;

// Each operation: its preparation, then (after the log is cleared) the operation itself.
const std::map<QString, std::pair<Step, Step>>& operations()
{
    // Built once on first call. The keys must match the row tags in order_data exactly, because
    // order() looks them up with at(), and at() throws std::out_of_range for an unknown key. The
    // first step of each pair only brings the tree into the needed state; only the second is
    // measured.
    static const std::map<QString, std::pair<Step, Step>> ops = {
        {"open", {[](Tree&) {}, [](Tree& t) { t.master.open(); }}},
        {"close", {[](Tree& t) { t.master.open(); }, [](Tree& t) { t.master.close(); }}},
        {"insert", {[](Tree& t) { t.master.open(); }, [](Tree& t) { t.master.insert(); }}},
        {"append", {[](Tree& t) { t.master.open(); }, [](Tree& t) { t.master.append(); }}},
        {"edit", {[](Tree& t) { t.master.open(); }, [](Tree& t) { t.master.edit(); }}},
        {"edit twice", {[](Tree& t) { t.master.open(); t.master.edit(); }, [](Tree& t) { t.master.edit(); }}},
        {"post", {[](Tree& t) { t.master.open(); t.master.edit(); }, [](Tree& t) { t.master.post(); }}},
        {"cancel", {[](Tree& t) { t.master.open(); t.master.edit(); }, [](Tree& t) { t.master.cancel(); }}},
        {"cancel insert", {[](Tree& t) { t.master.open(); t.master.insert(); }, [](Tree& t) { t.master.cancel(); }}},
        {"delete", {[](Tree& t) { t.master.open(); }, [](Tree& t) { t.master.remove(); }}},
        {"delete while inserting", {[](Tree& t) { t.master.open(); t.master.insert(); },
                                    [](Tree& t) { t.master.remove(); }}},
        {"next", {[](Tree& t) { t.master.open(); }, [](Tree& t) { t.master.next(); }}},
        {"next at eof", {[](Tree& t) { t.master.open(); t.master.last(); t.master.next(); },
                         [](Tree& t) { t.master.next(); }}},
        {"next while editing", {[](Tree& t) { t.master.open(); t.master.edit(); }, [](Tree& t) { t.master.next(); }}},
        {"next after a change", {[](Tree& t) { t.master.open(); t.master.edit(); t.master.fieldByName(u"NOME").setValue("Z"); },
                                 [](Tree& t) { t.master.next(); }}},
        {"insert while editing", {[](Tree& t) { t.master.open(); t.master.edit(); },
                                  [](Tree& t) { t.master.insert(); }}},
        {"insert after a change", {[](Tree& t) { t.master.open(); t.master.edit(); t.master.fieldByName(u"NOME").setValue("Z"); },
                                   [](Tree& t) { t.master.insert(); }}},
        {"close while editing", {[](Tree& t) { t.master.open(); t.master.edit(); }, [](Tree& t) { t.master.close(); }}},
        {"first on the first row", {[](Tree& t) { t.master.open(); }, [](Tree& t) { t.master.first(); }}},
        {"last on the last row", {[](Tree& t) { t.master.open(); t.master.last(); }, [](Tree& t) { t.master.last(); }}},
        {"prior at bof", {[](Tree& t) { t.master.open(); }, [](Tree& t) { t.master.prior(); }}},
        {"recNo of the current row", {[](Tree& t) { t.master.open(); t.master.next(); },
                                      [](Tree& t) { t.master.setRecNo(2); }}},
        {"locate the current row", {[](Tree& t) { t.master.open(); t.master.next(); },
                                    [](Tree& t) { t.master.locate("CODIGO", 2); }}},
        {"bookmark of the current row", {[](Tree& t) { t.master.open(); t.master.next(); },
                                         [](Tree& t) { t.master.gotoBookmark(t.master.bookmark()); }}},
        {"nested edit", {[](Tree& t) { t.master.open(); }, [](Tree& t) { t.items.edit(); }}},
        {"nested insert", {[](Tree& t) { t.master.open(); }, [](Tree& t) { t.items.insert(); }}},
        {"nested delete", {[](Tree& t) { t.master.open(); }, [](Tree& t) { t.items.remove(); }}},
        {"master post with nested edit", {[](Tree& t) { t.master.open(); t.items.edit(); },
                                          [](Tree& t) { t.master.post(); }}},
        {"master cancel with nested edit", {[](Tree& t) { t.master.open(); t.items.edit(); },
                                            [](Tree& t) { t.master.cancel(); }}},
        {"applyUpdates", {[](Tree& t) { t.master.open(); t.items.edit(); t.items.fieldByName(u"DESCR").setValue("w"); },
                          [](Tree& t) { t.master.applyUpdates(0); }}},
    };
    // Returned by reference to the function-local static, so every test row shares the same
    // immutable table.
    return ops;
}

} // namespace

// Each slot builds a fresh Tree or DataSet, so no state carries over from one row or slot to the
// next.
class TestDataSetEvents : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void order_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("expected");
        // The row's tag and its "operation" value are the same string, so the data tag shown by
        // QTest is also the key into operations().
        auto row = [](const char* op, QStringList expected) { QTest::newRow(op) << QString::fromLatin1(op) << expected; };
        // The nested set opens and scrolls inside the master's open, before the master's own
        // afterOpen. So a master afterOpen handler already sees the nested rows positioned.
        row("open", {"m.beforeOpen", "n.beforeOpen", "n.afterOpen", "n.afterScroll", "m.afterOpen", "m.afterScroll"});
        row("close", {"m.beforeClose", "n.beforeClose", "n.afterClose", "m.afterClose"});
        // The nested set logs only afterScroll here, between the master's beforeScroll and
        // onNewRecord. It follows the master onto the new row without a beforeScroll of its own.
        row("insert", {"m.beforeInsert", "m.beforeScroll", "n.afterScroll", "m.onNewRecord", "m.afterInsert",
                       "m.afterScroll"});
        row("append", {"m.beforeInsert", "m.beforeScroll", "n.afterScroll", "m.onNewRecord", "m.afterInsert",
                       "m.afterScroll"});
        row("edit", {"m.beforeEdit", "m.afterEdit"});
        // A second edit() while already in Edit state fires no events at all.
        row("edit twice", {});
        row("post", {"m.beforePost", "m.afterPost"});
        row("cancel", {"m.beforeCancel", "m.afterCancel"});
        // Cancelling an insert moves the master back off the discarded row, so the nested set
        // scrolls with it. A plain cancel (the row above) logs no scroll.
        row("cancel insert", {"m.beforeCancel", "n.afterScroll", "m.afterCancel"});
        row("delete", {"m.beforeDelete", "m.beforeScroll", "n.afterScroll", "m.afterDelete", "m.afterScroll"});
        // Removing a row that is still being inserted gives exactly the same sequence as
        // cancelling the insert; no delete events fire.
        row("delete while inserting", {"m.beforeCancel", "n.afterScroll", "m.afterCancel"});
        row("next", {"m.beforeScroll", "n.afterScroll", "m.afterScroll"});
        // Nothing moved, nothing scrolls.
        row("next at eof", {});
        // Rows for first, last, prior, setRecNo, locate and gotoBookmark on the current row all
        // expect an empty log: a move that lands where the cursor already is must not scroll.
        row("first on the first row", {});
        row("last on the last row", {});
        row("prior at bof", {});
        // The preparation already did one next(), so record number 2 is the row the cursor is on.
        row("recNo of the current row", {});
        row("locate the current row", {});
        row("bookmark of the current row", {});
        // Leaving a row nobody changed cancels its edit; a changed one is posted.
        row("next while editing", {"m.beforeCancel", "m.afterCancel", "m.beforeScroll", "n.afterScroll", "m.afterScroll"});
        row("next after a change", {"m.beforePost", "m.afterPost", "m.beforeScroll", "n.afterScroll", "m.afterScroll"});
        row("insert while editing", {"m.beforeCancel", "m.afterCancel", "m.beforeInsert", "m.beforeScroll",
                                     "n.afterScroll", "m.onNewRecord", "m.afterInsert", "m.afterScroll"});
        // Same as the row above but with a change: the post comes first, then the whole insert
        // sequence runs unchanged.
        row("insert after a change", {"m.beforePost", "m.afterPost", "m.beforeInsert", "m.beforeScroll",
                                      "n.afterScroll", "m.onNewRecord", "m.afterInsert", "m.afterScroll"});
        row("close while editing", {"m.beforeCancel", "m.afterCancel", "m.beforeClose", "n.beforeClose",
                                    "n.afterClose", "m.afterClose"});
        // Editing a nested row first puts the master into Edit. The master's pair comes before the
        // nested pair.
        row("nested edit", {"m.beforeEdit", "m.afterEdit", "n.beforeEdit", "n.afterEdit"});
        // A nested insert fires its own beforeScroll and afterScroll, but the master does not
        // scroll.
        row("nested insert", {"m.beforeEdit", "m.afterEdit", "n.beforeInsert", "n.beforeScroll", "n.onNewRecord",
                              "n.afterInsert", "n.afterScroll"});
        row("nested delete", {"m.beforeEdit", "m.afterEdit", "n.beforeDelete", "n.beforeScroll", "n.afterDelete",
                              "n.afterScroll"});
        // Posting the master posts the pending nested edit first, entirely before the master's
        // beforePost.
        row("master post with nested edit", {"n.beforePost", "n.afterPost", "m.beforePost", "m.afterPost"});
        // Cancel runs the other way round from post: the master's beforeCancel fires first, and
        // the nested cancel happens inside it.
        row("master cancel with nested edit", {"m.beforeCancel", "n.beforeCancel", "n.afterCancel", "m.afterCancel"});
        // applyUpdates posts in the same nested-then-master order as a master post. The expected
        // list holds no further events after afterPost.
        row("applyUpdates", {"n.beforePost", "n.afterPost", "m.beforePost", "m.afterPost"});
    }

    void order()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, expected);
        Tree t;
        const auto& [prepare, run] = operations().at(operation);
        prepare(t);
        // Clears the events logged during preparation, so only the operation itself is compared.
        t.log.clear();
        run(t);
        QCOMPARE(t.log, expected);
    }

    // A before-event that throws cancels its operation and leaves the state as it was.
    void beforeEventCancels_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("insert") << "insert";
        QTest::newRow("edit") << "edit";
        QTest::newRow("delete") << "delete";
        QTest::newRow("post") << "post";
    }

    // Each row makes one before-hook throw EAbort, then checks that the state, the row count and
    // the change log are all unchanged.
    void beforeEventCancels()
    {
        QFETCH(QString, operation);
        Tree t;
        t.master.open();
        auto abort = [](DataSet&) { throw mv::EAbort(); };
        // The chained assignment gives all three hooks the same throwing lambda. beforePost is set
        // separately below, so post is guarded too.
        t.master.events.beforeInsert = t.master.events.beforeEdit = t.master.events.beforeDelete = abort;
        t.master.events.beforePost = abort;
        // Post needs a successful edit() first, so the beforeEdit hook is removed before editing.
        // After the refused post, the dataset must still be in Edit, and the change must not have
        // reached the change log.
        if (operation == "post") {
            t.master.events.beforeEdit = nullptr;
            t.master.edit();
            t.master.fieldByName(u"NOME").setValue("Z");
            QVERIFY_THROWS_EXCEPTION(mv::EAbort, t.master.post());
            QCOMPARE(t.master.state(), DataSetState::Edit);
            QCOMPARE(t.master.changeCount(), 0);
            return;
        }
        if (operation == "insert")
            QVERIFY_THROWS_EXCEPTION(mv::EAbort, t.master.insert());
        else if (operation == "edit")
            QVERIFY_THROWS_EXCEPTION(mv::EAbort, t.master.edit());
        else
            QVERIFY_THROWS_EXCEPTION(mv::EAbort, t.master.remove());
        QCOMPARE(t.master.state(), DataSetState::Browse);
        // The master opened in Tree holds three rows. This count shows a refused insert left no
        // extra row and a refused delete removed none.
        QCOMPARE(t.master.recordCount(), 3);
        QCOMPARE(t.master.changeCount(), 0);
    }

    // An exception from the new-record defaults drops the new row.
    void newRecordFailureDropsRow()
    {
        Tree t;
        t.master.open();
        // The exception is thrown while the new row is being filled with its defaults. append()
        // must pass it on and discard the half-made row.
        t.master.events.onNewRecord = [](DataSet&) { throw mv::EDatabaseError("falhou"); };
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, t.master.append());
        QCOMPARE(t.master.state(), DataSetState::Browse);
        QCOMPARE(t.master.recordCount(), 3);
    }

    // A hook runs its event inside: an override picks whether its own step comes before or after.
    void hookSurroundsEvent()
    {
        // Overrides the hook methods. Calling the base method is what fires the matching event, so
        // the point of the base call decides whether the override's own work comes before or after
        // the handler.
        class Descendant : public DataSet {
        public:
            // Must be set before open() or post(): doBeforePost dereferences it without a check.
            QStringList* log = nullptr;

        protected:
            void doBeforePost() override
            {
                *log << "before base";
                DataSet::doBeforePost();
                *log << "after base";
            }
            void doOnNewRecord() override
            {
                // The default is written before the base call, which is why the onNewRecord
                // handler below already reads it.
                fieldByName(u"NOME").setValue("padrão");
                DataSet::doOnNewRecord();
            }
        };
        auto provider = std::make_shared<FakeProvider>();
        provider->table = flatPacket(2);
        Descendant ds;
        QStringList log;
        ds.log = &log;
        ds.setProvider(provider);
        // Logs "event" at the moment the base doBeforePost fires it. The expected list puts that
        // between the override's two lines.
        ds.events.beforePost = [&](DataSet&) { log << "event"; };
        ds.events.onNewRecord = [&](DataSet& d) { log << "onNewRecord sees " + d.fieldByName(u"NOME").asString(); };
        ds.open();
        ds.append();
        // Only CODIGO is filled before post; NOME keeps the value set in doOnNewRecord.
        ds.fieldByName(u"CODIGO").setValue(9);
        ds.post();
        // The first entry comes from append(); the other three come from post(), showing the event
        // firing inside the hook.
        QCOMPARE(log, (QStringList{"onNewRecord sees padrão", "before base", "event", "after base"}));
    }
};

QTEST_GUILESS_MAIN(TestDataSetEvents)
#include "tst_dataset_events.moc"
