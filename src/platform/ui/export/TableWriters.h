#pragma once
// Writers of an export table to a file, one per format. Each writes the header and every row (groups
// expanded) and replaces the file only when everything was written; a file that cannot be
// written raises EFCreateError naming it.

#include <QString>

namespace mv {

class ExportTable;

namespace exporter {

/// RFC 4180: fields separated by `separator`, quoted when they hold it, a quote or a line break;
/// CR LF line ends; UTF-8 with a byte-order mark so spreadsheets read the accents.
void writeCsv(const ExportTable& table, const QString& path, QChar separator = u',');
/// Plain text: a header line and one line per row, cells padded to their column's width in
/// characters and aligned as the column is; group rows indented by their level.
void writeText(const ExportTable& table, const QString& path);
/// An HTML page with one table; `title` as page title and heading when not empty.
void writeHtml(const ExportTable& table, const QString& path, const QString& title = {});
/// Our XML: <table><columns><column .../></columns><rows><row level=".."><cell>..</cell></row>
/// </rows></table>; a cell whose value is no text carries it in ISO or C form as "value".
void writeXml(const ExportTable& table, const QString& path);
/// An Excel 2007+ workbook with one sheet: bold header, numbers as numbers, dates as dates.
void writeXlsx(const ExportTable& table, const QString& path);
/// An Excel 97-2003 workbook (BIFF8 in an OLE2 compound file) with one sheet.
void writeXls(const ExportTable& table, const QString& path);

/// Throws EFCreateError for `path` with the reason.
[[noreturn]] void failCreate(const QString& path, const QString& reason);

} // namespace exporter
} // namespace mv
