/*
 * Turns an RTF value into its plain text, and plain text into a minimal RTF document.
 * rtfToPlainText makes one pass over the characters with a stack of group states: braces push and
 * pop a state, control words change the top state or add text, and \'hh bytes are gathered and
 * decoded in one batch when any other token arrives. plainTextToRtf escapes each character and
 * wraps the body in a fixed header with one font.
 */
#include "RtfText.h"

#include "Localizer.h"

namespace mv {

namespace {

// Destinations whose text is not the document's.
bool hiddenGroup(const QString& word)
{
    // Matched exactly against the control word, so a group is hidden from the point its
    // destination word appears until its closing brace.
    static const QStringList hidden = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "header", "footer",
                                       "footnote", "object", "themedata", "datastore", "listtable", "listoverridetable",
                                       "rsidtbl", "generator", "xmlnstbl", "latentstyles"};
    return hidden.contains(word);
}

} // namespace

bool isRtf(const QString& value)
{
    return value.trimmed().startsWith(QLatin1String("{\\rtf"));
}

QString rtfToPlainText(const QString& value)
{
    if (!isRtf(value))
        return value;
    const QString s = value.trimmed();
    QString out;
    // per group: whether its text is hidden, and how many characters follow a \u as its fallback
    struct Group {
        bool hidden = false;
        int uc = 1;
    };
    // The stack starts with one outer state so stack.last() is valid before any brace. A '}' never
    // pops that state, so extra closing braces are ignored.
    QList<Group> stack{Group{}};
    int skip = 0; // fallback characters still to skip after a \u
    QByteArray bytes; // \'hh escapes, decoded together
    // Called before every other token, so gathered bytes land in the output in their place and are
    // hidden or shown with the group they were read in.
    auto flush = [&] {
        if (!bytes.isEmpty()) {
            if (!stack.last().hidden)
                out += Localizer::decodeWindows1252(bytes);
            bytes.clear();
        }
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'{') {
            flush();
            stack.append(stack.last());
            if (i + 2 < s.size() && s[i + 1] == u'\\' && s[i + 2] == u'*')
                stack.last().hidden = true;
            continue;
        }
        if (c == u'}') {
            flush();
            if (stack.size() > 1)
                stack.removeLast();
            continue;
        }
        if (c == u'\\' && i + 1 < s.size()) {
            const QChar n = s[i + 1];
            if (n == u'\\' || n == u'{' || n == u'}') {
                flush();
                if (skip > 0)
                    --skip;
                else if (!stack.last().hidden)
                    out += n;
                ++i;
                continue;
            }
            if (n == u'\'' && i + 3 < s.size()) {
                bool ok = false;
                // The two characters after the apostrophe are read as hex. A failed parse still
                // consumes them but adds nothing. For example, "caf\'e9" gathers byte 0xE9 and
                // decodes it at the next brace or text character.
                const int b = s.mid(i + 2, 2).toInt(&ok, 16);
                i += 3;
                if (skip > 0) {
                    --skip;
                    continue;
                }
                if (ok)
                    bytes.append(char(b));
                continue;
            }
            if (!n.isLetter()) { // control symbols: \~ \- \_ \*
                flush();
                if (n == u'~' && !stack.last().hidden)
                    out += QChar(0xA0);
                ++i;
                continue;
            }
            flush();
            qsizetype j = i + 1;
            // A control word is ASCII letters only, then an optional sign and digits as its
            // parameter, then one optional space consumed with it.
            while (j < s.size() && s[j].isLetter() && s[j].unicode() < 128)
                ++j;
            const QString word = s.mid(i + 1, j - i - 1);
            qsizetype k = j;
            if (k < s.size() && (s[k] == u'-' || s[k].isDigit()))
                ++k;
            while (k < s.size() && s[k].isDigit())
                ++k;
            const QString numero = s.mid(j, k - j);
            if (k < s.size() && s[k] == u' ')
                ++k; // the delimiter belongs to the word
            i = k - 1;
            Group& g = stack.last();
            if (hiddenGroup(word))
                g.hidden = true;
            else if (word == u"uc")
                g.uc = numero.toInt();
            else if (g.hidden)
                continue;
            else if (word == u"par" || word == u"line")
                out += u'\n';
            else if (word == u"tab")
                out += u'\t';
            else if (word == u"u") {
                int code = numero.toInt();
                if (code < 0)
                    code += 65536;
                out += QChar(char16_t(code));
                skip = g.uc;
            }
            continue;
        }
        // Raw line breaks in the source are formatting only; paragraphs come from \par and \line.
        if (c == u'\r' || c == u'\n')
            continue;
        flush();
        if (skip > 0) {
            --skip;
            continue;
        }
        if (!stack.last().hidden)
            out += c;
    }
    flush();
    // Trailing breaks, such as the final \par that plainTextToRtf writes, are removed so a round
    // trip gives the text back.
    while (out.endsWith(u'\n'))
        out.chop(1);
    return out;
}

QString plainTextToRtf(const QString& text)
{
    QString body;
    QString t = text;
    // CRLF becomes LF first, so a Windows line break yields one \par.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QChar c : t) {
        if (c == u'\\' || c == u'{' || c == u'}')
            body += u'\\' + QString(c);
        else if (c == u'\n')
            body += QLatin1String("\\par\n");
        else if (c == u'\t')
            body += QLatin1String("\\tab ");
        else if (c.unicode() < 128)
            body += c;
        else
            body += QStringLiteral("\\u%1?").arg(qint16(c.unicode()));
    }
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ") + body + QStringLiteral("\\par\n}");
}

} // namespace mv
