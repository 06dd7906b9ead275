/*
 * Tests the table export code by writing a small model out in CSV, text, HTML, XML, XLS, XLSX and
 * PDF and reading each result back. ExportTable takes a model, or a view through fromView, and
 * gives columns, depth-first rows with their level, display text and, when a value role is set,
 * typed values. The writers in exporter and GridPrinter consume that table; the exportcheck
 * helpers read XLS cells, zip entries, PDF properties and PDF text back for comparison. One model,
 * filled once in initTestCase, serves most tests through table(), and every file lands in a
 * temporary directory that lives as long as the test object. Its rows hold a comma, doubled
 * quotes, a newline, an empty cell and a negative number, so each format's quoting and typing gets
 * exercised.
 */
#include "Exceptions.h"
#include "ExportCheck.h"
#include "export/ExportTable.h"
#include "export/GridPrinter.h"
#include "export/TableWriters.h"

#include <QHeaderView>
#include <QPrinter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace mv;

namespace {

// Role that carries each cell's typed value beside its display text; table() tells ExportTable to
// read it, while the tree and wide-table tests build tables without it.
constexpr int ValueRole = Qt::UserRole + 1;

// Makes a cell with display text, typed value and alignment; the alignment is stored as an int in
// TextAlignmentRole, left and vertically centred by default.
QStandardItem* item(const QString& text, const QVariant& value, Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* i = new QStandardItem(text);
    i->setData(value, ValueRole);
    i->setData(int(a), Qt::TextAlignmentRole);
    return i;
}

/// Three rows: code (int, right), name (text needing quotes), date, amount (double).
void fill(QStandardItemModel& m)
{
    // Accented header text checks that every writer keeps UTF-8 intact.
    m.setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Data"), QStringLiteral("Valor")});
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    m.appendRow({item(QStringLiteral("1"), 1, right), item(QStringLiteral("Torno, CNC"), QStringLiteral("Torno, CNC")),
                 item(QStringLiteral("16/12/2026"), QDate(2026, 12, 16)), item(QStringLiteral("1.234,50"), 1234.5, right)});
    m.appendRow({item(QStringLiteral("2"), 2, right), item(QStringLiteral("Fresa \"grande\""), QStringLiteral("Fresa \"grande\"")),
                 item(QStringLiteral("01/01/2027"), QDate(2027, 1, 1)), item(QStringLiteral("0,25"), 0.25, right)});
    // The third row's date has empty text and an invalid value, giving an empty CSV field and an
    // unset XLS cell.
    m.appendRow({item(QStringLiteral("3"), 3, right), item(QStringLiteral("Solda\nMIG"), QStringLiteral("Solda\nMIG")),
                 item(QString(), QVariant()), item(QStringLiteral("-7"), -7.0, right)});
}

// Returns an empty array when the file can't be opened, so a missing file fails the comparison
// instead of crashing the test.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// dir is created with the test object and removed, with every file written into it, when the
// object is destroyed; model is filled once and only read afterwards.
class TestTableExport : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QStandardItemModel model;

    // Builds a fresh table on each call, with the value role set so the writers get typed values.
    ExportTable table()
    {
        ExportTable t(&model);
        t.setValueRole(ValueRole);
        return t;
    }
    QString file(const QString& name) const { return dir.filePath(name); }

private Q_SLOTS:
    void initTestCase() { fill(model); }

    // The view hides Data, moves Valor to the first visual position and widens Nome to 210.
    void viewGivesVisibleColumnsInVisualOrder()
    {
        QTableView view;
        view.setModel(&model);
        view.setColumnHidden(2, true);
        view.horizontalHeader()->moveSection(3, 0); // Valor first
        view.setColumnWidth(1, 210);
        const ExportTable t = ExportTable::fromView(view);
        QStringList captions;
        for (const auto& c : t.columns())
            captions << c.caption;
        // Export order follows the visual order and drops the hidden column, so Nome, the widened
        // column, ends at index 2; alignment comes from the model, and hiding a column does not
        // change the row count.
        QCOMPARE(captions, (QStringList{QStringLiteral("Valor"), QStringLiteral("Código"), QStringLiteral("Nome")}));
        QCOMPARE(t.columns()[2].width, 210);
        QVERIFY(t.columns()[0].alignment & Qt::AlignRight);
        QCOMPARE(t.rows().size(), size_t(3));
    }

    // A two-level tree: A with children A1 and A2, then B.
    void treeRowsComeDepthFirstWithTheirLevel()
    {
        QStandardItemModel tree;
        auto* a = new QStandardItem(QStringLiteral("A"));
        a->appendRow(new QStandardItem(QStringLiteral("A1")));
        a->appendRow(new QStandardItem(QStringLiteral("A2")));
        tree.appendRow(a);
        tree.appendRow(new QStandardItem(QStringLiteral("B")));
        const ExportTable t(&tree);
        QStringList seen;
        for (const auto& r : t.rows())
            seen << t.text(r, 0) + QString::number(r.level);
        // Each string is the text plus the level: A at level 0 gives "A0", its child A1 at level 1
        // gives "A11"; children come right after their parent.
        QCOMPARE(seen, (QStringList{QStringLiteral("A0"), QStringLiteral("A11"), QStringLiteral("A21"), QStringLiteral("B0")}));
        QVERIFY(t.rows()[0].hasChildren);
    }

    // CSV uses display text: fields holding a comma, a quote or a newline are quoted, inner quotes
    // are doubled, records end in CRLF while a newline inside a field stays LF, and the empty date
    // gives an empty field.
    void csvQuotesAsRfc4180()
    {
        exporter::writeCsv(table(), file(QStringLiteral("a.csv")));
        const QByteArray bytes = readAll(file(QStringLiteral("a.csv")));
        // UTF-8 byte order mark; the comparison below skips its three bytes.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(QString::fromUtf8(bytes.mid(3)),
                 QStringLiteral("Código,Nome,Data,Valor\r\n"
                                "1,\"Torno, CNC\",16/12/2026,\"1.234,50\"\r\n"
                                "2,\"Fresa \"\"grande\"\"\",01/01/2027,\"0,25\"\r\n"
                                "3,\"Solda\nMIG\",,-7\r\n"));
    }

    void textHtmlAndXmlHoldEveryCell()
    {
        exporter::writeText(table(), file(QStringLiteral("a.txt")));
        const QStringList lines = QString::fromUtf8(readAll(file(QStringLiteral("a.txt")))).split(u'\n');
        // Text columns are padded to their widest text and separated by two spaces: Código has six
        // characters, so the right-aligned code 1 becomes five spaces and a 1.
        QVERIFY(lines.value(0).startsWith(QStringLiteral("Código  Nome")));
        QVERIFY(lines.value(1).contains(QStringLiteral("Torno, CNC")));
        QVERIFY(lines.value(1).startsWith(QStringLiteral("     1"))); // right-aligned under "Código"

        // The HTML title is escaped, quotes in cells become &quot;, and a right-aligned column is
        // written as an inline text-align style on its cells.
        exporter::writeHtml(table(), file(QStringLiteral("a.html")), QStringLiteral("Máquinas <ativas>"));
        const QString html = QString::fromUtf8(readAll(file(QStringLiteral("a.html"))));
        QVERIFY(html.contains(QStringLiteral("<title>Máquinas &lt;ativas&gt;</title>")));
        QVERIFY(html.contains(QStringLiteral("Fresa &quot;grande&quot;")));
        QVERIFY(html.contains(QStringLiteral("text-align:right\">1.234,50</td>")));

        exporter::writeXml(table(), file(QStringLiteral("a.xml")));
        QFile f(file(QStringLiteral("a.xml")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QXmlStreamReader r(&f);
        QStringList cells, values;
        // Walks every cell element, taking its value attribute before readElementText moves the
        // reader past the element.
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"cell") {
                values << r.attributes().value(QLatin1String("value")).toString();
                cells << r.readElementText();
            }
        QVERIFY2(!r.hasError(), qPrintable(r.errorString()));
        // Twelve cells: three rows of four columns, with no cell elements for the header, so index
        // 5 is the second row's name.
        QCOMPARE(cells.size(), 12);
        QCOMPARE(cells[5], QStringLiteral("Fresa \"grande\""));
        // Typed values are written in neutral form: the date as ISO year-month-day and the amount
        // with a dot.
        QCOMPARE(values[2], QStringLiteral("2026-12-16"));
        QCOMPARE(values[3], QStringLiteral("1234.5"));
    }

    void xlsReadsBackWithFreeXL()
    {
        // Read back through exportcheck's XLS reader; row 0 is the header, so three data rows give
        // four.
        exporter::writeXls(table(), file(QStringLiteral("a.xls")));
        QString error;
        const auto cells = exportcheck::readXls(file(QStringLiteral("a.xls")), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(cells.size(), size_t(4));
        QCOMPARE(cells[0][0].toString(), QStringLiteral("Código"));
        // The code comes back as an integer, the date as ISO text, a newline inside a text is
        // kept, and the empty date is an invalid value.
        QCOMPARE(cells[1][0].toLongLong(), 1);
        QCOMPARE(cells[1][1].toString(), QStringLiteral("Torno, CNC"));
        QCOMPARE(cells[1][2].toString(), QStringLiteral("2026-12-16"));
        QCOMPARE(cells[1][3].toDouble(), 1234.5);
        QCOMPARE(cells[2][1].toString(), QStringLiteral("Fresa \"grande\""));
        QCOMPARE(cells[3][1].toString(), QStringLiteral("Solda\nMIG"));
        QVERIFY(!cells[3][2].isValid());
        QCOMPARE(cells[3][3].toDouble(), -7.0);
    }

    // 1500 short texts plus one of 9003 characters inserted at position 700, 1501 rows in all.
    void xlsSharedStringsSpanContinueRecords()
    {
        // Enough distinct texts to fill several records, one longer than a record, accents and a
        // character outside the basic plane (a surrogate pair) at the cut positions.
        QStandardItemModel big;
        big.setHorizontalHeaderLabels({QStringLiteral("Texto")});
        QStringList expected;
        for (int i = 0; i < 1500; ++i)
            expected << QStringLiteral("Ordem de serviço nº %1 — usinagem 😀").arg(i);
        expected.insert(700, QString(9000, u'ç') + QStringLiteral("fim"));
        for (const QString& s : expected)
            big.appendRow(new QStandardItem(s));
        // The long text must come back cut to this length rather than being refused or breaking
        // the file.
        expected[700].truncate(8221); // what two records hold
        exporter::writeXls(ExportTable(&big), file(QStringLiteral("big.xls")));
        QString error;
        const auto cells = exportcheck::readXls(file(QStringLiteral("big.xls")), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // One more row than texts for the header; every text, surrogate pairs included, must read
        // back unchanged.
        QCOMPARE(cells.size(), size_t(expected.size() + 1));
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(cells[size_t(i + 1)][0].toString(), expected[i]);
    }

    // 65536 data rows plus the header row would need 65537 sheet rows; the writer must throw
    // EFCreateError and no file may remain.
    void xlsRefusesMoreRowsThanTheFormatHolds()
    {
        QStandardItemModel huge(65536, 1);
        QVERIFY_THROWS_EXCEPTION(EFCreateError, exporter::writeXls(ExportTable(&huge), file(QStringLiteral("huge.xls"))));
        QVERIFY(!QFile::exists(file(QStringLiteral("huge.xls"))));
    }

    void xlsxSheetHoldsTheValues()
    {
        exporter::writeXlsx(table(), file(QStringLiteral("a.xlsx")));
        // zipEntry pulls single parts out of the xlsx archive: the worksheet for cell values and
        // the shared-string table for texts.
        const QString sheet = QString::fromUtf8(exportcheck::zipEntry(file(QStringLiteral("a.xlsx")), "xl/worksheets/sheet1.xml"));
        const QString strings = QString::fromUtf8(exportcheck::zipEntry(file(QStringLiteral("a.xlsx")), "xl/sharedStrings.xml"));
        QVERIFY(!sheet.isEmpty());
        // Cell A2 carries a style index, and numbers are stored in v elements in neutral form.
        QVERIFY(sheet.contains(QStringLiteral("<c r=\"A2\" s=\"")) && sheet.contains(QStringLiteral("<v>1</v>")));
        QVERIFY(sheet.contains(QStringLiteral("<v>1234.5</v>")));
        QVERIFY(sheet.contains(QStringLiteral("<v>46372</v>"))); // 16/12/2026 as a serial day
        QVERIFY(sheet.contains(QStringLiteral("<v>-7</v>")));
        for (const char* s : {"Código", "Torno, CNC", "Fresa \"grande\"", "Solda\nMIG"})
            QVERIFY2(strings.contains(QString::fromUtf8(s)), s);
    }

    // The target directories don't exist and aren't created; the CSV, XLSX and XLS writers must
    // each throw EFCreateError.
    void unwritableTargetRaisesAndLeavesNothing()
    {
        const QString missing = dir.filePath(QStringLiteral("nao/existe/a.csv"));
        QVERIFY_THROWS_EXCEPTION(EFCreateError, exporter::writeCsv(table(), missing));
        QVERIFY_THROWS_EXCEPTION(EFCreateError, exporter::writeXlsx(table(), dir.filePath(QStringLiteral("nao/a.xlsx"))));
        QVERIFY_THROWS_EXCEPTION(EFCreateError, exporter::writeXls(table(), dir.filePath(QStringLiteral("nao/a.xls"))));
    }

    void pdfHasItsInformationAndText()
    {
        const ExportTable t = table();
        // GridPrinter takes its settings from options() before exporting.
        GridPrinter printer(t);
        printer.options().title = QStringLiteral("relatorio");
        printer.options().footnote = QStringLiteral("Recurso: TORNO");
        const QString path = file(QStringLiteral("relatorio.pdf"));
        // The second argument gives author, title, subject and a fourth empty field; pdfInfo reads
        // the first three back as document properties, the empty subject as an empty value.
        printer.exportPdf(path, {QStringLiteral("ZarvikMelvane Zarvik Melvane"), QStringLiteral("relatorio"), QString(), {}});
        const auto info = exportcheck::pdfInfo(path);
        QCOMPARE(info.value(QStringLiteral("Author")), QStringLiteral("ZarvikMelvane Zarvik Melvane"));
        QCOMPARE(info.value(QStringLiteral("Title")), QStringLiteral("relatorio"));
        QCOMPARE(info.value(QStringLiteral("Subject")), QString());
        const QString text = exportcheck::pdfText(path);
        // The title, a header, cells with a comma and a decimal comma, a date and the footnote
        // must all be present as text.
        for (const char* s : {"relatorio", "Código", "Torno, CNC", "1.234,50", "01/01/2027", "Recurso: TORNO"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    }

    // 150 rows of 24 columns, each 70 wide, printed on landscape pages.
    void pdfPaginatesRepeatsTheHeaderAndShrinksWideTables()
    {
        QStandardItemModel wide(150, 24);
        for (int c = 0; c < 24; ++c)
            wide.setHorizontalHeaderItem(c, new QStandardItem(QStringLiteral("Col%1").arg(c)));
        for (int r = 0; r < 150; ++r)
            for (int c = 0; c < 24; ++c)
                wide.setItem(r, c, new QStandardItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
        std::vector<ExportColumn> cols;
        for (int c = 0; c < 24; ++c)
            cols.push_back({c, QStringLiteral("Col%1").arg(c), 70, Qt::AlignLeft});
        const ExportTable t(&wide, cols);
        GridPrinter printer(t);
        printer.options().orientation = QPageLayout::Landscape;
        printer.options().footnote = QStringLiteral("Fim do relatório");
        const QString path = file(QStringLiteral("wide.pdf"));
        printer.exportPdf(path, {});
        const auto info = exportcheck::pdfInfo(path);
        // The first and third words of the Page size value are width and height; width greater
        // than height means landscape.
        QVERIFY(info.value(QStringLiteral("Pages")).toInt() > 1);
        const QStringList size = info.value(QStringLiteral("Page size")).split(u' ');
        QVERIFY2(size.value(0).toDouble() > size.value(2).toDouble(), qPrintable(size.join(u' '))); // landscape
        const QString text = exportcheck::pdfText(path);
        // pdfText separates pages with form feeds.
        const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
        QVERIFY(pages.size() > 1);
        // Every page but the last repeats the header and holds the first and last columns, so all
        // 24 columns are shrunk onto one page width; the last page is not checked here, and only
        // it is checked for the footnote.
        for (const QString& page : pages.mid(0, pages.size() - 1))
            QVERIFY(page.contains(QStringLiteral("Col0")) && page.contains(QStringLiteral("Col23")));
        QVERIFY(text.contains(QStringLiteral("r149c23")));
        QVERIFY(pages.last().contains(QStringLiteral("Fim do relatório")));
    }

    void printerTakesMarginsBandsAndDocumentName()
    {
        QStandardItemModel longo(80, 1);
        for (int r = 0; r < 80; ++r)
            longo.setItem(r, 0, new QStandardItem(QStringLiteral("linha%1").arg(r)));
        const ExportTable t(&longo, {{0, QStringLiteral("Linha"), 100, Qt::AlignLeft}});
        // rows on the first page, and the page size, for bands of these heights
        const auto imprimir = [&](qreal bandas, const QString& nome) {
            GridPrinter printer(t);
            printer.options().orientation = QPageLayout::Landscape;
            printer.options().margins = QMarginsF(12.7, 12.7, 12.7, 12.7);
            printer.options().headerHeight = bandas;
            printer.options().footerHeight = bandas;
            printer.options().headerShading = false;
            printer.options().documentName = QStringLiteral("DadosReport");
            QPrinter pdf(QPrinter::HighResolution);
            pdf.setOutputFormat(QPrinter::PdfFormat);
            pdf.setOutputFileName(file(nome));
            pdf.setPageLayout(printer.pageLayout());
            printer.paint(pdf);
            return exportcheck::pdfText(file(nome)).split(u'\f', Qt::SkipEmptyParts).value(0).count(QStringLiteral("linha"));
        };
        const int semBandas = imprimir(0, QStringLiteral("sem.pdf"));
        const int comBandas = imprimir(30, QStringLiteral("com.pdf"));
        // Bands of 30 take space from the first page, so fewer rows fit than with no bands.
        QVERIFY2(comBandas < semBandas, qPrintable(QStringLiteral("%1 vs %2").arg(comBandas).arg(semBandas)));
        const auto info = exportcheck::pdfInfo(file(QStringLiteral("com.pdf")));
        // documentName becomes the PDF title.
        QCOMPARE(info.value(QStringLiteral("Title")), QStringLiteral("DadosReport"));
        const QStringList size = info.value(QStringLiteral("Page size")).split(u' ');
        QCOMPARE(qRound(size.value(0).toDouble()), 842); // A4 landscape, in points
        QCOMPARE(qRound(size.value(2).toDouble()), 595);
        // Margins given in options come back unchanged, in millimetres, from pageLayout.
        GridPrinter printer(t);
        printer.options().margins = QMarginsF(12.7, 12.7, 12.7, 12.7);
        QCOMPARE(printer.pageLayout().margins(QPageLayout::Millimeter), QMarginsF(12.7, 12.7, 12.7, 12.7));
    }

    // Both width modes must split a table too wide for one page across pages rather than eliding
    // cells.
    void pdfOfAVeryWideTableContinuesAcrossPages_data()
    {
        QTest::addColumn<bool>("autoWidth");
        QTest::newRow("automatic width") << true;
        QTest::newRow("shrink to page width") << false;
    }
    void pdfOfAVeryWideTableContinuesAcrossPages()
    {
        QFETCH(bool, autoWidth);
        // Fifty columns of width 100 and three rows.
        constexpr int columns = 50;
        QStandardItemModel wide(3, columns);
        std::vector<ExportColumn> cols;
        for (int c = 0; c < columns; ++c) {
            cols.push_back({c, QStringLiteral("Coluna%1").arg(c), 100, Qt::AlignLeft});
            for (int r = 0; r < 3; ++r)
                wide.setItem(r, c, new QStandardItem(QStringLiteral("valor%1x%2").arg(r).arg(c)));
        }
        const ExportTable t(&wide, cols);
        GridPrinter printer(t);
        printer.options().autoWidth = autoWidth;
        printer.options().title = QStringLiteral("largo");
        const QString path = file(QStringLiteral("largo.pdf"));
        printer.exportPdf(path, {});
        const QString text = exportcheck::pdfText(path);
        // Neither an ellipsis character nor three dots may appear anywhere in the text.
        QVERIFY2(!text.contains(QChar(0x2026)) && !text.contains(QStringLiteral("...")), "cells elided");
        const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
        QVERIFY(pages.size() > 1);
        // every column once, with its header and its cells on the same page
        for (int c = 0; c < columns; ++c) {
            int holding = 0;
            for (const QString& page : pages)
                if (page.contains(QRegularExpression(QStringLiteral("\\bColuna%1\\b").arg(c)))) {
                    ++holding;
                    QVERIFY2(page.contains(QStringLiteral("valor2x%1").arg(c)), qPrintable(QString::number(c)));
                }
            QCOMPARE(holding, 1);
        }
        // The title is printed on the first page.
        QVERIFY(pages.first().contains(QStringLiteral("largo")));
    }
};

QTEST_MAIN(TestTableExport)
#include "tst_tableexport.moc"
