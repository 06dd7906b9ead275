#pragma once
// Reading and writing whole files in tests.

#include <QByteArray>
#include <QString>

namespace testing {

/// The file's bytes; empty when it cannot be read.
QByteArray readAll(const QString& path);
/// The file's bytes, or "<missing>" when it cannot be read, so that a missing file never passes
/// for an empty one.
QByteArray contentOf(const QString& path);
/// Writes `bytes` as the whole file, making its folder first; a file that does not open fails the test.
void writeFile(const QString& path, const QByteArray& bytes);
/// A file of the repository by its path from the root (the build may compile with relative paths,
/// so __FILE__ cannot tell where the sources are).
QString repositoryFile(const QString& relative);

} // namespace testing
