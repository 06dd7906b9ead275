#pragma once
// The named parameters a command text declares (":name"), read as the server's lexer reads them:
// quoted texts, quoted names and comments are skipped, "::" is no parameter, and a name is made
// of letters, digits and "_".

#include <QString>
#include <QStringList>
#include <QStringView>

namespace mv::data {

/// The distinct parameter names of `sql` in the order they first occur (case-insensitive; the
/// first spelling is kept).
QStringList commandTextParamNames(QStringView sql);

} // namespace mv::data
