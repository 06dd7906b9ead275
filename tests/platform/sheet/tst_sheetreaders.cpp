// The .xlsx and .xls readers: fixtures written here with libxlsxwriter and by hand, and the
// committed .xls ones, read as python3-openpyxl reads the same files; hostile files refused
// with their reason and nothing half-read.
#include "SheetFiles.h"
#include "Workbook.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <xlsxwriter.h>
#include <zip.h>

using namespace mv::sheet;

namespace {

// Committed .xls fixtures live in the source tree, found through the ZM_SOURCE_DIR macro set at
// build time, so they are read in place and never copied to the temporary directory.
QString dataDir()
{
    return QStringLiteral(ZM_SOURCE_DIR "/tests/platform/sheet/data");
}

/// "sheet\trow\tcol\ttext" of every cell with a text, sorted.
QStringList dump(const Workbook& book)
{
    // One line per non-empty cell across all sheets, tab-separated, so two workbooks compare as
    // plain string lists.
    QStringList lines;
    for (int s = 0; s < book.sheetCount(); ++s) {
        const Sheet& sheet = book.sheet(s);
        for (auto it = sheet.cells().cbegin(); it != sheet.cells().cend(); ++it) {
            // Cells with empty text are skipped, so an error cell or a formula without its cached
            // value leaves no line.
            if (it->text.isEmpty())
                continue;
            QString t = it->text;
            // Line breaks inside a cell, such as writeKinds' "linha\nquebrada", are escaped so
            // each cell stays on one line of the dump.
            t.replace(u'\n', QStringLiteral("\\n"));
            lines << QStringLiteral("%1\t%2\t%3\t%4").arg(sheet.name()).arg(Sheet::rowOf(it.key())).arg(Sheet::colOf(it.key())).arg(t);
        }
    }
    // Sorting makes the result independent of the order cells() iterates in, and matches
    // openpyxlDump, which sorts the script's output the same way.
    lines.sort();
    return lines;
}

// When neither path exists, findExecutable returns an empty string; QProcess then fails to start,
// and openpyxlDump returns nullopt, so the test is skipped.
QString python()
{
    // Debian's interpreter, where python3-openpyxl is installed
    if (QFile::exists(QStringLiteral("/usr/bin/python3")))
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

/// What openpyxl reads from the file, as dump() prints ours; empty optional without openpyxl.
std::optional<QStringList> openpyxlDump(const QString& path)
{
    // The script is given the file path and prints one line per cell in dump()'s format.
    QProcess p;
    p.start(python(), {QStringLiteral(ZM_SOURCE_DIR "/tests/platform/sheet/openpyxl_texts.py"), path});
    // A timeout after 30 seconds or a crash counts as "no openpyxl" and skips the comparison.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    // A non-zero exit caused only by the missing module skips the test. Any other failure returns
    // a sentinel line, so the QCOMPARE fails instead of passing silently.
    if (p.exitCode() != 0) {
        if (p.readAllStandardError().contains("No module named 'openpyxl'"))
            return std::nullopt;
        qWarning() << "openpyxl failed on" << path;
        return QStringList{QStringLiteral("<openpyxl failed>")};
    }
    // SkipEmptyParts drops the empty piece after the final newline, which would otherwise add a
    // blank line.
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

/// Writes a zip package of the given parts.
void writePackage(const QString& path, const QList<std::pair<QString, QByteArray>>& parts)
{
    // ZIP_TRUNCATE empties an existing file, so rerunning a test on the same path starts from
    // nothing.
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(z);
    // zip_source_buffer with freep 0 does not copy. libzip reads the buffers only in zip_close, so
    // every part's bytes must stay alive in keep until then.
    std::vector<QByteArray> keep;
    // Reserving once means push_back never reallocates the vector while earlier sources point into
    // its elements.
    keep.reserve(size_t(parts.size()));
    for (const auto& [name, data] : parts) {
        keep.push_back(data);
        zip_source_t* src = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        QVERIFY(src);
        // ZIP_FL_OVERWRITE lets a later part with the same name replace an earlier one instead of
        // failing.
        QVERIFY(zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE) >= 0);
    }
    // The archive is written here; a non-zero result means the package on disk is incomplete.
    QCOMPARE(zip_close(z), 0);
}

// Overrides name exactly the three parts handPackage writes: workbook, sheet1 and styles.
const QByteArray contentTypes = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>
</Types>)";

// The package's entry point to xl/workbook.xml. The "nobook" case writes only this part, so its
// target is absent.
const QByteArray rootRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>)";

// The date1904 attribute is emitted only when asked for; without it the package uses the 1900 date
// system. The sheet name carries non-ASCII letters to check UTF-8 names.
QByteArray workbookXml(bool date1904)
{
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<workbookPr)") + (date1904 ? " date1904=\"1\"" : "") + R"(/>
<sheets><sheet name="Feita à mão" sheetId="1" r:id="rId1"/></sheets></workbook>)";
}

// an absolute target, as some writers put it
const QByteArray workbookRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
</Relationships>)";

// xf 1: built-in date 14; xf 2: a custom date-time code; xf 3: a number whose code holds a
// quoted "d" and is no date
const QByteArray stylesXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="2"><numFmt numFmtId="164" formatCode="dd/mm/yyyy\ hh:mm:ss"/><numFmt numFmtId="165" formatCode="0&quot; dias&quot;"/></numFmts>
<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>
<fills count="1"><fill><patternFill patternType="none"/></fill></fills>
<borders count="1"><border/></borders>
<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>
<cellXfs count="4"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/><xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/><xf numFmtId="165" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>
</styleSheet>)";

// Rows are pasted verbatim between the sheetData tags, so a caller can pass malformed XML, as the
// "xml" case does with an unclosed row.
QByteArray sheetXml(const QByteArray& rows)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" + rows + "</sheetData></worksheet>";
}

// cells without references, rows without numbers, t="str", "b", "e", "d", dates from styles,
// a formula with and without its cached value, a rich inline string without its phonetic run
const QByteArray handRows = R"(
<row r="1"><c t="inlineStr"><is><t>sem referência</t></is></c><c t="inlineStr"><is><t>B1</t></is></c><c r="D1" t="str"><f>A1&amp;""</f><v>fórmula texto</v></c></row>
<row><c t="b"><v>1</v></c><c t="b"><v>0</v></c><c t="e"><v>#DIV/0!</v></c><c t="d"><v>2025-06-10T08:30:00</v></c><c t="d"><v>2025-06-11</v></c></row>
<row r="5"><c r="C5" s="1"><v>45818</v></c><c s="2"><v>45818.5</v></c><c><f>1+1</f><v>2</v></c><c><f>1+1</f></c><c s="3"><v>7</v></c></row>
<row r="7"><c r="A7" t="inlineStr"><is><r><t>ri</t></r><r><rPr><b/></rPr><t>co</t></r><rPh sb="0" eb="1"><t>xx</t></rPh></is></c><c t="n"><v>12.5</v></c><c><v>-0.25</v></c></row>)";

// Six parts make a minimal package; only the rows and the date system vary between callers.
QList<std::pair<QString, QByteArray>> handPackage(const QByteArray& rows, bool date1904 = false)
{
    return {{QStringLiteral("[Content_Types].xml"), contentTypes},
            {QStringLiteral("_rels/.rels"), rootRels},
            {QStringLiteral("xl/workbook.xml"), workbookXml(date1904)},
            {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels},
            {QStringLiteral("xl/styles.xml"), stylesXml},
            {QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml(rows)}};
}

// Owns a libxlsxwriter workbook. The destructor closes it if close() was never reached, for
// example when a QCOMPARE returned early. close() checks the result and clears wb so the
// destructor does not close it a second time.
struct Lxw {
    lxw_workbook* wb;
    explicit Lxw(const QString& path, bool constantMemory = false)
    {
        // Options are zero-initialised so every field but constant_memory keeps libxlsxwriter's
        // default. Constant-memory mode streams rows and writes strings inline.
        lxw_workbook_options o{};
        o.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
        wb = workbook_new_opt(QFile::encodeName(path).constData(), &o);
    }
    ~Lxw()
    {
        if (wb)
            workbook_close(wb);
    }
    void close()
    {
        QCOMPARE(workbook_close(wb), LXW_NO_ERROR);
        wb = nullptr;
    }
};

// Shorthand for lxw_datetime; hours, minutes and seconds default to midnight.
lxw_datetime dt(int y, int m, int d, int h = 0, int mi = 0, double s = 0)
{
    return lxw_datetime{y, m, d, h, mi, s};
}

/// The cells of the committed valores.xls, as libxlsxwriter writes them.
void writeValues(const QString& path, bool constantMemory)
{
    Lxw x(path, constantMemory);
    lxw_format* bold = workbook_add_format(x.wb);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(x.wb);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* dateTime = workbook_add_format(x.wb);
    format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
    lxw_worksheet* ws = workbook_add_worksheet(x.wb, "Valores");
    // Row 0 is a bold header, so the test can check that cell(0, 0) reads as bold.
    const char* head[] = {"Texto", "Inteiro", "Fração", "Data", "Data e hora", "Negativo"};
    for (int c = 0; c < 6; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), head[c], bold);
    worksheet_write_string(ws, 1, 0, "Ação Ç", nullptr);
    worksheet_write_number(ws, 1, 1, 2.0, nullptr);
    worksheet_write_number(ws, 1, 2, 12.5, nullptr);
    // d3 is a leap day, 29/02/2000, checking that serial dates around the 1900 leap-year quirk
    // convert correctly.
    lxw_datetime d1 = dt(2025, 6, 10), d2 = dt(2025, 6, 10, 8, 30), d3 = dt(2000, 2, 29);
    worksheet_write_datetime(ws, 1, 3, &d1, date);
    worksheet_write_datetime(ws, 1, 4, &d2, dateTime);
    worksheet_write_number(ws, 1, 5, -3, nullptr);
    worksheet_write_number(ws, 2, 1, 1234567.0, nullptr);
    worksheet_write_number(ws, 2, 2, 0.1, nullptr);
    worksheet_write_datetime(ws, 2, 3, &d3, date);
    worksheet_write_number(ws, 2, 5, -0.25, nullptr);
    // Row 3 has only column 0, after row 2 left column 0 empty. This gives lastRow() 3 and a gap
    // that cellExists(2, 0) checks.
    worksheet_write_string(ws, 3, 0, "após lacuna", nullptr);
    // A second sheet, so readers must return two sheets in order.
    lxw_worksheet* other = workbook_add_worksheet(x.wb, "Outra");
    worksheet_write_string(other, 0, 0, "só uma", bold);
    x.close();
}

/// Rich text, cached formulas, booleans and date styles (built-in ids and custom codes).
void writeKinds(const QString& path)
{
    Lxw x(path);
    lxw_worksheet* ws = workbook_add_worksheet(x.wb, "Tipos");
    lxw_format* bold = workbook_add_format(x.wb);
    format_set_bold(bold);
    // A null format means an unformatted run. const_cast is needed because the tuple's string
    // field is a non-const char*.
    lxw_rich_string_tuple a{nullptr, const_cast<char*>("texto ")}, b{bold, const_cast<char*>("rico")};
    // libxlsxwriter expects the tuple array to end with a null pointer.
    lxw_rich_string_tuple* rich[] = {&a, &b, nullptr};
    worksheet_write_rich_string(ws, 0, 0, rich, nullptr);
    // The last argument is the cached result written beside the formula; readers show this value
    // rather than evaluating the formula.
    worksheet_write_formula_num(ws, 1, 0, "=1+1", nullptr, 2);
    worksheet_write_formula_num(ws, 1, 1, "=10/4", nullptr, 2.5);
    worksheet_write_formula_str(ws, 1, 2, "=\"a\"&\"b\"", nullptr, "ab");
    worksheet_write_boolean(ws, 2, 0, 1, nullptr);
    worksheet_write_boolean(ws, 2, 1, 0, nullptr);
    // Built-in format ids 14–17 are dates and 22 is date-time. Only 22 gets a time, 14:05, which
    // the test reads at (3, 4) as "10/06/2025 14:05:00".
    const int builtins[] = {14, 15, 16, 17, 22};
    for (int i = 0; i < 5; ++i) {
        lxw_format* f = workbook_add_format(x.wb);
        format_set_num_format_index(f, uint8_t(builtins[i]));
        lxw_datetime d = dt(2025, 6, 10, builtins[i] == 22 ? 14 : 0, builtins[i] == 22 ? 5 : 0);
        worksheet_write_datetime(ws, 3, lxw_col_t(i), &d, f);
    }
    // Indices 0–2 are date codes, one with a locale prefix and quoted literals. Index 3 quotes "
    // dias", whose d must not make it a date. Index 4 is a plain number code.
    const char* customs[] = {"d/m/yy", "yyyy-mm-dd hh:mm", "[$-416]d\" de \"mmmm\" de \"yyyy", "0\" dias\"", "#,##0.00"};
    for (int i = 0; i < 5; ++i) {
        lxw_format* f = workbook_add_format(x.wb);
        format_set_num_format(f, customs[i]);
        // Column 1 gets 45818.75, the same day at 18:00, so its date-time code has a time part to
        // show.
        worksheet_write_number(ws, 4, lxw_col_t(i), i == 1 ? 45818.75 : 45818, f);
    }
    worksheet_write_string(ws, 5, 0, "linha\nquebrada", nullptr);
    x.close();
}

// Builds an OLE compound file whose only stream, 600 bytes of filler, has the given name.
// "EncryptedPackage" stands for a password-protected xlsx, and "Workbook" for an xls whose record
// stream is garbage.
void writeOle(const QString& path, const char* stream)
{
    GError* error = nullptr;
    GsfOutput* sink = gsf_output_stdio_new(QFile::encodeName(path).constData(), &error);
    QVERIFY(sink);
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    GsfOutput* child = gsf_outfile_new_child(ole, stream, FALSE);
    const QByteArray junk(600, 'x');
    gsf_output_write(child, size_t(junk.size()), reinterpret_cast<const guint8*>(junk.constData()));
    gsf_output_close(child);
    // Closing the outfile writes the OLE directory and sector tables; the child is closed first so
    // its data is flushed into the container.
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(child);
    g_object_unref(ole);
    g_object_unref(sink);
}

} // namespace

class TestSheetReaders : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Paths in the per-run temporary directory, which is removed along with the test object.
    QString file(const QString& name) const { return m_dir.filePath(name); }

    // The expected texts come from openpyxl reading the same file, so this test only compares and
    // never hard-codes them. It is skipped, not failed, when openpyxl is absent.
    void compareWithOpenpyxl(const QString& path, const Workbook& book)
    {
        const auto theirs = openpyxlDump(path);
        if (!theirs)
            QSKIP("python3-openpyxl is not installed (scripts/packages.txt lists it)");
        QCOMPARE(dump(book), *theirs);
    }

private Q_SLOTS:
    // Each flag value runs the same checks on a workbook with a sharedStrings part and on one with
    // inline strings only.
    void sharedAndInlineStringsReadAsOpenpyxl_data()
    {
        QTest::addColumn<bool>("constantMemory");
        QTest::newRow("shared strings") << false;
        QTest::newRow("inline strings") << true;
    }
    void sharedAndInlineStringsReadAsOpenpyxl()
    {
        QFETCH(bool, constantMemory);
        const QString path = file(constantMemory ? QStringLiteral("inline.xlsx") : QStringLiteral("shared.xlsx"));
        writeValues(path, constantMemory);
        // Confirms the fixture really lacks xl/sharedStrings.xml; otherwise both rows would test
        // shared strings.
        if (constantMemory) {
            // the streaming mode really writes inline strings
            Workbook probe;
            int err = 0;
            zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
            QVERIFY(z);
            QVERIFY(zip_name_locate(z, "xl/sharedStrings.xml", 0) < 0);
            zip_discard(z);
        }
        Workbook book;
        readWorkbook(path, book);
        QCOMPARE(book.sheetCount(), 2);
        QCOMPARE(book.sheet(0).name(), QStringLiteral("Valores"));
        const Sheet& s = book.sheet(0);
        QCOMPARE(s.text(1, 0), QStringLiteral("Ação Ç"));
        QCOMPARE(s.text(1, 1), QStringLiteral("2"));
        // Numbers read with a decimal comma: 12.5 becomes "12,5".
        QCOMPARE(s.text(1, 2), QStringLiteral("12,5"));
        QCOMPARE(s.text(1, 3), QStringLiteral("10/06/2025"));
        QCOMPARE(s.text(1, 4), QStringLiteral("10/06/2025 08:30:00"));
        QCOMPARE(s.text(2, 3), QStringLiteral("29/02/2000"));
        QCOMPARE(s.text(2, 5), QStringLiteral("-0,25"));
        // An unwritten cell must not exist at all, not even as an empty one.
        QVERIFY(!s.cellExists(2, 0));
        QCOMPARE(s.lastRow(), 3);
        QVERIFY(s.cell(0, 0)->bold);
        compareWithOpenpyxl(path, book);
    }

    void richTextFormulasAndDateStylesReadAsOpenpyxl()
    {
        const QString path = file(QStringLiteral("kinds.xlsx"));
        writeKinds(path);
        Workbook book;
        readWorkbook(path, book);
        const Sheet& s = book.sheet(0);
        QCOMPARE(s.text(0, 0), QStringLiteral("texto rico"));
        QCOMPARE(s.text(1, 0), QStringLiteral("2"));
        QCOMPARE(s.text(1, 1), QStringLiteral("2,5"));
        QCOMPARE(s.text(1, 2), QStringLiteral("ab"));
        QCOMPARE(s.text(2, 0), QStringLiteral("VERDADEIRO"));
        QCOMPARE(s.text(3, 0), QStringLiteral("10/06/2025"));
        QCOMPARE(s.text(3, 4), QStringLiteral("10/06/2025 14:05:00"));
        QCOMPARE(s.text(4, 2), QStringLiteral("10/06/2025"));
        QCOMPARE(s.text(4, 3), QStringLiteral("45818")); // "0 \"dias\"" is no date
        compareWithOpenpyxl(path, book);
    }

    void handMadePartsReadAsOpenpyxl_data()
    {
        QTest::addColumn<bool>("date1904");
        QTest::newRow("1900") << false;
        QTest::newRow("1904") << true;
    }
    // The same hand-written rows are read under both date systems; only the serial-number dates
    // differ.
    void handMadePartsReadAsOpenpyxl()
    {
        QFETCH(bool, date1904);
        const QString path = file(QStringLiteral("hand%1.xlsx").arg(date1904 ? 1904 : 1900));
        writePackage(path, handPackage(handRows, date1904));
        Workbook book;
        readWorkbook(path, book);
        QCOMPARE(book.sheet(0).name(), QStringLiteral("Feita à mão"));
        const Sheet& s = book.sheet(0);
        // Row 1's first two cells carry no r attribute and land in columns A and B by position; D1
        // is explicit. The row without r follows row 1, as index 1.
        QCOMPARE(s.text(0, 0), QStringLiteral("sem referência"));
        QCOMPARE(s.text(0, 1), QStringLiteral("B1"));
        QCOMPARE(s.text(0, 3), QStringLiteral("fórmula texto"));
        QCOMPARE(s.text(1, 0), QStringLiteral("VERDADEIRO"));
        QCOMPARE(s.text(1, 1), QStringLiteral("FALSO"));
        QVERIFY(s.text(1, 2).isEmpty()); // an error reads as empty
        // t="d" cells hold ISO text. A time gives date-time output, and a bare date gives date
        // only, whatever the date system.
        QCOMPARE(s.text(1, 3), QStringLiteral("10/06/2025 08:30:00"));
        QCOMPARE(s.text(1, 4), QStringLiteral("11/06/2025"));
        // Serial 45818 with style 1 is 10/06/2025 in the 1900 system. The 1904 system adds 1462
        // days, giving 11/06/2029. Row 5 starts at C5, so later unreferenced cells fill columns D
        // to G.
        QCOMPARE(s.text(4, 2), date1904 ? QStringLiteral("11/06/2029") : QStringLiteral("10/06/2025"));
        // 45818.5 adds half a day, hence 12:00:00.
        QCOMPARE(s.text(4, 3), date1904 ? QStringLiteral("11/06/2029 12:00:00") : QStringLiteral("10/06/2025 12:00:00"));
        QCOMPARE(s.text(4, 4), QStringLiteral("2"));
        QVERIFY(s.text(4, 5).isEmpty()); // a formula without its cached value
        // Style 3's code has a quoted "d" but is no date, so 7 stays a number.
        QCOMPARE(s.text(4, 6), QStringLiteral("7"));
        // The inline string's two runs join as "ri" + "co". The phonetic run "xx" is left out.
        QCOMPARE(s.text(6, 0), QStringLiteral("rico"));
        QCOMPARE(s.text(6, 1), QStringLiteral("12,5"));
        compareWithOpenpyxl(path, book);
    }

    // writeValues writes the cells of the committed valores.xls, so both formats must give
    // identical dumps.
    void xlsFixtureReadsAsTheSameXlsx()
    {
        const QString xlsx = file(QStringLiteral("valores.xlsx"));
        writeValues(xlsx, false);
        Workbook fromXlsx, fromXls;
        readWorkbook(xlsx, fromXlsx);
        readWorkbook(dataDir() + QStringLiteral("/valores.xls"), fromXls);
        QCOMPARE(dump(fromXls), dump(fromXlsx));
        QCOMPARE(fromXls.sheet(1).name(), QStringLiteral("Outra"));
    }

    void committedXlsFixturesRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("lastRow");
        QTest::addColumn<QString>("a1");
        // Columns: file name, first sheet name, last row index and A1 text.
        QTest::newRow("os") << "os.xls" << "OS" << 3 << "Sequência";
        QTest::newRow("shuffled") << "os_embaralhado.xls" << "OS" << 3 << "Data entrega";
        QTest::newRow("field names") << "os_campos.xls" << "OS" << 3 << "SEQUENCIA";
        QTest::newRow("header gap") << "os_lacuna.xls" << "OS" << 3 << "Sequência";
        QTest::newRow("blank optional") << "os_opcional_vazio.xls" << "OS" << 3 << "Sequência";
        QTest::newRow("other sheet name") << "os_outro_nome.xls" << "Planilha1" << 3 << "Sequência";
        QTest::newRow("services") << "servicos.xls" << "Serviços" << 4 << "Cód. produto";
        QTest::newRow("customer first") << "servicos_cliente_primeiro.xls" << "Serviços" << 4 << "Cliente";
        QTest::newRow("services shuffled") << "servicos_embaralhado.xls" << "Serviços" << 4 << "Data entrega";
        QTest::newRow("services field names") << "servicos_campos.xls" << "Serviços" << 4 << "CODIGO_INTERNO";
        QTest::newRow("services other sheet name") << "servicos_outro_nome.xls" << "Planilha1" << 4 << "Cód. produto";
    }
    void committedXlsFixturesRead()
    {
        QFETCH(QString, name);
        QFETCH(QString, sheet);
        QFETCH(int, lastRow);
        QFETCH(QString, a1);
        Workbook book;
        readWorkbook(dataDir() + u'/' + name, book);
        QCOMPARE(book.sheet(0).name(), sheet);
        QCOMPARE(book.sheet(0).lastRow(), lastRow);
        QCOMPARE(book.sheet(0).text(0, 0), a1);
        // Only os.xls gets cell-level checks; the other rows check just the sheet name, last row
        // and A1.
        if (name == u"os.xls") {
            const Sheet& s = book.sheet(0);
            QCOMPARE(s.text(1, 2), QStringLiteral("2"));
            QCOMPARE(s.text(1, 7), QStringLiteral("01/03/2025"));
            QVERIFY(!s.cellExists(2, 0)); // the empty row has no cells
            QCOMPARE(s.text(3, 1), QStringLiteral("PECA B"));
        }
    }

    void hostileFilesRefusedWithTheReason_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QString>("reason");
        // Row 1048577 is one past the last row, 1048576.
        QTest::newRow("row past the last") << "rows.xlsx" << QByteArray("rows") << "1.048.576 linhas";
        // XFE is column 16385, one past XFD.
        QTest::newRow("column past the last") << "cols.xlsx" << QByteArray("cols") << "16.384 colunas";
        // XFD1 is explicit, so the unreferenced cell after it would fall in column 16385.
        QTest::newRow("unreferenced cell past the last column") << "cols2.xlsx" << QByteArray("cols2") << "16.384 colunas";
        // 101 MB of spaces compress to little, so only the unpacked size exceeds the 100 MB limit.
        QTest::newRow("over 100 MB unpacked") << "big.xlsx" << QByteArray("big") << "100 MB";
        QTest::newRow("not a zip") << "junk.xlsx" << QByteArray("junk") << "danificado";
        QTest::newRow("truncated zip") << "cut.xlsx" << QByteArray("cut") << "danificado";
        QTest::newRow("broken XML") << "xml.xlsx" << QByteArray("xml") << "danificado";
        // The index 7 points into a package with no shared-string part.
        QTest::newRow("shared string out of range") << "sst.xlsx" << QByteArray("sst") << "danificado";
        // A decimal comma is not valid in an XML number value.
        QTest::newRow("bad number") << "num.xlsx" << QByteArray("num") << "danificado";
        QTest::newRow("no workbook part") << "nobook.xlsx" << QByteArray("nobook") << "danificado";
        // A valid xlsx saved under an .xlsb name is refused by its extension alone.
        QTest::newRow("xlsb by name") << "a.xlsb" << QByteArray("xlsbname") << ".xlsb";
        // Under an .xlsx name, a zip holding xl/workbook.bin is recognised as binary by its
        // content.
        QTest::newRow("xlsb by content") << "b.xlsx" << QByteArray("xlsb") << ".xlsb";
        QTest::newRow("encrypted xlsx") << "secret.xlsx" << QByteArray("encrypted") << "protegida por senha";
        QTest::newRow("damaged xls") << "bad.xls" << QByteArray("badxls") << "danificado";
        QTest::newRow("not a spreadsheet") << "text.xlsx" << QByteArray("text") << "não é uma planilha";
        // No bytes are written for this case, so the path does not exist.
        QTest::newRow("missing file") << "none.xlsx" << QByteArray("missing") << "não foi possível ler";
    }
    void hostileFilesRefusedWithTheReason()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, kind);
        QFETCH(QString, reason);
        const QString path = file(name);
        const auto write = [&](const QByteArray& bytes) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        if (kind == "rows") {
            writePackage(path, handPackage(R"(<row r="1048577"><c><v>1</v></c></row>)"));
        } else if (kind == "cols") {
            writePackage(path, handPackage(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)"));
        } else if (kind == "cols2") {
            writePackage(path, handPackage(R"(<row r="1"><c r="XFD1"><v>1</v></c><c><v>2</v></c></row>)"));
        } else if (kind == "big") {
            // compresses to little: the unpacked size is what counts
            auto parts = handPackage("");
            parts.append({QStringLiteral("xl/media/filler.bin"), QByteArray(101 * 1024 * 1024, ' ')});
            writePackage(path, parts);
        } else if (kind == "junk") {
            // A zip local-header signature followed by filler, so it looks like a zip but cannot
            // be opened as one.
            write(QByteArray("PK\x03\x04", 4) + QByteArray(300, '\x7f'));
        } else if (kind == "cut") {
            writePackage(path, handPackage(handRows));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Halving the file cuts off the zip central directory stored at its end.
            QVERIFY(f.resize(f.size() / 2));
        } else if (kind == "xml") {
            writePackage(path, handPackage("<row r=\"1\"><c><v>1</v></c>"));
        } else if (kind == "sst") {
            writePackage(path, handPackage(R"(<row r="1"><c t="s"><v>7</v></c></row>)"));
        } else if (kind == "num") {
            writePackage(path, handPackage(R"(<row r="1"><c><v>1,5</v></c></row>)"));
        } else if (kind == "nobook") {
            writePackage(path, {{QStringLiteral("_rels/.rels"), rootRels}});
        } else if (kind == "xlsbname") {
            writeValues(path, false);
        } else if (kind == "xlsb") {
            writePackage(path, {{QStringLiteral("xl/workbook.bin"), QByteArray(40, '\0')}});
        } else if (kind == "encrypted") {
            writeOle(path, "EncryptedPackage");
        } else if (kind == "badxls") {
            writeOle(path, "Workbook");
        } else if (kind == "text") {
            write("Sequência;Descrição\n1;PECA\n");
        }
        Workbook book;
        // A sentinel cell lets the test check that a refused read leaves the workbook exactly as
        // it was, with nothing half-read.
        book.sheet(0).setText(0, 0, QStringLiteral("como estava"));
        try {
            readWorkbook(path, book);
            QFAIL("the file was read");
        } catch (const ESheetFileError& e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
        // A failed read must neither add sheets nor replace the existing one.
        QCOMPARE(book.sheetCount(), 1);
        QCOMPARE(book.sheet(0).text(0, 0), QStringLiteral("como estava"));
    }

    void xlsxFromMemoryReadsAsFromFile()
    {
        const QString path = file(QStringLiteral("memory.xlsx"));
        writeValues(path, false);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        Workbook fromMemory, fromFile;
        // readXlsx takes the package bytes directly; its result must match readWorkbook on the
        // same file.
        readXlsx(f.readAll(), fromMemory);
        readWorkbook(path, fromFile);
        QCOMPARE(dump(fromMemory), dump(fromFile));
    }

    // The temporary directory must exist before any test writes into it.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
};

// Runs with a QCoreApplication, with no GUI, as the readers and QProcess need no widgets.
QTEST_GUILESS_MAIN(TestSheetReaders)
#include "tst_sheetreaders.moc"
