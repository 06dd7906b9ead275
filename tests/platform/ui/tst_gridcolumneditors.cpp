// The grid's time-of-day and RTF-text columns typed into as a user does, the RTF reader and
// writer behind the second, and the decimal spin editor.

#include "DBFloatSpinEdit.h"
#include "DataSet.h"
#include "DataSource.h"
#include "DateTimeValue.h"
#include "Field.h"
#include "RtfText.h"
#include "grid/GridEditorDelegates.h"
#include "grid/GridTableView.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTimeEdit>
#include <QtTest>

using namespace mv;
using data::DataSet;
using data::FieldType;

namespace {

const QString kRtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}"
                                    "{\\*\\generator Msftedit 5.41;}\\viewkind4\\uc1\\pard\\f0\\fs20 Parada acima de \\'e9poca\\par\n"
                                    "Segunda linha \\{ok\\} \\u8364?\\par\n}");

// Builds a two-row dataset and a shown grid whose TEMPO and OBS columns use the time and RTF-text
// delegates, so the tests can click cells at their real screen positions.
struct Fixture {
    DataSet ds;
    data::DataSource source{&ds};
    GridTableView view;

    Fixture()
    {
        ds.addField(QStringLiteral("TEMPO"), FieldType::DateTime);
        ds.addField(QStringLiteral("OBS"), FieldType::Memo);
        ds.createDataSet();
        // Row 0 holds 01:30 on 1899-12-30 (the "day zero" of the test comments) and the RTF
        // document; row 1 holds no time and plain text.
        for (const auto& [tempo, obs] : {std::pair{data::naiveDateTime(QDate(1899, 12, 30), QTime(1, 30)), kRtf},
                                         std::pair{QDateTime(), QStringLiteral("texto simples")}}) {
            ds.append();
            // Skipping the setter leaves TEMPO null on row 1, which is the "row without a time"
            // case in timeOfDayColumn.
            if (tempo.isValid())
                ds.fieldByName(u"TEMPO").setAsDateTime(tempo);
            ds.fieldByName(u"OBS").setAsString(obs);
            ds.post();
        }
        // Makes row 0 current before the view is bound.
        ds.first();
        view.setDataSource(&source);
        view.createColumn(QStringLiteral("TEMPO"));
        view.createColumn(QStringLiteral("OBS"));
        setColumnDelegate(*view.tableView(), QStringLiteral("TEMPO"), new GridTimeDelegate(&view));
        setColumnDelegate(*view.tableView(), QStringLiteral("OBS"), new GridRtfTextDelegate(&view));
        view.resize(640, 300);
        view.show();
        // Clicks need real geometry, so the whole run stops if the window never appears.
        if (!QTest::qWaitForWindowExposed(&view))
            qFatal("view not exposed");
    }
    QTableView* t() const { return view.tableView(); }
    // Goes through the column delegate's displayText when there is one, so the comparison sees the
    // delegate's formatting (a time-only string, or the RTF as flat text) rather than the raw
    // field value.
    QString shown(int row, int column) const
    {
        const QModelIndex i = t()->model()->index(row, column);
        auto* d = qobject_cast<QStyledItemDelegate*>(t()->itemDelegateForColumn(column));
        return d ? d->displayText(i.data(), QLocale()) : i.data().toString();
    }
    // The single click makes the cell current and the double click starts editing. The editor is
    // taken from the focus widget and returned only when it lies inside the table and is not the
    // table itself; otherwise nullptr is returned and the caller's QVERIFY fails.
    QWidget* open(int row, int column)
    {
        const QPoint p = t()->visualRect(t()->model()->index(row, column)).center();
        QTest::mouseClick(t()->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(t()->viewport(), Qt::LeftButton, {}, p);
        QWidget* e = QApplication::focusWidget();
        return e && e != t() && t()->isAncestorOf(e) ? e : nullptr;
    }
};

} // namespace

class TestGridColumnEditors : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rtfReadAndWritten_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("document") << kRtf << QStringLiteral("Parada acima de época\nSegunda linha {ok} €");
        // Text that does not start with an RTF header is passed through unchanged, even when it
        // contains braces.
        QTest::newRow("plain stays") << QStringLiteral("sem {rtf} aqui") << QStringLiteral("sem {rtf} aqui");
        // Leading blanks still let the header be recognised, and \tab is read as a tab character.
        QTest::newRow("blanks before") << QStringLiteral("  {\\rtf1 A\\tab B}") << QStringLiteral("A\tB");
        // Groups that are never closed still give their text when the input ends.
        QTest::newRow("unclosed") << QStringLiteral("{\\rtf1 {\\b negrito") << QStringLiteral("negrito");
        // Nothing inside the \pict group reaches the text.
        QTest::newRow("picture left out") << QStringLiteral("{\\rtf1 antes{\\pict\\pngblip 89504e47}depois}")
                                          << QStringLiteral("antesdepois");
    }
    void rtfReadAndWritten()
    {
        QFETCH(QString, valor);
        QFETCH(QString, texto);
        // Every row is then written and read back: the written form must pass isRtf and read as
        // the same text, the plain rows included.
        QCOMPARE(rtfToPlainText(valor), texto);
        // what is written reads back as the same text
        const QString escrito = plainTextToRtf(texto);
        QVERIFY(isRtf(escrito));
        QCOMPARE(rtfToPlainText(escrito), texto);
    }

    void timeOfDayColumn()
    {
        Fixture f;
        // The day-zero value shows as a time only.
        QCOMPARE(f.shown(0, 0), QStringLiteral("01:30:00"));
        // typed hours replace the time; the day stays day zero
        auto* e = qobject_cast<QTimeEdit*>(f.open(0, 0));
        QVERIFY(e);
        QCOMPARE(e->displayFormat(), QStringLiteral("HH:mm:ss"));
        // With the hour section selected, typing "14" replaces only the hour, so 01:30 becomes
        // 14:30.
        e->setSelectedSection(QDateTimeEdit::HourSection);
        QTest::keyClicks(e, QStringLiteral("14"));
        QTest::keyClick(e, Qt::Key_Return);
        // QTRY_COMPARE polls until the committed value reaches the field.
        QTRY_COMPARE(f.ds.fieldByName(u"TEMPO").asDateTime(), data::naiveDateTime(QDate(1899, 12, 30), QTime(14, 30)));
        // a row without a time gets one on day zero
        f.ds.post();
        auto* vazio = qobject_cast<QTimeEdit*>(f.open(1, 0));
        QVERIFY(vazio);
        // The null time starts at 00:00:00, so typing 45 in the minute section gives 00:45 on day
        // zero.
        vazio->setSelectedSection(QDateTimeEdit::MinuteSection);
        QTest::keyClicks(vazio, QStringLiteral("45"));
        QTest::keyClick(vazio, Qt::Key_Return);
        QTRY_COMPARE(f.ds.fieldByName(u"TEMPO").asDateTime(), data::naiveDateTime(QDate(1899, 12, 30), QTime(0, 45)));
    }

    void rtfTextColumn()
    {
        Fixture f;
        // The two paragraphs are shown on one line, joined by a space.
        QCOMPARE(f.shown(0, 1), QStringLiteral("Parada acima de época Segunda linha {ok} €"));
        // opened and left unchanged, the stored document is not touched
        auto* e = qobject_cast<QLineEdit*>(f.open(0, 1));
        QVERIFY(e);
        QTest::keyClick(e, Qt::Key_Return);
        // There is no change to poll for, so the test waits a fixed time before comparing the
        // stored text exactly with kRtf; any re-encoding would fail this.
        QTest::qWait(50);
        QCOMPARE(f.ds.fieldByName(u"OBS").asString(), kRtf);
        // changed, it is written back as a document holding the new text
        e = qobject_cast<QLineEdit*>(f.open(0, 1));
        QVERIFY(e);
        // Ctrl+A selects the whole text so the typed text replaces it.
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(e, QStringLiteral("Nova nota"));
        QTest::keyClick(e, Qt::Key_Return);
        // The markup written is not fixed by the test, so only its plain text and its RTF form are
        // checked.
        QTRY_COMPARE(rtfToPlainText(f.ds.fieldByName(u"OBS").asString()), QStringLiteral("Nova nota"));
        QVERIFY(isRtf(f.ds.fieldByName(u"OBS").asString()));
        // a plain value stays plain
        f.ds.post();
        e = qobject_cast<QLineEdit*>(f.open(1, 1));
        QVERIFY(e);
        // End puts the cursor after the existing text, so "!" is appended.
        QTest::keyClick(e, Qt::Key_End);
        QTest::keyClicks(e, QStringLiteral("!"));
        QTest::keyClick(e, Qt::Key_Return);
        QTRY_COMPARE(f.ds.fieldByName(u"OBS").asString(), QStringLiteral("texto simples!"));
    }

    void decimalSpinEditor()
    {
        DataSet ds;
        ds.addField(QStringLiteral("FONTE"), FieldType::Float);
        ds.createDataSet();
        ds.append();
        ds.fieldByName(u"FONTE").setAsFloat(1.0);
        ds.post();
        data::DataSource source(&ds);
        DBFloatSpinEdit spin;
        spin.setDataSource(&source);
        spin.setDataField(QStringLiteral("FONTE"));
        spin.show();
        QVERIFY(QTest::qWaitForWindowExposed(&spin));
        // The value is shown with two decimals in the current locale.
        QCOMPARE(spin.text(), QLocale().toString(1.0, 'f', 2));
        // The editor is read-only while the dataset is browsing and becomes editable after edit().
        QVERIFY(spin.isReadOnly()); // browsing
        ds.edit();
        QVERIFY(!spin.isReadOnly());
        spin.setFocus();
        QTest::keyClick(&spin, Qt::Key_Up);
        QTest::keyClick(&spin, Qt::Key_Up);
        // The field changes before any post: the two Up presses take 1.00 to 1.01 and then 1.02.
        QCOMPARE(ds.fieldByName(u"FONTE").asFloat(), 1.02);
        ds.cancel();
        // cancel() restores the field, and the editor follows it back to 1.0.
        QCOMPARE(spin.value(), 1.0);
    }
};

QTEST_MAIN(TestGridColumnEditors)
#include "tst_gridcolumneditors.moc"
