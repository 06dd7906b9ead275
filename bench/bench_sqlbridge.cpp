// The SQL bridge's costs: translating a long dashboard statement, and text search with the
// case-insensitive collation and LIKE against SQLite's own (ASCII-only) ones over 100,000 rows.
// Prints the times and the ratios.

#include "BestOf.h"
#include "SqlTranslator.h"
#include "SqliteFunctions.h"

#include <QRandomGenerator>
#include <cstdio>
#include <sqlite3.h>

using bench::bestOf;

namespace {

// On any SQLite error this prints the message and ends the process with status 1, so no later
// figure runs on a half-built table.
void exec(sqlite3* db, const QString& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err);
        std::exit(1);
    }
}

// Returns column 0 of the first row as an integer, or -1 when no row comes back; each query below
// is a count(*), so one step gives the answer.
qint64 count(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
}

} // namespace

int main()
{
    const QString statement = QStringLiteral(
        "select top 30 TPRO_PRO.COD_EMPRESA, TPRO_PRO.SEQ, CONVERT(VARCHAR(8), TOS.DT_PREVISTA, 3) AS DT_ENTREGA, "
        "'Finalizado em: ' + CONVERT(VARCHAR(10), TOS.DT_APROVACAO, 103) + ' Parado há: ' + "
        "CAST(DATEDIFF(DAY, TKPI_OS_AUX.PCP_DT_INICIO_MINIMO, GETDATE()) AS VARCHAR(10)) + ' dias' AS INFO, "
        "case when (TOS.DT_PREVISTA > GETDATE()) then 'Não' else 'Sim' end AS SERVICO_ATRASADO "
        "FROM TPRO_PRO INNER JOIN TOS ON TOS.COD_EMPRESA = TPRO_PRO.COD_EMPRESA AND TOS.CODIGO = TPRO_PRO.COD_OS "
        "LEFT JOIN TKPI_OS_AUX ON TKPI_OS_AUX.COD_EMPRESA = TPRO_PRO.COD_EMPRESA AND TKPI_OS_AUX.COD_OS = TPRO_PRO.COD_OS "
        "WHERE ((coalesce(TKPI_OS_AUX.PCP_DT_INICIO_MINIMO, 0) > 1000) and (TKPI_OS_AUX.PCP_DT_INICIO_MINIMO < GETDATE())) "
        "AND NOT EXISTS (SELECT 1 FROM TAPONTA_ABERTO WHERE TAPONTA_ABERTO.COD_BARR = TPRO_PRO.CODIGO) "
        "AND CAST(TOS.DT_ENTRADA AS date) > '16/01/2024' ORDER BY TPRO_PRO.SEQ DESC");
    // Each timed call runs 2000 translations, so microseconds per statement = ms × 1000 / 2000;
    // for example, 30 ms gives 15 us.
    const int translations = 2000;
    const double translateMs = bestOf(5, [&] {
        for (int i = 0; i < translations; ++i)
            srv::sql::translate(statement);
    });
    std::printf("translate: %.1f us per statement (%lld characters)\n", translateMs * 1000.0 / translations,
                qlonglong(statement.size()));

    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    // Registered before the table is created, because the NOME column declares the UNICASE
    // collation.
    srv::sql::registerFunctions(db);
    // NOME and PLAIN hold the same text, and only NOME uses UNICASE, so each pair of queries below
    // differs only in collation.
    exec(db, QStringLiteral("CREATE TABLE T (K INTEGER PRIMARY KEY, NOME VARCHAR(60) COLLATE UNICASE, PLAIN VARCHAR(60))"));
    // The fixed seed gives the same 100,000 names on every run.
    QRandomGenerator rng(42);
    // All inserts go in one transaction rather than one commit per row.
    exec(db, QStringLiteral("BEGIN"));
    sqlite3_stmt* ins = nullptr;
    // ?2 is bound once and fills both NOME and PLAIN.
    sqlite3_prepare_v2(db, "INSERT INTO T (K, NOME, PLAIN) VALUES (?1, ?2, ?2)", -1, &ins, nullptr);
    // Eight syllables mixing case and accents; bounded(8) picks an index from 0 to 7, six times
    // per name.
    static const char16_t* syllables[] = {u"ma", u"ção", u"TE", u"rio", u"ÁR", u"ze", u"lu", u"QUI"};
    for (int k = 0; k < 100000; ++k) {
        QString name;
        for (int i = 0; i < 6; ++i)
            name += QString::fromUtf16(syllables[rng.bounded(8)]);
        const QByteArray u = name.toUtf8();
        sqlite3_bind_int(ins, 1, k);
        // SQLITE_TRANSIENT makes SQLite take its own copy, because u is destroyed at the end of
        // each iteration.
        sqlite3_bind_text(ins, 2, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    exec(db, QStringLiteral("COMMIT"));

    qint64 hits = 0;
    // LIKE over the UNICASE column against GLOB over the binary one; GLOB is case-sensitive, hence
    // the lower-case pattern. Only the LIKE hit count is kept.
    const double likeMs = bestOf(5, [&] { hits = count(db, "SELECT count(*) FROM T WHERE NOME LIKE '%ção%rio%'"); });
    const double globMs = bestOf(5, [&] { count(db, "SELECT count(*) FROM T WHERE PLAIN GLOB '*ção*rio*'"); });
    std::printf("like over 100000 rows: %.1f ms (%lld hits); SQLite's GLOB %.1f ms; ratio %.2f\n", likeMs,
                qlonglong(hits), globMs, likeMs / globMs);
    // The UNICASE column is compared against an upper-case literal, and the binary column against
    // a lower-case one.
    const double eqMs = bestOf(5, [&] { count(db, "SELECT count(*) FROM T WHERE NOME = 'MAÇÃOTERIOÁRZELU'"); });
    const double eqPlainMs = bestOf(5, [&] { count(db, "SELECT count(*) FROM T WHERE PLAIN = 'maçãoterioárzelu'"); });
    std::printf("= with UNICASE: %.1f ms; binary: %.1f ms; ratio %.2f\n", eqMs, eqPlainMs, eqMs / eqPlainMs);
    // The sort is wrapped in count(*) so that a single row comes back.
    const double sortMs = bestOf(3, [&] { count(db, "SELECT count(*) FROM (SELECT NOME FROM T ORDER BY NOME)"); });
    const double sortPlainMs = bestOf(3, [&] { count(db, "SELECT count(*) FROM (SELECT PLAIN FROM T ORDER BY PLAIN)"); });
    std::printf("sort with UNICASE: %.1f ms; binary: %.1f ms; ratio %.2f\n", sortMs, sortPlainMs, sortMs / sortPlainMs);
    sqlite3_close(db);
    return 0;
}
