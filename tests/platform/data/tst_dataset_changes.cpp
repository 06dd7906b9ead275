// Change log, delta of the nested tree, apply and reconcile: no change is ever lost silently.

#include "DataSet.h"
#include "Exceptions.h"
#include "FakeProvider.h"
#include "Field.h"
#include "Samples.h"
#include "TreeDataSets.h"

#include <QTest>

using namespace mv::data;
using namespace mv::data::testing;

namespace {

// Test fixture whose constructor opens the master, so master, items and sub hold their sample rows
// from the start.
struct Tree : TreeDataSets {
    Tree() { master.open(); }
    // Edits, assigns and posts the current master row, so each call goes through one full edit
    // cycle.
    void setName(const char* name)
    {
        master.edit();
        master.fieldByName(u"NOME").setValue(QString::fromUtf8(name));
        master.post();
    }
    // One change at each level: master 1 modified, its item 2 deleted, a new item 3 inserted.
    void changeEveryLevel()
    {
        setName("A2");
        items.last();
        items.remove();
        items.append();
        // Only ITEM and DESCR are set; the link field is left for the master to fill, as the delta
        // test checks.
        items.fieldByName(u"ITEM").setValue(3);
        items.fieldByName(u"DESCR").setValue("novo");
        items.post();
    }
};

} // namespace

class TestDataSetChanges : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Repeated edits of one row keep a single log entry and the value from before the first edit:
    // A to A2 to A3 leaves oldValue A and a count of 1.
    void originalsKeptFromFirstChange()
    {
        Tree t;
        t.setName("A2");
        t.setName("A3");
        QCOMPARE(t.master.updateStatus(), UpdateStatus::Modified);
        QCOMPARE(t.master.fieldByName(u"NOME").oldValue(), QVariant("A"));
        QCOMPARE(t.master.fieldByName(u"NOME").value(), QVariant("A3"));
        QCOMPARE(t.master.changeCount(), 1);
    }

    // Assigning the value the row already holds and posting logs nothing.
    void postWithoutChangeLeavesRowUnmodified()
    {
        Tree t;
        t.master.edit();
        t.master.fieldByName(u"NOME").setValue("A");
        t.master.post();
        QCOMPARE(t.master.updateStatus(), UpdateStatus::Unmodified);
        QCOMPARE(t.master.changeCount(), 0);
    }

    // Four changes: master update, item delete, item insert and sub edit; changeCount asked at any
    // level reports the whole tree.
    void changeCountCoversEveryLevel()
    {
        Tree t;
        t.changeEveryLevel();
        t.items.first();
        t.sub.edit();
        t.sub.fieldByName(u"TXT").setValue("t");
        t.sub.post();
        QCOMPARE(t.master.changeCount(), 4);
        QCOMPARE(t.sub.changeCount(), 4);
    }

    void deltaOfNestedTree()
    {
        Tree t;
        t.changeEveryLevel();
        t.master.last(); // master 3 deleted
        t.master.remove();
        // applyUpdates returns the number of errors, and the provider gets one delta for the whole
        // tree.
        QCOMPARE(t.master.applyUpdates(0), 0);
        QCOMPARE(t.provider->applied.size(), std::size_t(1));
        const Delta& delta = t.provider->applied.front();
        QCOMPARE(delta.def.table, QStringLiteral("TMESTRE"));
        // Two top rows: the update of master 1 with its nested changes and the deletion of master
        // 3; the untouched master 2 is absent.
        QCOMPARE(delta.rows.size(), std::size_t(2));

        const DeltaRow& updated = delta.rows[0];
        QCOMPARE(updated.op, DeltaOp::Update);
        QCOMPARE(updated.values[1], QVariant("A2"));
        QCOMPARE(updated.oldValues[1], QVariant("A"));
        // One flag per field; only NOME, at index 1, changed.
        QCOMPARE(updated.changed, (std::vector<bool>{false, true, false}));
        QCOMPARE(updated.nested.size(), std::size_t(1));
        const DeltaRows& items = updated.nested[0];
        QCOMPARE(items.size(), std::size_t(2));
        QCOMPARE(items[0].op, DeltaOp::Delete);
        // A deleted row carries its key in oldValues; the item key 2 sits at index 1.
        QCOMPARE(items[0].oldValues[1], QVariant(2));
        QCOMPARE(items[1].op, DeltaOp::Insert);
        QCOMPARE(items[1].values[0], QVariant(1)); // link field filled from the master
        QCOMPARE(items[1].values[2], QVariant("novo"));

        QCOMPARE(delta.rows[1].op, DeltaOp::Delete);
        QCOMPARE(delta.rows[1].oldValues[0], QVariant(3));
        // After a successful apply the log is merged: no changes remain and the deleted master is
        // gone, three rows down to two.
        QCOMPARE(t.master.changeCount(), 0);
        QCOMPARE(t.master.recordCount(), 2);
    }

    void unchangedMasterCarriesNestedChanges()
    {
        Tree t;
        t.items.edit();
        t.items.fieldByName(u"DESCR").setValue("w");
        // Posting the master posts the pending item edit first.
        t.master.post();
        t.master.applyUpdates(0);
        const DeltaRow& carrier = t.provider->applied.front().rows.front();
        // The untouched master still travels, with op None and its old key values, as the parent
        // of the nested update.
        QCOMPARE(carrier.op, DeltaOp::None);
        QCOMPARE(carrier.oldValues[0], QVariant(1));
        QCOMPARE(carrier.nested[0].front().op, DeltaOp::Update);
    }

    // Provider flags set on fields go into the delta definition, including the nested definition
    // reached through field 2.
    void windowFlagsTravelWithDelta()
    {
        Tree t;
        t.master.fieldByName(u"NOME").setProviderFlags(pfInUpdate | pfInWhere | pfInKey);
        t.items.fieldByName(u"DESCR").setProviderFlags(0);
        t.changeEveryLevel();
        t.master.applyUpdates(0);
        const Delta& delta = t.provider->applied.front();
        QCOMPARE(delta.def.fields[1].flags, ProviderFlags(pfInUpdate | pfInWhere | pfInKey));
        QCOMPARE(delta.def.fields[2].nested->fields[2].flags, ProviderFlags(0));
        QCOMPARE(delta.def.fields[2].nested->table, QStringLiteral("TITEM"));
    }

    void cancelUpdatesRestoresEveryLevel()
    {
        Tree t;
        // A snapshot of every level taken before any change, to compare against after the cancel.
        const DataPacket before = t.master.toPacket();
        t.changeEveryLevel();
        t.master.first();
        t.master.next();
        t.master.remove();
        t.master.append();
        t.master.fieldByName(u"CODIGO").setValue(9);
        t.master.post();
        t.items.cancelUpdates(); // a nested dataset acts on its top master
        QCOMPARE(t.master.changeCount(), 0);
        const DataPacket after = t.master.toPacket();
        QCOMPARE(after.rows.size(), before.rows.size());
        for (std::size_t i = 0; i < before.rows.size(); ++i) {
            QCOMPARE(after.rows[i].values, before.rows[i].values);
            QCOMPARE(after.rows[i].nested[0].size(), before.rows[i].nested[0].size());
        }
        QCOMPARE(column(t.master, "NOME"), (QVariantList{"A", "B", "C"}));
    }

    // revertRecord undoes only the current row: B2 goes back to B while A2 stays as the single
    // change.
    void revertRecordUndoesOneRow()
    {
        Tree t;
        t.setName("A2");
        t.master.next();
        t.setName("B2");
        t.master.revertRecord();
        QCOMPARE(t.master.fieldByName(u"NOME").value(), QVariant("B"));
        QCOMPARE(t.master.changeCount(), 1);
    }

    void failedApplyKeepsEveryChange_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("provider throws") << 0;
        QTest::newRow("rolled back with an error") << 1;
        QTest::newRow("rolled back without a reason") << 2;
    }

    void failedApplyKeepsEveryChange()
    {
        QFETCH(int, kind);
        Tree t;
        t.changeEveryLevel();
        // kind 0 throws from the provider, kind 1 refuses change 2 (the item delete), and kind 2
        // returns a default result with nothing committed and no error.
        t.provider->onApply = [kind](const Delta& delta, int maxErrors) -> ApplyResult {
            if (kind == 0)
                throw mv::ESocketError("conexão perdida");
            if (kind == 1)
                return FakeProvider::refusing(delta, maxErrors, {2});
            return ApplyResult{};
        };
        int events = 0;
        t.master.events.onReconcileError = [&](DataSet&, const ApplyError&, ReconcileAction&) { ++events; };
        // A provider throw propagates unchanged; a refusal returns an error count of 1; a rollback
        // with no reason raises EReconcileError.
        if (kind == 0)
            QVERIFY_THROWS_EXCEPTION(mv::ESocketError, t.master.applyUpdates(0));
        else if (kind == 1)
            QCOMPARE(t.master.applyUpdates(0), 1);
        else
            QVERIFY_THROWS_EXCEPTION(mv::EReconcileError, t.master.applyUpdates(0));
        QCOMPARE(events, kind == 1 ? 1 : 0);
        // In every case all three changes stay in the log, because nothing was committed.
        QCOMPARE(t.master.changeCount(), 3);
        QCOMPARE(t.master.fieldByName(u"NOME").value(), QVariant("A2"));
        // The same delta goes again on the next try, originals included.
        QCOMPARE(t.master.fieldByName(u"NOME").oldValue(), QVariant("A"));
        // Clearing onApply brings back the fake's default commit; front is the first delta the
        // fake recorded and back is the retry.
        t.provider->onApply = nullptr;
        QCOMPARE(t.master.applyUpdates(0), 0);
        const Delta& first = t.provider->applied.front();
        const Delta& again = t.provider->applied.back();
        QCOMPARE(again.rows.size(), first.rows.size());
        QCOMPARE(again.rows[0].oldValues, first.rows[0].oldValues);
        QCOMPARE(again.rows[0].changed, first.rows[0].changed);
        QCOMPARE(again.rows[0].values, first.rows[0].values);
        QCOMPARE(again.rows[0].oldValues[1], QVariant("A"));
        QCOMPARE(t.master.changeCount(), 0);
    }

    // With maxErrors -1 the server commits the other rows: only refused rows (and the rows below
    // them) stay in the change log, and each refusal fires one event.
    void partialApplyMergesOnlyAppliedRows()
    {
        Tree t;
        t.changeEveryLevel(); // refs: 1 master update, 2 item delete, 3 item insert
        t.master.next();
        t.setName("B2"); // ref 4
        t.master.next();
        t.setName("C2"); // ref 5
        t.provider->onApply = [](const Delta& delta, int maxErrors) {
            return FakeProvider::refusing(delta, maxErrors, {1, 5}, QStringLiteral("Registro alterado"));
        };
        QList<std::uint64_t> refused;
        QStringList messages;
        t.master.events.onReconcileError = [&](DataSet&, const ApplyError& e, ReconcileAction&) {
            refused << e.ref;
            messages << e.message;
        };
        // Two refusals are returned while the other rows are committed; -1 reaches the provider
        // unchanged.
        QCOMPARE(t.master.applyUpdates(-1), 2);
        QCOMPARE(refused, (QList<std::uint64_t>{1, 5}));
        QCOMPARE(messages, (QStringList{"Registro alterado", "Registro alterado"}));
        QCOMPARE(t.provider->appliedMaxErrors.back(), -1);
        // Master 1 and its two item changes stay; B2 was applied; C2 stays.
        QCOMPARE(t.master.changeCount(), 4);
        t.master.first();
        QCOMPARE(t.master.updateStatus(), UpdateStatus::Modified);
        t.master.next();
        QCOMPARE(t.master.updateStatus(), UpdateStatus::Unmodified);
        QCOMPARE(t.master.fieldByName(u"NOME").value(), QVariant("B2"));
        t.master.next();
        QCOMPARE(t.master.updateStatus(), UpdateStatus::Modified);
    }

    // A Cancel set by the handler reverts the refused row to its original and drops it from the
    // log, yet applyUpdates still counts the error.
    void reconcileActionCancelRevertsRow()
    {
        Tree t;
        t.setName("A2");
        t.provider->onApply = [](const Delta& delta, int maxErrors) {
            return FakeProvider::refusing(delta, maxErrors, {1});
        };
        t.master.events.onReconcileError = [](DataSet&, const ApplyError&, ReconcileAction& a) {
            a = ReconcileAction::Cancel;
        };
        QCOMPARE(t.master.applyUpdates(-1), 1);
        QCOMPARE(t.master.changeCount(), 0);
        QCOMPARE(t.master.fieldByName(u"NOME").value(), QVariant("A"));
    }

    void applyFromNestedPostsAndDelegatesToTop()
    {
        Tree t;
        t.sub.edit();
        t.sub.fieldByName(u"TXT").setValue("novo");
        // Editing the nested row puts the top master into Edit as well.
        QCOMPARE(t.master.state(), DataSetState::Edit);
        // Applying from the nested level posts every level and then applies from the top master.
        QCOMPARE(t.sub.applyUpdates(0), 0);
        QCOMPARE(t.provider->applied.size(), std::size_t(1));
        QCOMPARE(t.sub.state(), DataSetState::Browse);
        QCOMPARE(t.master.state(), DataSetState::Browse);
        QCOMPARE(t.sub.fieldByName(u"TXT").value(), QVariant("novo"));
        QCOMPARE(t.master.changeCount(), 0);
    }

    // While the provider works (it may pump events) the rows are frozen: a change made then
    // would be merged by the reconcile without ever being sent.
    void rowsFrozenWhileApplying()
    {
        Tree t;
        t.setName("A2");
        // Set when the post inside the provider callback is refused with EDatabaseError.
        bool refused = false;
        t.provider->onApply = [&](const Delta&, int) {
            t.master.edit();
            t.master.fieldByName(u"NOME").setValue("A3");
            try {
                t.master.post();
            } catch (const mv::EDatabaseError&) {
                refused = true;
                // Cancelling the refused edit puts the row back to A2, the value being sent.
                t.master.cancel();
            }
            ApplyResult ok;
            // A committed result lets the reconcile merge A2 into the originals.
            ok.committed = true;
            return ok;
        };
        QCOMPARE(t.master.applyUpdates(0), 0);
        QVERIFY(refused);
        QCOMPARE(t.master.fieldByName(u"NOME").value(), QVariant("A2"));
        QCOMPARE(t.master.changeCount(), 0);
        t.setName("A4"); // thawed again
        QCOMPARE(t.master.changeCount(), 1);
    }

    // Closing the master inside the provider must not derail the reconcile: the refusal is still
    // counted and the dataset stays closed.
    void closedWhileApplyingIsSafe()
    {
        Tree t;
        t.changeEveryLevel();
        t.provider->onApply = [&](const Delta& delta, int maxErrors) {
            t.master.close();
            return FakeProvider::refusing(delta, maxErrors, {1});
        };
        QCOMPARE(t.master.applyUpdates(-1), 1);
        QVERIFY(!t.master.active());
    }

    // With no changes the provider is never called, so nothing is recorded.
    void nothingToApplySendsNothing()
    {
        Tree t;
        QCOMPARE(t.master.applyUpdates(0), 0);
        QVERIFY(t.provider->applied.empty());
    }
};

QTEST_GUILESS_MAIN(TestDataSetChanges)
#include "tst_dataset_changes.moc"
