// .xlsx/.xlsm reading: the package through libzip, its parts through QXmlStreamReader. Reads
// sheet names and order, the active tab, the 1904 flag, shared (and rich) strings, the styles
// that make a number a date plus bold, font colour and solid fills, and every sheet's cells
// (with or without references; formulas through their cached values; errors as empty).
#include "SheetFiles.h"

#include "CellText.h"
#include "FormatSettings.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

#include <cstring>
#include <memory>

namespace mv::sheet {

namespace {

const QString damaged = QStringLiteral("o arquivo está danificado");

[[noreturn]] void fail(const QString& reason)
{
    throw ESheetFileError(reason);
}

[[noreturn]] void failDamaged(const QString& detail)
{
    // Every damaged-file message starts the same way, with the detail in parentheses.
    fail(damaged % QStringLiteral(" (") % detail % u')');
}

QString tooManyRows()
{
    return QStringLiteral("a planilha passa de 1.048.576 linhas");
}

QString tooManyColumns()
{
    return QStringLiteral("a planilha passa de 16.384 colunas");
}

QString tooLarge()
{
    return QStringLiteral("o conteúdo descompactado passa de 100 MB");
}

/// The package: a zip archive whose parts are read under one budget of unpacked bytes.
class Package {
public:
    // Takes over source: libzip keeps it when the open succeeds, and on failure it is freed here
    // before throwing.
    explicit Package(zip_source_t* source)
    {
        zip_error_t error;
        zip_error_init(&error);
        m_zip.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
        if (!m_zip) {
            zip_source_free(source);
            const int code = zip_error_code_zip(&error);
            zip_error_fini(&error);
            // libzip's codes are sorted into three messages: not a zip, file unreadable, or some
            // other unreadable package.
            if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS)
                failDamaged(QStringLiteral("não é um pacote zip válido"));
            if (code == ZIP_ER_NOENT || code == ZIP_ER_OPEN || code == ZIP_ER_READ)
                fail(QStringLiteral("não foi possível ler o arquivo"));
            failDamaged(QStringLiteral("pacote zip ilegível"));
        }
        zip_error_fini(&error);
        // Declared sizes are summed up front, so an oversized or encrypted package is refused
        // before any part is unpacked; entries with no declared size add nothing here.
        const zip_int64_t n = zip_get_num_entries(m_zip.get(), 0);
        quint64 total = 0;
        for (zip_int64_t i = 0; i < n; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(m_zip.get(), zip_uint64_t(i), 0, &st) != 0)
                failDamaged(QStringLiteral("entrada do pacote ilegível"));
            if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
                fail(QStringLiteral("a planilha está protegida por senha"));
            if (st.valid & ZIP_STAT_SIZE)
                total += st.size;
            if (total > quint64(maxUnpackedBytes))
                fail(tooLarge());
        }
    }
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    // Flags 0 make the lookup exact and case-sensitive.
    bool has(const QString& name) const { return zip_name_locate(m_zip.get(), name.toUtf8().constData(), 0) >= 0; }

    /// The part's bytes; empty optional when the package has no such part.
    std::optional<QByteArray> read(const QString& name)
    {
        const zip_int64_t index = zip_name_locate(m_zip.get(), name.toUtf8().constData(), 0);
        if (index < 0)
            return std::nullopt;
        zip_file_t* file = zip_fopen_index(m_zip.get(), zip_uint64_t(index), 0);
        if (!file)
            failDamaged(QStringLiteral("parte %1 ilegível").arg(name));
        QByteArray data;
        // Reads in 64 KiB chunks; every part read through this package draws on the same
        // m_unpacked budget.
        char buffer[65536];
        for (;;) {
            const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
            // The part is closed before each throw, since fail() leaves the function.
            if (got < 0) {
                zip_fclose(file);
                failDamaged(QStringLiteral("parte %1 ilegível").arg(name));
            }
            if (got == 0)
                break;
            // the sizes in the directory may lie: count what really comes out
            m_unpacked += got;
            if (m_unpacked > maxUnpackedBytes) {
                zip_fclose(file);
                fail(tooLarge());
            }
            data.append(buffer, qsizetype(got));
        }
        zip_fclose(file);
        return data;
    }

private:
    // discarded also when the constructor refuses the package
    std::unique_ptr<zip_t, void (*)(zip_t*)> m_zip{nullptr, zip_discard};
    // Grows across every read() call and is never reset.
    qint64 m_unpacked = 0;
};

// One cellXfs entry, already resolved to its number format, font and fill.
struct Style {
    bool date = false;
    bool bold = false;
    QColor fontColor;
    QColor background;
};

struct Relationship {
    QString type;
    QString target;
};

/// The folder part of a part name ("xl/workbook.xml" -> "xl/").
QString folderOf(const QString& part)
{
    // A name with no slash, such as the empty package root, has an empty folder.
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

/// A relationship target as a part name: absolute ("/xl/...") or relative to `base`'s folder.
QString resolve(const QString& base, const QString& target)
{
    // Empty and "." segments vanish and ".." drops the previous one without going above the root:
    // base "xl/worksheets/sheet1.xml" with target "../styles.xml" gives "xl/styles.xml", and
    // "/xl/workbook.xml" gives "xl/workbook.xml".
    QString path = target.startsWith(u'/') ? target.mid(1) : folderOf(base) + target;
    QStringList out;
    for (const QString& seg : path.split(u'/')) {
        if (seg.isEmpty() || seg == u".")
            continue;
        if (seg == u"..") {
            if (!out.isEmpty())
                out.removeLast();
            continue;
        }
        out << seg;
    }
    return out.join(u'/');
}

QString relsOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; the empty name gives "_rels/.rels",
    // the package's own relationships.
    return folderOf(part) % QStringLiteral("_rels/") % part.mid(slash + 1) % QStringLiteral(".rels");
}

void checkXml(const QXmlStreamReader& xml, const QString& part)
{
    if (xml.hasError())
        failDamaged(QStringLiteral("XML inválido em %1: %2").arg(part, xml.errorString()));
}

// Keyed by Id, so a later duplicate Id replaces the earlier one; a missing .rels part gives an
// empty map rather than an error.
QHash<QString, Relationship> readRels(Package& pkg, const QString& part)
{
    QHash<QString, Relationship> rels;
    const auto data = pkg.read(relsOf(part));
    if (!data)
        return rels;
    QXmlStreamReader xml(*data);
    while (!xml.atEnd()) {
        // Matched by local name, so the namespace prefix does not matter.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship") {
            const auto a = xml.attributes();
            rels.insert(a.value(QLatin1String("Id")).toString(), {a.value(QLatin1String("Type")).toString(), a.value(QLatin1String("Target")).toString()});
        }
    }
    // Checked after the loop, since atEnd() also turns true on an XML error.
    checkXml(xml, relsOf(part));
    return rels;
}

/// OOXML writes characters XML cannot hold as _xHHHH_.
QString unescapeOoxml(QString s)
{
    qsizetype at = s.indexOf(QLatin1String("_x"));
    if (at < 0)
        return s;
    QString out;
    out.reserve(s.size());
    qsizetype from = 0;
    while (at >= 0) {
        bool ok = false;
        // "_x000D_" has its '_' at offset 6 and four hex digits, giving character 13; anything
        // else starting with "_x" stays as written and the search resumes two characters on.
        const ushort code = at + 7 <= s.size() && s.at(at + 6) == u'_' ? QStringView(s).mid(at + 2, 4).toUShort(&ok, 16) : 0;
        if (ok) {
            out += QStringView(s).mid(from, at - from);
            out += QChar(code);
            from = at + 7;
        }
        at = s.indexOf(QLatin1String("_x"), ok ? from : at + 2);
    }
    out += QStringView(s).mid(from);
    return out;
}

/// The text of a string item (<si> or <is>): plain <t>, or the runs' <t>, without phonetic runs.
QString readStringItem(QXmlStreamReader& xml)
{
    QString text;
    // The caller has already read the item's start element, so depth starts at one and the loop
    // stops at the item's end element.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (xml.name() == u"rPh") {
                xml.skipCurrentElement();
            } else if (xml.name() == u"t") {
                // readElementText consumes the closing tag, so a <t> never changes depth; the
                // texts of all runs are joined.
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else {
                ++depth;
            }
            break;
        case QXmlStreamReader::EndElement: --depth; break;
        default: break;
        }
    }
    // Unescaping runs once, on the joined text of the whole item.
    return unescapeOoxml(text);
}

QStringList readSharedStrings(Package& pkg, const QString& part)
{
    QStringList strings;
    const auto data = pkg.read(part);
    if (!data)
        return strings;
    QXmlStreamReader xml(*data);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            if (xml.name() == u"sst") {
                // toInt gives 0 for a missing or bad attribute, which reserves nothing.
                const qsizetype unique = xml.attributes().value(QLatin1String("uniqueCount")).toInt();
                // a count is a hint only: never reserve on a hostile figure
                if (unique > 0 && unique < data->size())
                    strings.reserve(unique);
            } else if (xml.name() == u"si") {
                // Items are appended in order, so a cell's shared index is its item's position in
                // the part.
                strings << readStringItem(xml);
            }
        }
    }
    checkXml(xml, part);
    return strings;
}

/// A custom number format is a date when it holds d, m, y, h or s outside quotes, brackets
/// and escapes.
bool isDateCode(QStringView code)
{
    // "dd/mm/yyyy" and "h:mm" are dates, while "0.00", "[Red]0" and a format whose "days" sits in
    // quotes are not, their letters being bracketed or quoted.
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            quoted = c != u'"';
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u'[') {
            ++bracket;
        } else if (c == u']') {
            // A stray ']' never drives the count below zero.
            bracket = std::max(0, bracket - 1);
        } else if (bracket == 0) {
            if (c == u'\\' || c == u'_' || c == u'*') {
                ++i; // the next character is a literal, a padding or a fill
            } else {
                const QChar l = c.toLower();
                if (l == u'd' || l == u'm' || l == u'y' || l == u'h' || l == u's')
                    return true;
            }
        }
    }
    return false;
}

bool isBuiltinDate(int id)
{
    // Built-in format ids are not declared in the styles part; these ranges are the ones treated
    // as dates here, unless the part redefines the id.
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
}

QColor argb(QStringView rgb)
{
    bool ok = false;
    // A base-16 parse of the whole string, with alpha forced to full: "FF00FF00" and "00FF00" both
    // give opaque green. A colour given by theme or index has no rgb and yields an invalid colour,
    // the default.
    const uint v = rgb.toUInt(&ok, 16);
    if (!ok || (rgb.size() != 6 && rgb.size() != 8))
        return {};
    return QColor::fromRgb(QRgb(v | 0xFF000000u));
}

bool flagOn(const QXmlStreamAttributes& a)
{
    const auto v = a.value(QLatin1String("val"));
    // <b/> with no val counts as on; "0" or "false" turns it off.
    return v.isEmpty() || v == u"1" || v == u"true";
}

std::vector<Style> readStyles(Package& pkg, const QString& part)
{
    std::vector<Style> xfs;
    const auto data = pkg.read(part);
    if (!data)
        return xfs;
    // numFmt id mapped to whether its code is a date; consulted before the built-in ranges, so a
    // redefined id wins.
    QHash<int, bool> customDate;
    struct Font { bool bold = false; QColor color; };
    std::vector<Font> fonts;
    std::vector<QColor> fills;
    QXmlStreamReader xml(*data);
    // Font, fill and xf elements count only inside their own lists; xf elements of other lists,
    // such as cellStyleXfs, are ignored.
    enum Section { None, Fonts, Fills, CellXfs } section = None;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            const auto n = xml.name();
            if (n == u"fonts" || n == u"fills" || n == u"cellXfs")
                section = None;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const auto n = xml.name();
        const auto a = xml.attributes();
        if (n == u"numFmt") {
            customDate.insert(a.value(QLatin1String("numFmtId")).toInt(), isDateCode(a.value(QLatin1String("formatCode"))));
        } else if (n == u"fonts") {
            section = Fonts;
        } else if (n == u"fills") {
            section = Fills;
        } else if (n == u"cellXfs") {
            section = CellXfs;
        } else if (section == Fonts && n == u"font") {
            // Fonts and fills are indexed by order of appearance, which is how fontId and fillId
            // refer to them.
            fonts.emplace_back();
        } else if (section == Fonts && n == u"b" && !fonts.empty()) {
            fonts.back().bold = flagOn(a);
        } else if (section == Fonts && n == u"color" && !fonts.empty()) {
            fonts.back().color = argb(a.value(QLatin1String("rgb")));
        } else if (section == Fills && n == u"fill") {
            fills.emplace_back();
        } else if (section == Fills && n == u"patternFill" && !fills.empty()) {
            // A non-solid pattern is skipped whole, so its fgColor is never seen and the fill
            // stays invalid.
            if (a.value(QLatin1String("patternType")) != u"solid")
                xml.skipCurrentElement();
        } else if (section == Fills && n == u"fgColor" && !fills.empty()) {
            // Only the foreground colour of a solid fill becomes the background.
            fills.back() = argb(a.value(QLatin1String("rgb")));
        } else if (section == CellXfs && n == u"xf") {
            Style s;
            // Missing attributes read as 0 through toInt.
            const int fmt = a.value(QLatin1String("numFmtId")).toInt();
            s.date = customDate.contains(fmt) ? customDate.value(fmt) : isBuiltinDate(fmt);
            const int font = a.value(QLatin1String("fontId")).toInt();
            // An out-of-range font or fill id leaves the defaults rather than failing.
            if (font >= 0 && size_t(font) < fonts.size()) {
                s.bold = fonts[size_t(font)].bold;
                s.fontColor = fonts[size_t(font)].color;
            }
            const int fill = a.value(QLatin1String("fillId")).toInt();
            if (fill >= 0 && size_t(fill) < fills.size())
                s.background = fills[size_t(fill)];
            xfs.push_back(s);
            // Children of xf, such as alignment, are skipped.
            xml.skipCurrentElement();
        }
    }
    checkXml(xml, part);
    return xfs;
}

/// "AB12" -> row 11, col 27 (zero-based); false when it is no cell reference.
bool parseRef(QStringView ref, int& row, int& col)
{
    // Letters come first, then digits, ASCII only: for "AB12", A gives 1 and B gives 1*26+2 = 28,
    // so col 27, and digits 12 give row 11.
    qsizetype i = 0;
    qint64 c = 0;
    while (i < ref.size() && ref.at(i).isLetter() && ref.at(i).unicode() < 128) {
        c = c * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        // Clamped one past the maximum, so a huge reference cannot overflow and callers still see
        // it as too large.
        if (c > maxColumns + 1)
            c = maxColumns + 1;
        ++i;
    }
    qint64 r = 0;
    // Holds where the letters end, that is, the letter count.
    const qsizetype digits = i;
    while (i < ref.size() && ref.at(i).isDigit() && ref.at(i).unicode() < 128) {
        r = r * 10 + (ref.at(i).unicode() - '0');
        if (r > maxRows + 1)
            r = maxRows + 1;
        ++i;
    }
    // Rejects trailing characters, no letters, no digits and row 0.
    if (i != ref.size() || digits == 0 || i == digits || r == 0)
        return false;
    row = int(r - 1);
    col = int(c - 1);
    return true;
}

struct SheetEntry {
    QString name;
    QString part;
};

class SheetParser {
public:
    // Keeps references to strings, styles and settings, which must outlive it; one parser serves
    // every sheet, so its date cache carries across sheets.
    SheetParser(const QStringList& strings, const std::vector<Style>& styles, bool date1904,
                const data::FormatSettings& settings)
        : m_strings(strings), m_styles(styles), m_date1904(date1904), m_settings(settings) {}

    void parse(const QByteArray& data, const QString& partName, Sheet& sheet)
    {
        QXmlStreamReader xml(data);
        // Track the position for rows and cells written without an r attribute.
        int row = -1;
        int col = -1;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto n = xml.name();
            if (n == u"row") {
                const auto r = xml.attributes().value(QLatin1String("r"));
                // A row without r follows the previous one; the first becomes row 0.
                if (r.isEmpty()) {
                    ++row;
                } else {
                    bool ok = false;
                    const qint64 v = r.toLongLong(&ok);
                    if (!ok || v < 1)
                        failDamaged(QStringLiteral("linha inválida em %1").arg(partName));
                    // Checked before the int conversion, so the narrowed value always fits.
                    if (v > maxRows)
                        fail(tooManyRows());
                    row = int(v - 1);
                }
                // Each row restarts the column count.
                col = -1;
            } else if (n == u"c") {
                // A cell outside any row lands in row 0.
                if (row < 0)
                    row = 0;
                const auto a = xml.attributes();
                const auto ref = a.value(QLatin1String("r"));
                if (ref.isEmpty()) {
                    // A cell without r follows the previous cell in its row.
                    ++col;
                } else {
                    int r = 0;
                    if (!parseRef(ref, r, col))
                        failDamaged(QStringLiteral("referência de célula inválida em %1").arg(partName));
                    if (r >= maxRows)
                        fail(tooManyRows());
                    row = r;
                }
                if (col >= maxColumns)
                    fail(tooManyColumns());
                readCell(xml, a, row, col, sheet);
            } else if (n == u"dimension") {
                // room for the cells the sheet says it spans, never more than its text can hold
                int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
                const auto ref = xml.attributes().value(QLatin1String("ref"));
                const qsizetype colon = ref.indexOf(u':');
                // "A1:C10" spans 10 rows by 3 columns and reserves 30 cells; the byte bound keeps
                // a false dimension from reserving far more than the part could hold.
                if (colon > 0 && parseRef(ref.left(colon), r1, c1) && parseRef(ref.mid(colon + 1), r2, c2) && r2 >= r1 && c2 >= c1)
                    sheet.reserve(std::min<qint64>(qint64(r2 - r1 + 1) * (c2 - c1 + 1), data.size() / 16));
            } else if (n == u"pane") {
                const auto a = xml.attributes();
                // Only a frozen split of exactly one row marks the first row frozen.
                if (a.value(QLatin1String("ySplit")).toDouble() == 1.0 && (a.value(QLatin1String("state")) == u"frozen" || a.value(QLatin1String("state")) == u"frozenSplit"))
                    sheet.setFirstRowFrozen(true);
            }
        }
        // readCell returns early on XML errors; they are reported here.
        checkXml(xml, partName);
    }

private:
    void readCell(QXmlStreamReader& xml, const QXmlStreamAttributes& a, int row, int col, Sheet& sheet)
    {
        const auto type = a.value(QLatin1String("t"));
        const Style* style = nullptr;
        const auto s = a.value(QLatin1String("s"));
        if (!s.isEmpty()) {
            const int index = s.toInt();
            if (index >= 0 && size_t(index) < m_styles.size())
                style = &m_styles[size_t(index)];
        }
        QString& raw = m_raw; // one buffer for every cell's value text
        raw.clear();
        bool hasValue = false;
        QString inlineText;
        bool hasInline = false;
        int depth = 1;
        // Same depth scheme as readStringItem, since the <c> start is already read; the formula
        // element is skipped, leaving its cached <v>.
        while (depth > 0 && !xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (xml.name() == u"v") {
                    hasValue = true;
                    // Collects every character chunk of <v> up to its end, skipping any nested
                    // element.
                    while (!xml.atEnd()) {
                        const auto inner = xml.readNext();
                        if (inner == QXmlStreamReader::Characters)
                            raw += xml.text();
                        else if (inner == QXmlStreamReader::EndElement)
                            break;
                        else if (inner == QXmlStreamReader::StartElement)
                            xml.skipCurrentElement();
                    }
                } else if (xml.name() == u"is") {
                    inlineText = readStringItem(xml);
                    hasInline = true;
                } else {
                    xml.skipCurrentElement(); // formulas and extensions
                }
            } else if (token == QXmlStreamReader::EndElement) {
                --depth;
            }
        }
        // An XML error leaves the cell out; parse then reports it through checkXml.
        if (xml.hasError())
            return;

        QVariant value;
        const QString* text = nullptr; // a text made once for many cells
        // Dispatch on t: inlineStr, s for a shared index, str for formula text, b, e, d, and
        // anything else as a number.
        if (type == u"inlineStr") {
            if (hasInline)
                value = inlineText;
            else if (hasValue)
                value = QString(raw);
        } else if (!hasValue) {
            // nothing cached: an empty cell, maybe styled
        } else if (type == u"s") {
            bool ok = false;
            const qsizetype index = QStringView(raw).trimmed().toLongLong(&ok);
            // A bad index fails the file rather than dropping the text; only the first 40
            // characters go into the message.
            if (!ok || index < 0 || index >= m_strings.size())
                failDamaged(QStringLiteral("texto compartilhado %1 inexistente").arg(raw.left(40)));
            value = m_strings.at(index);
        } else if (type == u"str") {
            value = unescapeOoxml(raw);
        } else if (type == u"b") {
            const QStringView b = QStringView(raw).trimmed();
            // Only "1" or "true" read as true.
            value = b == u"1" || b == u"true";
        } else if (type == u"e") {
            // errors read as empty
        } else if (type == u"d") {
            value = isoDate(raw.trimmed());
        } else {
            bool ok = false;
            const double d = QStringView(raw).trimmed().toDouble(&ok);
            if (!ok)
                failDamaged(QStringLiteral("número inválido \"%1\"").arg(raw.left(40)));
            value = d;
            // Only numbers styled as dates are converted; fromSerial's result replaces the number
            // when valid, otherwise the number and its text are what gets cached.
            if (style && style->date) {
                // dates repeat down a column: convert and format each one once
                quint64 bits;
                // The double's bit pattern is the key, so equal serials share one entry without a
                // floating-point compare.
                std::memcpy(&bits, &d, sizeof bits);
                auto it = m_dates.constFind(bits);
                if (it == m_dates.constEnd()) {
                    // Cleared past 65536 entries to bound memory.
                    if (m_dates.size() > 65536)
                        m_dates.clear();
                    const QVariant date = fromSerial(d, m_date1904);
                    it = m_dates.insert(bits, {date.isValid() ? date : value, cellText(date.isValid() ? date : value, m_settings)});
                }
                value = it->first;
                text = &it->second;
            }
        }
        // An empty string from any branch counts as no value.
        if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
            value = QVariant();
        // A cell with no value but with bold, a font colour or a fill is still created, empty.
        const bool styled = style && (style->bold || style->fontColor.isValid() || style->background.isValid());
        if (!value.isValid() && !styled)
            return;
        Cell& cell = sheet.createCell(row, col);
        cell.value = value;
        cell.text = text ? *text : cellText(value, m_settings);
        // Styles are copied only when the s index was valid.
        if (style) {
            cell.bold = style->bold;
            cell.fontColor = style->fontColor;
            cell.background = style->background;
        }
    }

    static QVariant isoDate(const QString& text)
    {
        QString t = text;
        if (t.endsWith(u'Z'))
            t.chop(1);
        // A dash at position 4 marks a date or datetime, anything else is tried as a time; a bare
        // date gets a midnight time appended so the ISO datetime parse accepts it.
        if (t.size() >= 10 && t.at(4) == u'-') {
            const QDateTime dt = QDateTime::fromString(t.size() == 10 ? t + QStringLiteral("T00:00:00") : t, Qt::ISODateWithMs);
            if (dt.isValid())
                return data::makeDateTime(dt.date(), dt.time());
        } else {
            const QTime time = QTime::fromString(t, Qt::ISODateWithMs);
            if (time.isValid())
                return time;
        }
        return text; // kept as written rather than lost
    }

    const QStringList& m_strings;
    const std::vector<Style>& m_styles;
    bool m_date1904;
    const data::FormatSettings& m_settings;
    QString m_raw;
    QHash<quint64, std::pair<QVariant, QString>> m_dates;
};

void readPackage(Package& pkg, Workbook& target)
{
    // the main part, as the package's relationships name it
    QString bookPart = QStringLiteral("xl/workbook.xml");
    // The empty name reads the package's own _rels/.rels; the default path stays when no
    // officeDocument relationship exists.
    for (const Relationship& rel : readRels(pkg, QString())) {
        if (rel.type.endsWith(QLatin1String("/officeDocument"))) {
            bookPart = resolve(QString(), rel.target);
            break;
        }
    }
    // A binary main part is refused both by the resolved name and by the usual part's presence.
    if (bookPart.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive) || pkg.has(QStringLiteral("xl/workbook.bin")))
        fail(QStringLiteral("o formato .xlsb não é suportado; salve a planilha como .xlsx ou .xls"));
    const auto bookData = pkg.read(bookPart);
    if (!bookData)
        failDamaged(QStringLiteral("sem a parte %1").arg(bookPart));

    bool date1904 = false;
    int activeTab = 0;
    // This order becomes the tab order of the resulting workbook.
    QList<std::pair<QString, QString>> sheetIds; // name, relationship id
    {
        QXmlStreamReader xml(*bookData);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto a = xml.attributes();
            if (xml.name() == u"workbookPr") {
                const auto v = a.value(QLatin1String("date1904"));
                date1904 = v == u"1" || v == u"true";
            } else if (xml.name() == u"workbookView") {
                // toInt gives 0 when the attribute is missing.
                activeTab = a.value(QLatin1String("activeTab")).toInt();
            } else if (xml.name() == u"sheet") {
                QString id;
                // The id attribute is matched by local name, whatever prefix its namespace
                // carries.
                for (const auto& attr : a)
                    if (attr.name() == u"id")
                        id = attr.value().toString();
                sheetIds.append({a.value(QLatin1String("name")).toString(), id});
            }
        }
        checkXml(xml, bookPart);
    }
    if (sheetIds.isEmpty())
        failDamaged(QStringLiteral("nenhuma planilha na pasta de trabalho"));

    const auto rels = readRels(pkg, bookPart);
    // Defaults beside the main part, overridden by the relationships below; a missing part gives
    // no strings or no styles rather than an error.
    QString stringsPart = folderOf(bookPart) + QStringLiteral("sharedStrings.xml");
    QString stylesPart = folderOf(bookPart) + QStringLiteral("styles.xml");
    for (const Relationship& rel : rels) {
        if (rel.type.endsWith(QLatin1String("/sharedStrings")))
            stringsPart = resolve(bookPart, rel.target);
        else if (rel.type.endsWith(QLatin1String("/styles")))
            stylesPart = resolve(bookPart, rel.target);
    }
    const QStringList strings = readSharedStrings(pkg, stringsPart);
    const std::vector<Style> styles = readStyles(pkg, stylesPart);
    const data::FormatSettings settings = data::FormatSettings::current();

    // Built separately, so an exception leaves target as it was and target signals only once, on
    // replaceWith.
    Workbook book;
    SheetParser parser(strings, styles, date1904, settings);
    bool first = true;
    for (const auto& [name, id] : sheetIds) {
        const auto rel = rels.constFind(id);
        if (rel == rels.constEnd())
            failDamaged(QStringLiteral("a planilha %1 não tem conteúdo").arg(name));
        const QString part = resolve(bookPart, rel->target);
        const auto sheetData = pkg.read(part);
        if (!sheetData)
            failDamaged(QStringLiteral("sem a parte %1").arg(part));
        // the fresh book's own first sheet is not one read from the file
        if (name.isEmpty() || (!first && book.indexOf(name) >= 0))
            failDamaged(QStringLiteral("nome de planilha vazio ou repetido"));
        Sheet* sheet = nullptr;
        // The fresh book's single sheet takes the first name; later sheets are appended.
        if (first) {
            book.renameSheet(0, name);
            sheet = &book.sheet(0);
            first = false;
        } else {
            sheet = &book.addSheet(name);
        }
        parser.parse(*sheetData, part, *sheet);
    }
    // An out-of-range activeTab from the file is clamped to a real sheet.
    book.setActiveIndex(std::clamp(activeTab, 0, book.sheetCount() - 1));
    target.replaceWith(book);
}

} // namespace

void readXlsx(const QByteArray& data, Workbook& target)
{
    zip_error_t error;
    zip_error_init(&error);
    // With freep 0, libzip does not free data, which must outlive pkg; it does here, since pkg
    // dies within this call.
    zip_source_t* source = zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &error);
    zip_error_fini(&error);
    if (!source)
        fail(QStringLiteral("memória insuficiente"));
    // Package takes over source and frees it if opening fails.
    Package pkg(source);
    readPackage(pkg, target);
}

void readXlsxFile(const QString& path, Workbook& target)
{
    zip_error_t error;
    zip_error_init(&error);
    // Length -1 reads the file to its end.
    zip_source_t* source = zip_source_file_create(QFile::encodeName(path).constData(), 0, -1, &error);
    zip_error_fini(&error);
    if (!source)
        fail(QStringLiteral("não foi possível ler o arquivo"));
    Package pkg(source);
    readPackage(pkg, target);
}

} // namespace mv::sheet
