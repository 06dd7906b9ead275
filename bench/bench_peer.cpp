// The program's read and write paths against a peer: PostgreSQL 15 through libpq, on the same
// tables, measured in turns in one run. The stand-in server runs in a process of its own, as
// users run it; PostgreSQL in a private cluster made for the run (a temporary folder, a free
// loopback port, a generated password, an unprivileged user). Figures:
//   1. open 10,000 x 20 into a dataset vs libpq binary results turned into typed columns (and
//      vs sqlite3 stepping the same SELECT in this process);
//   2. a one-row key lookup, wall time and client CPU per call, vs a libpq prepared statement
//      (neither over it);
//   3. an apply of 1 + 100 + 1,000 nested inserts vs the same inserts pipelined through libpq in
//      one transaction.
// Skips (exit 0, saying so) where PostgreSQL 15 or libpq is not installed; exits 1 when a
// figure is over its target.

#include "Figures.h"
#include "WireTables.h"

#include "DataSet.h"
#include "HeapTuning.h"
#include "ProviderConnection.h"
#include "Server.h"
#include "Socket.h"
#include "SqlConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QtEndian>
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <functional>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifdef ZM_HAVE_LIBPQ
#include <libpq-fe.h>
#endif

using namespace wire;

namespace {

// Folder of the PostgreSQL 15 programs. main skips the run when initdb or pg_ctl in it is not
// executable, and Cluster runs both from here.
const QString kPgBin = QStringLiteral("/usr/lib/postgresql/15/bin");

#ifdef ZM_HAVE_LIBPQ

// Set by report and by the row check of the open figure. Once true it stays true, and run turns it
// into exit status 1.
bool g_over = false;

void report(const char* what, double value, double floor, const char* unit, double target)
{
    // Example: the program at 9 ms against a peer at 10 ms gives 0.9, which passes a target of
    // 0.9. The test is written as !(ratio <= target) so that a NaN ratio, from 0/0, also counts as
    // over. A zero peer time with a nonzero value gives infinity, which is over too.
    const double ratio = value / floor;
    g_over = g_over || !(ratio <= target);
    std::printf("%-46s %9.3f %s   peer %9.3f %s   ratio %5.2f  (target <= %.1f) %s\n", what, value, unit, floor, unit,
                ratio, target, ratio <= target ? "ok" : "OVER");
}

void printFigures(const char* what, const std::vector<double>& v, const char* unit)
{
    // min, median and max come from bench::figures over all samples of one contender.
    const bench::Figures f = bench::figures(v);
    std::printf("  %-44s min %.3f / median %.3f / max %.3f %s\n", what, f.min, f.median, f.max, unit);
}

double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // User plus system CPU of the whole process, so libpq's client work and the program's both
    // count. Seconds become milliseconds and microseconds are divided by 1,000. For example, 1 s
    // and 500,000 us give 1,500 ms.
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

quint16 freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // sin_port is left zero by the value-initialisation of a, so binding asks the kernel for any
    // free loopback port. getsockname then reads back which one it gave. The socket is closed
    // before the port number is handed to PostgreSQL.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

// ---- the stand-in server, in a child process made before any thread exists ----

/// The child: makes the database, serves it and writes "port fingerprint" to `ready`; stops when
/// `stop` reaches its end (the parent closed it or died).
[[noreturn]] void serveInChild(const QString& dir, int stop, int ready)
{
    // Info logging is quieted twice: through the environment, read as Qt starts, and through the
    // filter rules set once the application object exists.
    qputenv("QT_LOGGING_RULES", "*.info=false");
    int argc = 1;
    char name[] = "bench_peer_server";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false"));
    const QString dbFile = QDir(dir).filePath(QStringLiteral("bench.sqlite"));
    // The database file lives in the shared temporary folder. run later opens the same file
    // read-only to copy its tables into PostgreSQL.
    createBenchDatabase(dbFile);
    srv::Server server(benchSettings(dir, dbFile), benchBackend(dbFile));
    server.start();
    // One line, "port fingerprint\n". main splits it at the space and passes both parts to run,
    // which trusts the server by that fingerprint.
    const QByteArray line = QByteArray::number(server.tcpPort()) + ' ' + server.certificateFingerprint().toLatin1() + '\n';
    // A short write exits with status 2. The parent then reads no complete two-part line and
    // reports that the server did not start.
    if (::write(ready, line.constData(), std::size_t(line.size())) != line.size())
        ::_exit(2);
    ::close(ready);
    char c;
    // Blocks until end of file, which comes only when every write end of the stop pipe is closed.
    // main closes its end after run, and the child's own copy was closed right after fork. Any
    // byte written would just be consumed.
    while (::read(stop, &c, 1) > 0) {
    }
    // _exit rather than a return, so the copy of the parent's state made by fork runs no exit
    // handlers or static destructors in the child.
    server.stop();
    ::_exit(0);
}

// ---- the private PostgreSQL cluster ----

class Cluster {
public:
    // m_dir is the run's temporary folder. The cluster's data, its TLS files and the password file
    // all go below it.
    Cluster(const QString& dir) : m_dir(dir) {}
    ~Cluster()
    {
        // Only a cluster that start brought up is stopped. Fast mode ends open sessions, and -w
        // waits until the server is down, so main can remove the folder afterwards.
        if (m_started)
            run({kPgBin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), data(), QStringLiteral("-m"),
                 QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
    }

    /// initdb and start; false with a line on stderr when it cannot.
    bool start()
    {
        m_port = freePort();
        // 24 characters, each picked by the system generator from the 56 of the literal below.
        QByteArray pw(24, Qt::Uninitialized);
        for (char& c : pw)
            c = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789"[QRandomGenerator::system()->bounded(56)];
        m_password = QString::fromLatin1(pw);
        const QString pwFile = QDir(m_dir).filePath(QStringLiteral("pw"));
        QFile f(pwFile);
        // The password file must be complete before initdb reads it through --pwfile, so a short
        // write gives up.
        if (!f.open(QIODevice::WriteOnly) || f.write(pw + '\n') != pw.size() + 1)
            return false;
        f.close();
        // Owner-only permissions on the file that holds the password.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!QDir(m_dir).mkdir(QStringLiteral("pg")) || !QDir(m_dir).mkdir(QStringLiteral("tls")))
            return false;
        // TLS as the program's connections have it: a certificate of its own, TLS 1.3 only.
        const QString cert = QDir(m_dir).filePath(QStringLiteral("tls/server.crt"));
        const QString key = QDir(m_dir).filePath(QStringLiteral("tls/server.key"));
        // The certificate and key are made before the chown below, so the unprivileged owner can
        // read them.
        mv::net::makeSelfSignedCertificate(cert, key, QStringLiteral("127.0.0.1"));
        // The server refuses to run as root: the cluster belongs to an unprivileged user.
        if (::geteuid() == 0) {
            // As root, the cluster's files go to postgres or, failing that, to nobody. Every
            // program is then run through runuser as that user (see run).
            const passwd* pw = ::getpwnam("postgres");
            if (!pw)
                pw = ::getpwnam("nobody");
            if (!pw) {
                std::fprintf(stderr, "bench_peer: no unprivileged user to run PostgreSQL as\n");
                return false;
            }
            m_user = QString::fromLocal8Bit(pw->pw_name);
            ::chmod(QFile::encodeName(m_dir).constData(), 0711);
            // data() already exists, made above, so initdb fills a folder that this user owns.
            for (const QString& p : {pwFile, data(), QDir(m_dir).filePath(QStringLiteral("tls")), cert, key})
                if (::chown(QFile::encodeName(p).constData(), pw->pw_uid, pw->pw_gid) != 0)
                    return false;
        }
        // initdb makes the superuser zmbench with the generated password and scram-sha-256 for
        // every connection. --no-sync only skips flushing the new files at init, not the server's
        // later commits.
        if (!run({kPgBin + QStringLiteral("/initdb"), QStringLiteral("-D"), data(), QStringLiteral("-U"),
                  QStringLiteral("zmbench"), QStringLiteral("--pwfile=") + pwFile, QStringLiteral("-A"),
                  QStringLiteral("scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--locale=C"), QStringLiteral("--no-sync")}))
            return false;
        // Removed once initdb has read it. From here on the password lives only in m_password, for
        // conninfo.
        QFile::remove(pwFile);
        // Sockets only on loopback and in the cluster's own folder; commits durable as the
        // stand-in's (fsync and synchronous_commit stay on).
        const QString options = QStringLiteral("-p %1 -c listen_addresses=127.0.0.1 -k %2 -c shared_buffers=128MB "
                                               "-c ssl=on -c ssl_cert_file=%3 -c ssl_key_file=%4 "
                                               "-c ssl_min_protocol_version=TLSv1.3")
                                    .arg(m_port)
                                    .arg(data(), cert, key);
        // The first arg fills %1 with the port, and the second call fills %2, %3 and %4 with the
        // data folder, certificate and key. -k puts the Unix socket in the data folder. -w waits
        // until the server accepts connections, and the log goes to a file inside the data folder.
        if (!run({kPgBin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), data(), QStringLiteral("-o"), options,
                  QStringLiteral("-l"), QDir(data()).filePath(QStringLiteral("log")), QStringLiteral("-w"),
                  QStringLiteral("start")}))
            return false;
        // Set only after pg_ctl start succeeded, so the destructor stops only a cluster that was
        // started.
        m_started = true;
        return true;
    }

    /// Inside TLS, as the program's own connections always are; `tls` false: in the clear.
    QByteArray conninfo(bool tls = true) const
    {
        // sslmode=require insists on TLS but does not verify the certificate. disable gives the
        // plain connection used for the in-the-clear figures. dbname postgres is the database
        // initdb always makes.
        return QStringLiteral("host=127.0.0.1 port=%1 user=zmbench dbname=postgres password=%2 sslmode=%3")
            .arg(m_port)
            .arg(m_password, tls ? QStringLiteral("require") : QStringLiteral("disable"))
            .toUtf8();
    }

private:
    QString data() const { return QDir(m_dir).filePath(QStringLiteral("pg")); }

    bool run(QStringList args) const
    {
        // With a user set, the command becomes "runuser -u user -- program args". Otherwise the
        // first element is taken off as the program.
        if (!m_user.isEmpty())
            args = QStringList{QStringLiteral("-u"), m_user, QStringLiteral("--")} + args;
        const QString program = m_user.isEmpty() ? args.takeFirst() : QStringLiteral("runuser");
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(m_dir);
        p.start(program, args);
        // Waits up to 120 s. A timeout, a crash or a nonzero exit each prints the command line and
        // its merged output, then returns false.
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "bench_peer: %s failed:\n%s\n", qPrintable(args.join(QLatin1Char(' '))),
                         p.readAll().constData());
            return false;
        }
        return true;
    }

    QString m_dir;
    QString m_user;
    QString m_password;
    quint16 m_port = 0;
    bool m_started = false;
};

// ---- the libpq client ----

void pgCheck(PGresult* r, PGconn* c, ExecStatusType want)
{
    // Frees the result on both paths, so callers can pass results straight from PQexec and the
    // like. On a mismatch the connection's last error message is thrown.
    if (PQresultStatus(r) != want) {
        const QByteArray why = PQerrorMessage(c);
        PQclear(r);
        throw mv::EDatabaseError(QString::fromUtf8(why));
    }
    PQclear(r);
}

void pgExec(PGconn* c, const char* sql)
{
    pgCheck(PQexec(c, sql), c, PGRES_COMMAND_OK);
}

/// The value of a binary result cell as the program's packets carry it.
QVariant pgValue(const PGresult* r, int row, int col)
{
    // SQL NULL becomes an invalid QVariant.
    if (PQgetisnull(r, row, col))
        return {};
    // Binary results are in network byte order, hence the qFromBigEndian reads. The case is chosen
    // by the column's type OID.
    const char* p = PQgetvalue(r, row, col);
    switch (PQftype(r, col)) {
    case 23: // int4
        return int(qFromBigEndian<qint32>(p));
    case 20: // int8
        return qlonglong(qFromBigEndian<qint64>(p));
    case 21: // int2
        return int(qFromBigEndian<qint16>(p));
    case 701: { // float8
        // float8 is read as 64 bits, byte-swapped, then copied bit for bit into a double.
        const quint64 bits = qFromBigEndian<quint64>(p);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    case 16: // bool
        return *p != 0;
    case 1114: { // timestamp: microseconds since 2000-01-01
        const qint64 us = qFromBigEndian<qint64>(p);
        // Floor division by a day of microseconds. Example: -1 us gives days 0 and rest -1, which
        // is corrected to days -1 and rest 86,399,999,999, that is 1999-12-31 23:59:59.999.
        qint64 days = us / 86400000000ll;
        qint64 rest = us % 86400000000ll;
        if (rest < 0) {
            rest += 86400000000ll;
            --days;
        }
        // rest / 1000 drops the sub-millisecond digits. The most it can reach, 86,399,999 ms, fits
        // an int.
        return mv::data::naiveDateTime(QDate(2000, 1, 1).addDays(days), QTime::fromMSecsSinceStartOfDay(int(rest / 1000)));
    }
    default: // text, varchar
        // Any other type is taken as UTF-8 text of the cell's stated length.
        return QString::fromUtf8(p, PQgetlength(r, row, col));
    }
}

using Rows = std::vector<std::vector<QVariant>>;

Rows pgRows(const PGresult* r)
{
    // One inner vector per row, filled by pgValue column by column, in result order.
    Rows rows(std::size_t(PQntuples(r)));
    const int cols = PQnfields(r);
    for (int i = 0; i < int(rows.size()); ++i) {
        std::vector<QVariant>& row = rows[std::size_t(i)];
        row.reserve(std::size_t(cols));
        for (int c = 0; c < cols; ++c)
            row.push_back(pgValue(r, i, c));
    }
    return rows;
}

Rows pgFetch(PGconn* c, const char* sql)
{
    // No parameters. The final 1 asks for binary results, which pgValue expects.
    PGresult* r = PQexecParams(c, sql, 0, nullptr, nullptr, nullptr, nullptr, 1);
    // pgCheck throws on any status other than PGRES_TUPLES_OK and frees the result.
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        pgCheck(r, c, PGRES_TUPLES_OK);
        return {};
    }
    Rows rows = pgRows(r);
    PQclear(r);
    return rows;
}

/// A result held as the dataset holds its rows: a column of its own type per field (integers,
/// doubles, timestamps as milliseconds of the naive value, texts decoded into one UTF-16 arena)
/// and a null bitmap.
struct TypedResult {
    // The type decides which vector is filled. doubles holds float8, spans into chars hold text,
    // and ints holds every other handled type. nulls has one bit per row, set for NULL cells.
    struct Column {
        Oid type = 0;
        std::vector<qint64> ints;
        std::vector<double> doubles;
        std::vector<char16_t> chars;
        // Each span is (offset, length), in UTF-16 units into chars.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
        std::vector<std::uint64_t> nulls;
    };
    std::vector<Column> columns;
    std::size_t rows = 0;
};

TypedResult pgTyped(const PGresult* r)
{
    TypedResult out;
    // One decoder serves every text cell of the result.
    QStringDecoder utf8(QStringDecoder::Utf8);
    out.rows = std::size_t(PQntuples(r));
    out.columns.resize(std::size_t(PQnfields(r)));
    for (int c = 0; c < int(out.columns.size()); ++c) {
        TypedResult::Column& col = out.columns[std::size_t(c)];
        col.type = PQftype(r, c);
        // One 64-bit word per 64 rows, rounded up: 10,000 rows take 157 words.
        col.nulls.assign((out.rows + 63) / 64, 0);
        // Text means any type other than the six handled below, matching pgValue's default case.
        const bool text = col.type != 23 && col.type != 20 && col.type != 21 && col.type != 701 && col.type != 16
                          && col.type != 1114;
        if (text)
            col.spans.reserve(out.rows);
        else if (col.type == 701)
            col.doubles.reserve(out.rows);
        else
            col.ints.reserve(out.rows);
        for (int i = 0; i < int(out.rows); ++i) {
            const bool null = PQgetisnull(r, i, c);
            // Example: row 70 sets bit 6 of word 1.
            if (null)
                col.nulls[std::size_t(i) >> 6] |= 1ull << (i & 63);
            const char* p = PQgetvalue(r, i, c);
            switch (col.type) {
            // NULL cells still push a zero, so each value vector stays indexed by row.
            case 23: col.ints.push_back(null ? 0 : qFromBigEndian<qint32>(p)); break;
            case 20: col.ints.push_back(null ? 0 : qFromBigEndian<qint64>(p)); break;
            case 21: col.ints.push_back(null ? 0 : qFromBigEndian<qint16>(p)); break;
            case 16: col.ints.push_back(null ? 0 : *p != 0); break;
            case 701: {
                double d = 0;
                if (!null) {
                    const quint64 bits = qFromBigEndian<quint64>(p);
                    std::memcpy(&d, &bits, sizeof d);
                }
                col.doubles.push_back(d);
                break;
            }
            case 1114: // microseconds since 2000-01-01 to milliseconds since 1970-01-01
                // Example: 0 us, midnight of 2000-01-01, becomes 946,684,800,000 ms since 1970.
                col.ints.push_back(null ? 0 : qFromBigEndian<qint64>(p) / 1000 + 946684800000ll);
                break;
            default: {
                const std::uint32_t offset = std::uint32_t(col.chars.size());
                const int bytes = null ? 0 : PQgetlength(r, i, c);
                // Example: a 6-byte cell holding four characters, two of them two bytes long,
                // grows the arena by 6 units. The decoder writes 4 units, and the arena is then
                // cut back by 2.
                col.chars.resize(offset + std::size_t(bytes)); // UTF-16 never needs more units than UTF-8 bytes
                char16_t* end = reinterpret_cast<char16_t*>(
                    utf8.appendToBuffer(reinterpret_cast<QChar*>(col.chars.data() + offset), QByteArrayView(p, bytes)));
                const std::uint32_t length = std::uint32_t(end - (col.chars.data() + offset));
                col.chars.resize(offset + length);
                // NULL text cells get an empty span at the current end of the arena.
                col.spans.emplace_back(offset, length);
            }
            }
        }
    }
    return out;
}

/// A plain C client's read: every cell's bytes looked at once, nothing converted.
std::size_t pgTouch(const PGresult* r)
{
    std::size_t sum = 0;
    const int rows = PQntuples(r), cols = PQnfields(r);
    for (int i = 0; i < rows; ++i)
        for (int c = 0; c < cols; ++c)
            if (!PQgetisnull(r, i, c))
                sum += std::size_t(PQgetlength(r, i, c)) + std::size_t(std::uint8_t(*PQgetvalue(r, i, c)));
    return sum;
}

/// Copies a table of the stand-in's database into PostgreSQL, with the same types.
void pgLoad(PGconn* c, sqlite3* db, const char* table)
{
    QByteArray columns(kColumns);
    columns.replace("INTEGER", "integer").replace("DOUBLE", "double precision").replace("DATETIME", "timestamp");
    pgExec(c, QByteArray(QByteArray("CREATE TABLE ") + table + " (" + columns + ")").constData());
    // COPY in text format: a tab between fields, \N for NULL and a newline after each row, as the
    // loop below builds them.
    pgCheck(PQexec(c, QByteArray(QByteArray("COPY ") + table + " FROM STDIN").constData()), c, PGRES_COPY_IN);
    sqlite3_stmt* st = nullptr;
    // Rows come from the SQLite file in its own row order. sqlite3_column_text renders each value
    // as text for COPY.
    check(sqlite3_prepare_v2(db, QByteArray(QByteArray("SELECT * FROM ") + table).constData(), -1, &st, nullptr), db);
    QByteArray line;
    while (sqlite3_step(st) == SQLITE_ROW) {
        line.clear();
        for (int i = 0, n = sqlite3_column_count(st); i < n; ++i) {
            if (i)
                line += '\t';
            if (sqlite3_column_type(st, i) == SQLITE_NULL)
                line += "\\N";
            else
                line += reinterpret_cast<const char*>(sqlite3_column_text(st, i)); // no tabs or backslashes
        }
        line += '\n';
        // PQputCopyData returns 1 when the data was queued. Anything else throws with the
        // connection's error.
        if (PQputCopyData(c, line.constData(), int(line.size())) != 1)
            throw mv::EDatabaseError(QString::fromUtf8(PQerrorMessage(c)));
    }
    sqlite3_finalize(st);
    // Ending the copy makes the server report COPY's own outcome, which PQgetResult fetches next.
    PQputCopyEnd(c, nullptr);
    pgCheck(PQgetResult(c), c, PGRES_COMMAND_OK);
    // ANALYZE gives the planner row statistics for the new table before any figure runs.
    pgExec(c, QByteArray(QByteArray("ANALYZE ") + table).constData());
}

/// The same 1 + 100 + 1,000 inserts as treeDelta, pipelined in one transaction.
void pgApply(PGconn* c, int id)
{
    if (PQenterPipelineMode(c) != 1)
        throw mv::EDatabaseError(QStringLiteral("libpq: no pipeline mode"));
    // v holds up to six values, as many as ins_dd takes. All parameters and results are in text
    // format.
    auto send = [c](const char* stmt, std::initializer_list<QByteArray> values) {
        const char* v[6];
        int i = 0;
        for (const QByteArray& b : values)
            v[i++] = b.constData();
        if (PQsendQueryPrepared(c, stmt, i, v, nullptr, nullptr, 0) != 1)
            throw mv::EDatabaseError(QString::fromUtf8(PQerrorMessage(c)));
    };
    // BEGIN and COMMIT are queued into the same pipeline as the inserts. All 1,101 inserts
    // therefore share one transaction and one wait for results.
    PQsendQueryParams(c, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0);
    const QByteArray m = QByteArray::number(id);
    send("ins_m", {m, "MESTRE"});
    // Keys: the master id, then detail o from 1 to 100, then 10 sub-details p per detail. That
    // makes 1 + 100 + 100 x 10 = 1,101 rows.
    for (int o = 1; o <= 100; ++o) {
        const QByteArray od = QByteArray::number(o);
        send("ins_d", {m, od, "ORDEM " + od, "2.5"});
        for (int p = 1; p <= 10; ++p) {
            const QByteArray pd = QByteArray::number(p);
            send("ins_dd", {m, od, pd, "FRESAR", "1.25", pd});
        }
    }
    PQsendQueryParams(c, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0);
    // The sync marks the end of the batch and flushes it. Its PGRES_PIPELINE_SYNC result ends the
    // read loop below.
    PQpipelineSync(c);
    QByteArray failure;
    for (;;) {
        PGresult* r = PQgetResult(c);
        if (!r)
            continue; // between the results of two statements
        const ExecStatusType s = PQresultStatus(r);
        // Only the first error is kept. Once a statement fails, libpq reports the later statements
        // of the pipeline as aborted.
        if (s == PGRES_FATAL_ERROR && failure.isEmpty())
            failure = PQresultErrorMessage(r);
        PQclear(r);
        if (s == PGRES_PIPELINE_SYNC)
            break;
    }
    // Pipeline mode can only be left once every result up to the sync has been read.
    PQexitPipelineMode(c);
    if (!failure.isEmpty())
        throw mv::EDatabaseError(QString::fromUtf8(failure));
}

/// Cells that differ between the program's rows and the peer's (both ordered by ID).
int differences(const mv::data::DataPacket& packet, const Rows& rows)
{
    // Returns -1 for different row counts. Otherwise each cell counts once where the program's
    // value and the peer's QVariant are not equal. The row width used is the peer's.
    if (packet.rows.size() != rows.size())
        return -1;
    int diff = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t c = 0; c < rows[i].size(); ++c)
            diff += packet.rows[i].values[c] == rows[i][c] ? 0 : 1;
    return diff;
}

int run(const QString& dir, quint16 port, const QString& fingerprint)
{
    // The cluster lives until run returns. Its destructor stops PostgreSQL before main removes the
    // folder.
    Cluster cluster(dir);
    if (!cluster.start()) {
        std::printf("bench_peer: could not start a PostgreSQL cluster; nothing measured\n");
        return 1;
    }
    PGconn* pg = PQconnectdb(cluster.conninfo().constData());
    // Two connections: pg inside TLS for the figures, and plain in the clear for the side figures.
    PGconn* plain = PQconnectdb(cluster.conninfo(false).constData());
    for (PGconn* c : {pg, plain}) {
        if (PQstatus(c) != CONNECTION_OK) {
            std::printf("bench_peer: libpq could not connect: %s\n", PQerrorMessage(c));
            PQfinish(pg);
            PQfinish(plain);
            return 1;
        }
    }
    // A connection that is not inside TLS stops the run, so like is compared with like.
    if (!PQsslInUse(pg)) {
        std::printf("bench_peer: the libpq connection is not inside TLS\n");
        return 1;
    }
    sqlite3* db = nullptr;
    // Opened read-only: the file belongs to the child's server. Here it is only read, to copy
    // tables and for the in-process sqlite3 figure.
    sqlite3_open_v2(QDir(dir).filePath(QStringLiteral("bench.sqlite")).toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                    nullptr);
    pgLoad(pg, db, "TBENCH");
    pgLoad(pg, db, "TBIG");
    // kTreeTables holds the tree tables' DDL. Only DOUBLE needs renaming for PostgreSQL.
    QByteArray tree(kTreeTables);
    tree.replace("DOUBLE", "double precision");
    pgExec(pg, tree.constData());
    // by_id is prepared on both connections, since the lookup figure runs on each. The inserts are
    // prepared only on pg, where pgApply uses them.
    for (PGconn* c : {pg, plain})
        pgCheck(PQprepare(c, "by_id", "SELECT * FROM TBIG WHERE ID = $1", 1, nullptr), c, PGRES_COMMAND_OK);
    pgCheck(PQprepare(pg, "ins_m", "INSERT INTO TB_M (ID, NOME) VALUES ($1, $2)", 2, nullptr), pg, PGRES_COMMAND_OK);
    pgCheck(PQprepare(pg, "ins_d", "INSERT INTO TB_D (ID_M, ID, TITULO, QTDE) VALUES ($1, $2, $3, $4)", 4, nullptr), pg,
            PGRES_COMMAND_OK);
    pgCheck(PQprepare(pg, "ins_dd",
                      "INSERT INTO TB_DD (ID_M, ID_D, ID, TAREFA, HORAS, COD_MAQUINA) VALUES ($1, $2, $3, $4, $5, $6)", 6,
                      nullptr),
            pg, PGRES_COMMAND_OK);

    mv::net::SqlConnection conn;
    // The program's client connects to the loopback port the child reported.
    conn.params() = mv::net::SqlConnection::buildParams(QStringLiteral("127.0.0.1"), QStringLiteral("tcp/ip"), port,
                                                        kKey, kCustomer, QStringLiteral("BENCH"), benchDigest(), 50);
    // The server is trusted by the fingerprint the child printed.
    conn.setServerTrust(mv::net::TlsTrust{fingerprint, {}});
    conn.open();
    mv::net::ProviderConnection dsp;
    dsp.setServerClassName(QStringLiteral("TSMBench"));
    dsp.setConnection(&conn);

    std::printf("bench_peer: the program (client -> TLS 1.3 loopback -> stand-in server in its own process -> "
                "SQLite) vs libpq -> TLS 1.3 loopback -> PostgreSQL %s (and in the clear, for the record)\n",
                PQparameterStatus(pg, "server_version"));
    // An optional first argument, open, lookup or apply, runs that figure alone. With none, all
    // three run.
    const QString only = QCoreApplication::arguments().value(1);
    auto wanted = [&only](const char* figure) { return only.isEmpty() || only == QLatin1String(figure); };

    // The program reads all of TBENCH (-1) through dspTBENCH, and the peer reads it ordered by ID.
    // Any differing cell marks the run as over.
    if (wanted("open")) {
        // The same rows both ways first: like is compared with like.
        const int diff = differences(dsp.getRecords(QStringLiteral("dspTBENCH"), {}, {}, -1),
                                     pgFetch(pg, "SELECT * FROM TBENCH ORDER BY ID"));
        if (diff != 0) {
            std::printf("  the peer's rows differ from the program's (%d cells)\n", diff);
            g_over = true;
        }
        std::shared_ptr<mv::data::Provider> wide = dsp.provider(QStringLiteral("dspTBENCH"));
        int opened = 0;
        std::size_t fetched = 0;
        // Each call opens a new dataset over the same provider and fetches every row in one
        // packet. opened keeps the count for the check after the loop.
        auto openDataSet = [&] {
            mv::data::DataSet ds;
            ds.setProvider(wide);
            ds.setPacketRecords(-1);
            ds.open();
            opened = ds.recordCount();
        };
        // The peer ends with typed columns, as the dataset does; a plain C client that only looks
        // at each cell's bytes is printed beside it.
        const auto pgResult = [](PGconn* c) {
            // Binary results, as in pgFetch. The check throws before an error result could reach
            // pgTyped.
            PGresult* r = PQexecParams(c, "SELECT * FROM TBENCH", 0, nullptr, nullptr, nullptr, nullptr, 1);
            if (PQresultStatus(r) != PGRES_TUPLES_OK)
                pgCheck(r, c, PGRES_TUPLES_OK);
            return r;
        };
        std::size_t touched = 0;
        // fetched records the typed row count. pgPlainOpen does the same conversion over the clear
        // connection.
        auto pgOpen = [&] {
            PGresult* r = pgResult(pg);
            fetched = pgTyped(r).rows;
            PQclear(r);
        };
        auto pgPlainC = [&] {
            PGresult* r = pgResult(pg);
            touched += pgTouch(r);
            PQclear(r);
        };
        auto pgPlainOpen = [&] {
            PGresult* r = pgResult(plain);
            pgTyped(r);
            PQclear(r);
        };
        auto step = [&] { stepAll(db, "SELECT * FROM TBENCH"); };
        // One untimed run of each first, so the first timed round does not pay for first use.
        openDataSet();
        pgOpen();
        std::vector<double> ours, peer, floor, oursCpu, peerCpu, clear, plainC;
        // Wall time in ms, from nanoseconds. CPU is recorded only where a vector is passed.
        auto timed = [](const std::function<void()>& fn, std::vector<double>& wall, std::vector<double>* cpu) {
            const double c0 = cpuMs();
            QElapsedTimer t;
            t.start();
            fn();
            wall.push_back(double(t.nsecsElapsed()) / 1e6);
            if (cpu)
                cpu->push_back(cpuMs() - c0);
        };
        for (int i = 0; i < 11; ++i) {
            // Each goes first in turn, so that a drifting machine meets them all alike.
            const std::function<void()> order[5] = {[&] { timed(openDataSet, ours, &oursCpu); },
                                                    [&] { timed(pgOpen, peer, &peerCpu); },
                                                    [&] { timed(step, floor, nullptr); },
                                                    [&] { timed(pgPlainOpen, clear, nullptr); },
                                                    [&] { timed(pgPlainC, plainC, nullptr); }};
            // Round i starts at contender i mod 5. For example, round 2 runs them in the order 2,
            // 3, 4, 0, 1.
            for (int k = 0; k < 5; ++k)
                order[(i + k) % 5]();
        }
        // Printed, not failed: the counts only flag a run that read the wrong amount.
        if (opened != WideRows || fetched != std::size_t(WideRows) || touched == 0)
            std::printf("  (opened %d rows, fetched %zu, expected %d)\n", opened, fetched, WideRows);
        printFigures("open, the program", ours, "ms");
        printFigures("open, libpq binary -> typed columns", peer, "ms");
        printFigures("open, libpq, a plain C client (no conversion)", plainC, "ms");
        printFigures("open, sqlite3 stepping in process", floor, "ms");
        printFigures("open, libpq in the clear -> typed columns", clear, "ms");
        printFigures("open, client CPU, the program", oursCpu, "ms");
        printFigures("open, client CPU, libpq", peerCpu, "ms");
        // Targets: the program's median open is at most 0.9 of libpq's typed read, and at most 2.5
        // times sqlite3 stepping in process.
        const double o = bench::figures(ours).median;
        report("open 10,000 x 20 into a dataset vs libpq typed", o, bench::figures(peer).median, "ms", 0.9);
        report("open 10,000 x 20 vs sqlite3 stepping", o, bench::figures(floor).median, "ms", 2.5);
    }

    if (wanted("lookup")) {
        const QString byKey = QStringLiteral("SELECT * FROM TBIG WHERE (TBIG.ID = :Incremento)");
        int key = 1;
        auto ours = [&] {
            // Adding 7919 modulo BigRows, then 1, keeps keys in 1..BigRows and spreads successive
            // lookups over the table. From key 1, the next key is 7920 % BigRows + 1.
            key = (key + 7919) % BigRows + 1;
            // At most one record per packet. Anything but exactly one row throws, which ends the
            // run.
            const mv::data::DataPacket p = dsp.getRecords(
                QStringLiteral("dspTBIG"), byKey, {{QStringLiteral("Incremento"), mv::data::FieldType::Integer, key}}, 1);
            if (p.rows.size() != 1)
                throw mv::EDatabaseError(QStringLiteral("lookup found no row"));
        };
        int pgKey = 1;
        // peer captures target by reference, so switching it later sends the same lookups over the
        // clear connection.
        PGconn* target = pg;
        auto peer = [&] {
            pgKey = (pgKey + 7919) % BigRows + 1;
            // The key goes as a 4-byte big-endian binary parameter (format 1). The final 1 asks
            // for binary results, which pgRows decodes.
            const quint32 be = qToBigEndian<quint32>(quint32(pgKey));
            const char* v[] = {reinterpret_cast<const char*>(&be)};
            const int len[] = {4};
            const int fmt[] = {1};
            PGresult* r = PQexecPrepared(target, "by_id", 1, v, len, fmt, 1);
            const Rows rows = pgRows(r);
            PQclear(r);
            if (rows.size() != 1)
                throw mv::EDatabaseError(QStringLiteral("lookup found no row"));
        };
        constexpr int Batch = 200;
        // Each call's wall time is a sample of its own. CPU is measured over the whole batch and
        // divided by 200, giving one per-call figure per batch.
        auto batch = [&](const std::function<void()>& fn, std::vector<double>& wall, std::vector<double>& cpu) {
            const double c0 = cpuMs();
            for (int i = 0; i < Batch; ++i) {
                QElapsedTimer t;
                t.start();
                fn();
                wall.push_back(double(t.nsecsElapsed()) / 1e6);
            }
            cpu.push_back((cpuMs() - c0) / Batch);
        };
        std::vector<double> oWall, oCpu, pWall, pCpu, sWall, sCpu;
        // 50 untimed lookups on each side warm both paths before measuring.
        for (int i = 0; i < 50; ++i) {
            ours();
            peer();
        }
        for (int round = 0; round < 9; ++round) {
            // The order alternates each round, so neither side always runs first.
            if (round % 2 == 0) {
                batch(ours, oWall, oCpu);
                batch(peer, pWall, pCpu);
            } else {
                batch(peer, pWall, pCpu);
                batch(ours, oWall, oCpu);
            }
        }
        std::vector<double> cWall, cCpu;
        target = plain;
        for (int round = 0; round < 3; ++round)
            batch(peer, cWall, cCpu);
        target = pg;
        // What a bounded spin before sleeping would buy, for the record; off by default.
        mv::net::Socket::setSpinMicros(50);
        for (int round = 0; round < 3; ++round)
            batch(ours, sWall, sCpu);
        // Reset to 0, so later figures run with the default setting.
        mv::net::Socket::setSpinMicros(0);
        printFigures("lookup wall, the program", oWall, "ms");
        printFigures("lookup wall, libpq prepared", pWall, "ms");
        printFigures("lookup client CPU per call, the program", oCpu, "ms");
        printFigures("lookup client CPU per call, libpq", pCpu, "ms");
        printFigures("lookup wall, libpq in the clear", cWall, "ms");
        printFigures("lookup client CPU, libpq in the clear", cCpu, "ms");
        printFigures("lookup wall, the program spinning 50 us", sWall, "ms");
        printFigures("lookup client CPU, the program spinning 50 us", sCpu, "ms");
        // Both targets are 1.0: the program's median wall time and median CPU per call may be no
        // higher than libpq's.
        report("key lookup, wall", bench::figures(oWall).median, bench::figures(pWall).median, "ms", 1.0);
        report("key lookup, client CPU", bench::figures(oCpu).median, bench::figures(pCpu).median, "ms", 1.0);
    }

    if (wanted("apply")) {
        // Zero records are fetched: only the packet's definition is used, to build the deltas.
        const mv::data::PacketDef mDef = dsp.getRecords(QStringLiteral("dspTree"), {}, {}, 0).def;
        constexpr int Runs = 11;
        std::uint64_t ref = 0;
        std::vector<mv::data::Delta> deltas;
        // Runs + 1 deltas are built before timing, so building them is not measured. One is for
        // the warm-up and 11 are for the timed runs, with master ids 1 to 12.
        for (int i = 1; i <= Runs + 1; ++i)
            deltas.push_back(treeDelta(mDef, i, ref));
        int next = 0, pgNext = 0;
        auto ours = [&] {
            // next walks the deltas in order, using each once. A failed or uncommitted apply
            // throws.
            const mv::data::ApplyResult r = dsp.applyUpdates(QStringLiteral("dspTree"), deltas[std::size_t(next++)], 0);
            if (!r.committed || r.errorCount)
                throw mv::EDatabaseError(r.errors.empty() ? QStringLiteral("apply refused") : r.errors[0].message);
        };
        // pgNext gives the peer the same ids, 1 to 12 in the same order, so each side inserts
        // fresh keys.
        auto peer = [&] { pgApply(pg, ++pgNext); };
        // The warm-up uses delta 0 and id 1 before timing starts.
        ours();
        peer();
        std::vector<double> o, p;
        for (int i = 0; i < Runs; ++i) {
            auto one = [](const std::function<void()>& fn, std::vector<double>& v) {
                QElapsedTimer t;
                t.start();
                fn();
                v.push_back(double(t.nsecsElapsed()) / 1e6);
            };
            // Alternating order, as in the lookup figure.
            if (i % 2 == 0) {
                one(ours, o);
                one(peer, p);
            } else {
                one(peer, p);
                one(ours, o);
            }
        }
        printFigures("apply, the program", o, "ms");
        printFigures("apply, libpq pipelined", p, "ms");
        // Target 0.6: the program's median apply is at most 0.6 of libpq's pipelined one.
        report("apply 1 + 100 + 1,000 inserts", bench::figures(o).median, bench::figures(p).median, "ms", 0.6);
    }

    conn.close();
    PQfinish(pg);
    PQfinish(plain);
    sqlite3_close(db);
    // Returns 1 if any figure was over its target or the open figure's rows differed.
    return g_over ? 1 : 0;
}

#endif // ZM_HAVE_LIBPQ

} // namespace

int main(int argc, char** argv)
{
#ifndef ZM_HAVE_LIBPQ
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    std::printf("bench_peer: skipped: built without libpq (install libpq-dev and build again)\n");
    return 0;
#else
    if (!QFileInfo(kPgBin + QStringLiteral("/initdb")).isExecutable()
        || !QFileInfo(kPgBin + QStringLiteral("/pg_ctl")).isExecutable()) {
        std::printf("bench_peer: skipped: PostgreSQL 15 is not installed (%s)\n", qPrintable(kPgBin));
        return 0;
    }
    // Both processes tuned as the programs are; the libpq client shares this process's heap.
    mv::keepFreedMemoryForReuse();
    // mkdtemp replaces the six X's in place and makes the folder with owner-only access.
    char folder[] = "/tmp/zm-bench-peer-XXXXXX";
    if (!::mkdtemp(folder)) {
        std::perror("bench_peer: mkdtemp");
        return 1;
    }
    const QString dir = QString::fromLocal8Bit(folder);
    // The server's process is made first, while this one has no threads.
    int stop[2], ready[2];
    // stop: the parent holds its write end until run ends. ready: the child writes its one line to
    // the parent through it.
    if (::pipe(stop) != 0 || ::pipe(ready) != 0)
        return 1;
    // fork comes before this process makes its QCoreApplication, so the child copies a process
    // with a single thread.
    const pid_t child = ::fork();
    if (child < 0)
        return 1;
    // Each side closes the pipe ends it does not use. The child closing its copy of stop's write
    // end is what lets it see end of file when the parent closes its own.
    if (child == 0) {
        ::close(stop[1]);
        ::close(ready[0]);
        serveInChild(dir, stop[0], ready[1]);
    }
    ::close(stop[0]);
    ::close(ready[1]);
    QByteArray line;
    char c;
    // Reads byte by byte up to the newline. If the child exits before writing, read returns 0 and
    // the line stays short.
    while (::read(ready[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(ready[0]);
    // Stays 1 unless run returns a status.
    int status = 1;
    {
        // The parent's application exists only for run, and is gone before the child is told to
        // stop.
        QCoreApplication app(argc, argv);
        QLoggingCategory::setFilterRules(QStringLiteral("*.info=false"));
        const QList<QByteArray> parts = line.split(' ');
        // Anything but two space-separated parts means the child never wrote its line.
        if (parts.size() != 2) {
            std::printf("bench_peer: the stand-in server did not start\n");
        } else {
            try {
                status = run(dir, quint16(parts[0].toUInt()), QString::fromLatin1(parts[1]));
            } catch (const mv::Exception& e) {
                std::printf("bench_peer: %s\n", qPrintable(e.message()));
                status = 1;
            }
        }
    }
    ::close(stop[1]);
    // Closing stop's write end just above gives the child end of file. waitpid then waits until
    // the child has stopped its server and exited.
    int childStatus = 0;
    ::waitpid(child, &childStatus, 0);
    // Removed last, after run has stopped the cluster and the child has exited.
    QDir(dir).removeRecursively();
    return status;
#endif
}
