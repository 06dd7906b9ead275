#pragma once
// Straight to a stand-in database file, past any server: what tests arrange and check with. Each
// call opens the file with the server's functions and collation, waits for a server that holds
// it, and closes it again.

#include <QString>
#include <QVariant>

namespace testsupport {

/// MD5 of the upper-cased password, 32 upper-case hex digits: CSENHA.SENHA and the login key.
QString passwordDigest(const QString& password);

/// Runs SQL (several statements); raises mv::EDatabaseError with SQLite's message.
void execFile(const QString& path, const QString& sql);
/// The first column of the first row (integer, float, text or bytes); null when there is none.
/// Raises mv::EDatabaseError for a statement SQLite refuses.
QVariant scalarFile(const QString& path, const QString& sql);

} // namespace testsupport
