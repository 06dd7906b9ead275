/*
 * Translates one client statement from another SQL dialect into SQLite SQL: parseStatement builds
 * the tree, and Printer walks it, returning each expression's text together with a ValueKind
 * inferred from literals, casts, functions and the column catalogue. Those kinds steer the
 * rewrites: string literals compared with or assigned to date columns become ISO text, + becomes
 * concatenation, addition or day arithmetic, and mixed date comparisons go through zm_ functions.
 * While printing, Printer keeps a stack of FROM scopes used to look up column kinds, the kinds of
 * each WITH table in scope, and the set of tables referenced so far, which detects
 * self-referencing WITH tables. Each translation uses a fresh Printer.
 */
#include "SqlTranslator.h"

#include "DateText.h"
#include "SqlParser.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <sqlite3.h>

namespace srv::sql {

namespace {

using KindMap = QHash<QString, ValueKind>; // upper-case column name -> kind

// Translated SQL plus the kind of value it yields; Unknown means the kind could not be inferred,
// and it turns off every kind-driven rewrite for that value.
struct Out {
    QString sql;
    ValueKind kind = ValueKind::Unknown;
};

bool isDateKind(ValueKind k) { return k == ValueKind::Date || k == ValueKind::DateTime || k == ValueKind::Time; }

// Returns the first kind in argument order that is not Unknown, e.g. {Unknown, Text, Number} gives
// Text, so when branch kinds are merged the earliest known one wins.
ValueKind firstKnown(std::initializer_list<ValueKind> kinds)
{
    for (ValueKind k : kinds)
        if (k != ValueKind::Unknown)
            return k;
    return ValueKind::Unknown;
}

[[noreturn]] void unsupported(const QString& construct)
{
    throw ETranslateError(QStringLiteral("Construção SQL não suportada: %1").arg(construct));
}

// SQLite's own keywords (the dialect lets many of them stand as plain names) and anything that is
// not a plain name are quoted.
bool needsQuoting(const QString& name)
{
    // Built once per thread; a name that starts with a digit or holds any character outside ASCII
    // letters, digits and underscore is always quoted.
    static thread_local const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        return true;
    const QByteArray latin = name.toLatin1();
    // A plain name that is also an SQLite keyword, such as a column called ORDER or GROUP, still
    // has to be quoted.
    return sqlite3_keyword_check(latin.constData(), int(latin.size())) != 0;
}

// quoted forces quoting, so names the client wrote in quotes stay quoted; embedded double quotes
// are doubled, turning a"b into "a""b".
QString quoteName(const QString& name, bool quoted = false)
{
    if (!quoted && !needsQuoting(name))
        return name;
    QString s = name;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

QString quoteName(const Name& n) { return quoteName(n.text, n.quoted); }

QString quoteString(const QString& s)
{
    QString q = s;
    // Single quotes are doubled, so O'Neil prints as 'O''Neil'.
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

bool isTextType(const QString& t)
{
    return t == u"VARCHAR" || t == u"NVARCHAR" || t == u"CHAR" || t == u"NCHAR" || t == u"TEXT" || t == u"NTEXT" ||
           t == u"SYSNAME";
}

// Expressions that print as a comparison or predicate; operand() puts them in parentheses when
// they become the operand of another predicate, e.g. (a = b) IS NULL.
bool isComparison(const Expr& e)
{
    if (e.type == Expr::Binary)
        return e.text == u"=" || e.text == u"<>" || e.text == u"<" || e.text == u">" || e.text == u"<=" ||
               e.text == u">=";
    return e.type == Expr::Like || e.type == Expr::Between || e.type == Expr::InList || e.type == Expr::InSelect ||
           e.type == Expr::IsNull;
}

// All of Printer's state belongs to the statement being printed: every method that pushes a scope
// pops it again before returning, otherwise later column lookups would resolve against stale
// sources.
class Printer {
public:
    explicit Printer(const ColumnCatalogue* catalogue) : m_catalogue(catalogue) {}

    QString statement(const Statement& st)
    {
        // For UPDATE, DELETE and INSERT the target table is the only scope, so unqualified columns
        // in SET, WHERE and the value lists resolve against it.
        switch (st.type) {
        case Statement::SelectStmt:
            return select(*st.select).sql;
        case Statement::UpdateStmt: {
            pushTable(st.table);
            QStringList sets;
            for (const Assignment& a : st.sets) {
                // The target column's kind decides how a literal is written, so a string assigned
                // to a Date column is rewritten as ISO date text by valueFor.
                const ValueKind target = columnKind({}, a.column.text);
                sets << quoteName(a.column) + QStringLiteral(" = ") + valueFor(*a.value, target);
            }
            QString sql = QStringLiteral("UPDATE ") + quoteName(st.table) + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
            if (st.where)
                sql += QStringLiteral(" WHERE ") + expr(*st.where).sql;
            m_scopes.pop_back();
            return sql;
        }
        case Statement::DeleteStmt: {
            pushTable(st.table);
            QString sql = QStringLiteral("DELETE FROM ") + quoteName(st.table);
            if (st.where)
                sql += QStringLiteral(" WHERE ") + expr(*st.where).sql;
            m_scopes.pop_back();
            return sql;
        }
        case Statement::InsertStmt: {
            pushTable(st.table);
            QString sql = QStringLiteral("INSERT INTO ") + quoteName(st.table);
            QStringList cols;
            for (const Name& c : st.columns)
                cols << quoteName(c);
            if (!cols.isEmpty())
                sql += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + u')';
            // INSERT ... SELECT: the SELECT pushes its own scope above the target's, so its
            // columns resolve against its own FROM first.
            if (st.select) {
                sql += u' ' + select(*st.select).sql;
            } else {
                QStringList rows;
                for (const auto& row : st.rows) {
                    // Row width is checked only against an explicit column list; without one, each
                    // value gets the Unknown target and its literals are left as written.
                    if (!st.columns.empty() && row.size() != st.columns.size())
                        throw ETranslateError(QStringLiteral("INSERT: o número de valores difere do número de colunas"));
                    QStringList values;
                    for (size_t i = 0; i < row.size(); ++i) {
                        const ValueKind target =
                            st.columns.empty() ? ValueKind::Unknown : columnKind({}, st.columns[i].text);
                        values << valueFor(*row[i], target);
                    }
                    rows << u'(' + values.join(QStringLiteral(", ")) + u')';
                }
                sql += QStringLiteral(" VALUES ") + rows.join(QStringLiteral(", "));
            }
            m_scopes.pop_back();
            return sql;
        }
        }
        return {};
    }

private:
    // One FROM entry of a query level. A base table takes its column kinds from the catalogue,
    // while a derived table or a reference to a WITH table carries a map of its output columns'
    // kinds, keyed by upper-case name.
    struct Source {
        QString name;  ///< alias, or the table name
        QString table; ///< base table; empty for a derived table
        KindMap derived;
        bool isDerived = false;

        ValueKind kindOf(const ColumnCatalogue* catalogue, const QString& column) const
        {
            if (isDerived)
                return derived.value(column.toUpper(), ValueKind::Unknown);
            // Without a catalogue every base-table column is Unknown.
            return catalogue ? catalogue->columnKind(table, column) : ValueKind::Unknown;
        }
    };
    using Scope = std::vector<Source>;

    void pushTable(const Name& table)
    {
        // The target has no alias, so the source is named after the table itself.
        m_scopes.push_back({source(table, {})});
    }

    Source source(const Name& table, const Name& alias)
    {
        // The table is recorded for the self-reference check in select(); a name that matches a
        // WITH table in scope takes that table's kinds instead of the catalogue's.
        m_tablesSeen.insert(table.text.toUpper());
        Source s;
        s.name = alias.text.isEmpty() ? table.text : alias.text;
        s.table = table.text;
        const auto cte = m_ctes.constFind(table.text.toUpper());
        if (cte != m_ctes.constEnd()) {
            s.isDerived = true;
            s.derived = *cte;
        }
        return s;
    }

    ValueKind columnKind(const QString& qualifier, const QString& column) const
    {
        // Scopes are searched from the innermost outwards, so a subquery can resolve a column of
        // an enclosing query. With a qualifier, the first source whose alias or table name matches
        // decides, even when it answers Unknown; without one, the first source in FROM order that
        // knows the column wins.
        for (auto scope = m_scopes.rbegin(); scope != m_scopes.rend(); ++scope) {
            for (const Source& src : *scope) {
                if (!qualifier.isEmpty()) {
                    if (src.name.compare(qualifier, Qt::CaseInsensitive) == 0 ||
                        src.table.compare(qualifier, Qt::CaseInsensitive) == 0)
                        return src.kindOf(m_catalogue, column);
                    continue;
                }
                const ValueKind k = src.kindOf(m_catalogue, column);
                if (k != ValueKind::Unknown)
                    return k;
            }
        }
        return ValueKind::Unknown;
    }

    // --- queries -------------------------------------------------------------------------------

    Out select(const Select& s, KindMap* columns = nullptr)
    {
        QString sql;
        // WITH tables are visible only in this query and the queries nested in it, so the map is
        // restored before returning.
        const auto savedCtes = m_ctes;
        if (!s.with.empty()) {
            QStringList ctes;
            for (const CommonTable& ct : s.with) {
                KindMap kinds;
                // Clearing the set leaves only the tables this body references; merging it back
                // afterwards keeps them for any enclosing WITH check.
                const auto seenBefore = m_tablesSeen;
                m_tablesSeen.clear();
                // The body is printed before its name is registered, so a reference to itself is
                // treated as an ordinary table and lands in m_tablesSeen, where the check below
                // finds it.
                const Out body = select(*ct.select, &kinds);
                // a table that names itself would recurse without the dialect's recursion limit
                if (m_tablesSeen.contains(ct.name.text.toUpper()))
                    unsupported(QStringLiteral("WITH recursivo (%1)").arg(ct.name.text));
                m_tablesSeen.unite(seenBefore);
                QString head = quoteName(ct.name);
                if (!ct.columns.empty()) {
                    QStringList cols;
                    for (const Name& c : ct.columns)
                        cols << quoteName(c);
                    head += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + u')';
                    kinds.clear(); // renamed columns: their kinds are decided at run time
                }
                // Registered after the body, so later WITH tables of the same list and the main
                // query can use this name.
                m_ctes.insert(ct.name.text.toUpper(), kinds);
                ctes << head + QStringLiteral(" AS (") + body.sql + u')';
            }
            sql = QStringLiteral("WITH ") + ctes.join(QStringLiteral(", ")) + u' ';
        }
        const bool compound = s.cores.size() > 1;
        Out first;
        for (size_t i = 0; i < s.cores.size(); ++i) {
            const SelectCore& core = s.cores[i];
            // Only the first core reports column kinds and keeps its scope; the other cores pop
            // theirs in selectCore.
            Out c = selectCore(core, i == 0 ? columns : nullptr, i == 0);
            if (i == 0)
                first.kind = c.kind;
            // In a compound query TOP limits only its own core, so that core is wrapped in a
            // subquery with its own LIMIT; in a single-core query TOP becomes the trailing LIMIT
            // below.
            if (compound && core.top)
                c.sql = QStringLiteral("SELECT * FROM (") + c.sql + QStringLiteral(" LIMIT ") + expr(*core.top).sql + u')';
            if (i > 0)
                sql += u' ' + s.compoundOps[int(i - 1)] + u' ';
            sql += c.sql;
        }
        if (!s.orderBy.empty()) {
            QStringList items;
            for (const OrderItem& o : s.orderBy)
                items << expr(*o.expr).sql + (o.direction.isEmpty() ? QString() : u' ' + o.direction);
            sql += QStringLiteral(" ORDER BY ") + items.join(QStringLiteral(", "));
        }
        const SelectCore& head = s.cores.front();
        // TOP 5 becomes LIMIT 5; OFFSET without FETCH prints LIMIT -1, which SQLite reads as no
        // limit, e.g. OFFSET 10 ROWS gives LIMIT -1 OFFSET 10.
        if (!compound && head.top) {
            if (s.offset)
                throw ETranslateError(QStringLiteral("Comando SQL inválido: TOP junto com OFFSET"));
            sql += QStringLiteral(" LIMIT ") + expr(*head.top).sql;
        } else if (s.offset) {
            sql += QStringLiteral(" LIMIT ") + (s.fetch ? expr(*s.fetch).sql : QStringLiteral("-1")) +
                   QStringLiteral(" OFFSET ") + expr(*s.offset).sql;
        }
        m_scopes.pop_back(); // the first core's scope, kept for ORDER BY
        m_ctes = savedCtes;
        first.sql = sql;
        return first;
    }

    // Derived tables are printed first, then every FROM source is pushed as one scope before the
    // select list is printed, so result items, ON, WHERE, GROUP BY and HAVING can use the kinds of
    // any joined table; keepScope leaves the scope for the caller to pop.
    Out selectCore(const SelectCore& core, KindMap* columns, bool keepScope)
    {
        Scope scope;
        QStringList fromParts;
        for (const TableRef& ref : core.from) {
            QString text;
            if (ref.derived) {
                KindMap kinds;
                text = u'(' + select(*ref.derived, &kinds).sql + u')';
                Source s;
                // A derived table has only its alias as a name and an empty table, so a qualifier
                // can match it by alias alone.
                s.name = ref.alias.text;
                s.isDerived = true;
                s.derived = kinds;
                scope.push_back(s);
            } else {
                text = quoteName(ref.table);
                scope.push_back(source(ref.table, ref.alias));
            }
            if (!ref.alias.text.isEmpty())
                text += QStringLiteral(" AS ") + quoteName(ref.alias);
            fromParts << text;
        }
        m_scopes.push_back(scope);

        QString sql = QStringLiteral("SELECT ");
        if (core.distinct)
            sql += QStringLiteral("DISTINCT ");
        QStringList items;
        ValueKind firstKind = ValueKind::Unknown;
        for (size_t i = 0; i < core.items.size(); ++i) {
            const ResultItem& item = core.items[i];
            const Out o = expr(*item.expr);
            if (i == 0)
                firstKind = o.kind;
            QString text = o.sql;
            if (!item.alias.text.isEmpty())
                text += QStringLiteral(" AS ") + quoteName(item.alias.text, needsQuoting(item.alias.text) || item.alias.quoted);
            items << text;
            if (columns) {
                // A result column is named by its alias, or by the column's own name when the item
                // is a bare column; any other unnamed item adds no entry, so the outer query sees
                // its kind as Unknown.
                QString name = item.alias.text;
                if (name.isEmpty() && item.expr->type == Expr::Column)
                    name = item.expr->text;
                if (!name.isEmpty())
                    columns->insert(name.toUpper(), o.kind);
            }
        }
        sql += items.join(QStringLiteral(", "));
        if (!core.from.empty()) {
            sql += QStringLiteral(" FROM ");
            for (size_t i = 0; i < core.from.size(); ++i) {
                const TableRef& ref = core.from[i];
                if (i > 0)
                    sql += ref.join == u"," ? QStringLiteral(", ") : u' ' + ref.join + u' ';
                sql += fromParts[int(i)];
                // ON conditions are translated with the whole FROM scope already pushed.
                if (ref.on)
                    sql += QStringLiteral(" ON ") + expr(*ref.on).sql;
            }
        }
        if (core.where)
            sql += QStringLiteral(" WHERE ") + expr(*core.where).sql;
        if (!core.groupBy.empty()) {
            QStringList g;
            for (const ExprPtr& e : core.groupBy)
                g << expr(*e).sql;
            sql += QStringLiteral(" GROUP BY ") + g.join(QStringLiteral(", "));
        }
        if (core.having)
            sql += QStringLiteral(" HAVING ") + expr(*core.having).sql;
        if (!keepScope)
            m_scopes.pop_back();
        return {sql, firstKind};
    }

    // --- literals compared with typed values ---------------------------------------------------

    // A literal rewritten for comparison with (or assignment to) a value of kind `target`.
    std::optional<QString> coerceLiteral(const Expr& e, ValueKind target) const
    {
        // Only string literals are rewritten. For a date kind the text is parsed and printed as
        // ISO text of the target's precision, and unparsable text fails translation instead of
        // being compared as text.
        if (e.type != Expr::String)
            return std::nullopt;
        if (isDateKind(target)) {
            std::optional<DateTimeValue> v;
            if (e.text.trimmed().isEmpty())
                v = DateTimeValue{QDate(1900, 1, 1), QTime(0, 0)}; // the dialect reads '' as its base date
            else
                v = parseDateText(e.text);
            if (!v)
                throw ETranslateError(QStringLiteral("Data inválida: '%1'").arg(e.text.left(60)));
            switch (target) {
            case ValueKind::Date:
                return quoteString(isoDate(*v));
            case ValueKind::Time:
                return quoteString(isoTime(*v));
            default:
                return quoteString(isoDateTime(*v));
            }
        }
        // A string that looks like a number is printed unquoted, e.g. ' 12.5 ' becomes 12.5; any
        // other string stays a string.
        if (target == ValueKind::Number) {
            static thread_local const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+(\\.\\d*)?|\\.\\d+)\\s*$"));
            if (number.match(e.text).hasMatch())
                return e.text.trimmed();
        }
        return std::nullopt;
    }

    QString valueFor(const Expr& e, ValueKind target)
    {
        // A literal that coerceLiteral can convert is printed in the target's form; anything else
        // is translated normally.
        if (auto c = coerceLiteral(e, target))
            return *c;
        return expr(e).sql;
    }

    QString operand(const Expr& e, const Out& printed)
    {
        return isComparison(e) ? u'(' + printed.sql + u')' : printed.sql;
    }

    // Both sides of a comparison, made comparable: typed literals converted, a date against a
    // number compared as day numbers, a date against a date-time as date-times.
    std::pair<QString, QString> comparable(const Expr& l, const Expr& r)
    {
        Out a = expr(l);
        Out b = expr(r);
        // The right-hand literal is coerced to the left side's kind first, and only when that does
        // not apply is the left-hand literal coerced to the right side's kind; both sides are
        // translated in either case.
        if (auto c = coerceLiteral(r, a.kind))
            return {operand(l, a), *c};
        if (auto c = coerceLiteral(l, b.kind))
            return {*c, operand(r, b)};
        QString sa = operand(l, a);
        QString sb = operand(r, b);
        auto wrap = [](const QString& fn, const QString& s) -> QString { return fn + u'(' + s + u')'; };
        // At most one side is wrapped: DateCol > 45000 becomes zm_daynum(DateCol) > 45000, and
        // DateCol = DateTimeCol becomes zm_datetime(DateCol) = DateTimeCol.
        if (isDateKind(a.kind) && b.kind == ValueKind::Number)
            sa = wrap(QStringLiteral("zm_daynum"), sa);
        else if (isDateKind(b.kind) && a.kind == ValueKind::Number)
            sb = wrap(QStringLiteral("zm_daynum"), sb);
        else if (a.kind == ValueKind::Date && b.kind == ValueKind::DateTime)
            sa = wrap(QStringLiteral("zm_datetime"), sa);
        else if (b.kind == ValueKind::Date && a.kind == ValueKind::DateTime)
            sb = wrap(QStringLiteral("zm_datetime"), sb);
        return {sa, sb};
    }

    // --- expressions ---------------------------------------------------------------------------

    Out expr(const Expr& e)
    {
        switch (e.type) {
        case Expr::String:
            return {quoteString(e.text), ValueKind::Text};
        case Expr::Number:
            return {e.text, ValueKind::Number};
        case Expr::Null:
            // NULL stays Unknown, so it never causes the other side of a comparison to be coerced.
            return {QStringLiteral("NULL"), ValueKind::Unknown};
        case Expr::Column: {
            const QString col = quoteName(e.text, e.quoted);
            return {e.qualifier.isEmpty() ? col : quoteName(e.qualifier) + u'.' + col, columnKind(e.qualifier, e.text)};
        }
        case Expr::Star:
            return {e.qualifier.isEmpty() ? QStringLiteral("*") : quoteName(e.qualifier) + QStringLiteral(".*"), {}};
        case Expr::Param:
            // An unnamed parameter prints as ?, a named one as :name, which is SQLite's binding
            // syntax.
            return {e.text.isEmpty() ? QStringLiteral("?") : u':' + e.text, ValueKind::Unknown};
        case Expr::DatePart:
            // A date part name becomes a quoted string for the zm_ date functions, e.g.
            // DATEADD(day, 1, x) becomes zm_dateadd('day', 1, x).
            return {quoteString(e.text), ValueKind::Text};
        case Expr::Paren: {
            const Out o = expr(*e.args[0]);
            return {u'(' + o.sql + u')', o.kind};
        }
        case Expr::Unary: {
            const Out o = expr(*e.args[0]);
            if (e.text == u"NOT")
                return {QStringLiteral("NOT ") + operand(*e.args[0], o), ValueKind::Number};
            // "- -x" printed together would open a comment
            const bool signedOperand = o.sql.startsWith(u'-') || o.sql.startsWith(u'+');
            // The result is Number unless the operand's kind is Unknown, in which case it stays
            // Unknown.
            return {e.text + (signedOperand ? u'(' + o.sql + u')' : o.sql),
                    o.kind == ValueKind::Unknown ? ValueKind::Unknown : ValueKind::Number};
        }
        case Expr::Binary:
            return binary(e);
        case Expr::Like: {
            const Out v = expr(*e.args[0]);
            QString sql = operand(*e.args[0], v) + (e.negated ? QStringLiteral(" NOT LIKE ") : QStringLiteral(" LIKE ")) +
                          expr(*e.args[1]).sql;
            if (e.args.size() > 2)
                sql += QStringLiteral(" ESCAPE ") + expr(*e.args[2]).sql;
            return {sql, ValueKind::Number};
        }
        case Expr::Between: {
            // Each bound is made comparable with the tested value separately; the value's text is
            // taken from the lower-bound pairing, and the upper-bound pairing only supplies hi.
            const auto [v, lo] = comparable(*e.args[0], *e.args[1]);
            const auto [v2, hi] = comparable(*e.args[0], *e.args[2]);
            Q_UNUSED(v2);
            return {v + (e.negated ? QStringLiteral(" NOT BETWEEN ") : QStringLiteral(" BETWEEN ")) + lo +
                        QStringLiteral(" AND ") + hi,
                    ValueKind::Number};
        }
        case Expr::InList: {
            const Out v = expr(*e.args[0]);
            QStringList items;
            for (size_t i = 1; i < e.args.size(); ++i)
                items << valueFor(*e.args[i], v.kind);
            return {operand(*e.args[0], v) + (e.negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) +
                        items.join(QStringLiteral(", ")) + u')',
                    ValueKind::Number};
        }
        case Expr::InSelect: {
            const Out v = expr(*e.args[0]);
            return {operand(*e.args[0], v) + (e.negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) +
                        select(*e.select).sql + u')',
                    ValueKind::Number};
        }
        case Expr::IsNull: {
            const Out v = expr(*e.args[0]);
            return {operand(*e.args[0], v) + (e.negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL")),
                    ValueKind::Number};
        }
        case Expr::Exists:
            return {QStringLiteral("EXISTS (") + select(*e.select).sql + u')', ValueKind::Number};
        case Expr::Subquery: {
            const Out o = select(*e.select);
            return {u'(' + o.sql + u')', o.kind};
        }
        case Expr::Case:
            return caseExpr(e);
        case Expr::Cast:
            // A style of -1 means no style was given.
            return cast(e, *e.args[0], -1);
        case Expr::Convert:
            return cast(e, *e.args[0], e.style);
        case Expr::Func: {
            Out f = function(e);
            if (e.over)
                f.sql += window(e);
            return f;
        }
        }
        return {};
    }

    Out binary(const Expr& e)
    {
        const QString& op = e.text;
        const Expr& l = *e.args[0];
        const Expr& r = *e.args[1];
        if (op == u"AND" || op == u"OR") {
            const Out a = expr(l);
            const Out b = expr(r);
            // SQLite binds AND tighter than OR, so an OR operand of AND is parenthesized to keep
            // its grouping; every other mix prints without parentheses.
            auto side = [&op](const Expr& x, const Out& o) -> QString {
                return op == u"AND" && x.type == Expr::Binary && x.text == u"OR" ? u'(' + o.sql + u')' : o.sql;
            };
            return {side(l, a) + u' ' + op + u' ' + side(r, b), ValueKind::Number};
        }
        if (op == u"=" || op == u"<>" || op == u"<" || op == u">" || op == u"<=" || op == u">=") {
            const auto [a, b] = comparable(l, r);
            return {a + u' ' + op + u' ' + b, ValueKind::Number};
        }
        const Out a = expr(l);
        const Out b = expr(r);
        if (op == u"||")
            return {u'(' + a.sql + QStringLiteral(" || ") + b.sql + u')', ValueKind::Text};
        // Text + Text concatenates, Number + Number adds, a date plus a number adds days through
        // zm_dateadd, and any other mix, Unknown included, is left to zm_add at run time; e.g.
        // Name + 'x' with a Text column Name gives (Name || 'x').
        if (op == u"+") {
            if (a.kind == ValueKind::Text && b.kind == ValueKind::Text)
                return {u'(' + a.sql + QStringLiteral(" || ") + b.sql + u')', ValueKind::Text};
            if (a.kind == ValueKind::Number && b.kind == ValueKind::Number)
                return {u'(' + a.sql + QStringLiteral(" + ") + b.sql + u')', ValueKind::Number};
            if (isDateKind(a.kind) && b.kind == ValueKind::Number)
                return {QStringLiteral("zm_dateadd('day', ") + b.sql + QStringLiteral(", ") + a.sql + u')', ValueKind::DateTime};
            if (a.kind == ValueKind::Number && isDateKind(b.kind))
                return {QStringLiteral("zm_dateadd('day', ") + a.sql + QStringLiteral(", ") + b.sql + u')', ValueKind::DateTime};
            return {QStringLiteral("zm_add(") + a.sql + QStringLiteral(", ") + b.sql + u')', ValueKind::Unknown};
        }
        if (op == u"-") {
            // A date minus a number subtracts days, e.g. OrderDate - 7 becomes zm_dateadd('day',
            // -(7), OrderDate); any other subtraction involving a date fails translation.
            if (isDateKind(a.kind) && b.kind == ValueKind::Number)
                return {QStringLiteral("zm_dateadd('day', -(") + b.sql + QStringLiteral("), ") + a.sql + u')', ValueKind::DateTime};
            if (isDateKind(a.kind) || isDateKind(b.kind))
                unsupported(QStringLiteral("subtração entre datas (use DATEDIFF)"));
            return {u'(' + a.sql + QStringLiteral(" - ") + b.sql + u')', ValueKind::Number};
        }
        // * / %
        return {a.sql + u' ' + op + u' ' + b.sql, ValueKind::Number};
    }

    Out caseExpr(const Expr& e)
    {
        QString sql = QStringLiteral("CASE");
        size_t i = 0;
        Out operandOut;
        // args hold the optional operand, then WHEN/THEN pairs, then the optional ELSE; with an
        // operand, each WHEN value is coerced to the operand's kind.
        if (e.hasOperand) {
            operandOut = expr(*e.args[0]);
            sql += u' ' + operandOut.sql;
            i = 1;
        }
        ValueKind kind = ValueKind::Unknown;
        // CASE x WHEN 1 THEN 'a' ELSE 'b' END has args [x, 1, 'a', 'b']: pairsEnd is 3 and the
        // loop runs once with i = 1.
        const size_t pairsEnd = e.args.size() - (e.hasElse ? 1 : 0);
        for (; i + 1 < pairsEnd; i += 2) {
            const QString when = e.hasOperand ? valueFor(*e.args[i], operandOut.kind) : expr(*e.args[i]).sql;
            const Out then = expr(*e.args[i + 1]);
            // The result kind is the first known kind among THEN and ELSE in order.
            kind = firstKnown({kind, then.kind});
            sql += QStringLiteral(" WHEN ") + when + QStringLiteral(" THEN ") + then.sql;
        }
        if (e.hasElse) {
            const Out other = expr(*e.args.back());
            kind = firstKnown({kind, other.kind});
            sql += QStringLiteral(" ELSE ") + other.sql;
        }
        return {sql + QStringLiteral(" END"), kind};
    }

    // CAST(x AS type) and CONVERT(type, x[, style])
    Out cast(const Expr& e, const Expr& value, int style)
    {
        const QString& type = e.typeName;
        if (isTextType(type)) {
            const Out v = expr(value);
            QString sql;
            // A nonzero style is first tried on a sample date with formatStyled, so an unsupported
            // style fails at translation time rather than in zm_format.
            if (style >= 0 && style != 0) {
                if (!formatStyled(DateTimeValue{QDate(2000, 1, 1), QTime(0, 0)}, style))
                    unsupported(QStringLiteral("CONVERT com o estilo %1").arg(style));
                sql = QStringLiteral("zm_format(") + v.sql + QStringLiteral(", ") + QString::number(style) + u')';
            } else {
                sql = QStringLiteral("CAST(") + v.sql + QStringLiteral(" AS TEXT)");
            }
            // the dialect truncates to the declared length, 30 when none is given
            const int size = e.typeSize == -1 ? 30 : e.typeSize;
            // -1 means no length was given; any other negative size leaves the text untruncated,
            // while VARCHAR(10) gives substr(CAST(x AS TEXT), 1, 10).
            if (size >= 0)
                sql = QStringLiteral("substr(") + sql + QStringLiteral(", 1, ") + QString::number(size) + u')';
            return {sql, ValueKind::Text};
        }
        if (type == u"DATE" || type == u"DATETIME" || type == u"DATETIME2" || type == u"SMALLDATETIME" || type == u"TIME") {
            const ValueKind kind = type == u"DATE" ? ValueKind::Date
                                   : type == u"TIME" ? ValueKind::Time
                                                     : ValueKind::DateTime;
            const QString fn = kind == ValueKind::Date ? QStringLiteral("zm_date")
                               : kind == ValueKind::Time ? QStringLiteral("zm_time")
                                                         : QStringLiteral("zm_datetime");
            // Date targets accept only the listed styles; with no style (-1) or style 0 the text
            // is parsed without one.
            if (style > 0 && style != 3 && style != 103 && style != 108 && style != 112 && style != 20 &&
                style != 120 && style != 21 && style != 121 && style != 23 && style != 126)
                unsupported(QStringLiteral("CONVERT com o estilo %1").arg(style));
            // A string literal is converted now, so the SQL holds a constant ISO string of the
            // target's kind and bad text fails translation.
            if (value.type == Expr::String) {
                const auto v = parseDateText(value.text, style > 0 ? style : -1);
                if (!v)
                    throw ETranslateError(QStringLiteral("Data inválida: '%1'").arg(value.text.left(60)));
                const QString text = kind == ValueKind::Date ? isoDate(*v)
                                     : kind == ValueKind::Time ? isoTime(*v)
                                                               : isoDateTime(*v);
                return {quoteString(text), kind};
            }
            // Any other value is converted at run time by zm_date, zm_time or zm_datetime, with
            // the style passed along when it is positive.
            const Out v = expr(value);
            QString sql = fn + u'(' + v.sql;
            if (style > 0)
                sql += QStringLiteral(", ") + QString::number(style);
            return {sql + u')', kind};
        }
        const Out v = expr(value);
        if (type == u"INT" || type == u"INTEGER" || type == u"BIGINT" || type == u"SMALLINT" || type == u"TINYINT" ||
            type == u"BIT")
            return {QStringLiteral("CAST(") + v.sql + QStringLiteral(" AS INTEGER)"), ValueKind::Number};
        if (type == u"FLOAT" || type == u"REAL" || type == u"DOUBLE")
            return {QStringLiteral("CAST(") + v.sql + QStringLiteral(" AS REAL)"), ValueKind::Number};
        if (type == u"DECIMAL" || type == u"NUMERIC" || type == u"MONEY" || type == u"SMALLMONEY")
            return {QStringLiteral("CAST(") + v.sql + QStringLiteral(" AS NUMERIC)"), ValueKind::Number};
        if (type == u"VARBINARY" || type == u"BINARY" || type == u"IMAGE")
            return {QStringLiteral("CAST(") + v.sql + QStringLiteral(" AS BLOB)"), ValueKind::Blob};
        // unsupported never returns, so this path needs no return value.
        unsupported(QStringLiteral("conversão para o tipo %1").arg(type));
    }

    QString window(const Expr& e)
    {
        QStringList parts;
        if (!e.partitionBy.empty()) {
            QStringList list;
            for (const ExprPtr& p : e.partitionBy)
                list << expr(*p).sql;
            parts << QStringLiteral("PARTITION BY ") + list.join(QStringLiteral(", "));
        }
        if (!e.overOrderBy.empty()) {
            QStringList list;
            for (const OrderItem& o : e.overOrderBy)
                list << expr(*o.expr).sql + (o.direction.isEmpty() ? QString() : u' ' + o.direction);
            parts << QStringLiteral("ORDER BY ") + list.join(QStringLiteral(", "));
        }
        // An OVER with neither part prints as OVER ().
        return QStringLiteral(" OVER (") + parts.join(u' ') + u')';
    }

    Out function(const Expr& e)
    {
        // Names are matched in upper case, so the client may write them in any case.
        const QString name = e.text.toUpper();
        const bool ranking = name == u"ROW_NUMBER" || name == u"RANK" || name == u"DENSE_RANK";
        // Ranking functions require OVER and only the five aggregates may take it, so both
        // ROW_NUMBER() without OVER and UPPER(x) OVER (...) fail.
        if (ranking != e.over && (ranking || (name != u"COUNT" && name != u"SUM" && name != u"AVG" &&
                                              name != u"MIN" && name != u"MAX")))
            unsupported(ranking ? QStringLiteral("%1 sem OVER").arg(name) : QStringLiteral("OVER em %1").arg(name));
        if (ranking) {
            if (!e.args.empty())
                throw ETranslateError(QStringLiteral("Comando SQL inválido: número de argumentos de %1").arg(name));
            return {name.toLower() + QStringLiteral("()"), ValueKind::Number};
        }
        const size_t n = e.args.size();
        auto arity = [&](size_t lo, size_t hi) {
            if (n < lo || n > hi)
                throw ETranslateError(QStringLiteral("Comando SQL inválido: número de argumentos de %1").arg(name));
        };
        auto args = [&](size_t from = 0) {
            QStringList list;
            for (size_t i = from; i < n; ++i)
                list << expr(*e.args[i]).sql;
            return list;
        };
        auto call = [](const QString& fn, const QStringList& a) -> QString { return fn + u'(' + a.join(QStringLiteral(", ")) + u')'; };
        // DISTINCT is accepted only inside the five aggregates.
        if (e.distinct && name != u"COUNT" && name != u"SUM" && name != u"AVG" && name != u"MIN" && name != u"MAX")
            unsupported(QStringLiteral("DISTINCT em %1").arg(name));

        if (name == u"GETDATE" || name == u"SYSDATETIME") {
            arity(0, 0);
            return {QStringLiteral("zm_getdate()"), ValueKind::DateTime};
        }
        if (name == u"ISNULL" || name == u"COALESCE") {
            // ISNULL takes exactly two arguments, COALESCE one or more.
            arity(name == u"ISNULL" ? 2 : 1, name == u"ISNULL" ? 2 : 1000);
            // the dialect converts every argument to the type of the typed ones
            std::vector<Out> outs;
            ValueKind kind = ValueKind::Unknown;
            ValueKind literalKind = ValueKind::Unknown;
            for (const ExprPtr& a : e.args) {
                outs.push_back(expr(*a));
                // Kinds of literal and non-literal arguments are kept apart: only a non-literal
                // kind coerces the literals, e.g. ISNULL(DateCol, '') turns '' into the base date;
                // the result kind falls back to the literal kind when no other is known.
                if (a->type == Expr::String || a->type == Expr::Number)
                    literalKind = firstKnown({literalKind, outs.back().kind});
                else
                    kind = firstKnown({kind, outs.back().kind});
            }
            QStringList list;
            for (size_t i = 0; i < outs.size(); ++i) {
                const auto coerced = kind != ValueKind::Unknown ? coerceLiteral(*e.args[i], kind) : std::nullopt;
                list << (coerced ? *coerced : outs[i].sql);
            }
            kind = firstKnown({kind, literalKind});
            // A one-argument COALESCE prints just its argument.
            if (list.size() == 1)
                return {list.first(), kind};
            return {call(QStringLiteral("coalesce"), list), kind};
        }
        if (name == u"NULLIF") {
            arity(2, 2);
            const Out a = expr(*e.args[0]);
            return {call(QStringLiteral("nullif"), {a.sql, expr(*e.args[1]).sql}), a.kind};
        }
        if (name == u"IIF") {
            arity(3, 3);
            const QString c = expr(*e.args[0]).sql;
            const Out a = expr(*e.args[1]);
            const Out b = expr(*e.args[2]);
            return {call(QStringLiteral("iif"), {c, a.sql, b.sql}), firstKnown({a.kind, b.kind})};
        }
        if (name == u"LEN") {
            arity(1, 1);
            // rtrim before length makes trailing spaces not count.
            return {QStringLiteral("length(rtrim(") + expr(*e.args[0]).sql + QStringLiteral(", ' '))"), ValueKind::Number};
        }
        if (name == u"REPLICATE") {
            arity(2, 2);
            return {call(QStringLiteral("zm_replicate"), args()), ValueKind::Text};
        }
        if (name == u"SPACE") {
            arity(1, 1);
            // SPACE(n) becomes zm_replicate(' ', n).
            return {call(QStringLiteral("zm_replicate"), QStringList{QStringLiteral("' '")} + args()), ValueKind::Text};
        }
        if (name == u"DATEDIFF") {
            arity(3, 3);
            return {call(QStringLiteral("zm_datediff"), args()), ValueKind::Number};
        }
        if (name == u"DATEADD") {
            arity(3, 3);
            return {call(QStringLiteral("zm_dateadd"), args()), ValueKind::DateTime};
        }
        if (name == u"DATEPART") {
            arity(2, 2);
            return {call(QStringLiteral("zm_datepart"), args()), ValueKind::Number};
        }
        if (name == u"YEAR" || name == u"MONTH" || name == u"DAY") {
            arity(1, 1);
            // YEAR(x) becomes zm_datepart('year', x); MONTH and DAY work the same way.
            return {call(QStringLiteral("zm_datepart"), QStringList{quoteString(name.toLower())} + args()), ValueKind::Number};
        }
        if (name == u"SUBSTRING") {
            arity(3, 3);
            return {call(QStringLiteral("substr"), args()), ValueKind::Text};
        }
        if (name == u"LEFT") {
            arity(2, 2);
            const QStringList a = args();
            // LEFT(s, n) becomes substr(s, 1, n).
            return {call(QStringLiteral("substr"), {a[0], QStringLiteral("1"), a[1]}), ValueKind::Text};
        }
        if (name == u"RIGHT") {
            arity(2, 2);
            return {call(QStringLiteral("zm_right"), args()), ValueKind::Text};
        }
        if (name == u"CHARINDEX") {
            arity(2, 2);
            const QStringList a = args();
            // The arguments are swapped: CHARINDEX(find, s) becomes instr(s, find).
            return {call(QStringLiteral("instr"), {a[1], a[0]}), ValueKind::Number};
        }
        if (name == u"UPPER" || name == u"LOWER" || name == u"LTRIM" || name == u"RTRIM" || name == u"TRIM") {
            arity(1, 1);
            return {call(name.toLower(), args()), ValueKind::Text};
        }
        if (name == u"REPLACE") {
            arity(3, 3);
            return {call(QStringLiteral("replace"), args()), ValueKind::Text};
        }
        if (name == u"CONCAT") {
            arity(2, 254);
            QStringList parts;
            for (const QString& a : args())
                parts << QStringLiteral("coalesce(CAST(") + a + QStringLiteral(" AS TEXT), '')");
            return {u'(' + parts.join(QStringLiteral(" || ")) + u')', ValueKind::Text};
        }
        if (name == u"ROUND") {
            arity(2, 2);
            return {call(QStringLiteral("round"), args()), ValueKind::Number};
        }
        if (name == u"ABS" || name == u"FLOOR" || name == u"CEILING" || name == u"SQRT" || name == u"SIGN") {
            arity(1, 1);
            // CEILING maps to ceil; the others keep their names in lower case.
            return {call(name == u"CEILING" ? QStringLiteral("ceil") : name.toLower(), args()), ValueKind::Number};
        }
        if (name == u"POWER") {
            arity(2, 2);
            return {call(QStringLiteral("power"), args()), ValueKind::Number};
        }
        if (name == u"COUNT" || name == u"SUM" || name == u"AVG" || name == u"MIN" || name == u"MAX") {
            arity(1, 1);
            const Out a = expr(*e.args[0]);
            // MIN and MAX keep their argument's kind, the other aggregates are Number, and * is
            // accepted only by COUNT.
            const ValueKind kind = (name == u"MIN" || name == u"MAX") ? a.kind : ValueKind::Number;
            if (e.args[0]->type == Expr::Star && name != u"COUNT")
                throw ETranslateError(QStringLiteral("Comando SQL inválido: %1(*)").arg(name));
            return {name.toLower() + u'(' + (e.distinct ? QStringLiteral("DISTINCT ") : QString()) + a.sql + u')', kind};
        }
        unsupported(QStringLiteral("função %1").arg(name));
    }

    // May be null; base-table columns are then always Unknown.
    const ColumnCatalogue* m_catalogue;
    // One scope per query level being printed, innermost last.
    std::vector<Scope> m_scopes;
    // Upper-case WITH table name to its output column kinds, for the WITH tables in scope.
    QHash<QString, KindMap> m_ctes;
    // Upper-case names of tables referenced since the enclosing WITH body began, for the
    // self-reference check.
    QSet<QString> m_tablesSeen;
};

} // namespace

QString SqlTranslator::translate(const QString& clientSql) const
{
    // Parse errors and translation errors both leave as exceptions; a fresh Printer means no state
    // carries over between calls.
    const Statement st = parseStatement(clientSql);
    Printer printer(m_catalogue);
    return printer.statement(st);
}

QString translate(const QString& clientSql, const ColumnCatalogue* catalogue)
{
    // Builds a translator for the given catalogue just for this one call.
    return SqlTranslator(catalogue).translate(clientSql);
}

} // namespace srv::sql
