// The spreadsheet's reading and painting.
// - Opening a generated .xlsx of 50,000 rows x 9 columns in the order layout into the workbook:
//   at most 2x a libzip and QXmlStreamReader pass over the same parts that only counts cells.
// - The same data as .xls, written by our BIFF8 writer: at most 2x a FreeXL pass that reads
//   every cell.
// - The view reads only the cells it shows: the cells read per painted page.
#include "BestOf.h"
#include "Figures.h"

#include "FormatSettings.h"
#include "SheetFiles.h"
#include "SheetModel.h"
#include "SheetView.h"
#include "SpreadsheetWidget.h"
#include "Workbook.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <freexl.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cstdio>

namespace {

// The sheet has kRows data rows below one header row, so rows 1 to kRows hold data and row 0 holds
// the names in kHeader.
constexpr int kRows = 50000;
constexpr int kCols = 9;
// Bounds the median of the per-run ratios ours / floor in compare, not the ratio of the two
// medians.
constexpr double kLimit = 2.0;

// Written in bold into row 0, one name per column; the array's length is tied to kCols.
const char* const kHeader[kCols] = {"Sequência", "Descrição", "Quantidade Unitária", "Predecessora", "Nº do desenho",
                                    "Revisão", "Posição", "Data início mais cedo", "Data entrega"};

// Builds the test workbook with libxlsxwriter, one sheet named "OS"; the file is written to disk
// only by workbook_close at the end.
void writeOrderXlsx(const QString& path)
{
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "OS");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");
    for (int c = 0; c < kCols; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), kHeader[c], bold);
    // Every value comes from r, so the file is the same on every run; for r = 703: description
    // "PECA 703", drawing "D-3" (703 % 700), quantity 1 + 703 % 9 = 2, position 703 % 40 = 23.
    for (int r = 1; r <= kRows; ++r) {
        const QByteArray desc = QByteArray("PECA ") + QByteArray::number(r);
        const QByteArray drawing = QByteArray("D-") + QByteArray::number(r % 700);
        worksheet_write_number(ws, lxw_row_t(r), 0, r, nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 1, desc.constData(), nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 2, 1 + r % 9, nullptr);
        // Row 1 has no predecessor, so its column 3 stays empty; for other rows the predecessor is
        // the text of r - 2, written as a string, not a number.
        if (r > 1) {
            const QByteArray pred = QByteArray::number(r - 2);
            worksheet_write_string(ws, lxw_row_t(r), 3, pred.constData(), nullptr);
        }
        worksheet_write_string(ws, lxw_row_t(r), 4, drawing.constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 5, "A", nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 6, r % 40, nullptr);
        // A day of 1 + r % 28 stays in 1..28, which is valid in every month; start dates fall in
        // March and due dates in June.
        lxw_datetime start{2025, 3, 1 + r % 28, 0, 0, 0};
        lxw_datetime due{2025, 6, 1 + r % 28, 0, 0, 0};
        worksheet_write_datetime(ws, lxw_row_t(r), 7, &start, date);
        worksheet_write_datetime(ws, lxw_row_t(r), 8, &due, date);
    }
    workbook_close(wb);
}

/// The floor: the same parts through libzip and QXmlStreamReader, counting cells only.
qint64 countCells(const QString& path)
{
    int error = 0;
    // Each of the four parts is read whole into memory before parsing, as a full reader would, and
    // then only counted.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    qint64 cells = 0;
    // The count adds every cell element c and every shared-string element si, so it is larger than
    // the number of cells alone.
    for (const char* part : {"xl/workbook.xml", "xl/styles.xml", "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}) {
        zip_file_t* f = zip_fopen(z, part, 0);
        QByteArray data;
        char buffer[65536];
        // Reads 64 KiB at a time until zip_fread returns 0 at the end of the entry, or a negative
        // value on error.
        for (zip_int64_t n; (n = zip_fread(f, buffer, sizeof buffer)) > 0;)
            data.append(buffer, qsizetype(n));
        zip_fclose(f);
        QXmlStreamReader xml(data);
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && (xml.name() == u"c" || xml.name() == u"si"))
                ++cells;
    }
    // The archive was opened read-only, so zip_discard closes it without writing anything.
    zip_discard(z);
    return cells;
}

/// The floor for .xls: FreeXL reading every cell.
qint64 freexlPass(const QString& path)
{
    // Visits every (row, column) inside the dimensions FreeXL reports for sheet 0, so empty
    // positions still cost a lookup even though they are not counted.
    const void* h = nullptr;
    freexl_open(QFile::encodeName(path).constData(), &h);
    freexl_select_active_worksheet(h, 0);
    unsigned int rows = 0;
    unsigned short cols = 0;
    freexl_worksheet_dimensions(h, &rows, &cols);
    qint64 cells = 0;
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(h, r, c, &v) == FREEXL_OK && v.type != FREEXL_CELL_NULL)
                ++cells;
        }
    freexl_close(h);
    return cells;
}

// ours[i] is paired with floor[i] of the same iteration, so floor must be at least as long as
// ours; for example, ratios 1.5, 1.8 and 2.4 give a median of 1.8, which passes a limit of 2.0.
bool compare(const char* what, const std::vector<double>& ours, const std::vector<double>& floor)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size(); ++i)
        ratios.push_back(ours[i] / floor[i]);
    const auto o = bench::figures(ours), f = bench::figures(floor), r = bench::figures(ratios);
    std::printf("%s: ours %.0f / %.0f / %.0f ms, floor %.0f / %.0f / %.0f ms, ratio %.2f / %.2f / %.2f (limit %.1f on the median)\n",
                what, o.min, o.median, o.max, f.min, f.median, f.max, r.min, r.median, r.max, kLimit);
    return r.median <= kLimit;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is constructed, because the platform is chosen at construction;
    // widgets then paint without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("os.xlsx"));
    const QString xls = dir.filePath(QStringLiteral("os.xls"));
    writeOrderXlsx(xlsx);
    bool ok = true;
    constexpr int runs = 5;

    {
        std::vector<double> ours, floor;
        qint64 cells = 0;
        // Floor and ours alternate inside each run so that both meet similar cache state; cells
        // keeps the count from the last floor pass for printing.
        for (int i = 0; i < runs; ++i) {
            floor.push_back(bench::bestOf(1, [&] { cells = countCells(xlsx); }));
            ours.push_back(bench::bestOf(1, [&] {
                // The Workbook is built and destroyed inside the timed lambda, so its teardown is
                // counted in ours.
                mv::sheet::Workbook book;
                mv::sheet::readWorkbook(xlsx, book);
            }));
        }
        std::printf("xlsx, %d rows x %d columns (%lld elements counted by the floor)\n", kRows, kCols, cells);
        // compare runs first, so its line is printed even when ok is already false.
        ok = compare("open .xlsx", ours, floor) && ok;
    }

    // The .xls is written from the workbook read from the .xlsx, so both formats carry the same
    // data.
    mv::sheet::Workbook book;
    mv::sheet::readWorkbook(xlsx, book);
    mv::sheet::writeXls(book, xls);
    {
        std::vector<double> ours, floor;
        qint64 cells = 0;
        for (int i = 0; i < runs; ++i) {
            floor.push_back(bench::bestOf(1, [&] { cells = freexlPass(xls); }));
            ours.push_back(bench::bestOf(1, [&] {
                mv::sheet::Workbook b;
                mv::sheet::readWorkbook(xls, b);
            }));
        }
        std::printf("xls, written by our BIFF8 writer (%lld cells read by the floor)\n", cells);
        ok = compare("open .xls", ours, floor) && ok;
    }

    {
        mv::sheet::SpreadsheetWidget w;
        w.resize(1280, 800);
        w.show();
        // Events are processed after show and again after load, so layout and pending work are
        // done before any paint is measured.
        QApplication::processEvents();
        w.load(xlsx);
        QApplication::processEvents();
        mv::sheet::SheetView* view = w.currentView();
        const qint64 total = qint64(book.activeSheet().cells().size());
        // Top, middle and bottom of the sheet; kRows may exceed the scroll bar's range, in which
        // case setValue clamps it to the maximum.
        for (int at : {0, kRows / 2, kRows}) {
            view->verticalScrollBar()->setValue(at);
            QApplication::processEvents();
            // The counter is cleared after the scroll's events have run, so only the reads made by
            // the grab below are counted.
            view->sheetModel()->resetDisplayReads();
            view->viewport()->grab();
            // Rows on a page = viewport height over the height of row 1, plus one for a partly
            // shown row; for example 760 / 20 + 1 = 39. Columns are capped at the model's column
            // count.
            const int rows = view->viewport()->height() / view->rowHeight(1) + 1;
            const int cols = std::min(view->model()->columnCount(), view->viewport()->width() / view->columnWidth(0) + 1);
            const qint64 reads = view->sheetModel()->displayReads();
            std::printf("paint at row %d: %lld cells read for a page of about %d x %d (%lld cells in the sheet)\n", at, reads,
                        rows, cols, total);
            // Allows one more row and one more column than the estimate: a 39 x 9 page passes with
            // up to 40 x 10 = 400 reads.
            ok = reads <= qint64(rows + 1) * (cols + 1) && ok;
        }
    }
    std::printf("%s\n", ok ? "within target" : "OVER TARGET");
    return ok ? 0 : 1;
}
