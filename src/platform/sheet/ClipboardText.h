#pragma once
// Tab-separated text, as spreadsheets put cells on the clipboard: rows by line breaks, cells by
// tabs, a cell holding a tab, a line break or a leading quote enclosed in quotes (quotes doubled).

#include <QList>
#include <QString>
#include <QStringList>

namespace mv::sheet {

QString toTabSeparated(const QList<QStringList>& rows);
QList<QStringList> fromTabSeparated(const QString& text);

} // namespace mv::sheet
