/*
 * Whole-file helpers for tests: reads give empty bytes or a marker when the file cannot be opened,
 * and a write creates the folder first and fails the test if the file won't open.
 */
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace testing {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString repositoryFile(const QString& relative)
{
    // ZM_SOURCE_DIR must expand to a string literal, because it is joined to "/" at compile time.
    return QStringLiteral(ZM_SOURCE_DIR "/") + relative;
}

} // namespace testing
