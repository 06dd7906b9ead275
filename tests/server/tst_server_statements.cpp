// Runaway statements against the whole server on loopback: clients that gave up on them do not
// keep the database connections busy, and stopping the server stops them at once.

#include "E2eServer.h"
#include "Exceptions.h"
#include "ProviderConnection.h"
#include "SqlConnection.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using mv::net::ProviderConnection;
using mv::net::SqlConnection;

namespace {
// Billions of rows: runs for minutes unless something stops it.
const QString kRunaway = QStringLiteral("SELECT count(*) AS N FROM TZM_GRANDE a, TZM_GRANDE b, TZM_GRANDE c");

struct Client {
    SqlConnection conn;
    ProviderConnection* pesquisa = nullptr;

    Client(const e2e::E2eServer& server, const QString& protocol, int readTimeoutMs)
    {
        conn.params() = server.params(protocol);
        conn.setReadTimeoutMs(readTimeoutMs);
        pesquisa = new ProviderConnection(&conn);
        pesquisa->setServerClassName(QStringLiteral("TSMSistema"));
        pesquisa->setConnection(&conn);
        conn.open();
    }
    /// The message of what the read raises, "" when it answers.
    QString read(const QString& sql)
    {
        try {
            pesquisa->getRecords(QStringLiteral("dspPesquisa"), sql, {}, -1);
        } catch (const mv::Exception& e) {
            return e.message();
        }
        return {};
    }
};
} // namespace

class TestServerStatements : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<e2e::E2eServer>();
        m_server->exec(QStringLiteral("CREATE TABLE TZM_GRANDE (N INTEGER);"
                                      "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 3000) "
                                      "INSERT INTO TZM_GRANDE SELECT n FROM c;"));
    }
    void cleanup() { m_server.reset(); }

    void clientsThatGaveUpFreeThePool_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::newRow("tcp") << QStringLiteral("tcp/ip");
        QTest::newRow("http") << QStringLiteral("http");
    }
    void clientsThatGaveUpFreeThePool()
    {
        // As many runaways as the pool has connections; each client stops waiting after two
        // seconds and closes its socket. Another user's read must not wait for their deadline.
        QFETCH(QString, protocol);
        constexpr int runaways = 16;
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < runaways; ++i)
            clients.push_back(std::make_unique<Client>(*m_server, protocol, 2000));
        std::atomic<int> gaveUp = 0;
        std::vector<std::thread> threads;
        for (auto& c : clients) {
            threads.emplace_back([&gaveUp, client = c.get()] {
                if (!client->read(kRunaway).isEmpty())
                    ++gaveUp;
            });
        }
        for (auto& t : threads)
            t.join();
        QCOMPARE(gaveUp.load(), runaways);

        Client other(*m_server, protocol, 10000);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(other.read(QStringLiteral("SELECT 1 AS UM")), QString());
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    }

    void stopInterruptsRunningStatements()
    {
        QString answer;
        std::atomic<bool> started = false;
        std::thread runaway([&] {
            Client c(*m_server, QStringLiteral("tcp/ip"), 60000);
            started = true;
            answer = c.read(kRunaway);
        });
        while (!started)
            QThread::msleep(10);
        QThread::msleep(300);
        QElapsedTimer timer;
        timer.start();
        m_server->server().stop();
        const qint64 stopping = timer.elapsed();
        runaway.join();
        QVERIFY2(stopping < 3000, qPrintable(QString::number(stopping)));
        QVERIFY(!answer.isEmpty());
    }

private:
    std::unique_ptr<e2e::E2eServer> m_server;
};

QTEST_GUILESS_MAIN(TestServerStatements)
#include "tst_server_statements.moc"
