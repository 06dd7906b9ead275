#pragma once
// Reading and writing workbooks. readWorkbook() tells the format by the file's content (and
// refuses .xlsb by name and content): .xlsx/.xlsm through our zip and XML reader, .xls through
// FreeXL. A file that cannot be read raises ESheetFileError whose message is the reason alone
// (the caller puts it after its own "Não foi possível abrir a planilha: "); nothing is half-read
// into the target.

#include "Workbook.h"

#include "Exceptions.h"

#include <QByteArray>
#include <QString>

namespace mv::sheet {

MV_DECLARE_EXCEPTION(ESheetFileError, Exception)

/// The caps against hostile files.
constexpr qint64 maxUnpackedBytes = 100 * 1024 * 1024;

/// Reads the file into `target` (its sheets replaced only on success).
void readWorkbook(const QString& path, Workbook& target);
/// An .xlsx/.xlsm held in memory.
void readXlsx(const QByteArray& data, Workbook& target);
void readXlsxFile(const QString& path, Workbook& target);
/// A BIFF .xls file.
void readXls(const QString& path, Workbook& target);

/// Every sheet with values, bold, font colours, backgrounds and the frozen first row.
void writeXlsx(const Workbook& book, const QString& path);
/// Every sheet with values and bold (Excel 97-2003).
void writeXls(const Workbook& book, const QString& path);
/// .xls when the name ends so, .xlsx otherwise.
void writeWorkbook(const Workbook& book, const QString& path);

} // namespace mv::sheet
