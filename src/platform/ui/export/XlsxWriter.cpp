// Excel 2007+ export through libxlsxwriter.
#include "TableWriters.h"

#include "ExportTable.h"
#include "TempTarget.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <xlsxwriter.h>

namespace mv::exporter {

namespace {

// Captions and text values are cut to this many UTF-16 code units by QString::left before the
// UTF-8 conversion.
constexpr int maxCellText = 32767; // what a spreadsheet cell holds

// Fills a libxlsxwriter date-time from a QDate, a QTime or anything else read as a QDateTime. The
// part the value lacks stays zero from the value-initialised struct. For example, QTime
// 13:05:07.250 gives hour 13, min 5, sec 7.25 and a zero date.
lxw_datetime toLxw(const QVariant& v)
{
    lxw_datetime d{};
    QDate date;
    QTime time;
    if (v.typeId() == QMetaType::QDate)
        date = v.toDate();
    else if (v.typeId() == QMetaType::QTime)
        time = v.toTime();
    else {
        date = v.toDateTime().date();
        time = v.toDateTime().time();
    }
    if (date.isValid()) {
        d.year = date.year();
        d.month = date.month();
        d.day = date.day();
    }
    if (time.isValid()) {
        d.hour = time.hour();
        d.min = time.minute();
        // The milliseconds become the fraction of the seconds, so 250 ms adds 0.25.
        d.sec = time.second() + time.msec() / 1000.0;
    }
    return d;
}

// Right wins when both right and centre bits are set; any other alignment, justify included, falls
// back to left.
uint8_t lxwAlign(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return LXW_ALIGN_RIGHT;
    if (a & Qt::AlignHCenter)
        return LXW_ALIGN_CENTER;
    return LXW_ALIGN_LEFT;
}

// If writeXlsx is left while wb is still set, the destructor closes it.
struct Workbook {
    lxw_workbook* wb = nullptr;
    ~Workbook()
    {
        // An unclosed workbook still owns its memory; closing writes the (temporary) file.
        if (wb)
            workbook_close(wb);
    }
};

} // namespace

void writeXlsx(const ExportTable& table, const QString& path)
{
    TempTarget target(path);
    Workbook book;
    lxw_workbook_options options{};
    options.use_zip64 = LXW_FALSE;
    book.wb = workbook_new_opt(target.localPath().constData(), &options);
    if (!book.wb)
        failCreate(path, QStringLiteral("falha ao iniciar a planilha"));
    lxw_worksheet* sheet = workbook_add_worksheet(book.wb, "Plan1");
    lxw_format* header = workbook_add_format(book.wb);
    format_set_bold(header);

    const auto& cols = table.columns();
    // The +1 counts the header row of captions, so the data rows may number at most LXW_ROW_MAX -
    // 1.
    if (cols.size() > LXW_COL_MAX || table.rows().size() + 1 > LXW_ROW_MAX)
        failCreate(path, QStringLiteral("a planilha comporta no máximo %1 linhas e %2 colunas").arg(LXW_ROW_MAX).arg(LXW_COL_MAX));

    // Per column: one format per kind, each with the column's alignment.
    struct ColumnFormats { lxw_format* text; lxw_format* number; lxw_format* date; lxw_format* dateTime; lxw_format* time; };
    std::vector<ColumnFormats> formats;
    for (size_t c = 0; c < cols.size(); ++c) {
        const uint8_t align = lxwAlign(cols[c].alignment);
        const auto make = [&](const char* numFormat) {
            lxw_format* f = workbook_add_format(book.wb);
            format_set_align(f, align);
            if (numFormat)
                format_set_num_format(f, numFormat);
            return f;
        };
        // The order must match ColumnFormats: text, number, date, date-time, time. Text and number
        // get separate formats even though their settings are identical.
        formats.push_back({make(nullptr), make(nullptr), make("dd/mm/yyyy"), make("dd/mm/yyyy hh:mm:ss"), make("hh:mm:ss")});
        // Width / 7 gives libxlsxwriter's character-width units, with a floor of 1; for example,
        // 140 gives 20.
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::max(1.0, cols[c].width / 7.0), nullptr);
        const QByteArray caption = cols[c].caption.left(maxCellText).toUtf8();
        worksheet_write_string(sheet, 0, lxw_col_t(c), caption.constData(), header);
    }

    // Row 0 holds the captions, so data starts at row 1.
    lxw_row_t r = 1;
    for (const auto& row : table.rows()) {
        for (size_t c = 0; c < cols.size(); ++c) {
            const QVariant v = table.value(row, int(c));
            const auto& f = formats[c];
            const lxw_col_t col = lxw_col_t(c);
            lxw_error err = LXW_NO_ERROR;
            // A null or invalid value leaves its cell blank.
            if (v.isNull() || !v.isValid())
                continue;
            switch (v.typeId()) {
            case QMetaType::QDate: case QMetaType::QDateTime: case QMetaType::QTime: {
                lxw_datetime d = toLxw(v);
                // QDate takes the date format, QTime the time format, and QDateTime the combined
                // one.
                lxw_format* fmt = v.typeId() == QMetaType::QDate ? f.date : v.typeId() == QMetaType::QTime ? f.time : f.dateTime;
                err = worksheet_write_datetime(sheet, r, col, &d, fmt);
                break;
            }
            case QMetaType::Bool:
                // Booleans use the text format only to carry the column's alignment.
                err = worksheet_write_boolean(sheet, r, col, v.toBool(), f.text);
                break;
            default:
                if (ExportTable::isNumber(v)) {
                    err = worksheet_write_number(sheet, r, col, v.toDouble(), f.number);
                } else {
                    QString t = table.text(row, int(c));
                    // Tree depth shows as two spaces per level in the first column; level 2 gets
                    // four spaces.
                    if (c == 0 && row.level > 0)
                        t.prepend(QString(2 * row.level, u' '));
                    // Empty text leaves the cell blank instead of writing an empty string.
                    if (t.isEmpty())
                        continue;
                    const QByteArray u = t.left(maxCellText).toUtf8();
                    err = worksheet_write_string(sheet, r, col, u.constData(), f.text);
                }
            }
            if (err != LXW_NO_ERROR)
                failCreate(path, QString::fromUtf8(lxw_strerror(err)));
        }
        ++r;
    }
    // The workbook is closed here so a write error can be reported. Clearing wb afterwards keeps
    // the destructor from closing it a second time.
    const lxw_error err = workbook_close(book.wb);
    book.wb = nullptr;
    if (err != LXW_NO_ERROR)
        failCreate(path, QString::fromUtf8(lxw_strerror(err)));
    // The target is committed only after a successful close.
    target.commit();
}

} // namespace mv::exporter
