// Saving a workbook: .xlsx through libxlsxwriter (values, bold, font colours, backgrounds and
// the frozen first row of every sheet), .xls through our BIFF8 writer (values and bold).
#include "SheetFiles.h"

#include "export/TableWriters.h"
#include "export/TempTarget.h"
#include "export/XlsWorkbook.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>

#include <xlsxwriter.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace mv::sheet {

namespace {

// Upper bound on the characters kept from one string cell; longer text is cut to this length
// before UTF-8 conversion, so the limit counts UTF-16 units rather than bytes.
constexpr int maxCellText = 32767;

/// Cells of a sheet in row order, as writers want them.
std::vector<std::pair<quint64, const Cell*>> ordered(const Sheet& sheet)
{
    // Collects each cell's key with a pointer into sheet.cells() and sorts ascending by key; the
    // pointers stay usable only while the sheet is not modified.
    std::vector<std::pair<quint64, const Cell*>> cells;
    cells.reserve(size_t(sheet.cells().size()));
    for (auto it = sheet.cells().cbegin(); it != sheet.cells().cend(); ++it)
        cells.emplace_back(it.key(), &*it);
    std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return cells;
}

// Closes the workbook on any exit that comes before writeXlsx reaches its own close; the explicit
// close sets wb to null so the destructor does not close it a second time.
struct LxwBook {
    lxw_workbook* wb = nullptr;
    ~LxwBook()
    {
        if (wb)
            workbook_close(wb);
    }
};

// Chooses the number format added to a cell's format; Plain adds none.
enum class Kind { Plain, Date, DateTime, Time };

// Drops the alpha byte and keeps 0xRRGGBB, e.g. opaque red 0xFFFF0000 becomes 0xFF0000.
lxw_color_t rgb(const QColor& c)
{
    return lxw_color_t(c.rgb() & 0xFFFFFF);
}

} // namespace

void writeXlsx(const Workbook& book, const QString& path)
{
    // The workbook is written to target.localPath() and committed only after workbook_close has
    // succeeded.
    exporter::TempTarget target(path);
    LxwBook out;
    lxw_workbook_options options{};
    options.use_zip64 = LXW_FALSE;
    out.wb = workbook_new_opt(target.localPath().constData(), &options);
    if (!out.wb)
        exporter::failCreate(path, QStringLiteral("falha ao iniciar a planilha"));

    // one format per combination of style and kind of value
    std::map<std::tuple<bool, QRgb, QRgb, bool, bool, Kind>, lxw_format*> formats;
    // Returns null for an unstyled cell of a plain kind, so the library uses its default format.
    // Otherwise it caches one lxw_format per distinct key, so equal styles share a format. The
    // validity flags keep an invalid colour apart from a valid one with the same rgba value.
    const auto format = [&](const Cell& cell, Kind kind) -> lxw_format* {
        const bool plain = !cell.bold && !cell.fontColor.isValid() && !cell.background.isValid();
        if (plain && kind == Kind::Plain)
            return nullptr;
        const auto key = std::make_tuple(cell.bold, cell.fontColor.rgba(), cell.background.rgba(),
                                         cell.fontColor.isValid(), cell.background.isValid(), kind);
        auto it = formats.find(key);
        if (it != formats.end())
            return it->second;
        lxw_format* f = workbook_add_format(out.wb);
        if (cell.bold)
            format_set_bold(f);
        if (cell.fontColor.isValid())
            format_set_font_color(f, rgb(cell.fontColor));
        if (cell.background.isValid()) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, rgb(cell.background));
        }
        switch (kind) {
        case Kind::Date: format_set_num_format(f, "dd/mm/yyyy"); break;
        case Kind::DateTime: format_set_num_format(f, "dd/mm/yyyy hh:mm:ss"); break;
        case Kind::Time: format_set_num_format(f, "hh:mm:ss"); break;
        case Kind::Plain: break;
        }
        formats.emplace(key, f);
        return f;
    };

    for (int s = 0; s < book.sheetCount(); ++s) {
        const Sheet& sheet = book.sheet(s);
        const QByteArray name = sheet.name().toUtf8();
        lxw_worksheet* ws = workbook_add_worksheet(out.wb, name.constData());
        // workbook_add_worksheet returns null for a sheet name the library rejects.
        if (!ws)
            exporter::failCreate(path, QStringLiteral("nome de planilha inválido: %1").arg(sheet.name()));
        if (s == book.activeIndex())
            worksheet_activate(ws);
        if (sheet.firstRowFrozen())
            worksheet_freeze_panes(ws, 1, 0);
        for (const auto& [key, cell] : ordered(sheet)) {
            const lxw_row_t r = lxw_row_t(Sheet::rowOf(key));
            const lxw_col_t c = lxw_col_t(Sheet::colOf(key));
            const QVariant& v = cell->value;
            lxw_error err = LXW_NO_ERROR;
            switch (v.typeId()) {
            // An empty value is written as a blank only when the cell carries a style; unstyled
            // empty cells are skipped.
            case QMetaType::UnknownType:
                if (lxw_format* f = format(*cell, Kind::Plain))
                    err = worksheet_write_blank(ws, r, c, f);
                break;
            case QMetaType::Bool: err = worksheet_write_boolean(ws, r, c, v.toBool(), format(*cell, Kind::Plain)); break;
            case QMetaType::QDateTime: {
                const QDateTime dt = v.toDateTime();
                lxw_datetime d{dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(), dt.time().minute(),
                               dt.time().second() + dt.time().msec() / 1000.0};
                // Only a time of exactly 00:00:00.000 gets the date-only format; one millisecond
                // past midnight already gets date and time.
                const Kind kind = dt.time().msecsSinceStartOfDay() == 0 ? Kind::Date : Kind::DateTime;
                err = worksheet_write_datetime(ws, r, c, &d, format(*cell, kind));
                break;
            }
            case QMetaType::QTime: {
                const QTime t = v.toTime();
                lxw_datetime d{0, 0, 0, t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
                err = worksheet_write_datetime(ws, r, c, &d, format(*cell, Kind::Time));
                break;
            }
            // Every numeric type is written as a double; any type not listed falls to the string
            // branch through toString().
            case QMetaType::Double:
            case QMetaType::Int:
            case QMetaType::LongLong:
                err = worksheet_write_number(ws, r, c, v.toDouble(), format(*cell, Kind::Plain));
                break;
            default: {
                const QByteArray u = v.toString().left(maxCellText).toUtf8();
                err = worksheet_write_string(ws, r, c, u.constData(), format(*cell, Kind::Plain));
            }
            }
            // Any write error stops the export with the library's message.
            if (err != LXW_NO_ERROR)
                exporter::failCreate(path, QString::fromUtf8(lxw_strerror(err)));
        }
    }
    // Closing explicitly lets close errors (where the file is actually written) be reported before
    // the target is committed.
    const lxw_error err = workbook_close(out.wb);
    out.wb = nullptr;
    if (err != LXW_NO_ERROR)
        exporter::failCreate(path, QString::fromUtf8(lxw_strerror(err)));
    target.commit();
}

// Only cells with a valid value are written. Font colours, backgrounds and the frozen row are not
// carried over, and every cell is aligned left.
void writeXls(const Workbook& book, const QString& path)
{
    std::vector<exporter::XlsSheet> sheets;
    for (int s = 0; s < book.sheetCount(); ++s) {
        const Sheet& sheet = book.sheet(s);
        exporter::XlsSheet out;
        out.name = sheet.name();
        out.cells.reserve(size_t(sheet.cells().size()));
        for (const auto& [key, cell] : ordered(sheet)) {
            if (cell->value.isValid())
                out.cells.push_back({Sheet::rowOf(key), Sheet::colOf(key), cell->value, cell->bold, Qt::AlignLeft});
        }
        sheets.push_back(std::move(out));
    }
    exporter::writeXlsSheets(sheets, path);
}

// The suffix is compared case-insensitively: "Book.XLS" goes to writeXls, and any other suffix, or
// none, goes to writeXlsx.
void writeWorkbook(const Workbook& book, const QString& path)
{
    if (QFileInfo(path).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        writeXls(book, path);
    else
        writeXlsx(book, path);
}

} // namespace mv::sheet
