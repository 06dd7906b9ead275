/*
 * Compiles a filter text into a flat tree of nodes and tests rows against it.
 * FilterExpression::parse tokenizes the text, and Parser builds Node entries into a Program by
 * recursive descent. While parsing, it resolves field names through the Resolver, settles the kind
 * each comparison is made in and converts literals to that kind, throwing EDatabaseError or
 * EFieldNotFound with a 1-based position. At match time, Program::test walks the tree from root.
 * Leaf values come from eval, read from a typed column when the row offers one and from a QVariant
 * otherwise. A comparison with a null side is false, and an empty filter matches every row.
 */
#include "FilterExpression.h"

#include "Exceptions.h"
#include "FieldValue.h"
#include "TypedColumn.h"

#include <QLocale>
#include <cmath>
#include <vector>

namespace mv::data {

namespace {

constexpr qint64 MsPerDay = 86400000;
constexpr int MaxDepth = 200; // nesting beyond this is refused rather than risking the stack
// Julian day number of 1899-12-30; a time-only value is turned into a stamp on this day, both in
// convert and in fromVariant.
const qint64 DayNumberEpochJd = QDate(1899, 12, 30).toJulianDay();

// Static kinds of operands. Any: a field whose type the resolver did not know; its values are
// typed by their QVariant. Blob: only "is [not] null" applies.
enum class Kind : std::uint8_t { Null, Bool, Int, Float, Text, DateTime, Time, Any, Blob };

// A tagged value: only the member that matches `kind` is meaningful. A default Value is null, and
// convert and fromVariant return one whenever a conversion fails, so that the comparison using it
// comes out false.
struct Value {
    Kind kind = Kind::Null;
    // Stamps count milliseconds from Julian day 0, so stamps order the same way as the dates and
    // times they encode.
    qint64 i = 0; // Bool (0/1), Int, DateTime (ms on the Julian day scale), Time (ms of the day)
    double f = 0;
    QString s;
    // A text read in place from a stored column (valid while the row is tested) instead of `s`.
    QStringView view;
    // Set only by fromColumn; convert first copies a borrowed text into `s` because its cases read
    // `s`.
    bool borrowed = false;

    bool isNull() const { return kind == Kind::Null; }
    QStringView text() const { return borrowed ? view : QStringView(s); }
};

// Field, Const, Coalesce, Upper and Lower produce values through eval; the rest are conditions
// evaluated by test.
enum class Op : std::uint8_t { Field, Const, Coalesce, Upper, Lower, Compare, IsNull, IsNotNull, Like, In, And, Or, Not };
enum class Cmp : std::uint8_t { Eq, Ne, Lt, Gt, Le, Ge };

// One node of the tree; children are referred to by index into Program::nodes rather than by
// pointer, because nodes is a vector that grows while parsing.
struct Node {
    Op op = Op::Const;
    Kind kind = Kind::Null; // result kind
    Cmp cmp = Cmp::Eq;
    Kind cmpKind = Kind::Null; // Compare, In: the kind both sides are compared as
    // Index returned by the resolver and passed back to RowAccessor when a row is read.
    int field = -1;
    Value constant;
    std::vector<int> args;
    // 0-based text position of the token that created the node, used only in error messages.
    qsizetype pos = 0;
};

// Maps a declared field type to the kind it is evaluated as; Unknown becomes Any, and the binary
// types become Blob, which only null tests accept.
Kind kindOf(FieldType t)
{
    switch (t) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::FixedChar:
    case FieldType::Memo:
    case FieldType::WideMemo:
        return Kind::Text;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
        return Kind::Int;
    case FieldType::Float:
    case FieldType::Bcd:
        return Kind::Float;
    case FieldType::Date:
    case FieldType::DateTime:
        return Kind::DateTime;
    case FieldType::Time:
        return Kind::Time;
    case FieldType::Boolean:
        return Kind::Bool;
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::DataSet:
        return Kind::Blob;
    case FieldType::Unknown:
        break;
    }
    return Kind::Any;
}

// Example: Julian day 2451545 at 12:00 gives 2451545 * 86400000 + 43200000. An invalid time counts
// as midnight.
qint64 stampOf(QDate d, QTime t)
{
    return d.toJulianDay() * MsPerDay + (t.isValid() ? t.msecsSinceStartOfDay() : 0);
}

// Also builds Bool, DateTime and Time values, which share the integer member `i`.
Value makeInt(qint64 v, Kind k = Kind::Int)
{
    Value r;
    r.kind = k;
    r.i = v;
    return r;
}

Value makeFloat(double v)
{
    Value r;
    r.kind = Kind::Float;
    r.f = v;
    return r;
}

Value makeText(QString s)
{
    Value r;
    r.kind = Kind::Text;
    r.s = std::move(s);
    return r;
}

// Accepts, after trimming, true/1 and false/0, ignoring case for the words; any other text is
// neither, which makes the caller produce null.
std::optional<bool> textToBool(QStringView s)
{
    s = s.trimmed();
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1"))
        return true;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// Tries the C locale first, so "1.5" reads the same whatever the settings are; only when that
// fails or gives a non-finite number are the program's format settings asked.
std::optional<double> textToNumber(QStringView s, const FormatSettings& fs)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(s.trimmed(), &ok);
    if (ok && std::isfinite(v))
        return v;
    return fs.tryTextToFloat(s);
}

// Interprets d as a day number via fromDayNumber; an invalid result gives null instead of a stamp.
Value stampFromDayNumber(double d)
{
    const QDateTime dt = fromDayNumber(d);
    if (!dt.isValid())
        return {};
    return makeInt(stampOf(dt.date(), dt.time()), Kind::DateTime);
}

// Converts v to kind k; a value that does not convert becomes null (so the row does not match).
Value convert(const Value& v, Kind k, const FormatSettings& fs)
{
    // A value already of kind k, a null and any target of Any all pass through unchanged; under
    // Any the value keeps its own kind until dynamicKind picks one.
    if (v.kind == k || v.isNull() || k == Kind::Any)
        return v;
    if (v.borrowed)
        return convert(makeText(v.view.toString()), k, fs);
    switch (k) {
    case Kind::Text:
        switch (v.kind) {
        // Booleans become the words True and False, which textToBool reads back
        // case-insensitively.
        case Kind::Bool: return makeText(v.i ? QStringLiteral("True") : QStringLiteral("False"));
        case Kind::Int: return makeText(QString::number(v.i));
        case Kind::Float: return makeText(fs.floatToText(v.f));
        case Kind::DateTime: {
            // Splits the stamp into its Julian day and the milliseconds left over: 2451545 *
            // 86400000 + 43200000 gives day 2451545 and 43200000 ms, which is 12:00.
            const qint64 jd = v.i / MsPerDay;
            return makeText(fs.dateTimeToText(makeDateTime(QDate::fromJulianDay(jd),
                                                           QTime::fromMSecsSinceStartOfDay(int(v.i - jd * MsPerDay)))));
        }
        case Kind::Time: return makeText(fs.timeToText(QTime::fromMSecsSinceStartOfDay(int(v.i))));
        default: return {};
        }
    case Kind::Int:
        switch (v.kind) {
        case Kind::Bool: return makeInt(v.i);
        case Kind::Text: {
            bool ok = false;
            // Only whole integers convert: "12" gives 12, but "12.5" gives null rather than 12.
            const qint64 n = v.s.trimmed().toLongLong(&ok);
            return ok ? makeInt(n) : Value{};
        }
        default: return {};
        }
    case Kind::Float:
        switch (v.kind) {
        case Kind::Bool:
        // Booleans become 0.0 or 1.0, and integers become their double.
        case Kind::Int: return makeFloat(double(v.i));
        case Kind::Text: {
            const auto n = textToNumber(v.s, fs);
            return n ? makeFloat(*n) : Value{};
        }
        // A stamp becomes a day number, so a date can be compared with a plain number.
        case Kind::DateTime: {
            const qint64 jd = v.i / MsPerDay;
            return makeFloat(toDayNumber(makeDateTime(QDate::fromJulianDay(jd),
                                                      QTime::fromMSecsSinceStartOfDay(int(v.i - jd * MsPerDay)))));
        }
        default: return {};
        }
    case Kind::Bool:
        switch (v.kind) {
        // Any nonzero number counts as true.
        case Kind::Int: return makeInt(v.i != 0, Kind::Bool);
        case Kind::Float: return makeInt(v.f != 0, Kind::Bool);
        case Kind::Text: {
            const auto b = textToBool(v.s);
            return b ? makeInt(*b, Kind::Bool) : Value{};
        }
        default: return {};
        }
    case Kind::DateTime:
        switch (v.kind) {
        case Kind::Text: {
            const auto dt = fs.tryTextToDateTimeOrIso(v.s);
            return dt ? makeInt(stampOf(dt->date(), dt->time()), Kind::DateTime) : Value{};
        }
        // A number compared with a date is taken as a day number.
        case Kind::Int: return stampFromDayNumber(double(v.i));
        case Kind::Float: return stampFromDayNumber(v.f);
        // A time alone is placed on the DayNumberEpochJd day.
        case Kind::Time: return makeInt(DayNumberEpochJd * MsPerDay + v.i, Kind::DateTime);
        default: return {};
        }
    case Kind::Time:
        switch (v.kind) {
        case Kind::Text: {
            const auto t = fs.tryTextToTimeOrIso(v.s);
            return t ? makeInt(t->msecsSinceStartOfDay(), Kind::Time) : Value{};
        }
        // Keeps only the time of day: the stamp from the earlier example gives 43200000, which is
        // 12:00.
        case Kind::DateTime: return makeInt(v.i % MsPerDay, Kind::Time);
        default: return {};
        }
    default:
        return {};
    }
}

// A row's value as the field's kind.
Value fromVariant(const QVariant& var, Kind k, const FormatSettings& fs)
{
    // A null QVariant gives null whatever the kind.
    if (var.isNull())
        return {};
    const int type = var.metaType().id();
    // For an unknown field type, the value's own type decides, through typeOfValue, and the switch
    // below then handles it like a declared field.
    if (k == Kind::Any)
        k = kindOf(fieldvalue::typeOfValue(var));
    bool ok = true;
    switch (k) {
    case Kind::Text:
        return makeText(var.toString());
    case Kind::Int: {
        // A field of numeric kind stored as text is parsed, so "42" still compares as 42; text
        // that does not parse makes the row not match.
        if (type == QMetaType::QString)
            return convert(makeText(var.toString()), Kind::Int, fs);
        const qint64 n = var.toLongLong(&ok);
        return ok ? makeInt(n) : Value{};
    }
    case Kind::Float: {
        if (type == QMetaType::QString)
            return convert(makeText(var.toString()), Kind::Float, fs);
        const double d = var.toDouble(&ok);
        return ok ? makeFloat(d) : Value{};
    }
    case Kind::Bool:
        if (type == QMetaType::QString)
            return convert(makeText(var.toString()), Kind::Bool, fs);
        // Non-string storage is read with QVariant::toBool.
        return makeInt(var.toBool(), Kind::Bool);
    case Kind::DateTime:
        switch (type) {
        case QMetaType::QDateTime: {
            const QDateTime dt = var.toDateTime();
            return dt.isValid() ? makeInt(stampOf(dt.date(), dt.time()), Kind::DateTime) : Value{};
        }
        case QMetaType::QDate: {
            const QDate d = var.toDate();
            // A date alone becomes a stamp at midnight of that day.
            return d.isValid() ? makeInt(stampOf(d, QTime()), Kind::DateTime) : Value{};
        }
        case QMetaType::QTime: {
            const QTime t = var.toTime();
            // A time alone in a date-time field lands on the DayNumberEpochJd day, the same as
            // convert does.
            return t.isValid() ? makeInt(DayNumberEpochJd * MsPerDay + t.msecsSinceStartOfDay(), Kind::DateTime) : Value{};
        }
        case QMetaType::QString: return convert(makeText(var.toString()), Kind::DateTime, fs);
        default: {
            // Any other storage is read as a day number.
            const double d = var.toDouble(&ok);
            return ok ? stampFromDayNumber(d) : Value{};
        }
        }
    case Kind::Time:
        switch (type) {
        case QMetaType::QTime: {
            const QTime t = var.toTime();
            return t.isValid() ? makeInt(t.msecsSinceStartOfDay(), Kind::Time) : Value{};
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = var.toDateTime();
            return dt.isValid() ? makeInt(dt.time().msecsSinceStartOfDay(), Kind::Time) : Value{};
        }
        case QMetaType::QString: return convert(makeText(var.toString()), Kind::Time, fs);
        default: {
            const double d = var.toDouble(&ok);
            if (!ok)
                return {};
            const Value v = stampFromDayNumber(d);
            // A number in a time field keeps only the time-of-day part of the stamp it gives as a
            // day number.
            return v.isNull() ? v : makeInt(v.i % MsPerDay, Kind::Time);
        }
        }
    case Kind::Blob: {
        Value v;
        v.kind = Kind::Blob; // only its being non-null matters
        return v;
    }
    default:
        return {};
    }
}

// fromVariant on a stored value, read from its typed column: texts are borrowed, not copied.
Value fromColumn(const TypedColumn& column, std::uint32_t slot, Kind k, const FormatSettings& fs)
{
    // A null slot is null whatever the column kind, so none of the fast paths below ever reads a
    // null cell.
    if (column.isNull(slot))
        return {};
    using C = TypedColumn::Kind;
    const C c = column.kind();
    switch (k) {
    case Kind::Text:
        // The view points into the column and is valid only while this row is being tested; Upper
        // and Lower copy it before changing it.
        if (c == C::Text) {
            Value v;
            v.kind = Kind::Text;
            v.view = column.text(slot);
            v.borrowed = true;
            return v;
        }
        break;
    case Kind::Int:
        if (c == C::Int32)
            return makeInt(column.int32s()[slot]);
        if (c == C::Int64)
            return makeInt(column.int64s()[slot]);
        break;
    case Kind::Float:
        if (c == C::Double)
            return makeFloat(column.doubles()[slot]);
        if (c == C::Int32)
            return makeFloat(double(column.int32s()[slot]));
        break;
    case Kind::Bool:
        if (c == C::Bool)
            return makeInt(column.bools()[slot], Kind::Bool);
        break;
    // A Date column's int64 is taken as a Julian day. The bound of 1e11 days keeps its product
    // with MsPerDay below about 8.64e18, inside qint64.
    case Kind::DateTime:
        // Day numbers of far dates (and the invalid date) are left to fromVariant.
        if (c == C::Date && std::abs(column.int64s()[slot]) < 100'000'000'000LL)
            return makeInt(column.int64s()[slot] * MsPerDay, Kind::DateTime);
        break;
    // A negative stored time is treated as null.
    case Kind::Time:
        if (c == C::Time)
            return column.int32s()[slot] < 0 ? Value{} : makeInt(column.int32s()[slot], Kind::Time);
        break;
    default: break;
    }
    // Every combination without a fast path goes through the column's QVariant, so it gives the
    // same result as a row read through RowAccessor::value.
    return fromVariant(column.value(slot), k, fs);
}

bool charsEqual(QChar a, QChar b, Qt::CaseSensitivity cs)
{
    // Outside case-insensitive mode, only identical code units match; otherwise case-folded forms
    // are compared too.
    return a == b || (cs == Qt::CaseInsensitive && a.toCaseFolded() == b.toCaseFolded());
}

// '%' is any run of characters, '_' exactly one; backtracks only to the last '%'.
bool likeMatch(QStringView s, QStringView p, Qt::CaseSensitivity cs)
{
    // Example: "abc" against "a%c". 'a' matches 'a', '%' records pattern index 1 and text index 1,
    // 'b' fails against 'c', so the match retries from text index 2, where 'c' matches and both
    // ends are reached.
    qsizetype si = 0;
    qsizetype pi = 0;
    // starP is the index of the last '%' seen and starS the text index that '%' currently absorbs
    // up to; -1 means no '%' yet, so a mismatch fails outright.
    qsizetype starP = -1;
    qsizetype starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == QLatin1Char('%')) {
            starP = pi++;
            starS = si;
        } else if (pi < p.size() && (p[pi] == QLatin1Char('_') || charsEqual(p[pi], s[si], cs))) {
            ++si;
            ++pi;
        } else if (starP >= 0) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // Trailing '%' may match the empty rest, so "ab" matches "ab%%".
    while (pi < p.size() && p[pi] == QLatin1Char('%'))
        ++pi;
    return pi == p.size();
}

// ---- tokenizer ----

enum class Tok : std::uint8_t { End, Name, String, Number, LParen, RParen, Comma, Minus, Eq, Ne, Lt, Gt, Le, Ge };

struct Token {
    Tok type = Tok::End;
    qsizetype pos = 0; // 0-based
    QString text;      // name (unbracketed), string value or number text
    bool bracketed = false;
};

[[noreturn]] void fail(qsizetype pos, const QString& what)
{
    // Positions are stored 0-based and reported 1-based; every lexical and syntax error leaves as
    // EDatabaseError.
    throw EDatabaseError(QStringLiteral("Erro no filtro na posição %1: %2.").arg(pos + 1).arg(what));
}

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The list always ends with an End token positioned after any trailing spaces. The parser relies
// on it: take() never moves past that last token.
std::vector<Token> tokenize(const QString& text)
{
    std::vector<Token> out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (true) {
        while (i < n && text[i].isSpace())
            ++i;
        Token t;
        t.pos = i;
        if (i >= n) {
            out.push_back(t);
            return out;
        }
        const QChar c = text[i];
        // A doubled apostrophe inside a string stands for one apostrophe: 'it''s' gives the text
        // it's.
        if (c == QLatin1Char('\'')) {
            ++i;
            while (true) {
                if (i >= n)
                    fail(t.pos, QStringLiteral("texto sem o apóstrofo de fechamento"));
                if (text[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('\'')) {
                        t.text += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                t.text += text[i++];
            }
            t.type = Tok::String;
        } else if (c == QLatin1Char('[')) {
            // The first ']' closes the name, so a bracketed name cannot contain ']'. The name is
            // trimmed, and an empty one is an error.
            const qsizetype close = text.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0)
                fail(t.pos, QStringLiteral("nome de campo sem o ']' de fechamento"));
            t.text = text.mid(i + 1, close - i - 1).trimmed();
            if (t.text.isEmpty())
                fail(t.pos, QStringLiteral("nome de campo vazio"));
            t.type = Tok::Name;
            t.bracketed = true;
            i = close + 1;
        } else if (isAsciiDigit(c) || (c == QLatin1Char('.') && i + 1 < n && isAsciiDigit(text[i + 1]))) {
            qsizetype j = i;
            while (j < n && isAsciiDigit(text[j]))
                ++j;
            if (j < n && text[j] == QLatin1Char('.')) {
                ++j;
                while (j < n && isAsciiDigit(text[j]))
                    ++j;
            }
            if (j < n && (text[j] == QLatin1Char('e') || text[j] == QLatin1Char('E'))) {
                qsizetype k = j + 1;
                if (k < n && (text[k] == QLatin1Char('+') || text[k] == QLatin1Char('-')))
                    ++k;
                if (k < n && isAsciiDigit(text[k])) {
                    while (k < n && isAsciiDigit(text[k]))
                        ++k;
                    j = k;
                }
            }
            // A number must not run straight into a name character: "12abc" and "1e" both fail
            // here, because the 'e' without digits is left unconsumed.
            if (j < n && isNameChar(text[j]))
                fail(j, QStringLiteral("número mal formado"));
            t.text = text.mid(i, j - i);
            t.type = Tok::Number;
            i = j;
        } else if (isNameStart(c)) {
            // A dot continues a name only when a name start follows it, so "T.F" is one token,
            // while "T." stops before the dot and the dot is then rejected as an unexpected
            // character.
            qsizetype j = i + 1;
            // dotted names (TABLE.FIELD) reach the resolver whole
            while (j < n && (isNameChar(text[j]) || (text[j] == QLatin1Char('.') && j + 1 < n && isNameStart(text[j + 1]))))
                ++j;
            t.text = text.mid(i, j - i);
            t.type = Tok::Name;
            i = j;
        } else {
            // Two-character operators are formed by looking one character ahead: "<>" and "!="
            // both give Ne, and a lone '!' is an error.
            const QChar next = i + 1 < n ? text[i + 1] : QChar();
            ++i;
            switch (c.unicode()) {
            case '(': t.type = Tok::LParen; break;
            case ')': t.type = Tok::RParen; break;
            case ',': t.type = Tok::Comma; break;
            case '-': t.type = Tok::Minus; break;
            case '=': t.type = Tok::Eq; break;
            case '!':
                if (next != QLatin1Char('='))
                    fail(t.pos, QStringLiteral("caractere inesperado '!'"));
                t.type = Tok::Ne;
                ++i;
                break;
            case '<':
                if (next == QLatin1Char('>')) {
                    t.type = Tok::Ne;
                    ++i;
                } else if (next == QLatin1Char('=')) {
                    t.type = Tok::Le;
                    ++i;
                } else {
                    t.type = Tok::Lt;
                }
                break;
            case '>':
                if (next == QLatin1Char('=')) {
                    t.type = Tok::Ge;
                    ++i;
                } else {
                    t.type = Tok::Gt;
                }
                break;
            default:
                fail(t.pos, QStringLiteral("caractere inesperado '%1'").arg(c));
            }
            // The operator's source text is kept for describe.
            t.text = text.mid(t.pos, i - t.pos);
        }
        out.push_back(std::move(t));
    }
}

// Wording of a token in error messages; string tokens are labelled as text so they are not
// mistaken for names.
QString describe(const Token& t)
{
    switch (t.type) {
    case Tok::End: return QStringLiteral("fim do texto");
    case Tok::String: return QStringLiteral("texto '%1'").arg(t.text);
    default: return QStringLiteral("'%1'").arg(t.text);
    }
}

// Kind names used when a literal cannot be converted; Int and Float share one name.
QString kindName(Kind k)
{
    switch (k) {
    case Kind::Text: return QStringLiteral("texto");
    case Kind::Int:
    case Kind::Float: return QStringLiteral("número");
    case Kind::DateTime: return QStringLiteral("data");
    case Kind::Time: return QStringLiteral("hora");
    case Kind::Bool: return QStringLiteral("lógico");
    default: return QStringLiteral("valor");
    }
}

} // namespace

// Everything a parsed filter needs at match time: the nodes, the root index, the case mode and its
// own copy of the format settings.
struct FilterExpression::Program {
    QString text;
    std::vector<Node> nodes;
    int root = -1;
    // Applies to text comparisons, IN and LIKE.
    Qt::CaseSensitivity cs = Qt::CaseSensitive;
    FormatSettings settings;

    bool test(int n, const RowAccessor& row) const;
    Value eval(int n, const RowAccessor& row) const;
    // Reads node n converted to kind k; convert returns null when the conversion fails, which
    // callers treat as no match.
    Value evalAs(int n, Kind k, const RowAccessor& row) const
    {
        const Node& node = nodes[size_t(n)];
        if (node.op == Op::Const)
            return convert(node.constant, k, settings); // constants were converted when bound
        return convert(eval(n, row), k, settings);
    }
    bool compare(Cmp cmp, Kind k, const Value& a, const Value& b) const;
};

namespace {

// Recursive descent over the tokens, from lowest to highest precedence: or, and, not, then a
// comparison, IS, LIKE or IN, then an operand. Nodes are appended to the Program as they are
// built, children before their parent.
class Parser {
public:
    Parser(FilterExpression::Program& p, const FilterExpression::Resolver& resolver, std::vector<Token> tokens)
        : m_p(p), m_resolver(resolver), m_tokens(std::move(tokens))
    {
    }

    int parseAll()
    {
        const int root = parseOr();
        if (peek().type != Tok::End)
            fail(peek().pos, QStringLiteral("%1 inesperado após o fim da condição").arg(describe(peek())));
        requireCondition(root);
        return root;
    }

private:
    FilterExpression::Program& m_p;
    const FilterExpression::Resolver& m_resolver;
    std::vector<Token> m_tokens;
    // Index of the next token; it never exceeds the index of the End token.
    size_t m_at = 0;
    // Current nesting counted by DepthGuard; each not and each operand (including parentheses)
    // adds one level while it is parsed.
    int m_depth = 0;

    // Counts one level for its scope and throws once MaxDepth is exceeded; the destructor also
    // runs when a parse error unwinds.
    struct DepthGuard {
        Parser& p;
        qsizetype pos;
        DepthGuard(Parser& parser, qsizetype at) : p(parser), pos(at)
        {
            if (++p.m_depth > MaxDepth)
                fail(pos, QStringLiteral("expressão aninhada demais"));
        }
        ~DepthGuard() { --p.m_depth; }
    };

    const Token& peek() const { return m_tokens[m_at]; }
    // Stays on the last token, which is End, instead of advancing, so peek() remains in range
    // after the end of the text.
    const Token& take() { return m_tokens[m_at < m_tokens.size() - 1 ? m_at++ : m_at]; }

    // A bracketed name is never a keyword, so [or] names a field.
    bool isKeyword(const Token& t, QLatin1String word) const
    {
        return t.type == Tok::Name && !t.bracketed && t.text.compare(word, Qt::CaseInsensitive) == 0;
    }
    bool acceptKeyword(QLatin1String word)
    {
        if (isKeyword(peek(), word)) {
            take();
            return true;
        }
        return false;
    }
    void expect(Tok type, const QString& what)
    {
        if (peek().type != type)
            fail(peek().pos, QStringLiteral("esperado %1, encontrado %2").arg(what, describe(peek())));
        take();
    }

    Node& node(int n) { return m_p.nodes[size_t(n)]; }

    int add(Node n)
    {
        m_p.nodes.push_back(std::move(n));
        return int(m_p.nodes.size() - 1);
    }

    int addConst(Value v, qsizetype pos)
    {
        Node n;
        n.op = Op::Const;
        n.kind = v.kind;
        n.constant = std::move(v);
        n.pos = pos;
        return add(std::move(n));
    }

    // Any is accepted because an untyped field can be a condition whose truth is known only per
    // row; test's default branch reads it as Bool.
    void requireCondition(int n)
    {
        const Kind k = node(n).kind;
        if (k != Kind::Bool && k != Kind::Any)
            fail(node(n).pos, QStringLiteral("condição esperada"));
    }

    // A single operand is returned as it is; "a or b or c" becomes one Or node with three
    // arguments rather than a nested chain.
    int parseOr()
    {
        const int first = parseAnd();
        if (!isKeyword(peek(), QLatin1String("or")))
            return first;
        Node n;
        n.op = Op::Or;
        n.kind = Kind::Bool;
        n.pos = node(first).pos;
        requireCondition(first);
        n.args.push_back(first);
        while (acceptKeyword(QLatin1String("or"))) {
            const int next = parseAnd();
            requireCondition(next);
            n.args.push_back(next);
        }
        return add(std::move(n));
    }

    // Built like parseOr; binding tighter than or makes "a or b and c" mean a or (b and c).
    int parseAnd()
    {
        const int first = parseNot();
        if (!isKeyword(peek(), QLatin1String("and")))
            return first;
        Node n;
        n.op = Op::And;
        n.kind = Kind::Bool;
        n.pos = node(first).pos;
        requireCondition(first);
        n.args.push_back(first);
        while (acceptKeyword(QLatin1String("and"))) {
            const int next = parseNot();
            requireCondition(next);
            n.args.push_back(next);
        }
        return add(std::move(n));
    }

    // Recurses so that "not not x" works; the guard limits long chains of not.
    int parseNot()
    {
        if (isKeyword(peek(), QLatin1String("not"))) {
            const qsizetype pos = take().pos;
            DepthGuard guard(*this, pos);
            const int inner = parseNot();
            requireCondition(inner);
            Node n;
            n.op = Op::Not;
            n.kind = Kind::Bool;
            n.pos = pos;
            n.args.push_back(inner);
            return add(std::move(n));
        }
        return parseComparison();
    }

    static std::optional<Cmp> comparisonOf(Tok t)
    {
        switch (t) {
        case Tok::Eq: return Cmp::Eq;
        case Tok::Ne: return Cmp::Ne;
        case Tok::Lt: return Cmp::Lt;
        case Tok::Gt: return Cmp::Gt;
        case Tok::Le: return Cmp::Le;
        case Tok::Ge: return Cmp::Ge;
        default: return std::nullopt;
        }
    }

    bool isNullConst(int n) { return node(n).op == Op::Const && node(n).kind == Kind::Null; }

    // At most one comparison is parsed here; in "a = b = c" the second '=' is left over, and
    // parseAll reports it as unexpected.
    int parseComparison()
    {
        const int left = parseOperand();
        const Token& t = peek();
        if (const auto cmp = comparisonOf(t.type)) {
            const qsizetype pos = take().pos;
            const int right = parseOperand();
            // x = null and x <> null test for null; any other comparison with null is false
            if (isNullConst(left) || isNullConst(right)) {
                // A null literal on either side makes the test depend only on the other operand.
                const int other = isNullConst(left) ? right : left;
                if (*cmp == Cmp::Eq || *cmp == Cmp::Ne)
                    return makeNullTest(other, *cmp == Cmp::Ne, pos);
                // Other orderings against null become a constant false, so the row never matches.
                return addConst(makeInt(0, Kind::Bool), pos);
            }
            Node n;
            n.op = Op::Compare;
            n.kind = Kind::Bool;
            n.cmp = *cmp;
            n.pos = pos;
            n.args = {left, right};
            // The comparison kind is settled once here, and literals are converted to it, so that
            // a bad literal fails at parse time with its position.
            n.cmpKind = unify({left, right}, pos);
            coerceConstants(n.args, n.cmpKind);
            return add(std::move(n));
        }
        if (isKeyword(t, QLatin1String("is"))) {
            const qsizetype pos = take().pos;
            const bool negated = acceptKeyword(QLatin1String("not"));
            if (!acceptKeyword(QLatin1String("null")))
                fail(peek().pos, QStringLiteral("esperado 'null', encontrado %1").arg(describe(peek())));
            return makeNullTest(left, negated, pos);
        }
        if (isKeyword(t, QLatin1String("like"))) {
            const qsizetype pos = take().pos;
            const int pattern = parseOperand();
            Node n;
            n.op = Op::Like;
            n.kind = Kind::Bool;
            n.pos = pos;
            n.args = {left, pattern};
            // Both sides of LIKE are read as text, so a literal such as 5 becomes the pattern "5".
            for (int a : n.args)
                if (node(a).kind == Kind::Blob)
                    fail(node(a).pos, QStringLiteral("um campo binário não pode ser comparado"));
            coerceConstants(n.args, Kind::Text);
            return add(std::move(n));
        }
        if (isKeyword(t, QLatin1String("in"))) {
            const qsizetype pos = take().pos;
            expect(Tok::LParen, QStringLiteral("'('"));
            Node n;
            n.op = Op::In;
            n.kind = Kind::Bool;
            n.pos = pos;
            n.args.push_back(left);
            do {
                n.args.push_back(parseOperand());
            } while (peek().type == Tok::Comma && (take(), true));
            expect(Tok::RParen, QStringLiteral("')'"));
            n.cmpKind = unify(n.args, pos);
            coerceConstants(n.args, n.cmpKind);
            return add(std::move(n));
        }
        return left;
    }

    // Builds IS NULL or IS NOT NULL on any operand, binary fields included.
    int makeNullTest(int operand, bool negated, qsizetype pos)
    {
        Node n;
        n.op = negated ? Op::IsNotNull : Op::IsNull;
        n.kind = Kind::Bool;
        n.pos = pos;
        n.args.push_back(operand);
        return add(std::move(n));
    }

    // The kind that the operands are compared as: dates before numbers before texts; a text
    // literal takes the kind of what it is compared with.
    Kind unify(const std::vector<int>& operands, qsizetype pos)
    {
        // typedField is set by a non-constant operand of known kind. Untyped fields compared only
        // with literals or other untyped fields leave the kind to be chosen per row.
        bool any = false, typedField = false;
        for (int a : operands) {
            any = any || node(a).kind == Kind::Any;
            typedField = typedField || (node(a).op != Op::Const && node(a).kind != Kind::Any);
        }
        if (any && !typedField)
            return Kind::Any; // only the values can tell
        bool text = false, boolean = false, integer = false, real = false, stamp = false, time = false;
        for (int a : operands) {
            switch (node(a).kind) {
            case Kind::Null: break;
            case Kind::Any: break;
            case Kind::Text: text = true; break;
            case Kind::Bool: boolean = true; break;
            case Kind::Int: integer = true; break;
            case Kind::Float: real = true; break;
            case Kind::DateTime: stamp = true; break;
            case Kind::Time: time = true; break;
            case Kind::Blob: fail(node(a).pos, QStringLiteral("um campo binário não pode ser comparado"));
            }
        }
        // Dates win over everything else, then times, then numbers. Example: [Qty] = '12' with an
        // Int field sets integer and text, so both sides are compared as Float and the literal
        // becomes 12.0.
        if (stamp)
            return Kind::DateTime;
        if (time)
            return Kind::Time;
        if (real || (integer && text))
            return Kind::Float;
        if (integer)
            return Kind::Int;
        if (boolean)
            return Kind::Bool;
        if (text)
            return Kind::Text;
        // Reached when every operand is a null literal, as in null in (null).
        fail(pos, QStringLiteral("comparação sem valor"));
    }

    // Literals are converted once, here, so that a bad date or number is reported with its position.
    void coerceConstants(const std::vector<int>& operands, Kind k)
    {
        // Under Any the literals keep their kinds; dynamicKind and convert handle them for each
        // row.
        if (k == Kind::Any)
            return;
        for (int a : operands) {
            Node& n = node(a);
            if (n.op != Op::Const || n.kind == Kind::Null || n.kind == k)
                continue;
            const Value v = convert(n.constant, k, m_p.settings);
            if (v.isNull()) {
                // For the message, the literal is shown as typed if it was text, or as its text
                // form otherwise.
                const QString shown = n.constant.kind == Kind::Text ? n.constant.s : convert(n.constant, Kind::Text, m_p.settings).s;
                fail(n.pos, QStringLiteral("'%1' não é um valor de %2 válido").arg(shown, kindName(k)));
            }
            n.constant = v;
            n.kind = k;
        }
    }

    int parseOperand()
    {
        const Token& t = peek();
        // Guarding here also counts each parenthesis level, since parseOr is entered again from
        // inside parentheses.
        DepthGuard guard(*this, t.pos);
        switch (t.type) {
        case Tok::LParen: {
            take();
            const int inner = parseOr();
            expect(Tok::RParen, QStringLiteral("')'"));
            return inner;
        }
        case Tok::String: {
            const Token s = take();
            return addConst(makeText(s.text), s.pos);
        }
        case Tok::Number: {
            const Token s = take();
            return addNumber(s.text, false, s.pos);
        }
        // A minus is only a sign for a number literal; "-[X]" and "- (1)" are rejected.
        case Tok::Minus: {
            const qsizetype pos = take().pos;
            if (peek().type != Tok::Number)
                fail(peek().pos, QStringLiteral("número esperado após '-'"));
            return addNumber(take().text, true, pos);
        }
        case Tok::Name:
            return parseNameOperand();
        default:
            fail(t.pos, QStringLiteral("valor esperado, encontrado %1").arg(describe(t)));
        }
    }

    int addNumber(const QString& text, bool negative, qsizetype pos)
    {
        bool ok = false;
        // A literal without '.' or an exponent tries to be a qint64 first. One too large, such as
        // 99999999999999999999, fails toLongLong and falls through to a double.
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('E'))) {
            const qint64 v = text.toLongLong(&ok);
            if (ok)
                return addConst(makeInt(negative ? -v : v), pos);
        }
        const double d = QLocale::c().toDouble(text, &ok);
        if (!ok || !std::isfinite(d))
            fail(pos, QStringLiteral("número mal formado"));
        return addConst(makeFloat(negative ? -d : d), pos);
    }

    int parseNameOperand()
    {
        const Token name = take();
        // An unbracketed name followed by '(' is a function call; a bracketed name never is.
        if (!name.bracketed && peek().type == Tok::LParen)
            return parseFunction(name);
        // An unbracketed null in any case is the null literal, while [null] would name a field.
        if (!name.bracketed && name.text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
            return addConst(Value{}, name.pos);
        // These keywords cannot stand where a value is expected unless bracketed, so "a = and"
        // fails here rather than becoming a field lookup.
        if (!name.bracketed) {
            for (const char* word : {"and", "or", "not", "is", "like", "in"})
                if (name.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
                    fail(name.pos, QStringLiteral("valor esperado, encontrado '%1'").arg(name.text));
        }
        // Without a resolver, every field name is reported as not found; a negative index from the
        // resolver counts as not found too.
        const auto bound = m_resolver ? m_resolver(name.text) : std::nullopt;
        if (!bound || bound->index < 0)
            throw EFieldNotFound(QStringLiteral("Campo '%1' não encontrado (filtro, posição %2).").arg(name.text).arg(name.pos + 1));
        Node n;
        n.op = Op::Field;
        n.kind = kindOf(bound->type);
        n.field = bound->index;
        n.pos = name.pos;
        return add(std::move(n));
    }

    // Arguments are parsed before the function name is checked, so an unknown function is reported
    // only after its arguments have parsed.
    int parseFunction(const Token& name)
    {
        take(); // (
        std::vector<int> args;
        if (peek().type != Tok::RParen) {
            do {
                args.push_back(parseOperand());
            } while (peek().type == Tok::Comma && (take(), true));
        }
        expect(Tok::RParen, QStringLiteral("')'"));
        const QString f = name.text.toLower();
        Node n;
        n.pos = name.pos;
        n.args = args;
        if (f == QLatin1String("coalesce")) {
            if (args.empty())
                fail(name.pos, QStringLiteral("coalesce precisa de ao menos um valor"));
            n.op = Op::Coalesce;
            bool allNull = true;
            for (int a : args)
                allNull = allNull && isNullConst(a);
            // Coalesce takes the unified kind of its arguments; when all of them are null
            // literals, the call becomes a null constant.
            n.kind = allNull ? Kind::Null : unify(args, name.pos);
            coerceConstants(n.args, n.kind);
            if (allNull)
                return addConst(Value{}, name.pos);
            return add(std::move(n));
        }
        if (f == QLatin1String("upper") || f == QLatin1String("lower")) {
            if (args.size() != 1)
                fail(name.pos, QStringLiteral("%1 precisa de exatamente um valor").arg(f));
            if (node(args[0]).kind == Kind::Blob)
                fail(node(args[0]).pos, QStringLiteral("um campo binário não pode ser comparado"));
            const bool upper = f == QLatin1String("upper");
            // A constant argument is folded now: upper('ab') becomes the literal AB, and
            // upper(null) stays null.
            if (node(args[0]).op == Op::Const) {
                const Value v = convert(node(args[0]).constant, Kind::Text, m_p.settings);
                return v.isNull() ? addConst(Value{}, name.pos) : addConst(makeText(upper ? v.s.toUpper() : v.s.toLower()), name.pos);
            }
            n.op = upper ? Op::Upper : Op::Lower;
            n.kind = Kind::Text;
            return add(std::move(n));
        }
        // Only coalesce, upper and lower exist; names are matched ignoring case.
        fail(name.pos, QStringLiteral("função desconhecida '%1'").arg(name.text));
    }
};

} // namespace

Value FilterExpression::Program::eval(int index, const RowAccessor& row) const
{
    const Node& n = nodes[size_t(index)];
    switch (n.op) {
    case Op::Field: {
        std::uint32_t slot = 0;
        // Uses the row's typed column when it has one, avoiding a QVariant per cell; either path
        // gives the field's kind.
        if (const TypedColumn* column = row.storedColumn(n.field, slot))
            return fromColumn(*column, slot, n.kind, settings);
        return fromVariant(row.value(n.field), n.kind, settings);
    }
    case Op::Const:
        return n.constant;
    case Op::Coalesce:
        for (int a : n.args) {
            Value v = evalAs(a, n.kind, row);
            if (!v.isNull())
                return v;
        }
        return {};
    case Op::Upper:
    case Op::Lower: {
        Value v = evalAs(n.args[0], Kind::Text, row);
        if (!v.isNull())
        {
            const QString t = v.text().toString();
            v.s = n.op == Op::Upper ? t.toUpper() : t.toLower();
            v.borrowed = false;
        }
        return v;
    }
    default:
        // A condition used as a value becomes a Bool of 0 or 1.
        return makeInt(test(index, row), Kind::Bool);
    }
}

// Returns whether `a cmp b` holds for two non-null values already of kind k.
bool FilterExpression::Program::compare(Cmp cmp, Kind k, const Value& a, const Value& b) const
{
    int c = 0;
    switch (k) {
    case Kind::Text:
        // Text is compared by UTF-16 code units, or ignoring case in case-insensitive mode.
        c = QtPrivate::compareStrings(a.text(), b.text(), cs);
        break;
    case Kind::Float:
        // A NaN makes every comparison false, including <>.
        if (std::isnan(a.f) || std::isnan(b.f))
            return false;
        c = a.f < b.f ? -1 : a.f > b.f ? 1 : 0;
        break;
    default:
        // Int, Bool, DateTime and Time all compare their integer member.
        c = a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
        break;
    }
    switch (cmp) {
    case Cmp::Eq: return c == 0;
    case Cmp::Ne: return c != 0;
    case Cmp::Lt: return c < 0;
    case Cmp::Gt: return c > 0;
    case Cmp::Le: return c <= 0;
    case Cmp::Ge: return c >= 0;
    }
    return false;
}

namespace {

bool isNumeric(Kind k)
{
    return k == Kind::Bool || k == Kind::Int || k == Kind::Float;
}

// Fields of unknown type are compared by the kinds their values turn out to have.
Kind dynamicKind(Kind k, const Value& a, const Value& b)
{
    if (k != Kind::Any)
        return k;
    if (a.kind == b.kind)
        return a.kind;
    if (a.kind == Kind::DateTime || b.kind == Kind::DateTime)
        return Kind::DateTime;
    if (a.kind == Kind::Time || b.kind == Kind::Time)
        return Kind::Time;
    if (isNumeric(a.kind) || isNumeric(b.kind))
        return Kind::Float;
    return Kind::Text;
}

} // namespace

// And and Or stop at the first argument that decides the result, so later arguments are not
// evaluated for that row.
bool FilterExpression::Program::test(int index, const RowAccessor& row) const
{
    const Node& n = nodes[size_t(index)];
    switch (n.op) {
    case Op::And:
        for (int a : n.args)
            if (!test(a, row))
                return false;
        return true;
    case Op::Or:
        for (int a : n.args)
            if (test(a, row))
                return true;
        return false;
    case Op::Not:
        return !test(n.args[0], row);
    case Op::IsNull:
        return eval(n.args[0], row).isNull();
    case Op::IsNotNull:
        return !eval(n.args[0], row).isNull();
    case Op::Compare: {
        // A null on either side makes the comparison false, so "x <> 5" is false where x is null.
        Value a = evalAs(n.args[0], n.cmpKind, row);
        if (a.isNull())
            return false;
        Value b = evalAs(n.args[1], n.cmpKind, row);
        if (b.isNull())
            return false;
        const Kind k = dynamicKind(n.cmpKind, a, b);
        // Only when cmpKind is Any can dynamicKind pick another kind, and then both sides are
        // converted to it.
        if (k != n.cmpKind) {
            a = convert(a, k, settings);
            b = convert(b, k, settings);
            if (a.isNull() || b.isNull())
                return false;
        }
        return compare(n.cmp, k, a, b);
    }
    case Op::In: {
        Value a = evalAs(n.args[0], n.cmpKind, row);
        if (a.isNull())
            return false;
        for (size_t i = 1; i < n.args.size(); ++i) {
            Value b = evalAs(n.args[i], n.cmpKind, row);
            // A null list item never matches; the remaining items are still tried.
            if (b.isNull())
                continue;
            const Kind k = dynamicKind(n.cmpKind, a, b);
            Value x = k == n.cmpKind ? a : convert(a, k, settings);
            if (k != n.cmpKind)
                b = convert(b, k, settings);
            if (!x.isNull() && !b.isNull() && compare(Cmp::Eq, k, x, b))
                return true;
        }
        return false;
    }
    case Op::Like: {
        const Value s = evalAs(n.args[0], Kind::Text, row);
        if (s.isNull())
            return false;
        const Value p = evalAs(n.args[1], Kind::Text, row);
        if (p.isNull())
            return false;
        return likeMatch(s.text(), p.text(), cs);
    }
    // A value node used as a condition, such as an untyped field, is true only when it converts to
    // a nonzero Bool; a null or non-converting value is false.
    default: {
        const Value v = evalAs(index, Kind::Bool, row);
        return !v.isNull() && v.i != 0;
    }
    }
}

FilterExpression::FilterExpression() = default;

FilterExpression FilterExpression::parse(const QString& text, const Resolver& resolver, FilterOptions options,
                                         const FormatSettings& settings)
{
    FilterExpression result;
    // Blank text yields an expression without a program, which matches every row.
    if (text.trimmed().isEmpty())
        return result;
    auto program = std::make_shared<Program>();
    program->text = text;
    program->cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    program->settings = settings;
    // Tokenizing and parsing throw before result receives the program, so a failed parse never
    // returns a half-built expression.
    Parser parser(*program, resolver, tokenize(text));
    program->root = parser.parseAll();
    result.m_program = std::move(program);
    return result;
}

const QString& FilterExpression::text() const
{
    // A function-local static gives a stable reference to return when there is no program.
    static const QString empty;
    return m_program ? m_program->text : empty;
}

bool FilterExpression::matches(const RowAccessor& row) const
{
    // No program means no filter, so every row matches.
    return !m_program || m_program->test(m_program->root, row);
}

} // namespace mv::data
