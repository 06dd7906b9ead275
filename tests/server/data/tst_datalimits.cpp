// The data side's budgets and deadlines: a runaway statement stops at its deadline, when its
// client has gone or when the server stops; a busy pool answers instead of waiting forever; no
// value, answer or delta grows past its limit.

#include "ClientWatch.h"
#include "DataService.h"
#include "Exceptions.h"
#include "PacketCodec.h"
#include "TestDatabase.h"

#include <QCborStreamWriter>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

using namespace srv;
using namespace std::chrono_literals;

namespace {
// Billions of rows: runs for minutes unless something stops it.
const QString kRunaway = QStringLiteral("SELECT count(*) AS N FROM TZM_GRANDE a, TZM_GRANDE b, TZM_GRANDE c");

/// The message of what `run` raises, or "" when it raises nothing.
template <typename F>
QString failure(F&& run)
{
    // Only mv::Exception and what derives from it is turned into a message; any other exception
    // propagates and fails the test.
    try {
        run();
    } catch (const mv::Exception& e) {
        return e.message();
    }
    return {};
}
} // namespace

// Each case builds a fresh database and a service with its own limits. The cases cover query
// deadlines and cancellation, the answer of a busy pool, the size limits on values and answers,
// and the entry budget when decoding delta and apply documents.
class tst_DataLimits : public QObject {
    Q_OBJECT

private:
    // Replaced by open() in each case, so every test starts from a new database.
    std::unique_ptr<test::TestDatabase> m_db;
    const Session m_joao = test::sessionFor(test::Joao);

    std::unique_ptr<DataService> open(const DataLimits& limits)
    {
        m_db = std::make_unique<test::TestDatabase>();
        // The service created here is dropped at once; only the schema it creates is kept, and a
        // service with the case's limits is built below.
        m_db->open().reset(); // creates the database
        // TZM_GRANDE gets 3000 rows, so the triple cross join in kRunaway has 3000³ = 27 billion
        // combinations.
        m_db->exec(QStringLiteral("CREATE TABLE TZM_GRANDE (N INTEGER);"
                                  "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 3000) "
                                  "INSERT INTO TZM_GRANDE SELECT n FROM c;"));
        auto service = std::make_unique<DataService>(m_db->path(), m_db->scripts(), limits);
        // The new service needs the test providers, dspPesquisa among them, before it can answer.
        test::addTestProviders(service->providers());
        return service;
    }
    mv::data::DataPacket pesquisa(DataService& service, const QString& sql)
    {
        return service.getRecords(m_joao, QStringLiteral("TSMSistema"), QStringLiteral("dspPesquisa"), sql, {}, -1);
    }
    // A one-row read, used after each case to show the service still answers.
    void verifyServes(DataService& service)
    {
        QCOMPARE(pesquisa(service, QStringLiteral("SELECT 1 AS UM")).rows.size(), size_t(1));
    }

private Q_SLOTS:
    void runawayStopsAtItsDeadline()
    {
        DataLimits limits;
        limits.pool.statementTimeout = 300ms;
        auto service = open(limits);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(failure([&] { pesquisa(*service, kRunaway); }),
                 QStringLiteral("Consulta cancelada: excedeu o tempo limite de 1 s."));
        // The bound is generous; it shows the query ends within seconds rather than minutes.
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        verifyServes(*service);
    }

    void busyPoolAnswers()
    {
        // The one connection runs a runaway; another user hears so at once instead of waiting.
        DataLimits limits;
        limits.pool.maxConnections = 1;
        limits.pool.acquireTimeout = 200ms;
        limits.pool.statementTimeout = 1500ms;
        auto service = open(limits);
        // The runaway holds the only connection, and failure() swallows its own cancellation.
        std::thread runaway([&] { failure([&] { pesquisa(*service, kRunaway); }); });
        // Gives the runaway time to take the connection before the second request arrives.
        QThread::msleep(200);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(failure([&] { verifyServes(*service); }), QStringLiteral("Servidor ocupado, tente novamente em instantes."));
        // The refusal comes after the 200 ms acquire timeout, well before the runaway's 1.5 s
        // deadline.
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        // Once the runaway has ended the connection is free again, so the same service serves.
        runaway.join();
        verifyServes(*service);
    }

    void runawayStopsWhenAskedTo_data()
    {
        QTest::addColumn<bool>("serverStops");
        QTest::addColumn<QString>("message");
        QTest::newRow("server stopping") << true << "Consulta cancelada: o servidor está sendo desligado.";
        QTest::newRow("client gone") << false << "Consulta cancelada: o cliente desconectou.";
    }
    void runawayStopsWhenAskedTo()
    {
        QFETCH(bool, serverStops);
        QFETCH(QString, message);
        DataLimits limits;
        // Zero disables the deadline, so only the server stop or the ClientWatch can end the
        // query.
        limits.pool.statementTimeout = 0ms; // no deadline: only the stop ends it
        auto service = open(limits);
        std::atomic<bool> gone = false;
        QString got;
        std::thread runaway([&] {
            // The watch lives on the runaway's thread for the whole query, and its callback
            // reports the client gone once the flag flips.
            const ClientWatch watch([&] { return gone.load(); });
            got = failure([&] { pesquisa(*service, kRunaway); });
        });
        QThread::msleep(300);
        QElapsedTimer timer;
        timer.start();
        if (serverStops)
            service->stopStatements(true);
        else
            gone = true;
        runaway.join();
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(got, message);
        // Clears the stop so the service accepts statements again; otherwise the final read would
        // be cancelled too.
        service->stopStatements(false);
        verifyServes(*service);
    }

    void valuesHaveALengthLimit()
    {
        // Each REPLACE makes its text ten times longer: 1 MB, 10 MB, then 100 MB.
        auto service = open({});
        // 100000 × 10 × 10 × 10 gives 100 million characters, while the refusal names 40 MB as the
        // maximum.
        const QString bomb = QStringLiteral("SELECT len(replace(replace(replace(replicate('x', 100000), 'x', 'xxxxxxxxxx'), "
                                            "'x', 'xxxxxxxxxx'), 'x', 'xxxxxxxxxx')) AS N");
        QCOMPARE(failure([&] { pesquisa(*service, bomb); }),
                 QStringLiteral("Comando recusado: um valor excede o tamanho máximo de 40 MB."));
        verifyServes(*service);
    }

    void answersHaveALimit_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("declared columns, written as stepped") << "SELECT * FROM TZM_TESTE_MESTRE";
        QTest::newRow("expression typed from its values") << "SELECT OBS || '' AS X FROM TZM_TESTE_MESTRE";
        // 3000 × 19 = 57000 small rows, so here the number of rows is what exceeds the limit.
        QTest::newRow("many small rows") << "SELECT a.N, b.N AS M FROM TZM_GRANDE a, TZM_GRANDE b WHERE b.N < 20";
    }
    void answersHaveALimit()
    {
        QFETCH(QString, sql);
        DataLimits limits;
        // The limit is 1 MB. The 31 inserted rows each carry 100000 hex characters in OBS, about 3
        // MB in all.
        limits.maxAnswerBytes = 1 << 20;
        auto service = open(limits);
        m_db->exec(QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 100 UNION ALL SELECT n + 1 FROM c WHERE n < 130) "
                                  "INSERT INTO TZM_TESTE_MESTRE (COD_EMPRESA, CODIGO, NOME, OBS) "
                                  "SELECT 1, n, 'GRANDE', hex(zeroblob(50000)) FROM c"));
        const QString limit = QStringLiteral("O resultado da consulta excede o limite de 1 MB de uma resposta; restrinja a consulta.");
        // The encoded path and the packet path must stop at the same limit with the same message.
        QCOMPARE(failure([&] {
                     service->getRecordsEncoded(m_joao, QStringLiteral("TSMSistema"), QStringLiteral("dspPesquisa"), sql, {}, -1);
                 }),
                 limit);
        QCOMPARE(failure([&] { pesquisa(*service, sql); }), limit);
        // Within the limit the same read answers.
        QCOMPARE(pesquisa(*service, QString(sql).replace(0, 6, QStringLiteral("SELECT TOP 3"))).rows.size(), size_t(3));
    }

    void emptyEntriesCountAgainstTheBudget_data()
    {
        QTest::addColumn<bool>("isDelta");
        QTest::newRow("delta rows") << true;
        QTest::newRow("apply errors") << false;
    }
    void emptyEntriesCountAgainstTheBudget()
    {
        // Two million entries of nothing (28 MB and 2 MB of CBOR): each costs its bookkeeping.
        QFETCH(bool, isDelta);
        constexpr int entries = 2000000;
        QByteArray bytes;
        {
            QCborStreamWriter w(&bytes);
            // A map of four entries: format, then table, fields and rows for a delta, or
            // committed, errorCount and errors for an apply result.
            w.startMap(4);
            w.append(QLatin1StringView("format"));
            w.append(QLatin1StringView(isDelta ? "mv-delta/1" : "mv-apply/1"));
            if (isDelta) {
                w.append(QLatin1StringView("table"));
                w.append(nullptr);
                w.append(QLatin1StringView("fields"));
                w.startArray(0);
                w.endArray();
                w.append(QLatin1StringView("rows"));
            } else {
                w.append(QLatin1StringView("committed"));
                w.append(false);
                w.append(QLatin1StringView("errorCount"));
                w.append(entries);
                w.append(QLatin1StringView("errors"));
            }
            w.startArray(entries);
            for (int i = 0; i < entries; ++i) {
                // Delta entries hold only ref 0 and op "none", and apply errors are empty maps, so
                // the size comes from the entry count alone.
                w.startMap(isDelta ? 2 : 0);
                if (isDelta) {
                    w.append(QLatin1StringView("ref"));
                    w.append(0);
                    w.append(QLatin1StringView("op"));
                    w.append(QLatin1StringView("none"));
                }
                w.endMap();
            }
            w.endArray();
            w.endMap();
        }
        const auto decode = [&](const QByteArray& b) {
            return isDelta ? mv::data::decodeDelta(b).rows.size() : mv::data::decodeApplyResult(b).errors.size();
        };
        // Lowers the decoder's limit for this decode only. failure() catches the error, so the
        // previous value is restored before the checks and later tests see it.
        const qint64 previous = mv::data::setDecodedValueLimit(4000000);
        const QString message = failure([&] { decode(bytes); });
        mv::data::setDecodedValueLimit(previous);
        QVERIFY2(message.contains(QStringLiteral("documento acima do limite")), qPrintable(message));
        // A few such entries still decode.
        mv::data::Delta delta;
        delta.rows.resize(3);
        mv::data::ApplyResult result;
        result.errors.resize(3);
        result.errorCount = 3;
        // Three entries of each kind, encoded by the library's own encoders, decode to three. This
        // shows the refusal comes from the entry count and not from the shape of an entry.
        QCOMPARE(decode(isDelta ? mv::data::encodeDelta(delta) : mv::data::encodeApplyResult(result)), size_t(3));
    }
};

QTEST_GUILESS_MAIN(tst_DataLimits)
#include "tst_datalimits.moc"
