/*
 * Recursive-descent parser that turns one statement's tokens into the Statement tree. Parser takes
 * its tokens from tokenize() and walks them with a single cursor. statement() dispatches on the
 * first keyword, select(), selectCore() and tableRef() handle query structure, and expr() descends
 * through the precedence levels down to primary(). Two limits keep the recursion bounded: m_depth,
 * which DepthGuard counts on entry to select, expr, primary and unary or NOT chains, and each
 * node's height, which measured() computes as nodes are completed. Every error and unsupported
 * construct throws ETranslateError, and parseStatement builds a fresh Parser for each call.
 */
#include "SqlParser.h"

#include "SqlLexer.h"
#include "SqlTranslator.h"

#include <QSet>

namespace srv::sql {

namespace {

// Words that end an expression or cannot be an implicit alias.
const QSet<QString>& reservedWords()
{
    // Words are compared upper-cased; a word in this set is never read as a bare name or implicit
    // alias, so such identifiers must be quoted, e.g. [ORDER].
    static const QSet<QString> words = {
        QStringLiteral("SELECT"), QStringLiteral("FROM"),   QStringLiteral("WHERE"),  QStringLiteral("GROUP"),
        QStringLiteral("ORDER"),  QStringLiteral("HAVING"), QStringLiteral("UNION"),  QStringLiteral("EXCEPT"),
        QStringLiteral("INTERSECT"), QStringLiteral("JOIN"), QStringLiteral("INNER"), QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"),  QStringLiteral("FULL"),   QStringLiteral("CROSS"),  QStringLiteral("OUTER"),
        QStringLiteral("ON"),     QStringLiteral("AS"),     QStringLiteral("AND"),    QStringLiteral("OR"),
        QStringLiteral("NOT"),    QStringLiteral("OFFSET"), QStringLiteral("FETCH"),  QStringLiteral("SET"),
        QStringLiteral("VALUES"), QStringLiteral("INTO"),   QStringLiteral("LIKE"),   QStringLiteral("IN"),
        QStringLiteral("IS"),     QStringLiteral("BETWEEN"), QStringLiteral("CASE"),  QStringLiteral("WHEN"),
        QStringLiteral("THEN"),   QStringLiteral("ELSE"),   QStringLiteral("END"),    QStringLiteral("NULL"),
        QStringLiteral("EXISTS"), QStringLiteral("DISTINCT"), QStringLiteral("TOP"),  QStringLiteral("ALL"),
        QStringLiteral("BY"),     QStringLiteral("ASC"),    QStringLiteral("DESC"),   QStringLiteral("ESCAPE"),
        QStringLiteral("OVER"),   QStringLiteral("WITH"),   QStringLiteral("LIMIT"),  QStringLiteral("USING"),
        QStringLiteral("NATURAL"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("INSERT"),
    };
    return words;
}

const QSet<QString>& dateParts()
{
    // These are the only first arguments accepted by DATEDIFF, DATEADD, DATEPART and DATENAME,
    // matched upper-cased.
    static const QSet<QString> parts = {
        QStringLiteral("YEAR"), QStringLiteral("YY"), QStringLiteral("YYYY"), QStringLiteral("QUARTER"),
        QStringLiteral("QQ"), QStringLiteral("Q"), QStringLiteral("MONTH"), QStringLiteral("MM"), QStringLiteral("M"),
        QStringLiteral("DAYOFYEAR"), QStringLiteral("DY"), QStringLiteral("Y"), QStringLiteral("DAY"),
        QStringLiteral("DD"), QStringLiteral("D"), QStringLiteral("WEEK"), QStringLiteral("WK"), QStringLiteral("WW"),
        QStringLiteral("ISO_WEEK"), QStringLiteral("ISOWK"), QStringLiteral("ISOWW"), QStringLiteral("WEEKDAY"),
        QStringLiteral("DW"), QStringLiteral("HOUR"), QStringLiteral("HH"), QStringLiteral("MINUTE"),
        QStringLiteral("MI"), QStringLiteral("N"), QStringLiteral("SECOND"), QStringLiteral("SS"), QStringLiteral("S"),
    };
    return parts;
}

// Caps the nesting of recursive calls (subqueries, parentheses, unary chains), counted through
// DepthGuard.
constexpr int MaxDepth = 150;
// Checked in measured() each time a node is completed, because a loop such as the one in andExpr
// adds height without adding call depth.
constexpr int MaxHeight = 1000; // chains such as a AND b AND ... build trees this deep

class Parser {
public:
    // Tokenising happens in the constructor, so lexer errors are thrown before any parsing starts.
    explicit Parser(const QString& sql) : m_tokens(tokenize(sql)) {}

    Statement statement()
    {
        Statement st;
        // An empty text or a lone ";" is rejected before dispatching.
        if (peek().kind == Token::End || (peek().isSymbol(";") && peek(1).kind == Token::End))
            throw ETranslateError(QStringLiteral("Comando SQL vazio"));
        // A leading "(" goes to select(), which treats it as a parenthesised compound member.
        if (peek().is("SELECT") || peek().is("WITH") || peek().isSymbol("(")) {
            st.type = Statement::SelectStmt;
            st.select = select();
        } else if (accept("UPDATE")) {
            st.type = Statement::UpdateStmt;
            st.table = tableName();
            expect("SET");
            do {
                Assignment a;
                a.column = columnName();
                expectSymbol("=");
                a.value = expr();
                st.sets.push_back(std::move(a));
            } while (acceptSymbol(","));
            // FROM after the SET list is rejected by name so the message is clearer than a generic
            // unexpected token.
            if (peek().is("FROM"))
                unsupported(QStringLiteral("UPDATE ... FROM"));
            if (accept("WHERE"))
                st.where = expr();
        } else if (accept("DELETE")) {
            st.type = Statement::DeleteStmt;
            // FROM is optional, so "DELETE t" and "DELETE FROM t" parse the same.
            accept("FROM");
            st.table = tableName();
            if (peek().is("FROM"))
                unsupported(QStringLiteral("DELETE ... FROM ... FROM"));
            if (accept("WHERE"))
                st.where = expr();
        } else if (accept("INSERT")) {
            st.type = Statement::InsertStmt;
            // INTO is optional; the column list, when present, needs at least one name.
            accept("INTO");
            st.table = tableName();
            if (acceptSymbol("(")) {
                do
                    st.columns.push_back(columnName());
                while (acceptSymbol(","));
                expectSymbol(")");
            }
            // Each row is a parenthesised list of expressions; the row lengths are not compared
            // with the column count here.
            if (accept("VALUES")) {
                do {
                    expectSymbol("(");
                    std::vector<ExprPtr> row;
                    do
                        row.push_back(expr());
                    while (acceptSymbol(","));
                    expectSymbol(")");
                    st.rows.push_back(std::move(row));
                } while (acceptSymbol(","));
            } else if (peek().is("SELECT") || peek().is("WITH")) {
                st.select = select();
            } else {
                unexpected();
            }
        } else if (peek().kind == Token::End) {
            throw ETranslateError(QStringLiteral("Comando SQL vazio"));
        } else {
            unsupported(QStringLiteral("comando %1").arg(peek().text.toUpper()));
        }
        // At most one trailing semicolon; anything after it must be the End token.
        acceptSymbol(";");
        if (peek().kind != Token::End) {
            // A following statement keyword gets a specific message instead of the generic one.
            if (peek().is("SELECT") || peek().is("UPDATE") || peek().is("DELETE") || peek().is("INSERT"))
                unsupported(QStringLiteral("mais de um comando no mesmo texto"));
            unexpected();
        }
        return st;
    }

private:
    // Increments the shared counter on construction and throws past MaxDepth; the destructor
    // decrements it, also while an exception unwinds, so the counter returns to its earlier value.
    struct DepthGuard {
        explicit DepthGuard(int& d) : depth(d)
        {
            if (++depth > MaxDepth)
                throw ETranslateError(QStringLiteral("Comando SQL aninhado demais"));
        }
        ~DepthGuard() { --depth; }
        int& depth;
    };

    const Token& peek(int ahead = 0) const
    {
        // Lookahead is clamped to the final End token, so peek(2) near the end yields End rather
        // than reading past the vector.
        const size_t i = std::min(m_pos + size_t(ahead), m_tokens.size() - 1);
        return m_tokens[i];
    }
    const Token& next()
    {
        const Token& t = m_tokens[m_pos];
        // The cursor never moves past End, so repeated calls at the end keep returning End, and
        // loops end through unexpected().
        if (m_pos + 1 < m_tokens.size())
            ++m_pos;
        return t;
    }
    bool accept(const char* word)
    {
        if (!peek().is(word))
            return false;
        next();
        return true;
    }
    bool acceptSymbol(const char* s)
    {
        if (!peek().isSymbol(s))
            return false;
        next();
        return true;
    }
    void expect(const char* word)
    {
        if (!accept(word))
            unexpected(QString::fromLatin1(word));
    }
    void expectSymbol(const char* s)
    {
        if (!acceptSymbol(s))
            unexpected(QStringLiteral("'%1'").arg(QString::fromLatin1(s)));
    }
    [[noreturn]] void unexpected(const QString& wanted = {}) const
    {
        const Token& t = peek();
        const QString found = t.kind == Token::End ? QStringLiteral("fim do comando")
                                                   : QStringLiteral("'%1'").arg(t.text);
        QString msg = QStringLiteral("Comando SQL inválido: %1 inesperado (posição %2)").arg(found).arg(t.pos + 1);
        if (!wanted.isEmpty())
            msg += QStringLiteral("; esperado %1").arg(wanted);
        throw ETranslateError(msg);
    }
    [[noreturn]] void unsupported(const QString& construct) const
    {
        throw ETranslateError(QStringLiteral("Construção SQL não suportada: %1").arg(construct));
    }

    bool isNameToken(const Token& t) const
    {
        // Quoted names are always names, even when their text is a reserved word.
        return t.kind == Token::QuotedName || (t.kind == Token::Word && !reservedWords().contains(t.text.toUpper()));
    }
    Name name()
    {
        const Token& t = peek();
        if (!isNameToken(t))
            unexpected(QStringLiteral("um nome"));
        next();
        return {t.text, t.kind == Token::QuotedName};
    }
    // [schema.]table; the schema (dbo) carries no meaning on a single database.
    Name tableName()
    {
        Name n = name();
        // Any number of dotted parts is read and only the last is kept: db.dbo.t becomes t.
        while (acceptSymbol("."))
            n = name();
        return n;
    }
    Name columnName()
    {
        Name n = name();
        // At most one dot is consumed: t.c gives c, and a third part is left for the caller to
        // reject.
        if (acceptSymbol("."))
            n = name();
        return n;
    }
    // [AS] alias, where an alias may follow
    Name optionalAlias()
    {
        if (accept("AS")) {
            // A string alias is recorded with quoted = true, so later stages handle it as a quoted
            // name.
            if (peek().kind == Token::String) // T-SQL allows AS 'alias'
                return {next().text, true};
            return name();
        }
        // The implicit form applies only to non-reserved words, so in "FROM t WHERE ..." WHERE is
        // not taken as an alias.
        if (isNameToken(peek()))
            return name();
        return {};
    }

    SelectPtr select()
    {
        // This guard bounds subqueries nested through CTEs, derived tables, IN, EXISTS and scalar
        // subqueries.
        DepthGuard g(m_depth);
        auto sel = std::make_unique<Select>();
        if (accept("WITH")) {
            do {
                CommonTable ct;
                ct.name = name();
                if (acceptSymbol("(")) {
                    do
                        ct.columns.push_back(name());
                    while (acceptSymbol(","));
                    expectSymbol(")");
                }
                expect("AS");
                expectSymbol("(");
                ct.select = select();
                expectSymbol(")");
                sel->with.push_back(std::move(ct));
            } while (acceptSymbol(","));
        }
        for (;;) {
            // A parenthesised member becomes SELECT * FROM (subselect) with no alias, which is the
            // one route that builds a derived TableRef without the alias tableRef() demands. For
            // example, (SELECT a FROM t) UNION SELECT b FROM u gives two cores, the first a Star
            // over a derived table.
            if (peek().isSymbol("(")) {
                // (SELECT ...) as a compound member: keep it as a derived table
                next();
                SelectCore core;
                core.items.push_back({std::make_unique<Expr>(Expr::Star), {}});
                TableRef ref;
                ref.derived = select();
                expectSymbol(")");
                core.from.push_back(std::move(ref));
                sel->cores.push_back(std::move(core));
            } else {
                expect("SELECT");
                sel->cores.push_back(selectCore());
            }
            // compoundOps ends up with one entry fewer than cores, and the ORDER BY and OFFSET
            // parsed afterwards belong to the whole compound.
            if (accept("UNION"))
                sel->compoundOps << (accept("ALL") ? QStringLiteral("UNION ALL") : QStringLiteral("UNION"));
            else if (accept("EXCEPT"))
                sel->compoundOps << QStringLiteral("EXCEPT");
            else if (accept("INTERSECT"))
                sel->compoundOps << QStringLiteral("INTERSECT");
            else
                break;
        }
        if (accept("ORDER")) {
            expect("BY");
            do {
                OrderItem item;
                item.expr = expr();
                if (accept("ASC"))
                    item.direction = QStringLiteral("ASC");
                else if (accept("DESC"))
                    item.direction = QStringLiteral("DESC");
                sel->orderBy.push_back(std::move(item));
            } while (acceptSymbol(","));
            // OFFSET is recognised only after ORDER BY and FETCH only after OFFSET; ROW and ROWS,
            // NEXT and FIRST are interchangeable.
            if (accept("OFFSET")) {
                sel->offset = expr();
                if (!accept("ROWS"))
                    expect("ROW");
                if (accept("FETCH")) {
                    if (!accept("NEXT"))
                        expect("FIRST");
                    sel->fetch = expr();
                    if (!accept("ROWS"))
                        expect("ROW");
                    expect("ONLY");
                }
            }
        }
        // These dialect clauses are rejected by name so the error says what to use instead.
        if (peek().is("LIMIT"))
            unsupported(QStringLiteral("LIMIT (use TOP ou OFFSET ... FETCH)"));
        if (peek().is("FOR"))
            unsupported(QStringLiteral("FOR XML/JSON/UPDATE"));
        if (peek().is("OPTION"))
            unsupported(QStringLiteral("OPTION"));
        return sel;
    }

    SelectCore selectCore()
    {
        SelectCore core;
        // ALL is accepted and ignored, as it is the default.
        if (accept("DISTINCT"))
            core.distinct = true;
        else
            accept("ALL");
        if (accept("TOP")) {
            if (acceptSymbol("(")) {
                core.top = expr();
                expectSymbol(")");
            } else if (peek().kind == Token::Number || peek().kind == Token::Param) {
                // primary() reads just one token, so in "TOP 10 * FROM t" the * stays for the
                // column list instead of being read as multiplication.
                core.top = primary();
            } else {
                unexpected(QStringLiteral("o número de TOP"));
            }
            if (peek().is("PERCENT"))
                unsupported(QStringLiteral("TOP ... PERCENT"));
            if (peek().is("WITH"))
                unsupported(QStringLiteral("TOP ... WITH TIES"));
        }
        // INTO is rejected both before and after the column list.
        if (peek().is("INTO"))
            unsupported(QStringLiteral("SELECT ... INTO"));
        do
            core.items.push_back(resultItem());
        while (acceptSymbol(","));
        if (peek().is("INTO"))
            unsupported(QStringLiteral("SELECT ... INTO"));
        if (accept("FROM")) {
            // The first source has an empty join and comma-separated sources store ","; joins
            // store their normalised keyword pair.
            core.from.push_back(tableRef({}));
            for (;;) {
                if (acceptSymbol(",")) {
                    core.from.push_back(tableRef(QStringLiteral(",")));
                    continue;
                }
                QString join;
                if (accept("INNER")) {
                    join = QStringLiteral("INNER JOIN");
                } else if (accept("LEFT")) {
                    accept("OUTER");
                    join = QStringLiteral("LEFT JOIN");
                } else if (accept("RIGHT")) {
                    accept("OUTER");
                    join = QStringLiteral("RIGHT JOIN");
                } else if (accept("FULL")) {
                    accept("OUTER");
                    join = QStringLiteral("FULL JOIN");
                } else if (accept("CROSS")) {
                    if (peek().is("APPLY"))
                        unsupported(QStringLiteral("CROSS APPLY"));
                    join = QStringLiteral("CROSS JOIN");
                } else if (peek().is("OUTER") && peek(1).is("APPLY")) {
                    unsupported(QStringLiteral("OUTER APPLY"));
                } else if (peek().is("JOIN")) {
                    join = QStringLiteral("INNER JOIN");
                } else {
                    break;
                }
                expect("JOIN");
                TableRef ref = tableRef(join);
                // Every join except CROSS JOIN needs ON; USING and NATURAL are reserved, so they
                // are never taken as an alias and fail at expect("ON").
                if (join != QLatin1String("CROSS JOIN")) {
                    expect("ON");
                    ref.on = expr();
                }
                core.from.push_back(std::move(ref));
            }
        }
        if (accept("WHERE"))
            core.where = expr();
        if (accept("GROUP")) {
            expect("BY");
            do
                core.groupBy.push_back(expr());
            while (acceptSymbol(","));
        }
        if (accept("HAVING"))
            core.having = expr();
        return core;
    }

    ResultItem resultItem()
    {
        ResultItem item;
        if (acceptSymbol("*")) {
            item.expr = std::make_unique<Expr>(Expr::Star);
            return item;
        }
        // Three tokens of lookahead spot q.*, and only the single name before the dot is kept as
        // the qualifier.
        if ((peek().kind == Token::Word || peek().kind == Token::QuotedName) && peek(1).isSymbol(".") &&
            peek(2).isSymbol("*")) {
            item.expr = std::make_unique<Expr>(Expr::Star);
            item.expr->qualifier = next().text;
            next();
            next();
            return item;
        }
        if (peek().kind == Token::QuotedName || peek().kind == Token::Word) {
            // alias = expression (T-SQL's other alias form)
            if (isNameToken(peek()) && peek(1).isSymbol("=")) {
                item.alias = name();
                next();
                item.expr = expr();
                return item;
            }
        }
        item.expr = expr();
        item.alias = optionalAlias();
        return item;
    }

    TableRef tableRef(const QString& join)
    {
        TableRef ref;
        ref.join = join;
        if (acceptSymbol("(")) {
            // Only subqueries may appear in parentheses; parenthesised joins are rejected.
            if (!peek().is("SELECT") && !peek().is("WITH"))
                unsupported(QStringLiteral("junção entre parênteses"));
            ref.derived = select();
            expectSymbol(")");
        } else {
            ref.table = tableName();
            // A table name followed by "(" is a table-valued function call, which is rejected.
            if (peek().isSymbol("("))
                unsupported(QStringLiteral("função de tabela %1()").arg(ref.table.text));
        }
        ref.alias = optionalAlias();
        // Hints are consumed and discarded; each must be a single word, separated by commas.
        if (peek().is("WITH") && peek(1).isSymbol("(")) { // table hints such as WITH (NOLOCK)
            next();
            next();
            do {
                if (peek().kind != Token::Word)
                    unexpected(QStringLiteral("uma dica de tabela"));
                next();
            } while (acceptSymbol(","));
            expectSymbol(")");
        }
        // A derived table must have an alias, which optionalAlias() may have left empty.
        if (ref.derived && ref.alias.text.isEmpty())
            unexpected(QStringLiteral("o apelido da tabela derivada"));
        return ref;
    }

    // Precedence climbing: OR < AND < NOT < comparison < + - < * / % < unary.
    ExprPtr expr()
    {
        // Every entry into an expression (arguments, parentheses, list items) counts toward
        // MaxDepth.
        DepthGuard g(m_depth);
        return orExpr();
    }
    ExprPtr orExpr()
    {
        ExprPtr left = andExpr();
        // Left-associative by looping: a OR b OR c builds ((a OR b) OR c), so each operator adds
        // one level of height but no call depth.
        while (accept("OR"))
            left = binary(QStringLiteral("OR"), std::move(left), andExpr());
        return left;
    }
    ExprPtr andExpr()
    {
        ExprPtr left = notExpr();
        while (accept("AND"))
            left = binary(QStringLiteral("AND"), std::move(left), notExpr());
        return left;
    }
    ExprPtr notExpr()
    {
        // NOT NOT x recurses, so the chain is guarded like any other nesting.
        if (accept("NOT")) {
            DepthGuard g(m_depth);
            auto e = std::make_unique<Expr>(Expr::Unary, QStringLiteral("NOT"));
            e->args.push_back(notExpr());
            return measured(std::move(e));
        }
        return comparison();
    }
    ExprPtr comparison()
    {
        ExprPtr left = additive();
        for (;;) {
            const Token& t = peek();
            if (t.kind == Token::Symbol &&
                (t.text == u"=" || t.text == u"<>" || t.text == u"!=" || t.text == u"<" || t.text == u">" ||
                 t.text == u"<=" || t.text == u">=" || t.text == u"!<" || t.text == u"!>")) {
                QString op = next().text;
                // The negated forms are normalised: "!=" becomes "<>", "!<" (not less) becomes
                // ">=", and "!>" becomes "<=".
                if (op == u"!=")
                    op = QStringLiteral("<>");
                else if (op == u"!<")
                    op = QStringLiteral(">=");
                else if (op == u"!>")
                    op = QStringLiteral("<=");
                if (peek().is("ALL") || peek().is("ANY") || peek().is("SOME"))
                    unsupported(QStringLiteral("comparação com %1 (subconsulta)").arg(peek().text.toUpper()));
                // The loop continues after a comparison, so a = b = c parses as ((a = b) = c).
                left = binary(op, std::move(left), additive());
                continue;
            }
            bool negated = false;
            // NOT is consumed only in front of LIKE, IN or BETWEEN; otherwise the loop ends and
            // NOT is left for the caller to reject.
            if (t.is("NOT") && (peek(1).is("LIKE") || peek(1).is("IN") || peek(1).is("BETWEEN"))) {
                next();
                negated = true;
            }
            if (accept("LIKE")) {
                auto e = std::make_unique<Expr>(Expr::Like);
                e->negated = negated;
                e->args.push_back(std::move(left));
                e->args.push_back(additive());
                if (accept("ESCAPE"))
                    e->args.push_back(additive());
                left = measured(std::move(e));
            } else if (accept("BETWEEN")) {
                auto e = std::make_unique<Expr>(Expr::Between);
                e->negated = negated;
                e->args.push_back(std::move(left));
                e->args.push_back(additive());
                expect("AND");
                // The bounds are parsed with additive() so the AND belongs to BETWEEN: in "x
                // BETWEEN 1 AND 5 AND y" the second AND is the logical one.
                e->args.push_back(additive());
                left = measured(std::move(e));
            } else if (accept("IN")) {
                expectSymbol("(");
                // IN (SELECT ...) or IN (WITH ...) becomes an InSelect; anything else is a list of
                // at least one expression.
                if (peek().is("SELECT") || peek().is("WITH")) {
                    auto e = std::make_unique<Expr>(Expr::InSelect);
                    e->negated = negated;
                    e->args.push_back(std::move(left));
                    e->select = select();
                    left = measured(std::move(e));
                } else {
                    auto e = std::make_unique<Expr>(Expr::InList);
                    e->negated = negated;
                    e->args.push_back(std::move(left));
                    do
                        e->args.push_back(expr());
                    while (acceptSymbol(","));
                    left = measured(std::move(e));
                }
                expectSymbol(")");
            } else if (accept("IS")) {
                auto e = std::make_unique<Expr>(Expr::IsNull);
                // Only IS [NOT] NULL is accepted; IS followed by anything else fails at
                // expect("NULL").
                e->negated = accept("NOT");
                expect("NULL");
                e->args.push_back(std::move(left));
                left = measured(std::move(e));
            } else {
                return left;
            }
        }
    }
    ExprPtr additive()
    {
        ExprPtr left = multiplicative();
        for (;;) {
            // "||" shares the precedence and left associativity of + and -.
            if (peek().isSymbol("+") || peek().isSymbol("-") || peek().isSymbol("||")) {
                const QString op = next().text;
                left = binary(op, std::move(left), multiplicative());
            } else {
                return left;
            }
        }
    }
    ExprPtr multiplicative()
    {
        ExprPtr left = unary();
        for (;;) {
            if (peek().isSymbol("*") || peek().isSymbol("/") || peek().isSymbol("%")) {
                const QString op = next().text;
                left = binary(op, std::move(left), unary());
            } else {
                return left;
            }
        }
    }
    ExprPtr unary()
    {
        if (peek().isSymbol("-") || peek().isSymbol("+")) {
            DepthGuard g(m_depth);
            // A chain such as "- -x" nests one Unary node per sign, each under its own guard.
            auto e = std::make_unique<Expr>(Expr::Unary, next().text);
            e->args.push_back(unary());
            return measured(std::move(e));
        }
        return primary();
    }
    static ExprPtr binary(const QString& op, ExprPtr l, ExprPtr r)
    {
        auto e = std::make_unique<Expr>(Expr::Binary, op);
        e->args.push_back(std::move(l));
        e->args.push_back(std::move(r));
        // Passing the node through measured() checks each new operator against MaxHeight.
        return measured(std::move(e));
    }
    // printing and freeing the tree recurse over its height, so it stays bounded
    static int heightOf(const Select& sel)
    {
        // Select nodes store no height, so it is recomputed from their top-level expressions
        // (already measured) plus nested selects, whose recursion follows nesting that DepthGuard
        // bounded while parsing.
        int h = 1;
        auto take = [&h](const ExprPtr& e) {
            if (e)
                h = std::max(h, e->height + 1);
        };
        for (const CommonTable& ct : sel.with)
            h = std::max(h, heightOf(*ct.select) + 1);
        for (const SelectCore& core : sel.cores) {
            take(core.top);
            for (const ResultItem& item : core.items)
                take(item.expr);
            for (const TableRef& ref : core.from) {
                take(ref.on);
                if (ref.derived)
                    h = std::max(h, heightOf(*ref.derived) + 1);
            }
            take(core.where);
            for (const ExprPtr& g : core.groupBy)
                take(g);
            take(core.having);
        }
        for (const OrderItem& o : sel.orderBy)
            take(o.expr);
        take(sel.offset);
        take(sel.fetch);
        return h;
    }
    static ExprPtr measured(ExprPtr e)
    {
        // The height is one more than the tallest child among the arguments, window lists and
        // subquery. For example, in a AND b both leaves have height 1, so the AND node gets 2.
        for (const ExprPtr& a : e->args)
            e->height = std::max(e->height, a->height + 1);
        for (const ExprPtr& a : e->partitionBy)
            e->height = std::max(e->height, a->height + 1);
        for (const OrderItem& o : e->overOrderBy)
            e->height = std::max(e->height, o.expr->height + 1);
        if (e->select)
            e->height = std::max(e->height, heightOf(*e->select) + 1);
        if (e->height > MaxHeight)
            throw ETranslateError(QStringLiteral("Comando SQL aninhado demais"));
        return e;
    }

    // type name with optional (n), (MAX) or (p, s)
    void dataType(Expr& e)
    {
        const Token& t = peek();
        if (t.kind != Token::Word)
            unexpected(QStringLiteral("um tipo de dado"));
        // The type name is stored upper-cased; for DOUBLE PRECISION the second word is consumed
        // but the name stays DOUBLE.
        e.typeName = next().text.toUpper();
        if (e.typeName == u"DOUBLE")
            accept("PRECISION");
        if (acceptSymbol("(")) {
            if (accept("MAX")) {
                // MAX is stored as -2, matching the typeSize encoding in the tree.
                e.typeSize = -2;
            } else if (peek().kind == Token::Number) {
                bool ok = false;
                e.typeSize = next().text.toInt(&ok);
                // toInt fails on a fraction such as 1.5 or on overflow, which is then reported as
                // a bad size.
                if (!ok || e.typeSize < 0)
                    unexpected(QStringLiteral("o tamanho do tipo"));
                if (acceptSymbol(",")) {
                    if (peek().kind != Token::Number)
                        unexpected(QStringLiteral("a escala do tipo"));
                    // The scale is checked to be a number and then discarded: DECIMAL(10,2) keeps
                    // only typeSize 10.
                    next();
                }
            } else {
                unexpected(QStringLiteral("o tamanho do tipo"));
            }
            expectSymbol(")");
        }
    }

    ExprPtr primary()
    {
        DepthGuard g(m_depth);
        const Token& t = peek();
        switch (t.kind) {
        case Token::String:
            next();
            return std::make_unique<Expr>(Expr::String, t.text);
        case Token::Number:
            next();
            return std::make_unique<Expr>(Expr::Number, t.text);
        case Token::Param:
            next();
            return std::make_unique<Expr>(Expr::Param, t.text);
        case Token::Symbol:
            if (t.text == u"?") {
                next();
                return std::make_unique<Expr>(Expr::Param);
            }
            if (t.text == u"(") {
                next();
                // "(" followed by SELECT or WITH is a scalar subquery; otherwise a Paren node
                // keeps the parentheses in the tree.
                if (peek().is("SELECT") || peek().is("WITH")) {
                    auto e = std::make_unique<Expr>(Expr::Subquery);
                    e->select = select();
                    expectSymbol(")");
                    return measured(std::move(e));
                }
                auto e = std::make_unique<Expr>(Expr::Paren);
                e->args.push_back(expr());
                expectSymbol(")");
                return measured(std::move(e));
            }
            unexpected();
        case Token::End:
            unexpected(QStringLiteral("uma expressão"));
        case Token::QuotedName:
        case Token::Word:
            break;
        }
        if (t.is("NULL")) {
            next();
            return std::make_unique<Expr>(Expr::Null);
        }
        if (t.is("CASE"))
            return measured(caseExpr());
        if (t.is("EXISTS")) {
            next();
            expectSymbol("(");
            auto e = std::make_unique<Expr>(Expr::Exists);
            e->select = select();
            expectSymbol(")");
            return measured(std::move(e));
        }
        if (t.is("CURRENT_TIMESTAMP")) {
            next();
            // CURRENT_TIMESTAMP is written without parentheses and becomes a GETDATE call with no
            // arguments.
            return std::make_unique<Expr>(Expr::Func, QStringLiteral("GETDATE"));
        }
        // LEFT and RIGHT are reserved as join words, but before "(" they are function names.
        const bool joinWordAsFunction = (t.is("LEFT") || t.is("RIGHT")) && peek(1).isSymbol("(");
        if (t.kind == Token::Word && reservedWords().contains(t.text.toUpper()) && !joinWordAsFunction)
            unexpected(QStringLiteral("uma expressão"));
        // name, qualified name, function call
        const Token first = next();
        // Only an unquoted word followed by "(" is a function call; [f](x) is not.
        if (first.kind == Token::Word && peek().isSymbol("("))
            return measured(functionCall(first.text));
        QStringList parts{first.text};
        bool quoted = first.kind == Token::QuotedName;
        while (acceptSymbol(".")) {
            if (peek().isSymbol("*"))
                unexpected(QStringLiteral("um nome (%1.* só na lista de colunas)").arg(parts.last()));
            const Token& part = peek();
            if (part.kind != Token::Word && part.kind != Token::QuotedName)
                unexpected(QStringLiteral("um nome"));
            next();
            parts << part.text;
            // After the loop, quoted reflects only the last part, which is the column's own name.
            quoted = part.kind == Token::QuotedName;
            if (peek().isSymbol("("))
                unsupported(QStringLiteral("função qualificada %1").arg(parts.join(u'.')));
        }
        // Up to three parts are allowed, but only the last two are kept: a.b.c gives qualifier b
        // and column c.
        if (parts.size() > 3)
            unsupported(QStringLiteral("nome com mais de três partes"));
        auto e = std::make_unique<Expr>(Expr::Column, parts.last());
        e->quoted = quoted;
        if (parts.size() >= 2)
            e->qualifier = parts[parts.size() - 2];
        return e;
    }

    ExprPtr functionCall(const QString& fname)
    {
        const QString upper = fname.toUpper();
        expectSymbol("(");
        // CAST(expr AS type): the value goes in args and the type into typeName and typeSize.
        if (upper == u"CAST") {
            auto e = std::make_unique<Expr>(Expr::Cast);
            e->args.push_back(expr());
            expect("AS");
            dataType(*e);
            expectSymbol(")");
            return e;
        }
        // CONVERT(type, expr[, style]) puts the type first; the style, when present, must be a
        // non-negative number literal.
        if (upper == u"CONVERT" || upper == u"TRY_CONVERT") {
            if (upper == u"TRY_CONVERT")
                unsupported(QStringLiteral("TRY_CONVERT"));
            auto e = std::make_unique<Expr>(Expr::Convert);
            dataType(*e);
            expectSymbol(",");
            e->args.push_back(expr());
            if (acceptSymbol(",")) {
                bool ok = false;
                if (peek().kind == Token::Number)
                    e->style = next().text.toInt(&ok);
                if (!ok || e->style < 0)
                    unsupported(QStringLiteral("CONVERT com estilo que não é um número"));
            }
            expectSymbol(")");
            return e;
        }
        auto e = std::make_unique<Expr>(Expr::Func, fname);
        // For the date functions the first argument must be a known date part, either a word or a
        // string such as 'month', and is stored lower-cased as a DatePart node.
        if (upper == u"DATEDIFF" || upper == u"DATEADD" || upper == u"DATEPART" || upper == u"DATENAME") {
            const Token& part = peek();
            if ((part.kind != Token::Word && part.kind != Token::String) || !dateParts().contains(part.text.toUpper()))
                unsupported(QStringLiteral("%1 com a parte de data '%2'").arg(upper, part.text));
            next();
            e->args.push_back(std::make_unique<Expr>(Expr::DatePart, part.text.toLower()));
            expectSymbol(",");
        }
        // An empty argument list, f(), may still be followed by OVER.
        if (acceptSymbol(")")) {
            if (accept("OVER"))
                window(*e);
            return e;
        }
        // count(*) gets a Star argument, which a general expression could not produce.
        if (upper == u"COUNT" && peek().isSymbol("*") && peek(1).isSymbol(")")) {
            next();
            next();
            e->args.push_back(std::make_unique<Expr>(Expr::Star));
            if (accept("OVER"))
                window(*e);
            return e;
        }
        // DISTINCT is accepted for any function name, and ALL is ignored.
        if (accept("DISTINCT"))
            e->distinct = true;
        else
            accept("ALL");
        do
            e->args.push_back(expr());
        while (acceptSymbol(","));
        expectSymbol(")");
        if (accept("OVER"))
            window(*e);
        // WITHIN GROUP is looked for only after a possible OVER clause.
        if (peek().is("WITHIN"))
            unsupported(QStringLiteral("WITHIN GROUP"));
        return e;
    }

    // OVER ( [PARTITION BY ...] [ORDER BY ...] ); frames are not supported
    void window(Expr& e)
    {
        e.over = true;
        expectSymbol("(");
        if (accept("PARTITION")) {
            expect("BY");
            do
                e.partitionBy.push_back(expr());
            while (acceptSymbol(","));
        }
        if (accept("ORDER")) {
            expect("BY");
            do {
                OrderItem item;
                item.expr = expr();
                if (accept("ASC"))
                    item.direction = QStringLiteral("ASC");
                else if (accept("DESC"))
                    item.direction = QStringLiteral("DESC");
                e.overOrderBy.push_back(std::move(item));
            } while (acceptSymbol(","));
        }
        // Frame clauses are rejected by name before the closing parenthesis is required.
        if (peek().is("ROWS") || peek().is("RANGE"))
            unsupported(QStringLiteral("moldura de janela (%1)").arg(peek().text.toUpper()));
        expectSymbol(")");
    }

    ExprPtr caseExpr()
    {
        next();
        auto e = std::make_unique<Expr>(Expr::Case);
        // Without WHEN straight away this is the simple form, and its operand goes first in args.
        if (!peek().is("WHEN")) {
            e->hasOperand = true;
            e->args.push_back(expr());
        }
        if (!peek().is("WHEN"))
            unexpected(QStringLiteral("WHEN"));
        // The args layout is [operand], then when/then pairs, then [else]: CASE x WHEN 1 THEN 'a'
        // ELSE 'b' END gives args x, 1, 'a', 'b' with hasOperand and hasElse both true.
        while (accept("WHEN")) {
            e->args.push_back(expr());
            expect("THEN");
            e->args.push_back(expr());
        }
        if (accept("ELSE")) {
            e->hasElse = true;
            e->args.push_back(expr());
        }
        expect("END");
        return e;
    }

    // Always ends with the End token, which peek() and next() rely on to stay in range.
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    // The number of DepthGuard objects currently alive, checked against MaxDepth.
    int m_depth = 0;
};

} // namespace

Statement parseStatement(const QString& sql)
{
    // Each call gets its own Parser, so no state is shared between statements.
    Parser p(sql);
    return p.statement();
}

} // namespace srv::sql
