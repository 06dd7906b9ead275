// Excel 97-2003 export: a BIFF8 workbook stream of our own inside an OLE2 compound file written
// by libgsf. One or more sheets, shared strings, numbers, booleans, bold and dates (serial days
// from 1899-12-30 with a date format).
#include "TableWriters.h"
#include "XlsWorkbook.h"

#include "ExportTable.h"
#include "TempTarget.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QTime>
#include <QtEndian>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>

#include <cstring>

namespace mv::exporter {

namespace {

// Row and column limits of a sheet; writeXlsSheets checks every cell and writeXls the whole table
// against them before anything is written.
constexpr int maxRows = 65536;
constexpr int maxColumns = 256;
// The largest record body Stream::record accepts; longer data, as in the shared string table, goes
// on in CONTINUE records.
constexpr int maxRecordData = 8224;
// A text longer than a record starts a record of its own and is cut to what two records hold:
// readers such as FreeXL join a text from no more than two pieces.
constexpr int maxCellText = (maxRecordData - 3) / 2 + (maxRecordData - 1) / 2;

// Record ids
enum : quint16 {
    rBOF = 0x0809, rEOF = 0x000A, rCODEPAGE = 0x0042, rWINDOW1 = 0x003D, rFONT = 0x0031,
    rFORMAT = 0x041E, rXF = 0x00E0, rSTYLE = 0x0293, rBOUNDSHEET = 0x0085, rSST = 0x00FC,
    rCONTINUE = 0x003C, rDIMENSIONS = 0x0200, rCOLINFO = 0x007D, rWINDOW2 = 0x023E,
    rLABELSST = 0x00FD, rNUMBER = 0x0203, rBOOLERR = 0x0205,
};

// Little-endian builder of one record body.
class Bytes {
public:
    void u8(quint8 v) { m_data.append(char(v)); }
    void u16(quint16 v) { char b[2]; qToLittleEndian(v, b); m_data.append(b, 2); }
    void u32(quint32 v) { char b[4]; qToLittleEndian(v, b); m_data.append(b, 4); }
    // A double is stored as its bits, copied through memcpy, then put in little-endian order.
    void f64(double v) { quint64 bits; std::memcpy(&bits, &v, 8); char b[8]; qToLittleEndian(bits, b); m_data.append(b, 8); }
    void utf16(QStringView s) { for (QChar c : s) u16(c.unicode()); }
    /// Text with a 1-byte (short) or 2-byte length, always stored as UTF-16.
    void shortString(QStringView s) { u8(quint8(s.size())); u8(1); utf16(s); }
    // Like shortString but with a 16-bit length; the option byte 1 marks the characters as UTF-16,
    // as in shortString.
    void longString(QStringView s) { u16(quint16(s.size())); u8(1); utf16(s); }
    const QByteArray& data() const { return m_data; }
    qsizetype size() const { return m_data.size(); }
    void clear() { m_data.clear(); }

private:
    QByteArray m_data;
};

// The workbook byte stream: each record is a 4-byte head (id and body length, both 16-bit
// little-endian) followed by the body.
class Stream {
public:
    void record(quint16 id, const Bytes& body)
    {
        // The length field has 16 bits and bodies are capped at maxRecordData bytes, so callers
        // with longer data must split it, as sst does.
        Q_ASSERT(body.size() <= maxRecordData);
        char head[4];
        qToLittleEndian(id, head);
        qToLittleEndian(quint16(body.size()), head + 2);
        m_data.append(head, 4);
        m_data.append(body.data());
    }
    qsizetype size() const { return m_data.size(); }
    /// Overwrites 4 bytes at `offset` (a sheet's position in its BOUNDSHEET).
    void patch32(qsizetype offset, quint32 v) { qToLittleEndian(v, m_data.data() + offset); }
    // Appends records already framed by another Stream, such as the cell records built per sheet.
    void append(const QByteArray& records) { m_data.append(records); }
    const QByteArray& data() const { return m_data; }

private:
    QByteArray m_data;
};

// Opens a substream; writeXlsSheets passes type 0x0005 for the workbook globals and 0x0010 for
// each sheet.
void bof(Stream& s, quint16 type)
{
    Bytes b;
    b.u16(0x0600); b.u16(type); b.u16(0x0DBB); b.u16(0x07CC); b.u32(0); b.u32(0x06);
    s.record(rBOF, b);
}

// One FONT record for Arial, bold or regular; writeXlsSheets writes four regular ones and then the
// bold one, which cells address as font 5.
void font(Stream& s, bool bold)
{
    Bytes b;
    b.u16(200); b.u16(0); b.u16(0x7FFF); b.u16(bold ? 700 : 400); b.u16(0); b.u8(0); b.u8(0); b.u8(0); b.u8(0);
    b.shortString(u"Arial");
    s.record(rFONT, b);
}

// One XF record; style XFs fill the first 15 slots and cell XFs follow. The horizontal value is 1,
// 2 or 3 for left, centre or right, as the loop in writeXlsSheets passes them.
void xf(Stream& s, quint16 fontIndex, quint16 format, bool style, quint8 horizontal)
{
    Bytes b;
    b.u16(fontIndex);
    b.u16(format);
    b.u16(style ? 0xFFF5 : 0x0001);
    b.u8(quint8(horizontal | 0x20)); // vertical: bottom
    b.u8(0);
    b.u8(0);
    b.u8(style ? 0x00 : 0x1C);       // cell: own number format, font and alignment
    b.u32(0); b.u32(0);
    b.u16(0x20C0);
    s.record(rXF, b);
}

enum Kind { kText, kDate, kDateTime, kTime, kKinds };
constexpr quint16 firstCellXf = 16;

// Index of the cell XF for a kind, alignment and boldness, matching the order writeXlsSheets
// writes them in from index 16: regular then bold, each kind in turn, each with left, centre and
// right. A bold right-aligned date: 16 + (4 + 1) * 3 + 2 = 33.
quint16 cellXf(Kind kind, Qt::Alignment a, bool bold)
{
    // Right takes precedence over centre; anything else is left.
    const int align = (a & Qt::AlignRight) ? 2 : (a & Qt::AlignHCenter) ? 1 : 0;
    return quint16(firstCellXf + ((bold ? kKinds : 0) + kind) * 3 + align);
}

/// Shared strings: BIFF8 splits a long table into CONTINUE records; a text cut there restarts
/// with its option byte.
void sst(Stream& s, const QStringList& strings, quint32 total)
{
    // The first record is SST with the total use count and the distinct count; every later one is
    // a CONTINUE, because flush switches the id after writing.
    Bytes rec;
    quint16 id = rSST;
    rec.u32(total);
    rec.u32(quint32(strings.size()));
    const auto flush = [&] {
        s.record(id, rec);
        rec.clear();
        id = rCONTINUE;
    };
    for (const QString& str : strings) {
        // a text that does not fit what is left starts a record of its own
        if (rec.size() + 3 + 2 * str.size() > maxRecordData && rec.size() > 0)
            flush();
        // Each text starts with its 16-bit length and an option byte of 1, the 3 bytes the fit
        // test above counts.
        rec.u16(quint16(str.size()));
        rec.u8(1);
        qsizetype done = 0;
        while (done < str.size()) {
            // Room is counted in whole characters: with 8223 bytes used it is 0. The record is
            // then flushed, and the text resumes in a CONTINUE after its repeated option byte,
            // with room for (8224 - 1) / 2 = 4111 characters.
            qsizetype room = (maxRecordData - rec.size()) / 2;
            if (room <= 0) {
                flush();
                rec.u8(1); // the continued text's option byte
                room = (maxRecordData - 1) / 2;
            }
            qsizetype n = std::min(room, str.size() - done);
            // keep a surrogate pair in one record
            if (n < str.size() - done && n > 0 && str.at(done + n - 1).isHighSurrogate())
                --n;
            // Happens only when the one character that fits is a high surrogate: the record is
            // flushed so that the pair goes whole into the next one.
            if (n == 0) {
                flush();
                rec.u8(1);
                continue;
            }
            rec.utf16(QStringView(str).mid(done, n));
            done += n;
        }
    }
    // Writes the last, partly filled record; with no strings at all the SST holds only its two
    // counts.
    flush();
}

// Serial value: whole days since the epoch plus the fraction of the day, so the epoch is 0 and
// 06:00 on it is 21600000 / 86400000 = 0.25. A lone time has no day part; an invalid time adds
// nothing.
double serial(const QVariant& v)
{
    static const QDate epoch(1899, 12, 30);
    const auto dayFraction = [](QTime t) { return t.isValid() ? t.msecsSinceStartOfDay() / 86400000.0 : 0.0; };
    switch (v.typeId()) {
    case QMetaType::QDate: return double(epoch.daysTo(v.toDate()));
    case QMetaType::QTime: return dayFraction(v.toTime());
    // Reached for QDateTime; its date and time are taken as it holds them, with no time-zone
    // conversion.
    default: {
        const QDateTime dt = v.toDateTime();
        return double(epoch.daysTo(dt.date())) + dayFraction(dt.time());
    }
    }
}

// Owns the three libgsf objects. On any exit, including a thrown EFCreateError, it closes what is
// still open (child stream first, then the compound file, then the sink) and drops its reference
// to each.
class GsfFile {
public:
    GsfOutput* sink = nullptr;
    GsfOutfile* ole = nullptr;
    GsfOutput* stream = nullptr;
    ~GsfFile()
    {
        for (GsfOutput* o : {stream, ole ? GSF_OUTPUT(ole) : nullptr, sink}) {
            if (!o)
                continue;
            if (!gsf_output_is_closed(o))
                gsf_output_close(o);
            g_object_unref(o);
        }
    }
};

void writeCompound(const QString& target, const QString& path, const QByteArray& workbook)
{
    GsfFile f;
    GError* error = nullptr;
    // The file opened is the temporary one; errors name the target, the path the caller chose.
    f.sink = gsf_output_stdio_new(QFile::encodeName(path).constData(), &error);
    if (!f.sink) {
        const QString reason = error ? QString::fromUtf8(error->message) : QString();
        if (error)
            g_error_free(error);
        failCreate(target, reason);
    }
    f.ole = gsf_outfile_msole_new(f.sink);
    // The workbook bytes go into a single "Workbook" entry of the compound file, created as a
    // stream, not a directory.
    f.stream = f.ole ? gsf_outfile_new_child(f.ole, "Workbook", FALSE) : nullptr;
    if (!f.stream)
        failCreate(target, QStringLiteral("falha ao criar o contêiner OLE"));
    // closing the compound file closes its sink as well
    const auto close = [](GsfOutput* o) { return gsf_output_is_closed(o) || gsf_output_close(o); };
    bool ok = gsf_output_write(f.stream, size_t(workbook.size()), reinterpret_cast<const guint8*>(workbook.constData()));
    // close is called before the && test, so every object is closed even after an earlier failure,
    // and ok keeps any failure.
    ok = close(f.stream) && ok;
    ok = close(GSF_OUTPUT(f.ole)) && ok;
    ok = close(f.sink) && ok;
    if (!ok)
        failCreate(target, QStringLiteral("erro de escrita"));
}

} // namespace

// Builds the whole workbook stream in memory and only then writes it through a TempTarget, so the
// target stays untouched when any step raises.
void writeXlsSheets(const std::vector<XlsSheet>& sheets, const QString& path)
{
    if (sheets.empty())
        failCreate(path, QStringLiteral("a pasta de trabalho não tem planilhas"));
    // Every cell is checked before anything is built, so a range error leaves no temporary file
    // behind.
    for (const XlsSheet& sheet : sheets) {
        for (const XlsCell& cell : sheet.cells) {
            if (cell.row < 0 || cell.col < 0 || cell.row >= maxRows || cell.col >= maxColumns)
                failCreate(path, QStringLiteral("o formato XLS comporta no máximo %1 linhas e %2 colunas").arg(maxRows).arg(maxColumns));
        }
    }

    // Cells first, so that the shared strings are known before the globals are written.
    QStringList strings;
    QHash<QString, quint32> index;
    quint32 total = 0;
    const auto stringId = [&](const QString& t) {
        ++total;
        const QString cut = t.left(maxCellText);
        auto it = index.constFind(cut);
        if (it != index.constEnd())
            return *it;
        const quint32 id = quint32(strings.size());
        strings << cut;
        index.insert(cut, id);
        return id;
    };
    std::vector<QByteArray> sheetCells;
    for (const XlsSheet& sheet : sheets) {
        std::vector<const XlsCell*> ordered;
        ordered.reserve(sheet.cells.size());
        for (const XlsCell& cell : sheet.cells)
            ordered.push_back(&cell);
        // Cells are written in row-then-column order whatever order the sheet lists them in; the
        // stable sort keeps the given order of cells at the same position.
        std::stable_sort(ordered.begin(), ordered.end(), [](const XlsCell* a, const XlsCell* b) {
            return a->row != b->row ? a->row < b->row : a->col < b->col;
        });
        Stream cells;
        for (const XlsCell* cell : ordered) {
            const QVariant& v = cell->value;
            // Null and invalid values write no record, so the cell stays empty; empty texts do the
            // same below.
            if (!v.isValid() || v.isNull())
                continue;
            const auto head = [&](Bytes& b, Kind kind) {
                b.u16(quint16(cell->row)); b.u16(quint16(cell->col)); b.u16(cellXf(kind, cell->alignment, cell->bold));
            };
            const auto number = [&](Kind kind, double d) {
                Bytes b;
                head(b, kind);
                b.f64(d);
                cells.record(rNUMBER, b);
            };
            switch (v.typeId()) {
            case QMetaType::QDate: number(kDate, serial(v)); break;
            case QMetaType::QDateTime: number(kDateTime, serial(v)); break;
            case QMetaType::QTime: number(kTime, serial(v)); break;
            // A bool is a BOOLERR record with value 0 or 1 and a second byte 0, using the text
            // kind's XF.
            case QMetaType::Bool: {
                Bytes b;
                head(b, kText);
                b.u8(v.toBool() ? 1 : 0); b.u8(0);
                cells.record(rBOOLERR, b);
                break;
            }
            default:
                // Plain numbers also use the text kind's XF, whose number format is 0.
                if (ExportTable::isNumber(v)) {
                    number(kText, v.toDouble());
                } else {
                    const QString t = v.toString();
                    if (t.isEmpty())
                        break;
                    Bytes b;
                    head(b, kText);
                    // The cell holds the shared string's index, not its text, so the strings must
                    // be complete before the globals are written.
                    b.u32(stringId(t));
                    cells.record(rLABELSST, b);
                }
            }
        }
        // Each sheet's cell records are kept until its substream is written after the globals.
        sheetCells.push_back(cells.data());
    }

    Stream book;
    bof(book, 0x0005);
    { Bytes b; b.u16(1200); book.record(rCODEPAGE, b); }
    {
        Bytes b;
        b.u16(0); b.u16(0); b.u16(0x4000); b.u16(0x2000); b.u16(0x0038); b.u16(0); b.u16(0); b.u16(1); b.u16(0x0258);
        book.record(rWINDOW1, b);
    }
    // Five fonts (index 4 does not exist in BIFF, so the bold one is index 5).
    for (int i = 0; i < 4; ++i)
        font(book, false);
    font(book, true);
    // Custom number format ids 164 to 166, which the date, date-time and time cell XFs refer to
    // through kindFormat.
    const quint16 fmtDate = 164, fmtDateTime = 165, fmtTime = 166;
    for (const auto& [id, text] : {std::pair{fmtDate, u"dd/mm/yyyy"}, {fmtDateTime, u"dd/mm/yyyy hh:mm:ss"}, {fmtTime, u"hh:mm:ss"}}) {
        Bytes b;
        b.u16(id);
        b.longString(text);
        book.record(rFORMAT, b);
    }
    // XFs 0 to 14 are style XFs and 15 is the default cell XF, so the cell XFs below start at
    // firstCellXf, 16; this order must match cellXf.
    for (int i = 0; i < 15; ++i)
        xf(book, 0, 0, true, 0);
    xf(book, 0, 0, false, 0); // 15: the default cell format
    // Number format per Kind, in the enum's order.
    const quint16 kindFormat[kKinds] = {0, fmtDate, fmtDateTime, fmtTime};
    for (quint16 fontIndex : {quint16(0), quint16(5)}) // regular, then bold
        for (int k = 0; k < kKinds; ++k)
            for (quint8 h : {quint8(1), quint8(2), quint8(3)}) // left, centre, right
                xf(book, fontIndex, kindFormat[k], false, h);
    { Bytes b; b.u16(0x8000); b.u8(0); b.u8(0xFF); book.record(rSTYLE, b); }
    std::vector<qsizetype> sheetPosAt;
    for (const XlsSheet& sheet : sheets) {
        // A sheet's stream offset is the first u32 of the BOUNDSHEET body, 4 bytes past the record
        // head. It is written as 0 and patched once the sheet's BOF position is known.
        sheetPosAt.push_back(book.size() + 4);
        Bytes b;
        b.u32(0); b.u8(0); b.u8(0); b.shortString(QStringView(sheet.name).left(31));
        book.record(rBOUNDSHEET, b);
    }
    sst(book, strings, total);
    book.record(rEOF, Bytes());

    for (size_t i = 0; i < sheets.size(); ++i) {
        const XlsSheet& sheet = sheets[i];
        // The globals and earlier sheets end here, so the current size is where this sheet's BOF
        // goes.
        book.patch32(sheetPosAt[i], quint32(book.size()));
        bof(book, 0x0010);
        for (size_t c = 0; c < sheet.columnWidths.size() && c < size_t(maxColumns); ++c) {
            Bytes b;
            b.u16(quint16(c)); b.u16(quint16(c));
            // Pixels to width units at 256 per 7 pixels, clamped to 256..65280: 100 px gives 25600
            // / 7 = 3657, and 0 px becomes 256.
            b.u16(quint16(std::clamp(sheet.columnWidths[c] * 256 / 7, 256, 255 * 256)));
            b.u16(15); b.u16(0); b.u16(0);
            book.record(rCOLINFO, b);
        }
        // The extent covers the declared size, every column that has a width and every cell: 3
        // declared rows with a cell at row 9 give 10.
        int rows = sheet.rows;
        int cols = std::max(sheet.columns, int(sheet.columnWidths.size()));
        for (const XlsCell& cell : sheet.cells) {
            rows = std::max(rows, cell.row + 1);
            cols = std::max(cols, cell.col + 1);
        }
        { Bytes b; b.u32(0); b.u32(quint32(rows)); b.u16(0); b.u16(quint16(cols)); b.u16(0); book.record(rDIMENSIONS, b); }
        Stream tail;
        Bytes b;
        // the first sheet is the selected one
        b.u16(i == 0 ? 0x06B6 : 0x00B6); b.u16(0); b.u16(0); b.u32(0x40); b.u16(0); b.u16(0); b.u32(0);
        tail.record(rWINDOW2, b);
        tail.record(rEOF, Bytes());
        // Cell records go after DIMENSIONS and before WINDOW2 and the sheet's EOF.
        book.append(sheetCells[i]);
        book.append(tail.data());
    }

    // Created only now, so a failure while building the stream leaves no temporary file.
    TempTarget target(path);
    writeCompound(path, target.path(), book.data());
    target.commit();
}

void writeXls(const ExportTable& table, const QString& path)
{
    const auto& cols = table.columns();
    // The header row takes one of the 65536 rows, so at most 65535 table rows fit.
    if (int(cols.size()) > maxColumns || table.rows().size() + 1 > size_t(maxRows))
        failCreate(path, QStringLiteral("o formato XLS comporta no máximo %1 linhas e %2 colunas").arg(maxRows).arg(maxColumns));
    XlsSheet sheet;
    sheet.name = QStringLiteral("Plan1");
    for (size_t c = 0; c < cols.size(); ++c) {
        // Row 0 is the header: captions, bold, left-aligned, with the column widths taken from the
        // table.
        sheet.cells.push_back({0, int(c), cols[c].caption, true, Qt::AlignLeft});
        sheet.columnWidths.push_back(cols[c].width);
    }
    int r = 1;
    for (const auto& row : table.rows()) {
        for (size_t c = 0; c < cols.size(); ++c) {
            QVariant v = table.value(row, int(c));
            if (!v.isValid() || v.isNull())
                continue;
            const int type = v.typeId();
            // Dates, times, bools and numbers keep their value, so they are written as typed
            // records. Anything else becomes the table's displayed text, with first-column group
            // rows indented two spaces per level.
            if (type != QMetaType::QDate && type != QMetaType::QDateTime && type != QMetaType::QTime
                && type != QMetaType::Bool && !ExportTable::isNumber(v)) {
                QString t = table.text(row, int(c));
                if (c == 0 && row.level > 0)
                    t.prepend(QString(2 * row.level, u' '));
                v = t;
            }
            sheet.cells.push_back({r, int(c), v, false, cols[c].alignment});
        }
        ++r;
    }
    // r is one past the last row, so trailing rows whose cells are all null still count in the
    // extent.
    sheet.rows = r;
    sheet.columns = int(cols.size());
    writeXlsSheets({sheet}, path);
}

} // namespace mv::exporter
