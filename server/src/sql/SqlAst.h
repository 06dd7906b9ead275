#pragma once
// The statement tree the parser builds and the translator prints.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace srv::sql {

struct Select;
struct Expr;
using ExprPtr = std::unique_ptr<Expr>;
using SelectPtr = std::unique_ptr<Select>;

struct OrderItem {
    ExprPtr expr;
    QString direction; ///< "", "ASC" or "DESC"
};

struct Expr {
    enum Type {
        String,   ///< text: the literal's content
        Number,   ///< text: as written
        Null,
        Column,   ///< qualifier (alias or table) and text (column); quoted when written in [] or ""
        Star,     ///< `*` or `q.*` (qualifier), also the argument of count(*)
        Param,    ///< text: the name without ':'; empty for '?'
        Func,     ///< text: the name as written; args; distinct for count(distinct x)
        Unary,    ///< text: "-", "+" or "NOT"; args[0]
        Binary,   ///< text: the operator (upper case: =, <>, <, +, ||, AND, OR ...); args[0], args[1]
        Like,     ///< args: value, pattern[, escape]; negated
        Between,  ///< args: value, low, high; negated
        InList,   ///< args: value, items...; negated
        InSelect, ///< args[0] value, select; negated
        IsNull,   ///< args[0]; negated = IS NOT NULL
        Exists,   ///< select; negated
        Subquery, ///< select
        Case,     ///< args: [operand] then pairs when/then, then [else]; hasOperand, hasElse
        Cast,     ///< args[0]; typeName, typeSize (-1 none, -2 MAX)
        Convert,  ///< args[0] value; typeName, typeSize; style (-1 none)
        Paren,    ///< args[0]
        DatePart, ///< text: a date part name (first argument of DATEDIFF/DATEADD/DATEPART)
    };
    Type type;
    QString text;
    QString qualifier;
    bool quoted = false;
    bool negated = false;
    bool distinct = false;
    bool hasOperand = false;
    bool hasElse = false;
    QString typeName;
    int typeSize = -1;
    int style = -1;
    int height = 1; ///< of the tree below, bounded by the parser
    std::vector<ExprPtr> args;
    SelectPtr select;
    bool over = false;                  ///< a window function: f(...) OVER (...)
    std::vector<ExprPtr> partitionBy;
    std::vector<OrderItem> overOrderBy;

    explicit Expr(Type t, QString s = {}) : type(t), text(std::move(s)) {}
};

struct Name {
    QString text;
    bool quoted = false;
};

struct TableRef {
    QString join; ///< empty for the first source or a comma; "INNER JOIN", "LEFT JOIN", "CROSS JOIN" ...
    Name table;   ///< base table, or empty for a derived table
    SelectPtr derived;
    Name alias;
    ExprPtr on;
};

struct ResultItem {
    ExprPtr expr;
    Name alias;
};

struct SelectCore {
    bool distinct = false;
    ExprPtr top;
    std::vector<ResultItem> items;
    std::vector<TableRef> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
};

struct CommonTable {
    Name name;
    std::vector<Name> columns;
    SelectPtr select;
};

struct Select {
    std::vector<CommonTable> with;
    std::vector<SelectCore> cores;
    QStringList compoundOps; ///< between cores: "UNION", "UNION ALL", "EXCEPT", "INTERSECT"
    std::vector<OrderItem> orderBy;
    ExprPtr offset; ///< OFFSET n ROWS
    ExprPtr fetch;  ///< FETCH NEXT n ROWS ONLY
};

struct Assignment {
    Name column;
    ExprPtr value;
};

struct Statement {
    enum Type { SelectStmt, UpdateStmt, DeleteStmt, InsertStmt };
    Type type = SelectStmt;
    SelectPtr select;             ///< SELECT, or the source of INSERT ... SELECT
    Name table;                   ///< UPDATE, DELETE, INSERT target
    Name alias;
    std::vector<Assignment> sets; ///< UPDATE
    ExprPtr where;                ///< UPDATE, DELETE
    std::vector<Name> columns;    ///< INSERT
    std::vector<std::vector<ExprPtr>> rows; ///< INSERT ... VALUES
};

} // namespace srv::sql
