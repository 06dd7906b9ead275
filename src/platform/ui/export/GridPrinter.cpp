/*
 * Paints either an ExportTable or a chart callback onto paged devices such as printers and PDF
 * writers. paint() opens the painter and picks the table or chart path depending on which
 * constructor was used. The table path first fits or scales the column widths, then splits the
 * columns into bands of a page width and the rows into blocks of a page height. It prints each row
 * block once per band. exportPdf and preview both go through paint() with the same A4 page layout.
 */
#include "GridPrinter.h"

#include "Exceptions.h"
#include "ExportTable.h"
#include "Localizer.h"
#include "TableWriters.h"
#include "TempTarget.h"

#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <memory>

namespace mv {

namespace {

// A fixed 9 point body font is used for cells, headers and the footnote, whatever the
// application's own size.
QFont bodyFont()
{
    QFont f = QApplication::font();
    f.setPointSizeF(9);
    return f;
}

/// Title at the top of the page; returns the height it took.
qreal paintTitle(QPainter& p, const QRectF& page, const GridPrinter::Options& o)
{
    if (o.title.isEmpty())
        return 0;
    p.setFont(o.titleFont);
    const QFontMetricsF fm(o.titleFont, p.device());
    // The title band is 1.6 lines tall and holds one line, elided at the right when it is too
    // long.
    const QRectF r(page.left(), page.top(), page.width(), fm.height() * 1.6);
    p.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, fm.elidedText(o.title, Qt::ElideRight, r.width()));
    return r.height();
}

qreal footnoteHeight(QPainter& p, const QRectF& page, const GridPrinter::Options& o)
{
    if (o.footnote.isEmpty())
        return 0;
    const QFontMetricsF fm(bodyFont(), p.device());
    // The 0.6-line gap added here is the same offset that paintFootnote leaves above the text, so
    // the reserved height matches what is drawn.
    return fm.boundingRect(QRectF(0, 0, page.width(), 1e6), Qt::TextWordWrap, o.footnote).height() + fm.height() * 0.6;
}

void paintFootnote(QPainter& p, const QRectF& page, qreal y, const GridPrinter::Options& o)
{
    if (o.footnote.isEmpty())
        return;
    p.setFont(bodyFont());
    const QFontMetricsF fm(bodyFont(), p.device());
    p.drawText(QRectF(page.left(), y + fm.height() * 0.6, page.width(), page.bottom() - y), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, o.footnote);
}

/// The device's page less the header and footer bands.
QRectF contentRect(const QPagedPaintDevice& device, const GridPrinter::Options& o)
{
    // Header and footer heights are in millimetres; negative values count as 0. Example: at 300
    // dpi, 10 mm is about 118 device units. The content height is kept at least 1.
    const qreal perMm = device.logicalDpiY() / 25.4;
    const qreal top = std::max<qreal>(0, o.headerHeight) * perMm;
    const qreal bottom = std::max<qreal>(0, o.footerHeight) * perMm;
    return QRectF(0, top, device.width(), std::max<qreal>(1, device.height() - top - bottom));
}

} // namespace

// The table constructor leaves m_chart empty, and the non-null m_table selects the table path in
// paint().
GridPrinter::GridPrinter(const ExportTable& table) : m_table(&table)
{
    m_options.titleFont = QApplication::font();
    m_options.titleFont.setPointSize(12);
}

GridPrinter::GridPrinter(ChartPainter chart, QSizeF chartSize) : m_chart(std::move(chart)), m_chartSize(chartSize)
{
    m_options.titleFont = QApplication::font();
    m_options.titleFont.setPointSize(12);
}

QPageLayout GridPrinter::pageLayout() const
{
    // The page size is always A4, with margins taken in millimetres.
    return QPageLayout(QPageSize(QPageSize::A4), m_options.orientation, m_options.margins, QPageLayout::Millimeter);
}

int GridPrinter::paint(QPagedPaintDevice& device) const
{
    // Only a QPrinter has a document name; a QPdfWriter gets its title in exportPdf instead.
    if (auto* printer = dynamic_cast<QPrinter*>(&device); printer && !m_options.documentName.isEmpty())
        printer->setDocName(m_options.documentName);
    QPainter p;
    if (!p.begin(&device))
        throw EFCreateError(QStringLiteral("Não foi possível iniciar a impressão."));
    // Chart printing always produces a single page; tables may need many.
    const int pages = m_table ? paintTable(p, device) : paintChart(p, device);
    p.end();
    return pages;
}

int GridPrinter::paintChart(QPainter& p, QPagedPaintDevice& device) const
{
    const QRectF page = contentRect(device, m_options);
    const qreal top = paintTitle(p, page, m_options);
    const qreal foot = footnoteHeight(p, page, m_options);
    QRectF area(page.left(), page.top() + top, page.width(), page.height() - top - foot);
    if (m_chartSize.width() > 0 && m_chartSize.height() > 0) {
        // keep the chart's proportions; shrink to the page width, never grow past it
        QSizeF s = m_chartSize * (device.logicalDpiX() / 96.0);
        if (m_options.shrinkToPageWidth || s.width() > area.width() || s.height() > area.height())
            s.scale(area.size(), Qt::KeepAspectRatio);
        // The chart is centred horizontally and kept at the top of the area.
        area = QRectF(area.left() + (area.width() - s.width()) / 2, area.top(), s.width(), s.height());
    }
    // Without a chart callback, the page carries only the title and the footnote.
    if (m_chart)
        m_chart(p, area);
    paintFootnote(p, page, area.bottom(), m_options);
    return 1;
}

namespace {

// Below these a table stops being readable: columns are not narrowed further than kMinNarrow
// (automatic width, texts keep their size) nor drawn smaller than kMinScale (shrink to page
// width); the columns that do not fit then continue on further pages across.
constexpr qreal kMinNarrow = 0.8;
// The two limits apply in turn: past kMinNarrow, narrowing stops and scaling takes over; past
// kMinScale, scaling stops and the columns that are left go to further pages.
constexpr qreal kMinScale = 0.6;

struct Band {
    size_t first = 0;
    size_t end = 0; // one past the last column
};

/// Consecutive runs of columns, each no wider than `width` (a wider column is a run of its own).
std::vector<Band> bandsOf(const std::vector<qreal>& widths, qreal width)
{
    std::vector<Band> bands;
    size_t first = 0;
    qreal used = 0;
    for (size_t c = 0; c < widths.size(); ++c) {
        if (c > first && used + widths[c] > width + 0.5) {
            bands.push_back({first, c});
            first = c;
            used = 0;
        }
        used += widths[c];
    }
    if (first < widths.size() || bands.empty())
        bands.push_back({first, widths.size()});
    return bands;
}

} // namespace

int GridPrinter::paintTable(QPainter& p, QPagedPaintDevice& device) const
{
    const ExportTable& t = *m_table;
    const auto& cols = t.columns();
    const QRectF page = contentRect(device, m_options);
    const qreal dpi = device.logicalDpiX();
    const QFont body = bodyFont();
    QFont bold = body;
    bold.setBold(true);
    const QFontMetricsF fm(body, &device);
    const QFontMetricsF fmBold(bold, &device);
    const qreal pad = fm.averageCharWidth() * 0.6;
    const qreal indent = fm.averageCharWidth() * 2;

    std::vector<qreal> widths(cols.size());
    qreal total = 0;
    for (size_t c = 0; c < cols.size(); ++c)
        total += (widths[c] = cols[c].width * dpi / 96.0);
    const qreal fit = total > 0 ? page.width() / total : 1.0;
    qreal scale = 1.0;
    // Auto width with fit at or above 0.8 resizes the columns to fill the page exactly, which also
    // widens them when fit is above 1. Otherwise an oversized table is drawn scaled. Example: fit
    // 0.5 gives scale 0.6, and the columns that still do not fit form further bands.
    if (m_options.autoWidth && total > 0 && fit >= kMinNarrow) {
        for (qreal& w : widths)
            w *= fit;
    } else if ((m_options.shrinkToPageWidth || m_options.autoWidth) && fit < 1.0) {
        scale = std::max(fit, kMinScale);
    }
    // table coordinates are page coordinates divided by the scale
    std::vector<Band> bands = bandsOf(widths, page.width() / scale);
    // A band of a single column is cut to the page width, so its text is elided instead of running
    // off the page.
    for (const Band& b : bands)
        if (b.end == b.first + 1)
            widths[b.first] = std::min(widths[b.first], page.width() / scale); // one column wider than the page
    const qreal rowH = fm.height() * 1.5;
    const qreal foot = footnoteHeight(p, page, m_options);
    // The footnote's height is not reserved here; the footnote goes to an extra page if it does
    // not fit.
    const auto tableBottom = [&] { return page.bottom() / scale; };
    const QPen grid(QColor(0xb0, 0xb0, 0xb0), 0);

    // The painter is scaled, so y, which is in page units, is divided by the scale to get table
    // units. y then advances by the scaled row height.
    const auto header = [&](const Band& band, qreal& y) {
        p.save();
        p.scale(scale, scale);
        qreal x = 0;
        p.setFont(bold);
        for (size_t c = band.first; c < band.end; ++c) {
            const QRectF cell(x, y / scale, widths[c], rowH);
            if (m_options.headerShading)
                p.fillRect(cell, QColor(0xe8, 0xe8, 0xe8));
            p.setPen(grid);
            p.drawRect(cell);
            p.setPen(Qt::black);
            // Only the horizontal part of the column's alignment is kept; the vertical part is
            // always centred.
            p.drawText(cell.adjusted(pad, 0, -pad, 0), int(cols[c].alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine,
                       fmBold.elidedText(cols[c].caption, Qt::ElideRight, cell.width() - 2 * pad));
            x += widths[c];
        }
        p.restore();
        y += rowH * scale;
    };
    const auto paintRow = [&](const Band& band, const ExportTable::Row& row, qreal y) {
        p.save();
        p.scale(scale, scale);
        p.setFont(row.hasChildren ? bold : body);
        const QFontMetricsF& rfm = row.hasChildren ? fmBold : fm;
        qreal x = 0;
        for (size_t c = band.first; c < band.end; ++c) {
            const QRectF cell(x, y / scale, widths[c], rowH);
            p.setPen(grid);
            p.drawRect(cell);
            p.setPen(Qt::black);
            // Tree depth indents only the first exported column, by two average character widths
            // per level. That column is in the first band only.
            const qreal left = pad + (c == 0 ? indent * row.level : 0);
            const QRectF inner = cell.adjusted(left, 0, -pad, 0);
            p.drawText(inner, int(cols[c].alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine,
                       rfm.elidedText(t.text(row, int(c)), Qt::ElideRight, inner.width()));
            x += widths[c];
        }
        p.restore();
    };

    // Rows go down in blocks of a page; each block is printed once per band of columns, the
    // bands side by side on consecutive pages. The first block has the title on each of its pages.
    const auto& rows = t.rows();
    // The title goes on the page that is already open. Further title copies are painted only on
    // the first block's new pages.
    const qreal titleH = paintTitle(p, page, m_options);
    int pages = 1;
    size_t next = 0;
    bool firstBlock = true;
    qreal y = page.top();
    do {
        const qreal top = page.top() + (firstBlock ? titleH : 0);
        // the rows of this block: as many as fit below the header
        size_t count = 0;
        // Counts the rows whose bottom edge, in table units, stays within the page bottom. The
        // first row starts one header height below the top.
        for (qreal yy = top + rowH * scale; next + count < rows.size() && yy / scale + rowH <= tableBottom() + 1e-6; yy += rowH * scale)
            ++count;
        // At least one row is taken per block, so a page too short for even one row cannot stall
        // the loop. With no rows at all, the count stays 0 and a single header is printed.
        if (count == 0 && next < rows.size())
            count = 1;
        for (size_t b = 0; b < bands.size(); ++b) {
            // Page order is block 1 band 1, block 1 band 2, and so on, then block 2 band 1. Only
            // the very first pair reuses the page opened by begin().
            if (b > 0 || !firstBlock) {
                device.newPage();
                ++pages;
                if (firstBlock)
                    paintTitle(p, page, m_options);
            }
            // Each band restarts at the same top, so a row sits at the same height on every page
            // across.
            y = top;
            header(bands[b], y);
            for (size_t r = next; r < next + count; ++r) {
                paintRow(bands[b], rows[r], y);
                y += rowH * scale;
            }
        }
        next += count;
        firstBlock = false;
    } while (next < rows.size());
    // The footnote follows the last band of the last block and moves to a page of its own when it
    // would pass the page bottom.
    if (foot > 0 && y + foot > page.bottom()) {
        device.newPage();
        ++pages;
        y = page.top();
    }
    paintFootnote(p, page, y, m_options);
    return pages;
}

void GridPrinter::exportPdf(const QString& path, const PdfDocumentInfo& info) const
{
    exporter::TempTarget target(path);
    {
        // The writer lives in an inner scope, so it is destroyed before setPdfDocumentInfo and
        // commit work on the file.
        QPdfWriter writer(target.path());
        writer.setTitle(info.title);
        // Without a creator, the application's name is used.
        writer.setCreator(info.creator.isEmpty() ? QCoreApplication::applicationName() : info.creator);
        writer.setPageLayout(pageLayout());
        paint(writer);
    }
    setPdfDocumentInfo(target.path(), info);
    target.commit();
}

static void translatePreview(QPrintPreviewDialog& dialog)
{
    // Qt names its toolbar actions in English; our translation gives them in the user's language
    static const std::pair<const char*, const char16_t*> names[] = {
        {"Next page", u"mvPrintPreviewNextPage"}, {"Previous page", u"mvPrintPreviewPreviousPage"},
        {"First page", u"mvPrintPreviewFirstPage"}, {"Last page", u"mvPrintPreviewLastPage"},
        {"Fit width", u"mvPrintPreviewFitWidth"}, {"Fit page", u"mvPrintPreviewFitPage"},
        {"Zoom in", u"mvPrintPreviewZoomIn"}, {"Zoom out", u"mvPrintPreviewZoomOut"},
        {"Portrait", u"mvPrintPreviewPortrait"}, {"Landscape", u"mvPrintPreviewLandscape"},
        {"Show single page", u"mvPrintPreviewSinglePage"}, {"Show facing pages", u"mvPrintPreviewFacingPages"},
        {"Show overview of all pages", u"mvPrintPreviewAllPages"}, {"Print", u"mvPrintPreviewPrint"},
        {"Page setup", u"mvPrintPreviewPageSetup"}, {"Close", u"mvPrintPreviewClose"},
    };
    // Actions match only on their exact English text, and only the listed ones are renamed. Text,
    // tool tip and icon text all get the same string. This must run before exec(), while the texts
    // are still English.
    for (QAction* a : dialog.findChildren<QAction*>()) {
        for (const auto& [english, name] : names) {
            if (a->text() == QLatin1String(english)) {
                const QString text = tr_builtin(QStringView(name), a->text());
                a->setText(text);
                a->setToolTip(text);
                a->setIconText(text);
                break;
            }
        }
    }
}

void GridPrinter::preview(QWidget* parent) const
{
    // A high-resolution printer with the same A4 layout as the PDF export, so the preview shows
    // the same pages.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(pageLayout());
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(tr_builtin(u"sdxPrintPreview", u"Visualizar impressão"));
    translatePreview(dialog);
    // The dialog raises paintRequested whenever it redraws, for example after an orientation
    // change, and each time the whole document is painted again.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this](QPrinter* pr) { paint(*pr); });
    dialog.exec();
}

} // namespace mv
