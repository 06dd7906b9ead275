#pragma once
// Splits client SQL into tokens. Quoted texts and identifiers keep their exact content;
// comments are skipped. Malformed input (an open quote or comment, a stray character)
// raises ETranslateError.

#include <QString>
#include <vector>

namespace srv::sql {

struct Token {
    enum Kind { Word, QuotedName, String, Number, Param, Symbol, End };
    Kind kind = End;
    QString text; ///< words, symbols and numbers as written; names and strings unquoted
    qsizetype pos = 0;

    /// True for a word equal to `upperKeyword` regardless of case.
    bool is(const char* upperKeyword) const;
    bool isSymbol(const char* symbol) const { return kind == Symbol && text == QLatin1String(symbol); }
};

/// The tokens of `sql`, ending with an End token.
std::vector<Token> tokenize(const QString& sql);

} // namespace srv::sql
