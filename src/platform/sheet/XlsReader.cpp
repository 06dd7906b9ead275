// .xls reading through FreeXL (BIFF only; no styles), and the choice of reader by content.
#include "SheetFiles.h"

#include "CellText.h"
#include "FormatSettings.h"

#include <QFile>
#include <QFileInfo>

#include <freexl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>

namespace mv::sheet {

namespace {

[[noreturn]] void fail(const QString& reason)
{
    // Marked [[noreturn]], so callers can end a branch on it without returning a value.
    throw ESheetFileError(reason);
}

const QString encrypted = QStringLiteral("a planilha está protegida por senha");

class FreeXlHandle {
public:
    // Closed by the destructor, so each fail() throw below still releases the FreeXL handle.
    const void* handle = nullptr;
    ~FreeXlHandle()
    {
        if (handle)
            freexl_close(handle);
    }
};

bool isObfuscated(const QByteArray& path)
{
    FreeXlHandle info;
    if (freexl_open_info(path.constData(), &info.handle) != FREEXL_OK)
        return false;
    unsigned int v = 0;
    return freexl_get_info(info.handle, FREEXL_BIFF_PASSWORD, &v) == FREEXL_OK && v == FREEXL_BIFF_OBFUSCATED;
}

/// An encrypted .xlsx is an OLE2 compound file holding the package as "EncryptedPackage".
bool isEncryptedPackage(const QString& path)
{
    // Each GError is freed at once; only the returned objects decide the result, and a file gsf
    // cannot open as a compound file simply yields false.
    GError* error = nullptr;
    GsfInput* input = gsf_input_stdio_new(QFile::encodeName(path).constData(), &error);
    if (error)
        g_error_free(error);
    if (!input)
        return false;
    error = nullptr;
    GsfInfile* ole = gsf_infile_msole_new(input, &error);
    if (error)
        g_error_free(error);
    bool found = false;
    if (ole) {
        GsfInput* child = gsf_infile_child_by_name(ole, "EncryptedPackage");
        found = child != nullptr;
        if (child)
            g_object_unref(child);
        g_object_unref(ole);
    }
    // The child, the OLE reader and the input are each unreferenced on the paths that created
    // them.
    g_object_unref(input);
    return found;
}

/// FreeXL's "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS" as a number that orders and
/// identifies it; -1 when the text is not so.
qint64 isoKey(const char* text)
{
    qint64 key = 0;
    int digits = 0;
    // Separators are skipped and digits concatenated: "12:30:05" gives 123005 with 6 digits and is
    // returned as 12300506, so the trailing digit count keeps forms with the same digits apart.
    for (const char* p = text; *p; ++p) {
        if (*p >= '0' && *p <= '9') {
            key = key * 10 + (*p - '0');
            // More than 14 digits fits none of the three forms, and stopping here keeps the key
            // within qint64.
            if (++digits > 14)
                return -1;
        } else if (*p != '-' && *p != ' ' && *p != ':') {
            return -1;
        }
    }
    return digits == 8 || digits == 14 || digits == 6 ? key * 100 + digits : -1;
}

QVariant isoValue(const char* text, int type)
{
    const QString s = QString::fromLatin1(text);
    // A text that does not parse is kept as the text itself rather than lost.
    if (type == FREEXL_CELL_TIME) {
        const QTime t = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
        return t.isValid() ? QVariant(t) : QVariant(s);
    }
    // A date-only text parses with a midnight time before going to data::makeDateTime.
    const QDateTime dt = QDateTime::fromString(s, type == FREEXL_CELL_DATE ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return dt.isValid() ? QVariant(data::makeDateTime(dt.date(), dt.time())) : QVariant(s);
}

} // namespace

void readXls(const QString& path, Workbook& target)
{
    const QByteArray name = QFile::encodeName(path);
    FreeXlHandle xl;
    const int opened = freexl_open(name.constData(), &xl.handle);
    if (opened != FREEXL_OK) {
        if (opened == FREEXL_FILE_NOT_FOUND)
            fail(QStringLiteral("não foi possível ler o arquivo"));
        if (opened == FREEXL_INSUFFICIENT_MEMORY)
            fail(QStringLiteral("memória insuficiente"));
        // Cleared before the information probe so the destructor does not close a handle from the
        // failed open.
        xl.handle = nullptr;
        if (isObfuscated(name))
            fail(encrypted);
        fail(QStringLiteral("o arquivo está danificado (código %1 do leitor de .xls)").arg(opened));
    }
    unsigned int info = 0;
    if (freexl_get_info(xl.handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        fail(encrypted);
    unsigned int count = 0;
    if (freexl_get_info(xl.handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0)
        fail(QStringLiteral("o arquivo está danificado (nenhuma planilha)"));

    // Read once for the whole file, so every cell text uses the same settings.
    const data::FormatSettings settings = data::FormatSettings::current();
    // texts and dates repeat: each distinct one is converted and formatted once
    QHash<const char*, QString> texts;
    // Keyed by isoKey and type, so unlike texts these carry across sheets.
    QHash<qint64, std::pair<QVariant, QString>> dates;
    // Filled in a private workbook and handed over only at the end: an exception leaves target
    // untouched, and target emits a single structureChanged.
    Workbook book;
    // FreeXL indexes sheets with 16 bits, hence the cap.
    for (unsigned int s = 0; s < count && s <= 0xFFFF; ++s) {
        const char* utf8 = nullptr;
        if (freexl_get_worksheet_name(xl.handle, quint16(s), &utf8) != FREEXL_OK
            || freexl_select_active_worksheet(xl.handle, quint16(s)) != FREEXL_OK)
            fail(QStringLiteral("o arquivo está danificado (planilha %1 ilegível)").arg(s + 1));
        QString sheetName = QString::fromUtf8(utf8 ? utf8 : "");
        // Empty or already used names become "Plan" plus the one-based position; the first sheet
        // skips the duplicate check because the fresh book's default sheet is not one read from
        // the file.
        if (sheetName.isEmpty() || (s > 0 && book.indexOf(sheetName) >= 0))
            sheetName = QStringLiteral("Plan%1").arg(s + 1);
        // The fresh book already holds one sheet, which becomes the first sheet read and takes its
        // name.
        Sheet& sheet = s == 0 ? book.sheet(0) : book.addSheet(sheetName);
        if (s == 0)
            book.renameSheet(0, sheetName);
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(xl.handle, &rows, &cols) != FREEXL_OK)
            fail(QStringLiteral("o arquivo está danificado (planilha %1 ilegível)").arg(s + 1));
        texts.clear(); // each sheet's texts are its own
        // Dimensions are checked before any cell is created, so an oversized sheet fails without
        // filling the hash.
        if (rows > unsigned(maxRows))
            fail(QStringLiteral("a planilha passa de 1.048.576 linhas"));
        if (cols > maxColumns)
            fail(QStringLiteral("a planilha passa de 16.384 colunas"));
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                // Cells FreeXL cannot read are skipped rather than failing the whole file.
                if (freexl_get_cell_value(xl.handle, r, c, &v) != FREEXL_OK)
                    continue;
                QVariant value;
                const QString* text = nullptr;
                switch (v.type) {
                // Integers are stored as double, the number type a Cell value holds.
                case FREEXL_CELL_INT: value = double(v.value.int_value); break;
                case FREEXL_CELL_DOUBLE: value = v.value.double_value; break;
                case FREEXL_CELL_SST_TEXT:
                    // shared texts stay where FreeXL keeps them while the file is open
                    if (v.value.text_value && *v.value.text_value) {
                        auto it = texts.constFind(v.value.text_value);
                        if (it == texts.constEnd())
                            it = texts.insert(v.value.text_value, QString::fromUtf8(v.value.text_value));
                        value = *it;
                        text = &*it;
                    }
                    break;
                case FREEXL_CELL_TEXT:
                    if (v.value.text_value && *v.value.text_value)
                        value = QString::fromUtf8(v.value.text_value);
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (v.value.text_value) {
                        const qint64 key = isoKey(v.value.text_value);
                        // A text isoKey rejects bypasses the cache: it is parsed, stored uncached,
                        // and its text is made by cellText below.
                        auto it = key < 0 ? dates.constEnd() : dates.constFind(key * 10 + v.type - FREEXL_CELL_DATE);
                        if (it == dates.constEnd()) {
                            const QVariant parsed = isoValue(v.value.text_value, v.type);
                            if (key < 0) {
                                value = parsed;
                                break;
                            }
                            // The cache is emptied past 65536 entries, bounding memory on sheets
                            // with many distinct dates.
                            if (dates.size() > 65536)
                                dates.clear();
                            it = dates.insert(key * 10 + v.type - FREEXL_CELL_DATE, {parsed, cellText(parsed, settings)});
                        }
                        value = it->first;
                        text = &it->second;
                    }
                    break;
                default: break; // no cell
                }
                // Blank cells, empty texts and unknown types leave no entry, so lastRow and
                // lastCol cover only real values.
                if (!value.isValid())
                    continue;
                Cell& cell = sheet.createCell(int(r), int(c));
                cell.value = value;
                // A cached text is copied; otherwise cellText formats the value with the file's
                // settings.
                cell.text = text ? *text : cellText(value, settings);
            }
        }
    }
    // The sheets move into target; the local book is left with one empty sheet.
    target.replaceWith(book);
}

void readWorkbook(const QString& path, Workbook& target)
{
    // Refused by extension alone, before any bytes are read.
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsb"), Qt::CaseInsensitive) == 0)
        fail(QStringLiteral("o formato .xlsb não é suportado; salve a planilha como .xlsx ou .xls"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("não foi possível ler o arquivo (%1)").arg(file.errorString()));
    // Only the first 8 bytes choose the reader; a shorter file matches neither header and is
    // refused.
    const QByteArray head = file.read(8);
    file.close();
    // Either of these two prefixes sends the file to the package reader.
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06")) {
        readXlsxFile(path, target);
        return;
    }
    // This header sends the file to FreeXL, but an encrypted package shares it, so that is checked
    // first.
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        if (isEncryptedPackage(path))
            fail(encrypted);
        readXls(path, target);
        return;
    }
    fail(QStringLiteral("o arquivo não é uma planilha do Excel (.xls, .xlsx ou .xlsm)"));
}

} // namespace mv::sheet
