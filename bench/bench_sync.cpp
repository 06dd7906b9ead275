// What synchronous=FULL costs a writer: small write transactions (BEGIN IMMEDIATE, one insert,
// COMMIT) in WAL mode on a file in the current folder, with synchronous=NORMAL (the floor: a
// commit may be lost on power failure) and FULL (the server's: it survives), taken in turns.
// Prints min, median and max per commit and the ratio of the medians; a FULL commit's median over
// its target makes the benchmark exit non-zero.

#include "Figures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <vector>

using bench::Figures;
using bench::figures;

namespace {

constexpr int kRuns = 7;
constexpr int kCommits = 100;
constexpr double kTargetFullMs = 25.0; // per commit, median

void exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err);
        std::exit(1);
    }
}

/// Milliseconds per commit of one run.
double run(sqlite3* db, sqlite3_stmt* insert)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kCommits; ++i) {
        exec(db, "BEGIN IMMEDIATE");
        sqlite3_bind_int(insert, 1, i);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        exec(db, "COMMIT");
    }
    return double(t.nsecsElapsed()) / 1e6 / kCommits;
}

} // namespace

int main()
{
    QTemporaryDir dir(QDir::current().filePath(QStringLiteral("bench-sync-XXXXXX")));
    if (!dir.isValid())
        return 1;
    sqlite3* dbs[2] = {nullptr, nullptr};
    sqlite3_stmt* inserts[2] = {nullptr, nullptr};
    const char* modes[2] = {"PRAGMA synchronous=NORMAL", "PRAGMA synchronous=FULL"};
    for (int m = 0; m < 2; ++m) {
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("sync%1.db").arg(m)));
        sqlite3_open(path.constData(), &dbs[m]);
        exec(dbs[m], "PRAGMA journal_mode=WAL");
        exec(dbs[m], modes[m]);
        exec(dbs[m], "CREATE TABLE T (N INTEGER, TEXTO TEXT)");
        sqlite3_prepare_v2(dbs[m], "INSERT INTO T VALUES (?1, 'uma linha de tamanho comum para um cadastro')", -1,
                           &inserts[m], nullptr);
        run(dbs[m], inserts[m]); // warm-up
    }
    std::vector<double> times[2];
    for (int r = 0; r < kRuns; ++r) {
        for (int m = 0; m < 2; ++m)
            times[m].push_back(run(dbs[m], inserts[m]));
    }
    for (int m = 0; m < 2; ++m) {
        sqlite3_finalize(inserts[m]);
        sqlite3_close(dbs[m]);
    }
    const Figures normal = figures(times[0]);
    const Figures full = figures(times[1]);
    std::printf("commit, synchronous=NORMAL (floor): min %.3f  median %.3f  max %.3f ms\n", normal.min, normal.median,
                normal.max);
    std::printf("commit, synchronous=FULL:           min %.3f  median %.3f  max %.3f ms  (target median <= %.0f ms)\n",
                full.min, full.median, full.max, kTargetFullMs);
    std::printf("FULL / NORMAL (medians): %.2fx\n", full.median / std::max(normal.median, 1e-6));
    return full.median <= kTargetFullMs ? 0 : 1;
}
