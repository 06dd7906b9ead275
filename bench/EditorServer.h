/*
 * Sets up a TLS loopback server over a fresh SQLite file in a temporary directory, holding one
 * super user, plus a logged-in client connection for the service editor's benchmarks. The
 * constructor builds the schema through a short-lived DataService and inserts the user through a
 * raw sqlite3 handle. The caller then fills tables through `db` and calls start(), which launches
 * the server on a free port and opens `conn` and `dsp`. requestsSince, requestList and logSize
 * read the server's request log and dereference `server`, so they need start() first; a benchmark
 * takes logSize() before its work and counts from there afterwards.
 */
#pragma once
// The stand-in over TLS loopback on a fresh database, with one super user, and a connection to it
// logged in: what the service editor's benchmarks run against. The caller fills the database
// through `db` before the first request.

#include "DataService.h"
#include "DataServiceBackend.h"
#include "ProviderConnection.h"
#include "Server.h"
#include "SqlConnection.h"
#include "Tls.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sqlite3.h>

namespace bench {

// Any SQLite error prints SQLite's message and ends the process with exit code 2, so a failed
// setup never reaches a measurement.
inline void exec(sqlite3* db, const QByteArray& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", error);
        std::exit(2);
    }
}

class EditorServer {
public:
    EditorServer()
    {
        dbFile = dir.filePath(QStringLiteral("bench.sqlite"));
        { srv::DataService create(dbFile); }
        // The DataService built and destroyed on the line above has already worked on this file;
        // the raw handle opens it only afterwards.
        sqlite3_open(dbFile.toUtf8().constData(), &db);
        // Upper-case hex of the MD5 of "BENCH": the stored password value, which start() also
        // passes as the login digest, so the two must match.
        digest = QString::fromLatin1(QCryptographicHash::hash("BENCH", QCryptographicHash::Md5).toHex().toUpper());
        exec(db, "INSERT INTO CSENHA (COD_EMPRESA, CODIGO, NOME, SENHA, SUPER_USUARIO, ACESSO_ZARVIK_MELVANE, INATIVO) "
                 "VALUES (1, 50, 'BENCH', '" + digest.toLatin1() + "', 1, 1, 0)");
        // Makes this handle wait up to 5,000 ms on a lock instead of failing at once, since the
        // server opens the same file as well.
        exec(db, "PRAGMA busy_timeout = 5000");
    }
    ~EditorServer()
    {
        // Teardown order: client, then server, then raw handle; `server` is null when start() was
        // never called.
        if (conn.connected())
            conn.close();
        if (server)
            server->stop();
        sqlite3_close(db);
    }

    /// Starts the stand-in and logs the connection in (the database filled by then).
    void start()
    {
        auto backend = std::make_shared<srv::DataServiceBackend>(dbFile);
        srv::ServerSettings settings;
        // Port 0 takes any free port; the one actually bound is read back through tcpPort() once
        // the server has started.
        settings.tcpPort = 0;
        settings.httpEnabled = false;
        settings.customerKey = kCustomer;
        settings.transportKey = kKey;
        settings.databaseFile = dbFile;
        settings.certificateFile = dir.filePath(QStringLiteral("server.crt"));
        settings.privateKeyFile = dir.filePath(QStringLiteral("server.key"));
        // A new self-signed certificate on each start; the client trusts it by the server's
        // fingerprint, set below.
        mv::net::makeSelfSignedCertificate(settings.certificateFile, settings.privateKeyFile, QStringLiteral("bench"));
        server = std::make_unique<srv::Server>(settings, backend);
        server->start();
        conn.params() = mv::net::SqlConnection::buildParams(QStringLiteral("127.0.0.1"), QStringLiteral("tcp/ip"),
                                                            server->tcpPort(), kKey, kCustomer, QStringLiteral("BENCH"),
                                                            digest, 50);
        conn.setServerTrust(mv::net::TlsTrust{server->certificateFingerprint(), {}});
        conn.open();
        dsp.setServerClassName(QStringLiteral("TSMProjeto"));
        dsp.setConnection(&conn);
    }

    /// The requests the server handled since `from` log entries (logins and logouts left out).
    int requestsSince(int from) const
    {
        // Counts entries from index `from` on, leaving out connects and disconnects: with from =
        // 10 and 14 entries, one of them a disconnect, it returns 3.
        const QVector<srv::RequestLogEntry> entries = server->log().entries();
        int n = 0;
        for (int i = from; i < entries.size(); ++i)
            if (entries[i].op != QLatin1String("connect") && entries[i].op != QLatin1String("disconnect"))
                ++n;
        return n;
    }

    // Same range as requestsSince but keeps every entry, each as "op target", joined by commas.
    QString requestList(int from) const
    {
        const QVector<srv::RequestLogEntry> entries = server->log().entries();
        QStringList out;
        for (int i = from; i < entries.size(); ++i)
            out << entries[i].op + QLatin1Char(' ') + entries[i].target;
        return out.join(QStringLiteral(", "));
    }

    int logSize() const { return server->log().entries().size(); }

    // start() puts both keys into the server settings and the connection parameters, so they
    // always agree.
    inline static const QString kKey = QStringLiteral("Bench0Key1234567-h8Tq2Lw9Zr4Xn6Vc");
    inline static const QString kCustomer = QStringLiteral("000.000.001");

    QTemporaryDir dir;
    QString dbFile;
    QString digest;
    sqlite3* db = nullptr;
    std::unique_ptr<srv::Server> server;
    mv::net::SqlConnection conn;
    mv::net::ProviderConnection dsp;
};

} // namespace bench
