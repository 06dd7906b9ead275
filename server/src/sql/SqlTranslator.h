#pragma once
// Turns the statements the client composes (a T-SQL-style dialect) into SQLite SQL.
// A statement is tokenized and parsed into an expression tree, rewritten and printed;
// quoted literals are never rewritten and comments carry no meaning, so they are dropped.
// Anything the translator does not understand is refused with ETranslateError naming the
// construct, never passed on half translated.

#include "ColumnCatalogue.h"
#include "Exceptions.h"

#include <QString>

namespace srv::sql {

/// A statement the translator cannot handle; the message names the construct (in Portuguese).
class ETranslateError : public mv::EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

/// Translates client SQL to SQLite. The catalogue (optional, not owned, must outlive the
/// translator) gives column kinds, which decide `+` (concatenation or addition), date literal
/// conversion and quoted-digit comparisons; without it those decisions are made at run time.
class SqlTranslator {
public:
    explicit SqlTranslator(const ColumnCatalogue* catalogue = nullptr) : m_catalogue(catalogue) {}

    /// The SQLite text of one client statement (a trailing ';' is allowed); throws ETranslateError.
    QString translate(const QString& clientSql) const;

private:
    const ColumnCatalogue* m_catalogue;
};

/// Shorthand for SqlTranslator(catalogue).translate(clientSql).
QString translate(const QString& clientSql, const ColumnCatalogue* catalogue = nullptr);

} // namespace srv::sql
