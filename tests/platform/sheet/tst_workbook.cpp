// The workbook model, the texts cells show, spreadsheet serial dates and the clipboard's
// tab-separated text.
#include "CellText.h"
#include "ClipboardText.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "Workbook.h"

#include <QSignalSpy>
#include <QTest>

using namespace mv::sheet;

class TestWorkbook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sheetsByNameAndSparseCells()
    {
        Workbook book;
        QCOMPARE(book.sheetCount(), 1);
        book.renameActiveSheet(QStringLiteral("OS"));
        Sheet& second = book.addSheet(QStringLiteral("Outra"));
        QCOMPARE(book.indexOf(QStringLiteral("os")), 0); // names compare as spreadsheets do
        QCOMPARE(book.sheetByName(QStringLiteral("OUTRA")), &second);
        // A name that differs from an existing one only in case is a duplicate, whether it comes
        // from an add or a rename.
        QVERIFY_THROWS_EXCEPTION(mv::EListError, book.addSheet(QStringLiteral("os")));
        QVERIFY_THROWS_EXCEPTION(mv::EListError, book.renameSheet(1, QStringLiteral("OS")));

        Sheet& s = book.sheet(0);
        // An empty sheet reports -1 as its last row, one below the first index, 0.
        QCOMPARE(s.lastRow(), -1);
        s.setText(200, 130, QStringLiteral("longe"));
        QCOMPARE(s.lastRow(), 200);
        QCOMPARE(s.lastCol(), 130);
        // Cells are stored sparsely: writing (200,130) creates one cell, not the rows and columns
        // before it.
        QCOMPARE(s.cells().size(), 1);
        QVERIFY(!s.cellExists(0, 0));
        QVERIFY(s.text(0, 0).isEmpty());
        // A style alone creates a cell, and that cell holds no text.
        s.setBackground(1, 1, Qt::yellow);
        QVERIFY(s.cellExists(1, 1));
        QVERIFY(s.text(1, 1).isEmpty());
        // removing the farthest cell brings the extent back
        s.putCell(200, 130, nullptr);
        // Before the removal the extent was 200 by 130. Afterwards only the styled cell at (1,1)
        // remains, so it sets both limits.
        QCOMPARE(s.lastRow(), 1);
        QCOMPARE(s.lastCol(), 1);

        // clear leaves a single empty sheet named by its argument.
        book.clear(QStringLiteral("Serviços"));
        QCOMPARE(book.sheetCount(), 1);
        QCOMPARE(book.activeSheet().name(), QStringLiteral("Serviços"));
        QCOMPARE(book.activeSheet().lastRow(), -1);
    }

    void changesAreAnnouncedOncePerBatch()
    {
        Workbook book;
        QSignalSpy changed(&book, &Workbook::sheetChanged);
        // Arguments 1 and 2 of sheetChanged carry the row and column of the single cell that was
        // set.
        book.sheet(0).setValue(2, 3, 12.0);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(1).toInt(), 2);
        QCOMPARE(changed.at(0).at(2).toInt(), 3);
        changed.clear();
        // Between beginUpdate and endUpdate no signal is sent. endUpdate then sends one for the
        // whole batch with row -1, instead of naming the ten bold cells one by one.
        book.beginUpdate();
        for (int c = 0; c < 10; ++c)
            book.sheet(0).setBold(0, c, true);
        QCOMPARE(changed.size(), 0);
        book.endUpdate();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(1).toInt(), -1);
    }

    void replaceWithTakesTheOtherSheets()
    {
        Workbook book, loaded;
        loaded.renameActiveSheet(QStringLiteral("A"));
        loaded.addSheet(QStringLiteral("B")).setText(0, 0, QStringLiteral("b"));
        loaded.setActiveIndex(1);
        QSignalSpy structure(&book, &Workbook::structureChanged);
        // replaceWith takes over the other book's sheets and its active index, and announces the
        // new structure once.
        book.replaceWith(loaded);
        QCOMPARE(structure.size(), 1);
        QCOMPARE(book.sheetCount(), 2);
        QCOMPARE(book.activeIndex(), 1);
        QCOMPARE(book.activeSheet().text(0, 0), QStringLiteral("b"));
        // changes of the taken sheets are announced by their new owner
        QSignalSpy changed(&book, &Workbook::sheetChanged);
        book.sheet(1).setText(1, 1, QStringLiteral("x"));
        QCOMPARE(changed.size(), 1);
        // The source is left with one sheet after giving its sheets away.
        QCOMPARE(loaded.sheetCount(), 1);
    }

    // Numbers follow the Brazilian settings: a comma before the decimals, no decimals on whole
    // numbers, and no grouping or exponent even at 13 digits. A null variant gives empty text.
    void cellTexts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << QVariant(12.0) << "12";
        QTest::newRow("whole negative") << QVariant(-3.0) << "-3";
        QTest::newRow("zero") << QVariant(0.0) << "0";
        QTest::newRow("fraction") << QVariant(12.5) << "12,5";
        QTest::newRow("small fraction") << QVariant(0.1) << "0,1";
        QTest::newRow("large whole") << QVariant(1234567890123.0) << "1234567890123";
        QTest::newRow("date") << QVariant(mv::data::makeDateTime(QDate(2025, 6, 10))) << "10/06/2025";
        QTest::newRow("date and time") << QVariant(mv::data::makeDateTime(QDate(2025, 6, 10), QTime(8, 30))) << "10/06/2025 08:30:00";
        QTest::newRow("time") << QVariant(QTime(14, 5, 9)) << "14:05:09";
        QTest::newRow("true") << QVariant(true) << "VERDADEIRO";
        QTest::newRow("text") << QVariant(QStringLiteral("12a")) << "12a";
        QTest::newRow("none") << QVariant() << "";
    }
    void cellTexts()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(cellText(value, mv::data::FormatSettings::brazilian()), text);
    }

    void serialDates_data()
    {
        QTest::addColumn<double>("serial");
        QTest::addColumn<bool>("system1904");
        QTest::addColumn<QString>("text");
        // 45818 in the 1900 system and 44356 in the 1904 system give the same day, because the two
        // systems start 45818 − 44356 = 1462 days apart.
        QTest::newRow("1900 ordinary") << 45818.0 << false << "10/06/2025";
        QTest::newRow("1900 with time") << 45818.75 << false << "10/06/2025 18:00:00";
        QTest::newRow("1900 first day") << 1.0 << false << "01/01/1900";
        // Serials 59 and 61 lie on either side of serial 60, a leap day the 1900 system counts
        // though it never existed, so 61 lands one calendar day after 59.
        QTest::newRow("1900 before the false leap day") << 59.0 << false << "28/02/1900";
        QTest::newRow("1900 after the false leap day") << 61.0 << false << "01/03/1900";
        // A serial below 1 has no day part and shows as a time only: 0.5 is noon.
        QTest::newRow("1900 time only") << 0.5 << false << "12:00:00";
        QTest::newRow("1904 day zero") << 0.0 << true << "01/01/1904";
        QTest::newRow("1904 ordinary") << 44356.0 << true << "10/06/2025";
        // 45818.9999999999 is a hair short of a whole day and rounds up to the next midnight,
        // which shows as a date with no time.
        QTest::newRow("rounding up to the next day") << 45818.9999999999 << false << "11/06/2025";
        // A negative serial, or one too large for the converter, gives empty text.
        QTest::newRow("negative") << -1.0 << false << "";
        QTest::newRow("past 9999") << 2958466.0 << false << "";
    }
    void serialDates()
    {
        QFETCH(double, serial);
        QFETCH(bool, system1904);
        QFETCH(QString, text);
        QCOMPARE(cellText(fromSerial(serial, system1904), mv::data::FormatSettings::brazilian()), text);
    }

    // A field holding a tab or a line break, or starting with a quote, is quoted with its inner
    // quotes doubled; a quote in mid-field, as in meio"aspa, is left alone. Every row ends with
    // "\n", and empty fields still get their tabs.
    void tabSeparatedText_data()
    {
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QList<QStringList>{{"a", "b"}, {"", "d"}} << "a\tb\n\td\n";
        QTest::newRow("tab, break and quote quoted")
            << QList<QStringList>{{"x\ty", "linha\nquebrada", "\"aspas\"", "meio\"aspa"}}
            << "\"x\ty\"\t\"linha\nquebrada\"\t\"\"\"aspas\"\"\"\tmeio\"aspa\n";
        QTest::newRow("empty cells kept") << QList<QStringList>{{"", "", "c"}} << "\t\tc\n";
    }
    // Both directions are checked on the same pair, so the text parses back into exactly the rows
    // it came from.
    void tabSeparatedText()
    {
        QFETCH(QList<QStringList>, rows);
        QFETCH(QString, text);
        QCOMPARE(toTabSeparated(rows), text);
        QCOMPARE(fromTabSeparated(text), rows);
    }

    void tabSeparatedFromOtherPrograms()
    {
        // CR LF line ends and no break after the last line
        QCOMPARE(fromTabSeparated(QStringLiteral("1\t2\r\n3\t4")), (QList<QStringList>{{"1", "2"}, {"3", "4"}}));
        // An empty text yields no rows at all, not one row with an empty cell.
        QCOMPARE(fromTabSeparated(QString()), QList<QStringList>{});
        QCOMPARE(fromTabSeparated(QStringLiteral("só\n")), QList<QStringList>{{"só"}});
    }
};

QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
