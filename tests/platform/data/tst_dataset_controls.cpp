// Counted disable/enable of the data-aware controls, what the data source emits, and what the
// controls still hold written into the row before the dataset leaves it.

#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"
#include "Samples.h"
#include "TreeDataSets.h"

#include <QSignalSpy>
#include <QTest>

using namespace mv::data;
using namespace mv::data::testing;

class TestDataSetControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sourceFollowsChanges()
    {
        DataSet ds;
        DataSource source(&ds);
        QSignalSpy active(&source, &DataSource::activeChanged);
        QSignalSpy state(&source, &DataSource::stateChanged);
        QSignalSpy scrolled(&source, &DataSource::scrolled);
        QSignalSpy record(&source, &DataSource::recordChanged);
        QSignalSpy updateData(&source, &DataSource::updateData);
        QSignalSpy rowChanged(&source, &DataSource::rowChanged);
        ds.loadFromPacket(flatPacket(3));
        QCOMPARE(active.count(), 1);
        ds.next();
        QCOMPARE(scrolled.count(), 1);
        QCOMPARE(scrolled.last().at(0).toInt(), 1);
        ds.edit();
        ds.fieldByName(u"NOME").setValue("X");
        QCOMPARE(record.count(), 1);
        QCOMPARE(record.last().at(0).value<Field*>(), ds.findField(u"NOME"));
        ds.post();
        QCOMPARE(updateData.count(), 1);
        QCOMPARE(rowChanged.count(), 1);
        QCOMPARE(state.count(), 3); // open, edit, post
    }

    void disabledControlsEmitNothingThenOneReset()
    {
        DataSet ds;
        ds.loadFromPacket(flatPacket(3));
        DataSource source(&ds);
        QSignalSpy changed(&source, &DataSource::dataSetChanged);
        QSignalSpy state(&source, &DataSource::stateChanged);
        QSignalSpy others(&source, &DataSource::scrolled);
        QStringList events;
        ds.events.afterScroll = [&](DataSet&) { events << "afterScroll"; };
        ds.events.afterPost = [&](DataSet&) { events << "afterPost"; };

        ds.disableControls();
        ds.disableControls();
        QVERIFY(ds.controlsDisabled());
        ds.next();
        ds.edit();
        ds.fieldByName(u"NOME").setValue("X");
        ds.post();
        ds.append();
        ds.enableControls();
        QVERIFY(ds.controlsDisabled());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(others.count(), 0);
        QCOMPARE(events, (QStringList{"afterScroll", "afterPost", "afterScroll"})); // events still fire
        ds.enableControls();
        QVERIFY(!ds.controlsDisabled());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(state.count(), 1); // browse when disabled, insert now
        ds.enableControls();        // unbalanced extra enable is harmless
        QCOMPARE(changed.count(), 1);
    }

    void sameStateSendsOnlyReset()
    {
        DataSet ds;
        ds.loadFromPacket(flatPacket(3));
        DataSource source(&ds);
        QSignalSpy changed(&source, &DataSource::dataSetChanged);
        QSignalSpy state(&source, &DataSource::stateChanged);
        ds.disableControls();
        ds.last();
        ds.enableControls();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(state.count(), 0);
    }

    void deletedSourceIsForgotten()
    {
        DataSet ds;
        ds.loadFromPacket(flatPacket(2));
        {
            DataSource source(&ds);
        }
        ds.next(); // must not reach the dead source
        auto* source = new DataSource(&ds);
        QSignalSpy spy(source, &DataSource::scrolled);
        ds.first();
        QCOMPARE(spy.count(), 1);
        delete source;
        ds.last();
    }

    // A control still holding a value (a cell editor left open) is asked for it before the row
    // is left: the row is posted with it, also a nested row under a master nobody touched,
    // whose own controls the master asks. A control holding nothing leaves an untouched new row
    // to be dropped.
    void heldValuesAreWrittenBeforeTheRowIsLeft_data()
    {
        QTest::addColumn<bool>("nested");
        QTest::addColumn<QString>("held"); // empty: the control holds nothing
        QTest::newRow("new row, value held") << false << "NOVO";
        QTest::newRow("new row, nothing held") << false << "";
        QTest::newRow("nested new row under an untouched master") << true << "w";
        QTest::newRow("nested new row, nothing held") << true << "";
    }

    void heldValuesAreWrittenBeforeTheRowIsLeft()
    {
        QFETCH(bool, nested);
        QFETCH(QString, held);
        TreeDataSets t;
        t.master.open();
        DataSet flat;
        flat.loadFromPacket(flatPacket(3));
        DataSet& edited = nested ? t.items : flat;
        const char16_t* campo = nested ? u"DESCR" : u"NOME";
        DataSource source(&edited);
        int asked = 0;
        connect(&source, &DataSource::updateData, this, [&] {
            ++asked;
            Field& f = edited.fieldByName(campo);
            if (!held.isEmpty() && edited.state() == DataSetState::Insert && f.value() != QVariant(held))
                f.setValue(held);
        });

        edited.append();
        if (nested) {
            QCOMPARE(t.master.state(), DataSetState::Edit);
            t.master.next(); // the master's row is left
            QCOMPARE(t.master.state(), DataSetState::Browse);
            QCOMPARE(t.master.changeCount(), held.isEmpty() ? 0 : 1);
            t.master.first();
            QCOMPARE(column(t.items, "DESCR"), held.isEmpty() ? (QVariantList{"x", "y"}) : (QVariantList{"x", "y", held}));
        } else {
            flat.first(); // the row is left
            QCOMPARE(flat.state(), DataSetState::Browse);
            QCOMPARE(flat.recordCount(), held.isEmpty() ? 3 : 4);
            QCOMPARE(column(flat, "NOME").contains(held), !held.isEmpty());
        }
        QVERIFY(asked > 0);
    }
};

QTEST_GUILESS_MAIN(TestDataSetControls)
#include "tst_dataset_controls.moc"
