#pragma once
// Paints a report of a grid view onto a paged device (a printer, the print preview's printer or
// a PDF writer): the title on the first page, then either the table (header repeated on every
// page, rows with groups expanded) or a chart picture, and the footnote after the last row.

#include "PdfInfo.h"

#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QSizeF>
#include <QString>
#include <functional>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

namespace mv {

class ExportTable;

class GridPrinter {
public:
    struct Options {
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
        /// A table wider than the page is drawn smaller so that every column fits, down to a
        /// readable size; the columns beyond that continue on further pages across.
        bool shrinkToPageWidth = true;
        /// Columns widened or narrowed in proportion so that the table fills the page width
        /// (texts stay their size; what no longer fits a cell is elided). A table too wide to be
        /// narrowed readably is shrunk as above instead.
        bool autoWidth = false;
        QString title;
        QFont titleFont;
        QString footnote;
        /// Page margins in millimetres (pageLayout()).
        QMarginsF margins{10, 10, 10, 10};
        /// Bands kept free at the top and bottom of each page, inside the margins, in millimetres.
        qreal headerHeight = 0;
        qreal footerHeight = 0;
        /// The header row on a grey ground.
        bool headerShading = true;
        /// The document's name as a printer (and its queue) shows it; empty: the printer's own.
        QString documentName;
    };
    /// Draws a chart into the given rectangle of the painter's device.
    using ChartPainter = std::function<void(QPainter&, const QRectF&)>;

    /// A report of a table; `table` must outlive the printer.
    explicit GridPrinter(const ExportTable& table);
    /// A report of a chart of the given on-screen size (its proportions are kept).
    GridPrinter(ChartPainter chart, QSizeF chartSize);

    Options& options() { return m_options; }
    const Options& options() const { return m_options; }

    /// A4 with the options' margins and orientation.
    QPageLayout pageLayout() const;
    /// Paints every page; the device's page layout is used as it is (a printer takes the
    /// document name). Returns the page count.
    int paint(QPagedPaintDevice& device) const;
    /// Writes the report as a PDF file with the given document information. EFCreateError when
    /// the file cannot be written.
    void exportPdf(const QString& path, const PdfDocumentInfo& info) const;
    /// Qt's print preview of the report, modal, owned by `parent`.
    void preview(QWidget* parent) const;

private:
    int paintTable(QPainter& p, QPagedPaintDevice& device) const;
    int paintChart(QPainter& p, QPagedPaintDevice& device) const;

    const ExportTable* m_table = nullptr;
    ChartPainter m_chart;
    QSizeF m_chartSize;
    Options m_options;
};

} // namespace mv
