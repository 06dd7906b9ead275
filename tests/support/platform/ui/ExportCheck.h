#pragma once
// Reading exported files back: XLS cells through FreeXL, XLSX parts through libzip, PDF
// document information and text through poppler's tools.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>
#include <vector>

namespace exportcheck {

/// Every cell of the first sheet: null cells invalid, integers as qlonglong, doubles, texts, and
/// dates/times as FreeXL gives them (ISO texts). Empty with `error` set when FreeXL refuses.
std::vector<std::vector<QVariant>> readXls(const QString& path, QString* error = nullptr);
/// One entry of a ZIP file; empty when missing.
QByteArray zipEntry(const QString& path, const char* name);
/// pdfinfo's lines as key -> value.
QMap<QString, QString> pdfInfo(const QString& path);
/// pdftotext's text (layout kept).
QString pdfText(const QString& path);
/// The output of a program (empty when it fails to run).
QByteArray run(const QString& program, const QStringList& args);

} // namespace exportcheck
