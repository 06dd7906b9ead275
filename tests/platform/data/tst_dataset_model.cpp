// The item model over a dataset: rows, columns and texts, the row being inserted, and the
// snapshot it serves while the dataset's controls are disabled.

#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "Field.h"
#include "FormatSettings.h"
#include "Samples.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace mv::data;
using namespace mv::data::testing;

class TestDataSetModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The Brazilian format gives the decimal comma and the day-first dates expected in the texts
    // below.
    void initTestCase() { FormatSettings::setCurrent(FormatSettings::brazilian()); }

    void showsRowsAndFields()
    {
        DataSet ds;
        // Field added before the load; its label and visibility reach the model's header roles.
        Field& nome = ds.addField("NOME", FieldType::String);
        nome.setDisplayLabel("Nome*");
        nome.setVisible(false);
        ds.loadFromPacket(flatPacket(3));
        DataSource source(&ds);
        DataSetModel model(&source);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 3);
        // Four columns although NOME is hidden: a hidden field keeps its column and reports its
        // visibility through FieldVisibleRole for views to act on.
        QCOMPARE(model.columnCount(), 4);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nome*"));
        QCOMPARE(model.headerData(1, Qt::Horizontal, DataSetModel::FieldNameRole).toString(), QStringLiteral("NOME"));
        QCOMPARE(model.headerData(1, Qt::Horizontal, DataSetModel::FieldVisibleRole).toBool(), false);
        // VALOR 3 shows as "3" with no decimals, while 1.5 shows as "1,5" under the Brazilian
        // format.
        QCOMPARE(model.data(model.index(1, 2)).toString(), QStringLiteral("3"));
        QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("1,5"));
        QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("02/01/2026"));
        // ValueRole gives the stored value rather than the display text.
        QCOMPARE(model.data(model.index(0, 0), DataSetModel::ValueRole), QVariant(1));
        QCOMPARE(model.currentRow(), 0);
        ds.last();
        // currentRow follows the dataset's cursor, 0-based, so the last of three rows is 2.
        QCOMPARE(model.currentRow(), 2);
    }

    void followsEditing()
    {
        DataSet ds;
        ds.loadFromPacket(flatPacket(3));
        DataSource source(&ds);
        DataSetModel model(&source);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        ds.setRecNo(2);
        // Inserting at record 2 adds a model row at index 1 and shifts N2 down to index 2.
        ds.insert();
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(model.rowCount(), 4);
        ds.fieldByName(u"NOME").setValue("NOVO");
        QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("NOVO"));
        QCOMPARE(model.data(model.index(2, 1)).toString(), QStringLiteral("N2"));
        // The row being inserted is served with its status, before it is posted.
        QCOMPARE(model.data(model.index(1, 0), DataSetModel::UpdateStatusRole).toInt(), int(UpdateStatus::Inserted));
        // Cancel takes the inserted row back out, leaving the cursor on N2 at index 1 for the edit
        // below.
        ds.cancel();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(model.rowCount(), 3);
        ds.edit();
        ds.fieldByName(u"NOME").setValue("MUDOU");
        ds.post();
        // Only "at least one" is checked, since the number of dataChanged signals a post emits is
        // not fixed here.
        QVERIFY(changed.count() >= 1);
        QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("MUDOU"));
        ds.remove();
        QCOMPARE(model.rowCount(), 2);
        ds.close();
        // A closed dataset serves neither rows nor columns.
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
    }

    void editsThroughTheDataSet()
    {
        DataSet ds;
        ds.loadFromPacket(flatPacket(3));
        // A read-only field makes its cells lose Qt::ItemIsEditable.
        ds.fieldByName(u"CODIGO").setReadOnly(true);
        DataSource source(&ds);
        DataSetModel model(&source);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
        // setData moves the cursor to the edited row (model row 2 is record 3), puts the dataset
        // in Edit and parses "7,25" with the decimal comma.
        QVERIFY(model.setData(model.index(2, 2), "7,25"));
        QCOMPARE(ds.recNo(), 3);
        QCOMPARE(ds.state(), DataSetState::Edit);
        QCOMPARE(ds.fieldByName(u"VALOR").asFloat(), 7.25);
        QCOMPARE(model.data(model.index(2, 2)).toString(), QStringLiteral("7,25"));
        // Moving to another row posts the pending edit first.
        QVERIFY(model.setData(model.index(0, 1), "OUTRO"));
        QCOMPARE(ds.recNo(), 1);
        // One change counted: the edit of record 3 was posted when the cursor moved, while the
        // edit of record 1 is still pending.
        QCOMPARE(ds.changeCount(), 1);
        // A refused text reaches the guard and changes nothing.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("sete"));
        // The refused text yields false and a warning naming it; ignoreMessage lets the test
        // expect that warning.
        QVERIFY(!model.setData(model.index(0, 2), "sete"));
        QCOMPARE(ds.fieldByName(u"VALOR").asFloat(), 1.5);
        // Typed numbers follow the format; an editor's number is taken as it is.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("1\\.5"));
        // Under the Brazilian format the dot is not a decimal point, so "1.5" is refused while
        // "1.234,5" reads as 1234.5.
        QVERIFY(!model.setData(model.index(0, 2), "1.5"));
        QVERIFY(model.setData(model.index(0, 2), "1.234,5"));
        QCOMPARE(ds.fieldByName(u"VALOR").asFloat(), 1234.5);
        // A double arrives as a number and skips text parsing.
        QVERIFY(model.setData(model.index(0, 2), 2.75));
        QCOMPARE(ds.fieldByName(u"VALOR").asFloat(), 2.75);
    }

    void servesSnapshotWhileControlsDisabled()
    {
        DataSet ds;
        ds.loadFromPacket(flatPacket(3));
        DataSource source(&ds);
        DataSetModel model(&source);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Reading row 0 now is what lets the snapshot serve it once controls are disabled.
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("N1"));
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        // While controls are disabled, the model keeps serving what it last showed and emits no
        // reset, whatever the dataset does.
        ds.disableControls();
        ds.edit();
        ds.fieldByName(u"NOME").setValue("OUTRO");
        ds.post();
        ds.append();
        ds.fieldByName(u"CODIGO").setValue(4);
        ds.post();
        // Still three rows though one was appended, and row 0 keeps its old text.
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("N1")); // last shown
        QVERIFY(!model.data(model.index(1, 1)).isValid());                        // never shown: not read now
        QCOMPARE(reset.count(), 0);

        ds.enableControls();
        // Enabling controls brings one reset, after which the model shows the appended row and the
        // new text.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("OUTRO"));
    }

    void opensAndClosesWithOneResetEach()
    {
        // An open tells "active" and "data changed": the views rebuild their rows once.
        DataSet ds;
        ds.loadFromPacket(flatPacket(3));
        DataSource source(&ds);
        DataSetModel model(&source);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // whoever acts on the open (a column's delegate set, say) finds the columns and rows
        int colunasVistas = -1, linhasVistas = -1;
        // Reads the model at the moment the dataset reports itself active, to check that columns
        // and rows are already in place then.
        connect(&source, &DataSource::activeChanged, &model, [&](bool ativo) {
            if (ativo) {
                colunasVistas = model.columnCount();
                linhasVistas = model.rowCount();
            }
        });
        ds.close();
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(reset.count() >= 1);
        reset.clear();
        ds.loadFromPacket(flatPacket(5));
        // Reopening yields exactly one reset, even though both "active" and "data changed" are
        // told.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(colunasVistas, 4);
        QCOMPARE(linhasVistas, 5);
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(model.data(model.index(4, 1)).toString(), QStringLiteral("N5"));
        QCOMPARE(model.currentRow(), 0);
        ds.last();
        // Appending after the last row adds a model row that cancel removes again.
        ds.append();
        QCOMPARE(model.rowCount(), 6);
        ds.cancel();
        QCOMPARE(model.rowCount(), 5);
    }

    void snapshotKeepsTheRecentScreensOnly()
    {
        // Scrolling through a large dataset must not keep a copy of every cell ever shown.
        DataSet ds;
        ds.loadFromPacket(flatPacket(100000));
        DataSource source(&ds);
        DataSetModel model(&source);
        // Reads every row's NOME once, so every row has been shown before controls are disabled.
        for (int r = 0; r < 100000; ++r)
            model.data(model.index(r, 1));
        ds.disableControls();
        QCOMPARE(model.data(model.index(99999, 1)).toString(), QStringLiteral("N100000"));
        QCOMPARE(model.data(model.index(99000, 1)).toString(), QStringLiteral("N99001"));
        // Rows read most recently are still served, but row 0, read long before, is not kept.
        QVERIFY(!model.data(model.index(0, 1)).isValid());
        ds.enableControls();
    }

    void snapshotForgetsTheListBeforeAReload()
    {
        // A list read again, with the same columns or others, shows nothing of the one before.
        DataSet ds;
        ds.loadFromPacket(flatPacket(3));
        DataSource source(&ds);
        DataSetModel model(&source);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("N1"));
        QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("N2"));

        DataPacket outra = flatPacket(3);
        outra.rows[0].values[1] = QStringLiteral("NOVO");
        ds.loadFromPacket(outra);
        // Row 0 is read again after the reload, so the snapshot holds its new text.
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("NOVO"));
        ds.disableControls();
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("NOVO"));
        // Row 1 was read only before the reload, and that older text is not served.
        QVERIFY(!model.data(model.index(1, 1)).isValid()); // shown before the reload only
        ds.enableControls();

        DataPacket estreita = flatPacket(3);
        // Drops the last two field definitions, leaving CODIGO and NOME, and cuts each row to
        // match.
        estreita.def.fields.remove(2, 2);
        for (PacketRow& r : estreita.rows)
            r.values.resize(2);
        ds.loadFromPacket(estreita);
        QCOMPARE(model.columnCount(), 2);
        ds.disableControls();
        // Column 1 still exists after the narrower reload, yet the text read before it is not
        // served.
        QVERIFY(!model.data(model.index(0, 1)).isValid());
        ds.enableControls();
        // With controls on again, the cell is read live.
        QCOMPARE(model.data(model.index(2, 1)).toString(), QStringLiteral("N3"));
    }
};

QTEST_GUILESS_MAIN(TestDataSetModel)
#include "tst_dataset_model.moc"
