/*
 * Builds the SQLite database, provider backend and server settings that the wire benchmarks run
 * against, and the plain sqlite3 reads their floors are measured with. createBenchDatabase gets
 * the schema from a DataService, fills TBENCH and TBIG with seeded pseudo-random rows through
 * fill(), creates the empty tree tables and adds the BENCH user. benchBackend then registers
 * providers over those tables, and benchSettings prepares a TCP-only server with a fresh
 * certificate. treeDelta builds an insert batch for the tree provider, while stepAll, readRows and
 * csvOf read a query with sqlite3 alone, for comparison with the wire.
 */
#pragma once
// The tables the wire benchmarks load (twenty mixed columns, a three-level tree) and the plain
// sqlite3 reads their floors make.

#include "DateTimeValue.h"
#include "Exceptions.h"

#include "DataPacket.h"
#include "DataService.h"
#include "DataServiceBackend.h"
#include "ProviderRegistry.h"
#include "ServerSettings.h"
#include "Tls.h"

#include <QCryptographicHash>
#include <QDir>
#include <memory>

#include <QByteArray>
#include <QVariantMap>
#include <QRandomGenerator>
#include <QString>
#include <sqlite3.h>

namespace wire {

constexpr int WideRows = 10000;
constexpr int BigRows = 100000;
// The key and customer the server settings get from benchSettings; a client must log in with the
// same pair.
inline const QString kKey = QStringLiteral("Bench0Key1234567-h8Tq2Lw9Zr4Xn6Vc");
inline const QString kCustomer = QStringLiteral("000.000.001");

// Any result other than OK, DONE or ROW throws EDatabaseError with the handle's last message; ROW
// and DONE pass, so the same check can wrap sqlite3_step.
inline void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw mv::EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
}

// Twenty columns, in the order of fill()'s twenty placeholders and its bind indexes 1 to 20.
inline const char* kColumns =
    "ID INTEGER NOT NULL PRIMARY KEY, COD_EMPRESA INTEGER, COD_OS INTEGER, QTDE INTEGER, COD_CLIENTE INTEGER, "
    "COD_MAQUINA INTEGER, COD_TP INTEGER, HORAS DOUBLE, VALOR DOUBLE, PESO DOUBLE, FATOR DOUBLE, "
    "TITULO VARCHAR(100), DESCRICAO VARCHAR(100), CLIENTE VARCHAR(60), MATERIAL VARCHAR(40), OBS VARCHAR(100), "
    "DT_ENTRADA DATETIME, DT_PREVISTA DATETIME, DT_ALTERACAO DATETIME, INATIVO INTEGER";

/// Fills `table` with `rows` rows of twenty mixed columns, some nulls, words that repeat.
inline void fill(sqlite3* db, const char* table, int rows)
{
    check(sqlite3_exec(db, QByteArray(QByteArray("CREATE TABLE ") + table + " (" + kColumns + ")").constData(), nullptr, nullptr,
                       nullptr),
          db);
    // Nine entries, matching random.bounded(9) below.
    const char* words[] = {"MOLDE", "USINAGEM", "FRESA CNC", "ELETROEROSÃO", "RETÍFICA", "MONTAGEM", "AJUSTE",
                           "TRATAMENTO TÉRMICO", "INSPEÇÃO"};
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, QByteArray(QByteArray("INSERT INTO ") + table + " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)").constData(),
                             -1, &st, nullptr),
          db);
    // Fixed seed: every run writes the same rows, so timings and sizes compare across runs.
    QRandomGenerator random(42);
    // One transaction around all rows, so they commit once instead of once per insert.
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (int r = 1; r <= rows; ++r) {
        // bounded(10) gives 0 to 9, so about one value in ten is NULL.
        auto nullish = [&random] { return random.bounded(10) == 0; };
        sqlite3_bind_int(st, 1, r);
        sqlite3_bind_int(st, 2, 1);
        // COD_OS repeats in runs of seven rows: r = 1..6 give 1000, r = 7..13 give 1001.
        sqlite3_bind_int(st, 3, 1000 + r / 7);
        sqlite3_bind_int(st, 4, int(random.bounded(500)));
        nullish() ? sqlite3_bind_null(st, 5) : sqlite3_bind_int(st, 5, int(random.bounded(100000)));
        sqlite3_bind_int(st, 6, int(random.bounded(60)));
        sqlite3_bind_int(st, 7, int(random.bounded(12)));
        for (int c = 8; c <= 11; ++c)
            nullish() ? sqlite3_bind_null(st, c) : sqlite3_bind_double(st, c, double(random.bounded(100000)) / 100.0);
        for (int c = 12; c <= 16; ++c) {
            if (nullish()) {
                sqlite3_bind_null(st, c);
                continue;
            }
            // A word, a space and a number below 1000; SQLITE_TRANSIENT makes SQLite copy the
            // bytes, because `text` dies at the end of this iteration.
            const QByteArray text = QByteArray(words[random.bounded(9)]) + ' ' + QByteArray::number(random.bounded(1000));
            sqlite3_bind_text(st, c, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        for (int c = 17; c <= 19; ++c) {
            // Whole hours on one of 700 days from the code's base date, written as ISO text with
            // milliseconds.
            const QByteArray dt = mv::data::naiveDateTime(QDate(2024, 1, 1).addDays(random.bounded(700)), QTime(random.bounded(24), 0))
                                      .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
                                      .toLatin1();
            sqlite3_bind_text(st, c, dt.constData(), int(dt.size()), SQLITE_TRANSIENT);
        }
        sqlite3_bind_int(st, 20, random.bounded(2));
        check(sqlite3_step(st), db);
        // Reset lets the same prepared statement take the next row's bindings.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

// Three levels, each child keyed by its parent's keys plus its own ID: TB_D by (ID_M, ID), TB_DD
// by (ID_M, ID_D, ID).
inline const char* kTreeTables = "CREATE TABLE TB_M (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40));"
                          "CREATE TABLE TB_D (ID_M INTEGER NOT NULL, ID INTEGER NOT NULL, TITULO VARCHAR(60), "
                          "QTDE DOUBLE, PRIMARY KEY (ID_M, ID));"
                          "CREATE TABLE TB_DD (ID_M INTEGER NOT NULL, ID_D INTEGER NOT NULL, ID INTEGER NOT NULL, "
                          "TAREFA VARCHAR(60), HORAS DOUBLE, COD_MAQUINA INTEGER, PRIMARY KEY (ID_M, ID_D, ID));";

/// Reads every column of every row of a prepared statement, as a client of sqlite3 would.
inline qint64 readRows(sqlite3_stmt* st)
{
    // The sum exists so that every column is really read and gives a value to compare. Integers
    // add as they are and floats truncated; text adds its length in UTF-16 units after decoding,
    // so each string is actually converted. NULL and blob columns add nothing.
    qint64 sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                sum += sqlite3_column_int64(st, c);
                break;
            case SQLITE_FLOAT:
                sum += qint64(sqlite3_column_double(st, c));
                break;
            case SQLITE_TEXT:
                sum += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                         sqlite3_column_bytes(st, c)).size();
                break;
            default:
                break;
            }
        }
    }
    return sum;
}

// Prepares, reads all rows through readRows and finalizes; a statement that fails to prepare
// throws from check().
inline qint64 stepAll(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
    const qint64 sum = readRows(st);
    sqlite3_finalize(st);
    return sum;
}


// One line per row and one field per column: text goes between double quotes as it stands, other
// non-null values as SQLite's text form, NULL as an empty field. For example, the row (1, NULL,
// 'AB') gives 1,,"AB".
inline QByteArray csvOf(sqlite3* db, const char* sql)
{
    QByteArray csv;
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
            if (c)
                csv += ',';
            if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                csv += '"' + QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, c))) + '"';
            else if (sqlite3_column_type(st, c) != SQLITE_NULL)
                csv += reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        }
        csv += '\n';
    }
    sqlite3_finalize(st);
    return csv;
}

/// The apply the benchmarks time: one TB_M row with 100 TB_D rows of 10 TB_DD rows each, all
/// inserts, under the tree provider's definition `mDef`; `ref` numbers the rows.
inline mv::data::Delta treeDelta(const mv::data::PacketDef& mDef, int id, std::uint64_t& ref)
{
    // The nested definitions are found by the detail names qryTB_D and qryTB_DD given in
    // benchBackend; the index goes straight into `fields`, so the names must exist.
    const mv::data::PacketDef& dDef = *mDef.fields[mDef.indexOf(u"qryTB_D")].nested;
    const mv::data::PacketDef& ddDef = *dDef.fields[dDef.indexOf(u"qryTB_DD")].nested;
    // Puts each named value at its field's position; fields left unnamed stay invalid QVariants.
    auto rowOf = [](const mv::data::PacketDef& def, const QVariantMap& v) {
        std::vector<QVariant> out(std::size_t(def.fields.size()));
        for (auto it = v.begin(); it != v.end(); ++it)
            out[std::size_t(def.indexOf(it.key()))] = it.value();
        return out;
    };
    mv::data::Delta delta;
    delta.def = mDef;
    mv::data::DeltaRow m;
    // `ref` keeps counting across calls, so rows built with the same counter never share a number;
    // each call takes 1 + 100 + 100 × 10 = 1101 of them.
    m.ref = ++ref;
    m.op = mv::data::DeltaOp::Insert;
    m.values = rowOf(mDef, {{"ID", id}, {"NOME", "MESTRE"}});
    // One nested slot per level, for its single detail.
    m.nested.resize(1);
    for (int o = 1; o <= 100; ++o) {
        mv::data::DeltaRow d;
        d.ref = ++ref;
        d.op = mv::data::DeltaOp::Insert;
        d.values = rowOf(dDef, {{"ID_M", id}, {"ID", o}, {"TITULO", QStringLiteral("ORDEM %1").arg(o)}, {"QTDE", 2.5}});
        d.nested.resize(1);
        for (int p = 1; p <= 10; ++p) {
            mv::data::DeltaRow pp;
            pp.ref = ++ref;
            pp.op = mv::data::DeltaOp::Insert;
            pp.values = rowOf(ddDef, {{"ID_M", id}, {"ID_D", o}, {"ID", p}, {"TAREFA", "FRESAR"}, {"HORAS", 1.25},
                                      {"COD_MAQUINA", p}});
            d.nested[0].push_back(pp);
        }
        m.nested[0].push_back(d);
    }
    delta.rows.push_back(m);
    return delta;
}

/// The digest of the benchmark user's password.
inline QString benchDigest()
{
    // The same value EditorServer stores for BENCH, so either setup logs in the same way.
    return QString::fromLatin1(QCryptographicHash::hash("BENCH", QCryptographicHash::Md5).toHex().toUpper());
}

/// The stand-in's database with TBENCH (10,000 rows), TBIG (100,000), the empty tree tables and
/// the user BENCH.
inline void createBenchDatabase(const QString& dbFile)
{
    { srv::DataService create(dbFile); }
    sqlite3* db = nullptr;
    sqlite3_open(dbFile.toUtf8().constData(), &db);
    fill(db, "TBENCH", WideRows);
    fill(db, "TBIG", BigRows);
    // The tree tables start empty; rows reach them only through applies such as treeDelta's.
    check(sqlite3_exec(db, kTreeTables, nullptr, nullptr, nullptr), db);
    check(sqlite3_exec(db, QByteArray("INSERT INTO CSENHA (COD_EMPRESA, CODIGO, NOME, SENHA, SUPER_USUARIO, ACESSO_ZARVIK_MELVANE, "
                            "INATIVO) VALUES (1, 50, 'BENCH', '" + benchDigest().toLatin1() + "', 1, 1, 0)").constData(),
                       nullptr, nullptr, nullptr),
          db);
    sqlite3_close(db);
}

/// The backend on that database with the providers dspTBENCH, dspTBIG and dspTree (TB_M with
/// TB_D and TB_DD nested) of the class TSMBench.
inline std::shared_ptr<srv::DataServiceBackend> benchBackend(const QString& dbFile)
{
    // Each provider selects every column of its table and names that table as the one it writes
    // back to.
    auto backend = std::make_shared<srv::DataServiceBackend>(dbFile);
    for (const char* t : {"TBENCH", "TBIG"}) {
        srv::ProviderDef p;
        p.serverClass = QStringLiteral("TSMBench");
        p.name = QStringLiteral("dsp") + QLatin1String(t);
        p.sql = QStringLiteral("SELECT * FROM ") + QLatin1String(t);
        p.table = QLatin1String(t);
        backend->service().providers().add(p);
    }
    // dd is nested inside d and d inside the tree provider, giving the three levels that treeDelta
    // reaches through qryTB_D and qryTB_DD; the children link through the pairs (ID_M, ID_M) and
    // (ID_D, ID) for TB_DD and (ID_M, ID) for TB_D.
    srv::DetailDef dd{QStringLiteral("qryTB_DD"), QStringLiteral("TB_DD"),
                      {{QStringLiteral("ID_M"), QStringLiteral("ID_M")}, {QStringLiteral("ID_D"), QStringLiteral("ID")}},
                      {}, {}, {}, {}};
    srv::DetailDef d{QStringLiteral("qryTB_D"), QStringLiteral("TB_D"), {{QStringLiteral("ID_M"), QStringLiteral("ID")}},
                     {}, {}, {}, {dd}};
    srv::ProviderDef tree;
    tree.serverClass = QStringLiteral("TSMBench");
    tree.name = QStringLiteral("dspTree");
    tree.sql = QStringLiteral("SELECT * FROM TB_M");
    tree.table = QStringLiteral("TB_M");
    tree.details = {d};
    backend->service().providers().add(tree);
    return backend;
}

/// TCP only on a free port, the benchmark's keys, a certificate made in `dir`.
inline srv::ServerSettings benchSettings(const QString& dir, const QString& dbFile)
{
    srv::ServerSettings settings;
    // Port 0 takes a free port; with HTTP off, only TCP listens.
    settings.tcpPort = 0;
    settings.httpEnabled = false;
    settings.customerKey = kCustomer;
    settings.transportKey = kKey;
    settings.databaseFile = dbFile;
    settings.certificateFile = QDir(dir).filePath(QStringLiteral("server.crt"));
    settings.privateKeyFile = QDir(dir).filePath(QStringLiteral("server.key"));
    // Writes a new certificate and key into `dir` on each call, overwriting earlier ones there.
    mv::net::makeSelfSignedCertificate(settings.certificateFile, settings.privateKeyFile, QStringLiteral("bench"));
    return settings;
}

} // namespace wire
