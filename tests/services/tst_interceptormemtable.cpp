// The mirror table: both copy directions in every mode, the whole-code match, the restore on
// failure, the one-level enable, the reload, and the process hours.

#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Consts.h"
#include "Zarvik.Melvane.Funcoes.Projeto.h"
#include "uInterceptorMemtable.h"

#include "FormatSettings.h"

#include <QtTest>
#include <cmath>
#include <map>

using mv::data::FieldKind;
using mv::data::FieldType;

namespace {
// Builds the linked pair the tests drive: a memory table whose quantity is a 20-character string
// and whose TASK_CAPTION is calculated, and a mirror whose quantity is a float and whose
// TASK_CAPTION is a plain column, so every copy has to convert the quantity and skip the
// calculated field.
struct Pair {
    Pair()
    {
        table.addField(QStringLiteral("COD_OS_COMPLETO"), FieldType::String, 13);
        table.addField(QStringLiteral("QTDE_PECAS"), FieldType::String, 20);
        table.addField(QStringLiteral("SUBTITULO"), FieldType::String, 100);
        table.addField(QStringLiteral("PRJ_TASKLINKSFIELD"), FieldType::Blob);
        table.addField(QStringLiteral("TASK_CAPTION"), FieldType::String, FieldKind::Calculated, 250);
        // The calc handler fills TASK_CAPTION with "CALC" on the table only; after a copy the
        // mirror's column must still be null, as tableToMirrorByMode checks.
        table.events.onCalcFields = [](mv::data::DataSet& ds) {
            ds.fieldByName(u"TASK_CAPTION").setValue(QStringLiteral("CALC"));
        };
        table.createDataSet();
        mirror.setNomeTabela(QStringLiteral("TOS_AUX"));
        mirror.addField(QStringLiteral("COD_OS_COMPLETO"), FieldType::String, 13);
        mirror.addField(QStringLiteral("QTDE_PECAS"), FieldType::Float);
        mirror.addField(QStringLiteral("SUBTITULO"), FieldType::String, 100);
        mirror.addField(QStringLiteral("PRJ_TASKLINKSFIELD"), FieldType::Blob);
        mirror.addField(QStringLiteral("TASK_CAPTION"), FieldType::String, 250);
        mirror.createDataSet();
        // The link is made after both data sets are created; the copy methods below read it, and a
        // table without a linked mirror copies nothing.
        table.SetMirrorTable(&mirror);
    }
    // Appends and posts one row; qtde is a QVariant so callers can pass a double for the mirror, a
    // string for the table, or an empty QString for a row without quantity.
    static void add(mv::data::DataSet& ds, const QString& code, const QVariant& qtde, const QString& sub,
                    const QByteArray& blob = "[]")
    {
        ds.append();
        ds.fieldByName(u"COD_OS_COMPLETO").setValue(code);
        ds.fieldByName(u"QTDE_PECAS").setValue(qtde);
        ds.fieldByName(u"SUBTITULO").setValue(sub);
        ds.fieldByName(u"PRJ_TASKLINKSFIELD").setValue(blob);
        ds.post();
    }
    // Flattens the rows in display order as code=quantity=subtitle joined by '|', so one
    // comparison checks order, count and the converted quantity; for example a mirror float 6.5
    // reads "6.5" and a table string "4" reads "4".
    static QString rows(mv::data::DataSet& ds)
    {
        QStringList out;
        for (int r = 0; r < ds.displayRowCount(); ++r)
            out << ds.valueAt(r, ds.fieldByName(u"COD_OS_COMPLETO")).toString() + QLatin1Char('=')
                       + ds.valueAt(r, ds.fieldByName(u"QTDE_PECAS")).toString() + QLatin1Char('=')
                       + ds.valueAt(r, ds.fieldByName(u"SUBTITULO")).toString();
        return out.join(QLatin1Char('|'));
    }
    TFDMemTable table;
    TMvClientDataSet mirror;
};
} // namespace

class TstInterceptorMemtable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowWithoutQuantityIsNeverCopied();
    void tableToMirrorByMode();
    void wholeCodeMatchOnly();
    void equalRowWritesOnlyBlobs();
    void mirrorToTableGuardsAndSilentAbort();
    void reloadAll();
    void failedCopiesRestoreState();
    void deleteUndoesOneDisableLevel();
    void limparRegistrosNeedsAMirror();
    void horas_data();
    void horas();
};

void TstInterceptorMemtable::rowWithoutQuantityIsNeverCopied()
{
    Pair p;
    Pair::add(p.mirror, QStringLiteral("57/001"), 2.0, QStringLiteral("A"));
    // The table's row has an empty quantity, so no mode and no operation may touch the mirror, not
    // even a delete whose code matches the mirror's row.
    Pair::add(p.table, QStringLiteral("57/001"), QString(), QStringLiteral("B"));
    p.table.setCodigoEtapaParaDeletar(QStringLiteral("57/001"));
    const QString before = Pair::rows(p.mirror);
    // Walks every mode value from tpNormalMode through tpDeleteModeMemTable by casting the int,
    // which relies on those enumerators being contiguous in that order.
    for (int mode = tpNormalMode; mode <= tpDeleteModeMemTable; ++mode)
        for (TTypeOP op : {tpInsert, tpEdit, tpDelete}) {
            p.table.setModoAtual(TTypeModoAtual(mode));
            p.table.AtualizarDadosDataSet(op);
            QCOMPARE(Pair::rows(p.mirror), before);
        }
}

void TstInterceptorMemtable::tableToMirrorByMode()
{
    Pair p;
    Pair::add(p.mirror, QStringLiteral("57/001"), 1.0, QStringLiteral("A"));
    Pair::add(p.table, QStringLiteral("57/001"), QStringLiteral("6,5"), QStringLiteral("B"));
    // Edit of a known code edits it, with the quantity's comma read as the decimal mark.
    p.table.setModoAtual(tpEditModeDataset);
    // In these mode-driven calls tpNone is passed; the mode alone selects insert, edit or delete.
    p.table.AtualizarDadosDataSet(tpNone);
    QCOMPARE(Pair::rows(p.mirror), QStringLiteral("57/001=6.5=B"));
    QCOMPARE(p.mirror.fieldByName(u"TASK_CAPTION").isNull(), true); // calculated fields are never copied
    // Edit of an unknown code appends it.
    Pair::add(p.table, QStringLiteral("57/002"), QStringLiteral("3"), QStringLiteral("C"));
    // The table's current row is now 57/002, the one just appended, so the copy looks that code up
    // in the mirror and finds none.
    p.table.AtualizarDadosDataSet(tpNone);
    QCOMPARE(Pair::rows(p.mirror), QStringLiteral("57/001=6.5=B|57/002=3=C"));
    // Insert mode always appends.
    p.table.setModoAtual(tpInsertModeDataSet);
    p.table.AtualizarDadosDataSet(tpNone);
    // The same 57/002 row is appended again, giving 57/001, 57/002 and a duplicate 57/002.
    QCOMPARE(p.mirror.recordCount(), 3);
    // Delete of an unknown code does nothing; of a known one deletes it.
    p.table.setModoAtual(tpDeleteModeDataSet);
    // The code to delete is set apart from the table's current row; 57/999 is in neither data set.
    p.table.setCodigoEtapaParaDeletar(QStringLiteral("57/999"));
    p.table.AtualizarDadosDataSet(tpNone);
    QCOMPARE(p.mirror.recordCount(), 3);
    p.table.setCodigoEtapaParaDeletar(QStringLiteral("57/001"));
    p.table.AtualizarDadosDataSet(tpNone);
    // Only the 57/001 row goes; both 57/002 rows remain, and the delete leaves the mirror's
    // controls enabled.
    QCOMPARE(Pair::rows(p.mirror), QStringLiteral("57/002=3=C|57/002=3=C"));
    QVERIFY(!p.mirror.controlsDisabled());
    // Loading mode copies nothing.
    p.table.setModoAtual(tpLoadingMode);
    // Even an explicit tpInsert is ignored while loading, so the count stays at 2.
    p.table.AtualizarDadosDataSet(tpInsert);
    QCOMPARE(p.mirror.recordCount(), 2);
}

void TstInterceptorMemtable::wholeCodeMatchOnly()
{
    Pair p;
    Pair::add(p.mirror, QStringLiteral("57/1000"), 1.0, QStringLiteral("OUTRA"));
    Pair::add(p.table, QStringLiteral("57/1000"), QStringLiteral("1"), QStringLiteral("OUTRA"));
    // The table's current row is 57/100, a prefix of the mirror's 57/1000; the edit must not treat
    // them as one code, so 57/100 is appended as a second row.
    Pair::add(p.table, QStringLiteral("57/100"), QStringLiteral("2"), QStringLiteral("ESTA"));
    p.table.setModoAtual(tpEditModeDataset);
    p.table.AtualizarDadosDataSet(tpNone);
    QCOMPARE(Pair::rows(p.mirror), QStringLiteral("57/1000=1=OUTRA|57/100=2=ESTA"));
    // A partial code and an empty code are both tried, each against both copy directions.
    for (const QString& code : {QStringLiteral("57/10"), QString()}) {
        p.table.setModoAtual(tpDeleteModeDataSet);
        p.table.setCodigoEtapaParaDeletar(code);
        p.table.AtualizarDadosDataSet(tpNone);
        // Neither "57/10" nor an empty code removes a mirror row.
        QCOMPARE(p.mirror.recordCount(), 2);
        p.table.setModoAtual(tpDeleteModeMemTable);
        // From the mirror's side a delete whose code matches no table row ends with EAbort, and
        // the table keeps both rows.
        QVERIFY_THROWS_EXCEPTION(mv::EAbort, p.table.AtualizarDadosMemTable(&p.mirror, tpNone));
        QCOMPARE(p.table.recordCount(), 2);
    }
}

void TstInterceptorMemtable::equalRowWritesOnlyBlobs()
{
    Pair p;
    // Same code, quantity and subtitle on both sides, the table's quantity as the string "2.5" and
    // the mirror's as the float 2.5, so after conversion only the blob column is left to write.
    Pair::add(p.mirror, QStringLiteral("57/001"), 2.5, QStringLiteral("A"), "[1]");
    Pair::add(p.table, QStringLiteral("57/001"), QStringLiteral("2.5"), QStringLiteral("A"), "[1]");
    std::map<QString, int> changes;
    for (mv::data::Field* f : p.mirror.fields())
        f->onChange = [&changes](mv::data::Field& field) { ++changes[field.fieldName()]; };
    p.table.setModoAtual(tpEditModeDataset);
    p.table.AtualizarDadosDataSet(tpNone);
    // Any field other than PRJ_TASKLINKSFIELD in the map means the copy rewrote a value that was
    // already equal; an empty map also passes.
    for (const auto& [name, count] : changes)
        QVERIFY2(name == QLatin1String("PRJ_TASKLINKSFIELD"), qPrintable(name));
    // Still one row: the matching code edited the existing row instead of appending.
    QCOMPARE(p.mirror.recordCount(), 1);
}

void TstInterceptorMemtable::mirrorToTableGuardsAndSilentAbort()
{
    Pair p;
    Pair::add(p.mirror, QStringLiteral("57/001"), 4.0, QStringLiteral("A"));
    p.table.setModoAtual(tpInsertModeMemTable);
    // A null source copies nothing, even in insert mode.
    p.table.AtualizarDadosMemTable(nullptr, tpInsert);
    QCOMPARE(p.table.recordCount(), 0);
    p.table.setModoAtual(tpLoadingMode);
    // Loading mode ignores the copy even with a source and tpInsert.
    p.table.AtualizarDadosMemTable(&p.mirror, tpInsert);
    QCOMPARE(p.table.recordCount(), 0);
    p.table.setModoAtual(tpInsertModeMemTable);
    p.table.AtualizarDadosMemTable(&p.mirror, tpNone);
    QCOMPARE(Pair::rows(p.table), QStringLiteral("57/001=4=A")); // the shortest exact decimal
    // Edit of a code the table lacks ends silently.
    p.mirror.edit();
    p.mirror.fieldByName(u"COD_OS_COMPLETO").setValue(QStringLiteral("57/002"));
    p.mirror.post();
    p.table.setModoAtual(tpEditModeMemTable);
    // The mirror's current row now carries 57/002, absent from the table, so edit mode ends with
    // EAbort and writes nothing.
    QVERIFY_THROWS_EXCEPTION(mv::EAbort, p.table.AtualizarDadosMemTable(&p.mirror, tpNone));
    // A mirror row without quantity is not copied in edit mode.
    p.mirror.edit();
    p.mirror.fieldByName(u"COD_OS_COMPLETO").setValue(QStringLiteral("57/001"));
    p.mirror.fieldByName(u"QTDE_PECAS").setValue(QVariant());
    p.mirror.fieldByName(u"SUBTITULO").setValue(QStringLiteral("Z"));
    p.mirror.post();
    // The code is back at 57/001 but the quantity is null, so the subtitle Z must not reach the
    // table.
    p.table.AtualizarDadosMemTable(&p.mirror, tpNone);
    QCOMPARE(Pair::rows(p.table), QStringLiteral("57/001=4=A"));
    // Without a mirror linked nothing happens.
    TFDMemTable lonely;
    lonely.addField(QStringLiteral("COD_OS_COMPLETO"), FieldType::String, 13);
    lonely.createDataSet();
    lonely.setModoAtual(tpInsertModeMemTable);
    // SetMirrorTable was never called on lonely, so even with a source passed in insert mode it
    // stays empty.
    lonely.AtualizarDadosMemTable(&p.mirror, tpInsert);
    QCOMPARE(lonely.recordCount(), 0);
    QVERIFY(!lonely.MirrorMode());
    lonely.SetMirrorTable(nullptr);
    QVERIFY(!lonely.MirrorMode());
}

void TstInterceptorMemtable::reloadAll()
{
    Pair p;
    Pair::add(p.table, QStringLiteral("57/009"), QStringLiteral("1"), QStringLiteral("VELHA"));
    // With the mirror still empty a reload clears the table's own row 57/009 and leaves the mode
    // at tpLoadingMode.
    p.table.AtualizarDadosMemTable(&p.mirror, tpInsertAll);
    QCOMPARE(p.table.recordCount(), 0);
    QCOMPARE(p.table.ModoAtual(), tpLoadingMode);

    // Back to normal mode, so the second reload must set tpLoadingMode again by itself.
    p.table.setModoAtual(tpNormalMode);
    Pair::add(p.mirror, QStringLiteral("57/003"), 1.25, QStringLiteral("C"));
    Pair::add(p.mirror, QStringLiteral("57/001"), 6.5, QStringLiteral("A"));
    Pair::add(p.mirror, QStringLiteral("57/002"), 0.1, QStringLiteral("B"));
    // The source watches the table so the reload's view notifications can be counted.
    mv::data::DataSource source(&p.table);
    int resets = 0, inserts = 0;
    connect(&source, &mv::data::DataSource::dataSetChanged, this, [&] { ++resets; });
    connect(&source, &mv::data::DataSource::rowsInserted, this, [&] { ++inserts; });
    p.table.AtualizarDadosMemTable(&p.mirror, tpInsertAll);
    // Rows arrive in the mirror's order, not sorted by code, and 0.1 keeps its short decimal form
    // in the string column.
    QCOMPARE(Pair::rows(p.table), QStringLiteral("57/003=1.25=C|57/001=6.5=A|57/002=0.1=B"));
    // Both data sets end positioned on their first record.
    QCOMPARE(p.table.recNo(), 1);
    QCOMPARE(p.mirror.recNo(), 1);
    QCOMPARE(p.table.ModoAtual(), tpLoadingMode);
    QVERIFY(!p.mirror.controlsDisabled());
    QVERIFY(!p.table.controlsDisabled());
    QCOMPARE(inserts, 0); // the batch: views hear of the reload once
    // At least one reset reaches the views in place of one insert signal per row.
    QVERIFY(resets >= 1);
}

void TstInterceptorMemtable::failedCopiesRestoreState()
{
    Pair p;
    // The mirror refuses the post (a required field left empty).
    p.mirror.fieldByName(u"SUBTITULO").setRequired(true);
    Pair::add(p.table, QStringLiteral("57/001"), QStringLiteral("1"), QString());
    p.table.setModoAtual(tpInsertModeDataSet);
    // The failure surfaces as EInformationException; the mirror must be back in Browse with no
    // half-appended row and its controls enabled again.
    QVERIFY_THROWS_EXCEPTION(EInformationException, p.table.AtualizarDadosDataSet(tpNone));
    QCOMPARE(p.mirror.state(), mv::data::DataSetState::Browse);
    QCOMPARE(p.mirror.recordCount(), 0);
    QVERIFY(!p.mirror.controlsDisabled());
    p.mirror.fieldByName(u"SUBTITULO").setRequired(false);

    // The table refuses the post.
    Pair::add(p.mirror, QStringLiteral("57/002"), 1.0, QStringLiteral("B"));
    // Throwing from beforePost makes the table's post fail during a mirror-to-table insert.
    p.table.events.beforePost = [](mv::data::DataSet&) { throw mv::EDatabaseError(QStringLiteral("recusado")); };
    p.table.setModoAtual(tpInsertModeMemTable);
    QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, p.table.AtualizarDadosMemTable(&p.mirror, tpNone));
    QCOMPARE(p.table.state(), mv::data::DataSetState::Browse);
    // Only the row 57/001 appended before the failure remains; the failed insert leaves no row
    // behind.
    QCOMPARE(p.table.recordCount(), 1);
    QVERIFY(!p.mirror.controlsDisabled());
    p.table.events.beforePost = nullptr;

    // A field of the table the mirror lacks.
    Pair q;
    // The pair's own mirror is closed and the table relinked to narrow, which lacks SUBTITULO,
    // PRJ_TASKLINKSFIELD and TASK_CAPTION.
    q.mirror.close();
    TMvClientDataSet narrow;
    narrow.setNomeTabela(QStringLiteral("TOS_AUX"));
    narrow.addField(QStringLiteral("COD_OS_COMPLETO"), FieldType::String, 13);
    narrow.addField(QStringLiteral("QTDE_PECAS"), FieldType::Float);
    narrow.createDataSet();
    q.table.SetMirrorTable(&narrow);
    Pair::add(q.table, QStringLiteral("57/001"), QStringLiteral("1"), QStringLiteral("A"));
    q.table.setModoAtual(tpInsertModeDataSet);
    // Copying a table field the mirror lacks raises EFieldNotFound, and the mirror is left empty,
    // in Browse and with controls enabled.
    QVERIFY_THROWS_EXCEPTION(mv::EFieldNotFound, q.table.AtualizarDadosDataSet(tpNone));
    QCOMPARE(narrow.recordCount(), 0);
    QCOMPARE(narrow.state(), mv::data::DataSetState::Browse);
    QVERIFY(!narrow.controlsDisabled());
}

void TstInterceptorMemtable::deleteUndoesOneDisableLevel()
{
    Pair p;
    Pair::add(p.table, QStringLiteral("57/001"), QStringLiteral("1"), QStringLiteral("A"));
    Pair::add(p.table, QStringLiteral("57/002"), QStringLiteral("1"), QStringLiteral("B"));
    Pair::add(p.table, QStringLiteral("57/003"), QStringLiteral("1"), QStringLiteral("C"));
    mv::data::DataSource source(&p.table);
    QList<int> removed;
    connect(&source, &mv::data::DataSource::rowsRemoved, this, [&](int first, int) { removed << first; });
    // The editor's grid delete: the table's controls are disabled once; the views still see it.
    p.table.disableControls();
    p.table.setModoAtual(tpDeleteModeMemTable);
    p.table.setCodigoEtapaParaDeletar(QStringLiteral("57/002"));
    p.table.AtualizarDadosMemTable(&p.mirror, tpNone);
    // The views hear of the removal at row 1, the position of 57/002, so the notification was not
    // swallowed.
    QCOMPARE(removed, QList<int>{1});
    QVERIFY(!p.table.controlsDisabled());
    // At zero it stays at zero: one disable disables again.
    p.table.setCodigoEtapaParaDeletar(QStringLiteral("57/003"));
    // Deleting with the controls already enabled does not push the level below zero: afterwards a
    // single disable disables and a single enable re-enables.
    p.table.AtualizarDadosMemTable(&p.mirror, tpNone);
    p.table.disableControls();
    QVERIFY(p.table.controlsDisabled());
    p.table.enableControls();
    QVERIFY(!p.table.controlsDisabled());
    // Of the three rows only 57/001 is left.
    QCOMPARE(Pair::rows(p.table), QStringLiteral("57/001=1=A"));
}

void TstInterceptorMemtable::limparRegistrosNeedsAMirror()
{
    TFDMemTable t;
    t.addField(QStringLiteral("COD_OS_COMPLETO"), FieldType::String, 13);
    t.createDataSet();
    t.append();
    t.fieldByName(u"COD_OS_COMPLETO").setValue(QStringLiteral("57/001"));
    t.post();
    // With no mirror linked the clear does nothing and the row stays.
    t.LimparRegistros();
    QCOMPARE(t.recordCount(), 1);
    TMvClientDataSet mirror;
    t.SetMirrorTable(&mirror);
    QVERIFY(t.MirrorMode());
    // Once a mirror is linked, even one with no fields, the clear empties the table and leaves it
    // open.
    t.LimparRegistros();
    QVERIFY(t.active());
    QCOMPARE(t.recordCount(), 0);
}

void TstInterceptorMemtable::horas_data()
{
    // The setup as stored: a day count whose fraction is the time of day.
    QTest::addColumn<double>("dias");
    QTest::addColumn<double>("qtde");
    QTest::addColumn<double>("hrsUni");
    QTest::addColumn<double>("expected");
    // One hour as a fraction of a day.
    const double hora = 1.0 / 24;
    // 1.5 hours stored plus 4 units of 0.5 hours gives 1.5 + 2 = 3.5.
    QTest::newRow("1:30 + 4 x 0.5") << 1.5 * hora << 4.0 << 0.5 << 3.5;
    // 30.9 seconds count as 30, which is 30 / 3600 = 1/120 of an hour.
    QTest::newRow("milliseconds dropped") << 30.9 / 86400 << 1.0 << 0.0 << 1.0 / 120;
    // Two days and one hour give only the hour.
    QTest::newRow("date part dropped") << 2 + hora << 1.0 << 0.0 << 1.0;
    QTest::newRow("zero") << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("negative hours per unit") << 0.0 << 2.0 << -0.5 << -1.0;
    // A stored whole day reads as 0:00, so with no hours per unit the result is 0.
    QTest::newRow("24:00 stored") << 1.0 << 1.0 << 0.0 << 0.0;
    // One day and two hours read as 2 hours, plus 3 units of 1 hour gives 5.
    QTest::newRow("26:00 stored") << 1 + 2 * hora << 3.0 << 1.0 << 5.0;
    // One hour before zero is expected to count as 1 hour: the sign does not carry into the time.
    QTest::newRow("negative stored setup") << -hora << 1.0 << 0.0 << 1.0;
    // The quarter day of -1.25 is expected to count as 6 hours.
    QTest::newRow("negative day with time") << -1.25 << 0.0 << 0.0 << 6.0;
    // The half day gives 12 hours.
    QTest::newRow("last date") << 2958465.5 << 0.0 << 0.0 << 12.0;
    // Beyond the date range the setup counts zero, leaving only 1 x 2 hours.
    QTest::newRow("beyond the dates") << 3e6 + 0.5 << 1.0 << 2.0 << 2.0;
    // 1e9 units of one hour plus the half day's 12 hours.
    QTest::newRow("huge quantity") << 0.5 << 1e9 << 1.0 << 1e9 + 12;
    // A NaN setup counts zero, leaving 1 x 1 hour.
    QTest::newRow("not a number") << std::nan("") << 1.0 << 1.0 << 1.0;
}

void TstInterceptorMemtable::horas()
{
    QFETCH(double, dias);
    QFETCH(double, qtde);
    QFETCH(double, hrsUni);
    QFETCH(double, expected);
    // Both overloads read the stored setup as the field does, and count the same.
    const double porData = CalcularHorasEstimadas(qtde, mv::data::fromDayNumber(dias), hrsUni);
    const double porDias = CalcularHorasEstimadas(qtde, dias, hrsUni);
    // The tolerance is relative, 1e-9 of the expected value, and an absolute 1e-9 when the
    // expected value is below 1.
    QVERIFY2(qAbs(porData - expected) < 1e-9 * std::max(1.0, qAbs(expected)), qPrintable(QString::number(porData)));
    QVERIFY2(qAbs(porDias - expected) < 1e-9 * std::max(1.0, qAbs(expected)), qPrintable(QString::number(porDias)));
}

QTEST_MAIN(TstInterceptorMemtable)
#include "tst_interceptormemtable.moc"
