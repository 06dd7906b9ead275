/*
 * Writes and parses the tab-separated clipboard text, the parser reading back the quoting the
 * writer applies.
 */
#include "ClipboardText.h"

namespace mv::sheet {

QString toTabSeparated(const QList<QStringList>& rows)
{
    QString out;
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                out += u'\t';
            const QString& cell = row.at(i);
            // Only a leading quote forces quoting: a"b is written as is, while "x becomes """x".
            if (cell.contains(u'\t') || cell.contains(u'\n') || cell.contains(u'\r') || cell.startsWith(u'"')) {
                QString quoted = cell;
                quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
                out += u'"' + quoted + u'"';
            } else {
                out += cell;
            }
        }
        // Every row, the last included, ends with a line break.
        out += u'\n';
    }
    return out;
}

QList<QStringList> fromTabSeparated(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    bool any = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        // A quote opens a quoted cell only at the cell's start; anywhere else it is kept as an
        // ordinary character.
        if (c == u'"' && cell.isEmpty()) {
            quoted = true;
            any = true;
        } else if (c == u'\t') {
            row << cell;
            cell.clear();
            any = true;
        } else if (c == u'\n' || c == u'\r') {
            // CR followed by LF counts as one line break.
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
            // Clearing any keeps a trailing line break from producing an extra empty row: "a, tab,
            // b, newline" and "a, tab, b" both give the single row [a, b].
            any = false;
        } else {
            cell += c;
            any = true;
        }
    }
    // a last line without its line break
    if (any || !cell.isEmpty() || !row.isEmpty()) {
        row << cell;
        rows << row;
    }
    return rows;
}

} // namespace mv::sheet
