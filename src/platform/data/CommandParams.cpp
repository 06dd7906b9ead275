#include "CommandParams.h"

namespace mv::data {

namespace {
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

/// The index after a quoted run that opened at `i` with `close`; a doubled `close` stays inside.
qsizetype skipQuoted(QStringView sql, qsizetype i, QChar close)
{
    const qsizetype n = sql.size();
    ++i;
    while (i < n) {
        if (sql[i] == close) {
            if (i + 1 < n && sql[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return n; // an open quote runs to the end; the server refuses the text anyway
}
} // namespace

QStringList commandTextParamNames(QStringView sql)
{
    QStringList names;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            i = skipQuoted(sql, i, c);
        } else if (c == u'[') {
            i = skipQuoted(sql, i, u']');
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(u"*/", i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u':' && i + 1 < n && sql[i + 1] == u':') {
            i += 2;
        } else if (c == u':' && i + 1 < n && isNameChar(sql[i + 1])) {
            const qsizetype start = ++i;
            while (i < n && isNameChar(sql[i]))
                ++i;
            const QString name = sql.mid(start, i - start).toString();
            if (!names.contains(name, Qt::CaseInsensitive))
                names.append(name);
        } else if (isNameChar(c)) {
            // a word: a colon right after it still opens a parameter, as in the lexer
            while (i < n && isNameChar(sql[i]))
                ++i;
        } else {
            ++i;
        }
    }
    return names;
}

} // namespace mv::data
