// zm-demodb: creates a demo database for the stand-in server (schema, server tables, seed rows
// and demo data) with the administrator's password set. The password is read from the first
// line of standard input, never from the command line, and never printed.
//   zm-demodb --database <file>  < password
// The file is built beside the target and renamed into place, so a failure leaves none behind.

#include "DataService.h"
#include "Exceptions.h"
#include "Sqlite.h"
#include "SqliteFunctions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <cstdio>
#include <iostream>
#include <sqlite3.h>
#include <string>

namespace {

// Handed to DataService when the file is built; setAdministratorPassword then needs the ADMIN row
// of company 1 that these scripts are expected to insert.
const QStringList kScripts = {
    QStringLiteral(":/zm/schema/schema.sql"),
    QStringLiteral(":/zm/schema/internal.sql"),
    QStringLiteral(":/zm/schema/seed.sql"),
    QStringLiteral(":/zm/schema/demo.sql"),
};

// What the client sends as UsuarioSenha: MD5 of the upper-cased password's UTF-8 bytes.
QString passwordDigest(const QString& password)
{
    // Example: "abc" and "ABC" both become "ABC", whose MD5 is written as 32 upper-case hex
    // digits, so the stored digest does not depend on the case typed.
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toUpper().toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

// Opens the finished file read-write without the create flag, so a missing file fails here instead
// of yielding an empty database.
void setAdministratorPassword(const QString& databaseFile, const QString& password)
{
    sqlite3* db = nullptr;
    // sqlite3_open_v2 can hand back a handle even when it fails; its message is read before the
    // handle is closed.
    if (sqlite3_open_v2(databaseFile.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        throw mv::EDatabaseError(QStringLiteral("Não foi possível abrir %1: %2").arg(databaseFile, why));
    }
    // Every way out of this block closes the handle, a throw from registerFunctions or from the
    // statement included.
    try {
        srv::sql::registerFunctions(db);
        srv::db::Statement update(db, QStringLiteral("UPDATE CSENHA SET SENHA = ?1 WHERE COD_EMPRESA = 1 AND "
                                                     "SUPER_USUARIO = 1 AND NOME = 'ADMIN'"));
        update.bind(1, passwordDigest(password));
        update.step();
        // Zero changed rows and several changed rows both fail, so the password lands on exactly
        // one administrator row.
        if (sqlite3_changes(db) != 1)
            throw mv::EDatabaseError(QStringLiteral("O administrador ADMIN não está nos dados iniciais."));
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

// Removes the database together with SQLite's side files; QFile::remove just returns false for a
// file that is not there.
void removeDatabaseFiles(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zm-demodb"));
    // Silences info-level output of the zm categories so that stderr carries only this tool's own
    // messages.
    QLoggingCategory::setFilterRules(QStringLiteral("zm.*.info=false"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Cria o banco de demonstração do servidor substituto; "
                                                    "a senha do administrador vem da entrada padrão."));
    parser.addHelpOption();
    const QCommandLineOption databaseOpt(QStringLiteral("database"), QStringLiteral("Arquivo SQLite a criar."),
                                         QStringLiteral("file"));
    parser.addOption(databaseOpt);
    parser.process(app);

    const QString target = parser.value(databaseOpt);
    if (target.isEmpty()) {
        std::fprintf(stderr, "zm-demodb: informe --database <arquivo>.\n");
        return 2;
    }
    // An existing target is never touched; exit code 2 marks bad input, while 1 marks a failure
    // during the build.
    if (QFileInfo::exists(target)) {
        std::fprintf(stderr, "zm-demodb: o arquivo %s já existe; nada foi alterado.\n", target.toLocal8Bit().constData());
        return 2;
    }
    std::string line;
    std::getline(std::cin, line);
    // Only the first line is read, and surrounding white space is trimmed, so a trailing carriage
    // return does not become part of the password.
    const QString password = QString::fromStdString(line).trimmed();
    if (password.isEmpty()) {
        std::fprintf(stderr, "zm-demodb: a senha do administrador (entrada padrão) está vazia.\n");
        return 2;
    }

    // The database is built under "<target>.novo"; leftovers from an earlier failed run are
    // removed first.
    const QString building = target + QStringLiteral(".novo");
    removeDatabaseFiles(building);
    try {
        {
            // The inner scope destroys the DataService before the file is reopened for the
            // password and renamed.
            const srv::DataService created(building, kScripts);
        }
        setAdministratorPassword(building, password);
        if (!QFile::rename(building, target))
            throw mv::Exception(QStringLiteral("Não foi possível renomear %1 para %2.").arg(building, target));
    } catch (const mv::Exception& e) {
        removeDatabaseFiles(building);
        std::fprintf(stderr, "zm-demodb: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    // The finished file is limited to owner read and write, since it holds the administrator's
    // password digest.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    std::fprintf(stderr, "zm-demodb: banco de demonstração criado em %s\n", target.toLocal8Bit().constData());
    return 0;
}
