/*
 * Turns a SQL text into a flat vector of tokens in one left-to-right pass, ending with an End
 * token placed at the text's length. Each branch of the loop recognises one kind of token from its
 * first one or two characters. Whitespace and comments are skipped, strings and quoted names are
 * unescaped by collapsing doubled closing characters, and numbers, words and :name parameters are
 * sliced out as written. What remains must be a one- or two-character symbol. Malformed input
 * stops the scan at once with an ETranslateError that carries a 1-based position.
 */
#include "SqlLexer.h"

#include "SqlTranslator.h"

namespace srv::sql {

bool Token::is(const char* upperKeyword) const
{
    // Only Word tokens can match, so a quoted name such as [SELECT] or a string 'SELECT' never
    // counts as a keyword.
    return kind == Word && text.compare(QLatin1String(upperKeyword), Qt::CaseInsensitive) == 0;
}

namespace {

bool isWordStart(QChar c) { return c.isLetter() || c == u'_'; }
// `$` and `#` may continue a word but not start one, so a leading `#` or `$` falls through to the
// symbol branch and is rejected there.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

[[noreturn]] void fail(const QString& what, qsizetype pos)
{
    // Positions are 0-based while scanning; adding 1 makes the first character read as position 1.
    throw ETranslateError(QStringLiteral("Comando SQL inválido: %1 (posição %2)").arg(what).arg(pos + 1));
}

} // namespace

std::vector<Token> tokenize(const QString& sql)
{
    std::vector<Token> out;
    const qsizetype n = sql.size();
    if (const qsizetype nul = sql.indexOf(QChar(0)); nul >= 0)
        fail(QStringLiteral("caractere nulo"), nul); // SQLite would end the statement there
    qsizetype i = 0;
    auto push = [&](Token::Kind kind, QString text, qsizetype pos) { out.push_back({kind, std::move(text), pos}); };
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // The newline itself is left in place, and the next iteration skips it as whitespace;
            // a comment on the last line simply runs to n.
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                fail(QStringLiteral("comentário /* sem fechamento"), i);
            i = end + 2;
        } else if (c == u'\'' || ((c == u'N' || c == u'n') && i + 1 < n && sql[i + 1] == u'\'')) {
            const qsizetype start = i;
            i += c == u'\'' ? 1 : 2;
            QString text;
            for (;;) {
                if (i >= n)
                    fail(QStringLiteral("texto entre aspas sem fechamento"), start);
                if (sql[i] == u'\'') {
                    // A doubled quote is one literal quote: 'it''s' yields the text it's.
                    if (i + 1 < n && sql[i + 1] == u'\'') {
                        text += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += sql[i++];
            }
            // The token's position is where the literal began, including any N prefix.
            push(Token::String, text, start);
        } else if (c == u'[' || c == u'"') {
            // [ closes with ] and " closes with "; doubling the closer escapes it, so [a]]b]
            // yields the name a]b.
            const QChar close = c == u'[' ? u']' : u'"';
            const qsizetype start = i++;
            QString text;
            for (;;) {
                if (i >= n)
                    fail(QStringLiteral("nome entre %1%2 sem fechamento").arg(c, close), start);
                if (sql[i] == close) {
                    if (i + 1 < n && sql[i + 1] == close) {
                        text += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += sql[i++];
            }
            // [] or "" would give an empty identifier, so it is rejected.
            if (text.isEmpty())
                fail(QStringLiteral("nome vazio"), start);
            push(Token::QuotedName, text, start);
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
            const qsizetype start = i;
            // Hex literals are refused before any digits are consumed.
            if (c == u'0' && i + 1 < n && (sql[i + 1] == u'x' || sql[i + 1] == u'X'))
                fail(QStringLiteral("literal binário 0x"), start);
            while (i < n && sql[i].isDigit())
                ++i;
            // Digits, an optional fraction and an optional exponent: ".5", "1." and "12.5e-3" are
            // each one Number token.
            if (i < n && sql[i] == u'.') {
                ++i;
                while (i < n && sql[i].isDigit())
                    ++i;
            }
            if (i < n && (sql[i] == u'e' || sql[i] == u'E')) {
                qsizetype j = i + 1;
                if (j < n && (sql[j] == u'+' || sql[j] == u'-'))
                    ++j;
                // The exponent is consumed only when a digit follows, so in "1e" the e stays
                // unread and the check below rejects it as a number followed by letters.
                if (j < n && sql[j].isDigit()) {
                    i = j;
                    while (i < n && sql[i].isDigit())
                        ++i;
                }
            }
            if (i < n && isWordStart(sql[i]))
                fail(QStringLiteral("número seguido de letras"), start);
            push(Token::Number, sql.mid(start, i - start), start);
        } else if (isWordStart(c)) {
            const qsizetype start = i;
            while (i < n && isWordChar(sql[i]))
                ++i;
            push(Token::Word, sql.mid(start, i - start), start);
        } else if (c == u':' && i + 1 < n && (isWordStart(sql[i + 1]) || sql[i + 1].isDigit())) {
            const qsizetype start = i++;
            // a parameter's name is letters, digits and "_", as the client reads it
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == u'_'))
                ++i;
            // The parameter text drops the colon, while its position stays at the colon.
            push(Token::Param, sql.mid(start + 1, i - start - 1), start);
        } else if (c == u'@') {
            fail(QStringLiteral("variáveis @ não são suportadas"), i);
        } else {
            // Two-character operators are tried first so that "<>" is not split into "<" and ">";
            // a lone '!' or '|' matches nothing and is rejected below.
            static const char* const two[] = {"<>", "!=", "<=", ">=", "!<", "!>", "||"};
            bool matched = false;
            for (const char* s : two) {
                // At the last character mid() returns a single character, which matches none of
                // the pairs.
                if (sql.mid(i, 2) == QLatin1String(s)) {
                    push(Token::Symbol, QString::fromLatin1(s), i);
                    i += 2;
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
            if (QStringLiteral("(),.;+-*/%=<>?").contains(c)) {
                push(Token::Symbol, QString(c), i);
                ++i;
            } else {
                fail(QStringLiteral("caractere inesperado '%1'").arg(c), i);
            }
        }
    }
    // The trailing End token lets the parser look ahead past the last real token without bounds
    // checks.
    out.push_back({Token::End, QString(), n});
    return out;
}

} // namespace srv::sql
