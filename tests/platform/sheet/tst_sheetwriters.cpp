// Saving a workbook and reading it back: .xlsx keeps every sheet's values, bold, font colours,
// backgrounds and frozen first row; .xls keeps the sheets' values.
#include "FormatSettings.h"
#include "SheetFiles.h"
#include "Workbook.h"

#include "Exceptions.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace mv::sheet;

namespace {

// Builds the same two-sheet book for several tests. The first sheet gets bold headers, a number, a
// date, a date with a time, red text on a coloured fill and a style-only cell at (5,5). The second
// sheet reaches row 300, column 40, and is made active so a round trip can show that the active
// index survives.
void fill(Workbook& book)
{
    book.renameActiveSheet(QStringLiteral("OS"));
    Sheet& os = book.sheet(0);
    os.setFirstRowFrozen(true);
    os.setText(0, 0, QStringLiteral("Sequência"));
    os.setBold(0, 0, true);
    os.setText(0, 1, QStringLiteral("Descrição"));
    os.setBold(0, 1, true);
    os.setValue(1, 0, 1.0);
    os.setText(1, 1, QStringLiteral("PEÇA A"));
    os.setFontColor(1, 1, QColor(0xFF, 0x00, 0x00));
    os.setBackground(1, 1, QColor(0xF3, 0xEB, 0xA3));
    os.setValue(2, 0, 12.5);
    os.setValue(2, 1, mv::data::makeDateTime(QDate(2025, 6, 10)));
    os.setValue(2, 2, mv::data::makeDateTime(QDate(2025, 6, 10), QTime(8, 30)));
    os.setBackground(5, 5, QColor(0x68, 0x5F, 0xFF)); // a coloured empty cell
    Sheet& other = book.addSheet(QStringLiteral("Serviços"));
    other.setText(0, 0, QStringLiteral("só"));
    other.setBold(0, 0, true);
    other.setText(300, 40, QStringLiteral("longe"));
    book.setActiveIndex(1);
}

// Lists each cell that has text as "row,col=text", sorted, so two sheets compare equal whatever
// order their cells iterate in. Cells with an empty text field, such as style-only cells, are left
// out.
QStringList texts(const Sheet& s)
{
    QStringList out;
    for (auto it = s.cells().cbegin(); it != s.cells().cend(); ++it)
        if (!it->text.isEmpty())
            out << QStringLiteral("%1,%2=%3").arg(Sheet::rowOf(it.key())).arg(Sheet::colOf(it.key())).arg(it->text);
    out.sort();
    return out;
}

} // namespace

class TestSheetWriters : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    // Writes the filled book to .xlsx and reads it into a second book. Names, texts and frozen
    // rows are compared on both sheets before styles are checked cell by cell on the first.
    void xlsxKeepsValuesStylesAndTheFrozenRow()
    {
        Workbook book, back;
        fill(book);
        // Only this test adds a boolean cell, so the .xlsx writer also gets a value of that type.
        book.sheet(0).setValue(2, 3, true);
        const QString path = m_dir.filePath(QStringLiteral("export.xlsx"));
        writeWorkbook(book, path);
        readWorkbook(path, back);
        QCOMPARE(back.sheetCount(), 2);
        QCOMPARE(back.activeIndex(), 1);
        for (int s = 0; s < 2; ++s) {
            QCOMPARE(back.sheet(s).name(), book.sheet(s).name());
            QCOMPARE(texts(back.sheet(s)), texts(book.sheet(s)));
            QCOMPARE(back.sheet(s).firstRowFrozen(), book.sheet(s).firstRowFrozen());
        }
        const Sheet& os = back.sheet(0);
        QVERIFY(os.cell(0, 0)->bold);
        // Cell (1,0) holds a plain number; it must come back without the bold of the header above
        // it or the fill of its neighbour, so styles do not spread across rows or columns.
        QVERIFY(!os.cell(1, 0)->bold);
        QCOMPARE(os.cell(1, 1)->fontColor, QColor(0xFF, 0x00, 0x00));
        QCOMPARE(os.cell(1, 1)->background, QColor(0xF3, 0xEB, 0xA3));
        QVERIFY(!os.cell(1, 0)->background.isValid());
        // (5,5) has a fill and no content, and must still be written and read back as a cell.
        QVERIFY(os.cellExists(5, 5));
        QCOMPARE(os.cell(5, 5)->background, QColor(0x68, 0x5F, 0xFF));
        // numbers and dates stay numbers and dates
        QCOMPARE(os.cell(2, 0)->value.typeId(), QMetaType::Double);
        QCOMPARE(os.cell(2, 1)->value.toDateTime(), mv::data::makeDateTime(QDate(2025, 6, 10)));
        QVERIFY(back.sheet(1).cell(0, 0)->bold);
    }

    // For .xls only sheet names and texts are compared; no style is asserted for this format.
    void xlsKeepsEverySheetsValues()
    {
        Workbook book, back;
        fill(book);
        const QString path = m_dir.filePath(QStringLiteral("export.xls"));
        writeWorkbook(book, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file's first four bytes are compared before reading back, so a file written in the
        // .xlsx package under an .xls name fails here.
        QCOMPARE(f.read(4), QByteArray("\xD0\xCF\x11\xE0", 4));
        f.close();
        readWorkbook(path, back);
        QCOMPARE(back.sheetCount(), 2);
        for (int s = 0; s < 2; ++s) {
            QCOMPARE(back.sheet(s).name(), book.sheet(s).name());
            QCOMPARE(texts(back.sheet(s)), texts(book.sheet(s)));
        }
    }

    // Runs the next test once per format, the file column giving the name and so the extension.
    void theDefaultSheetNameReadsBack_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << QStringLiteral("plan1.xlsx");
        QTest::newRow("xls") << QStringLiteral("plan1.xls");
    }
    void theDefaultSheetNameReadsBack()
    {
        // a new book's first sheet keeps its default name; reading it must not take it for a repeat
        QFETCH(QString, file);
        Workbook book, back;
        book.sheet(0).setText(0, 0, QStringLiteral("Cliente"));
        book.addSheet(QStringLiteral("Outra")).setText(1, 1, QStringLiteral("x"));
        const QString path = m_dir.filePath(file);
        writeWorkbook(book, path);
        readWorkbook(path, back);
        QCOMPARE(back.sheetCount(), 2);
        QCOMPARE(back.sheet(0).name(), book.sheet(0).name());
        QCOMPARE(texts(back.sheet(0)), texts(book.sheet(0)));
        QCOMPARE(texts(back.sheet(1)), texts(book.sheet(1)));
    }

    void anyOtherNameIsWrittenAsXlsx()
    {
        Workbook book;
        fill(book);
        const QString path = m_dir.filePath(QStringLiteral("export.planilha"));
        writeWorkbook(book, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // An extension the writer does not know must fall back to .xlsx, whose package is a zip
        // archive beginning with "PK".
        QCOMPARE(f.read(2), QByteArray("PK"));
    }

    void xlsBeyondItsLimitsIsRefusedAndNothingWritten()
    {
        Workbook book;
        // An .xls sheet holds at most 65536 rows, so row 70000 cannot be written in that format.
        book.sheet(0).setText(70000, 0, QStringLiteral("além"));
        const QString path = m_dir.filePath(QStringLiteral("big.xls"));
        QVERIFY_THROWS_EXCEPTION(mv::EFCreateError, writeWorkbook(book, path));
        // The refusal must come before the file is opened, or an empty or partial file would be
        // left behind.
        QVERIFY(!QFile::exists(path));
    }

    // Every test writes into m_dir; if the temporary directory could not be made, none of their
    // paths would be usable.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
};

QTEST_GUILESS_MAIN(TestSheetWriters)
#include "tst_sheetwriters.moc"
