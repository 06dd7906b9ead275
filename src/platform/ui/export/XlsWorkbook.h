#pragma once
// An Excel 97-2003 workbook of several sheets, written as the table export writes its one.

#include <QString>
#include <QVariant>

#include <vector>

namespace mv::exporter {

struct XlsCell {
    int row = 0;
    int col = 0;
    /// A number, bool, QDate, QDateTime, QTime or text; others are written as their text.
    QVariant value;
    bool bold = false;
    Qt::Alignment alignment = Qt::AlignLeft;
};

struct XlsSheet {
    QString name; ///< cut to 31 characters
    std::vector<XlsCell> cells;
    std::vector<int> columnWidths; ///< pixels, from the first column; may be empty
    /// The extent a reader sees at least (a table's rows may end in empty ones).
    int rows = 0;
    int columns = 0;
};

/// Raises EFCreateError for a cell beyond 65,536 rows or 256 columns, or when writing fails;
/// the file is replaced only when everything was written.
void writeXlsSheets(const std::vector<XlsSheet>& sheets, const QString& path);

} // namespace mv::exporter
