// The dialect translator on arbitrary text: it either translates or raises ETranslateError.
// What it accepts is prepared and run (with a bounded number of steps) on an in-memory
// database with the schema, so the functions and collation it relies on meet odd values too.

#include "SqlScript.h"
#include "SqlTranslator.h"
#include "SqliteFunctions.h"

#include <QDir>
#include <QFileInfo>
#include <cstdint>
#include <cstdlib>
#include <sqlite3.h>

namespace {

int& progressSteps()
{
    static int steps = 0;
    return steps;
}

sqlite3* database()
{
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        if (sqlite3_open(":memory:", &d) != SQLITE_OK)
            std::abort();
        srv::sql::registerFunctions(d);
        const QDir dir(QStringLiteral(ZM_SOURCE_DIR "/server/schema"));
        srv::sql::executeScriptFile(d, dir.filePath(QStringLiteral("schema.sql")));
        srv::sql::executeScriptFile(d, dir.filePath(QStringLiteral("internal.sql")));
        srv::sql::executeScriptFile(d, dir.filePath(QStringLiteral("seed.sql")));
        sqlite3_progress_handler(d, 1000, [](void* steps) { return ++*static_cast<int*>(steps) > 200 ? 1 : 0; },
                                 &progressSteps());
        return d;
    }();
    return db;
}

const srv::sql::SchemaCatalogue& catalogue()
{
    static const srv::sql::SchemaCatalogue c = [] {
        srv::sql::SchemaCatalogue cat;
        cat.loadFrom(database());
        return cat;
    }();
    return c;
}

// The printed statement never holds a comment opener outside its quoted texts and names: one
// would cut the rest of the statement away.
bool opensComment(const QString& sql)
{
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"')
            quote = c;
        else if (i + 1 < sql.size() && ((c == u'-' && sql[i + 1] == u'-') || (c == u'/' && sql[i + 1] == u'*')))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QString out;
    try {
        out = srv::sql::translate(sql, &catalogue());
    } catch (const srv::sql::ETranslateError&) {
        return 0;
    }
    if (out.isEmpty() || opensComment(out))
        std::abort();

    sqlite3* db = database();
    sqlite3_exec(db, "SAVEPOINT fuzz", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = out.toUtf8();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, &tail) == SQLITE_OK && st) {
        // the translation is one statement: nothing may follow it
        if (tail && *tail)
            std::abort();
        progressSteps() = 0;
        for (int rows = 0; rows < 100 && sqlite3_step(st) == SQLITE_ROW; ++rows) {
        }
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "ROLLBACK TO fuzz; RELEASE fuzz", nullptr, nullptr, nullptr);
    return 0;
}
