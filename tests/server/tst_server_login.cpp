// The login throttle: what a guesser can lock (his own address, never the user's), how slow
// guessing stays from one address and from many, the spellings of a name that are one account,
// and the login log that no name can forge a line in.

#include "Dispatcher.h"
#include "E2eServer.h"
#include "LoginThrottle.h"
#include "MethodRegistry.h"
#include "RequestLog.h"
#include "SessionManager.h"

#include "Exceptions.h"
#include "SqlConnection.h"

#include <QCborMap>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using srv::LoginThrottle;
using namespace std::chrono_literals;

namespace {

constexpr LoginThrottle::Limits kLimits{5, 20, std::chrono::seconds(300)};

/// A login through the dispatcher, as a connection from `peer` makes it: "ok" or the refusal.
struct Logins {
    srv::ServerSettings settings;
    srv::MethodRegistry methods;
    srv::SessionManager sessions{std::chrono::seconds(300)};
    srv::RequestLog log;
    std::unique_ptr<srv::Dispatcher> dispatcher;

    Logins(e2e::E2eServer& server, const QString& logFile = QString())
    {
        settings = server.server().settings();
        settings.loginLogFile = logFile;
        dispatcher = std::make_unique<srv::Dispatcher>(settings, server.server().backend(), methods, sessions, log);
    }

    QString operator()(const QString& user, const QString& password, const QString& peer)
    {
        const QCborMap params{{QStringLiteral("UsuarioChave"), e2e::kCustomerKey},
                              {QStringLiteral("UsuarioLogin"), user},
                              {QStringLiteral("UsuarioSenha"), e2e::passwordDigest(password)},
                              {QStringLiteral("UsuarioVersao"), QStringLiteral("50")}};
        std::shared_ptr<srv::Session> session;
        const QCborMap answer = dispatcher->handle(
            QCborMap{{QStringLiteral("op"), QStringLiteral("connect")}, {QStringLiteral("id"), 1}, {QStringLiteral("params"), params}},
            session, {}, QStringLiteral("tcp"), peer);
        if (session)
            sessions.remove(session->id);
        return answer.contains(QLatin1String("result"))
                   ? QStringLiteral("ok")
                   : answer.value(QLatin1String("error")).toMap().value(QLatin1String("message")).toString();
    }
};

bool locked(const QString& answer)
{
    return answer.contains(QLatin1String("bloqueado"));
}

} // namespace

class TestServerLogin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void guessingIsAsSlowAsTheLock()
    {
        // A guesser with as many addresses as he likes, trying the moment he may.
        LoginThrottle t(kLimits, QString());
        const auto start = LoginThrottle::Clock::time_point{} + 1000h;
        int guesses = 0;
        int address = 0;
        for (auto now = start; now < start + 1h; now += 100ms) {
            const QString peer = QStringLiteral("10.0.%1.%2").arg(address / 250).arg(address % 250);
            if (!t.allowed(QStringLiteral("#1"), peer, now))
                continue;
            t.record(QStringLiteral("#1"), QStringLiteral("ADMIN"), peer, false, now);
            ++guesses;
            ++address;
        }
        // The lock of one name allowed 5 in 300 s: 60 an hour, and 5 at once.
        QVERIFY2(guesses <= 60 + 2 * kLimits.perUser, qPrintable(QString::number(guesses)));

        // From one address: 5, then nothing for the lock's time.
        LoginThrottle one(kLimits, QString());
        int fromOne = 0;
        for (auto now = start; now < start + 299s; now += 100ms) {
            if (one.allowed(QStringLiteral("#1"), QStringLiteral("10.9.9.9"), now)) {
                one.record(QStringLiteral("#1"), QStringLiteral("ADMIN"), QStringLiteral("10.9.9.9"), false, now);
                ++fromOne;
            }
        }
        QCOMPARE(fromOne, kLimits.perUser);
    }

    void failuresElsewhereSlowButNeverLockTheUser()
    {
        LoginThrottle t(kLimits, QString());
        auto now = LoginThrottle::Clock::time_point{} + 1000h;
        const QString admin = QStringLiteral("#1");
        t.record(admin, QStringLiteral("ADMIN"), QStringLiteral("10.0.0.1"), true, now); // his workstation
        for (int i = 0; i < 5; ++i)
            t.record(admin, QStringLiteral("ADMIN"), QStringLiteral("10.6.6.6"), false, now);
        // The guesser's own address is locked for the lock's time.
        QVERIFY(!t.allowed(admin, QStringLiteral("10.6.6.6"), now + 299s));
        QVERIFY(t.allowed(admin, QStringLiteral("10.6.6.6"), now + 301s));
        // Where the user logged in, at once; elsewhere after a delay that grows with each failure.
        QVERIFY(t.allowed(admin, QStringLiteral("10.0.0.1"), now));
        QVERIFY(!t.allowed(admin, QStringLiteral("10.0.0.2"), now));
        QVERIFY(t.allowed(admin, QStringLiteral("10.0.0.2"), now + 1s));
        std::vector<LoginThrottle::Clock::duration> waits;
        for (int i = 0; i < 8; ++i) {
            const QString peer = QStringLiteral("10.7.0.%1").arg(i);
            auto wait = 0ms;
            while (!t.allowed(admin, peer, now + wait))
                wait += 100ms;
            now += wait;
            waits.push_back(wait);
            t.record(admin, QStringLiteral("ADMIN"), peer, false, now);
        }
        for (size_t i = 1; i < waits.size(); ++i)
            QVERIFY(waits[i] >= waits[i - 1]);
        QCOMPARE(std::chrono::duration_cast<std::chrono::seconds>(waits.back()).count(), 60);
        QVERIFY(t.allowed(admin, QStringLiteral("10.0.0.1"), now));
        // A success clears its own address's count only, not what guessing elsewhere costs.
        t.record(admin, QStringLiteral("ADMIN"), QStringLiteral("10.0.0.1"), true, now);
        QVERIFY(!t.allowed(admin, QStringLiteral("10.0.0.9"), now + 1s));
    }

    void oneAddressCannotLockTheUserOut()
    {
        e2e::E2eServer server;
        Logins login(server);
        QCOMPARE(login(QStringLiteral("JOAO"), QStringLiteral("segredo"), QStringLiteral("10.0.0.1")), QStringLiteral("ok"));
        for (int i = 0; i < 5; ++i)
            QVERIFY(login(QStringLiteral("JOAO"), QStringLiteral("errada"), QStringLiteral("10.6.6.6")).contains(QStringLiteral("inválidos")));
        QVERIFY(locked(login(QStringLiteral("JOAO"), QStringLiteral("segredo"), QStringLiteral("10.6.6.6"))));
        // From his own workstation at once; from a new one after a moment.
        QCOMPARE(login(QStringLiteral("JOAO"), QStringLiteral("segredo"), QStringLiteral("10.0.0.1")), QStringLiteral("ok"));
        QVERIFY(locked(login(QStringLiteral("JOAO"), QStringLiteral("segredo"), QStringLiteral("10.0.0.2"))));
        QTest::qWait(1100);
        QCOMPARE(login(QStringLiteral("JOAO"), QStringLiteral("segredo"), QStringLiteral("10.0.0.2")), QStringLiteral("ok"));
    }

    void everySpellingOfANameIsOneAccount()
    {
        e2e::E2eServer server;
        server.exec(QStringLiteral("INSERT INTO CSENHA (COD_EMPRESA, CODIGO, NOME, SENHA, SUPER_USUARIO, ACESSO_ZARVIK_MELVANE, "
                                   "INATIVO) VALUES (1, 20, 'KLEBER', '%1', 1, 1, 0)")
                        .arg(e2e::passwordDigest(QStringLiteral("k1"))));
        Logins login(server);
        const QString kelvin = QString(QChar(0x212A)) + QStringLiteral("LEBER"); // the Kelvin sign for the K
        // The login takes the spelling for the same user...
        QCOMPARE(login(kelvin, QStringLiteral("k1"), QStringLiteral("10.0.0.5")), QStringLiteral("ok"));
        // ...so the throttle counts it with him: no fresh guesses under another spelling.
        for (const QString& name : {QStringLiteral("KLEBER"), QStringLiteral(" kleber "), kelvin, QStringLiteral("Kleber"),
                                    kelvin.toLower()})
            QVERIFY(login(name, QStringLiteral("errada"), QStringLiteral("10.0.0.5")).contains(QStringLiteral("inválidos")));
        for (const QString& name : {kelvin, QStringLiteral("KLEBER")})
            QVERIFY2(locked(login(name, QStringLiteral("k1"), QStringLiteral("10.0.0.5"))), qPrintable(name));
    }

    void loginLogKeepsOneLinePerAttempt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("line separator") << QStringLiteral("JOAO") + QChar(0x2028) + QStringLiteral("2026-01-01T00:00:00Z\t1.2.3.4\tADMIN\tok");
        QTest::newRow("paragraph separator") << QStringLiteral("A") + QChar(0x2029) + QStringLiteral("B");
        QTest::newRow("next line") << QStringLiteral("A") + QChar(0x0085) + QStringLiteral("B");
        QTest::newRow("right-to-left override") << QStringLiteral("A") + QChar(0x202E) + QStringLiteral("ko");
        QTest::newRow("zero-width space") << QStringLiteral("AD") + QChar(0x200B) + QStringLiteral("MIN");
        QTest::newRow("carriage return and tab") << QStringLiteral("A\r\nB\tC");
    }

    void loginLogKeepsOneLinePerAttempt()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("logins.log"));
        e2e::E2eServer server;
        {
            Logins login(server, file);
            QVERIFY(login(name, QStringLiteral("x"), QStringLiteral("10.0.0.1")).contains(QStringLiteral("inválidos")));
            QCOMPARE(login(QStringLiteral("JOAO"), QStringLiteral("segredo"), QStringLiteral("10.0.0.1")), QStringLiteral("ok"));
        }
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // Whatever splits lines (a text editor, a log viewer) finds the two attempts and nothing more.
        static const QRegularExpression breaks(QStringLiteral("\\R"));
        QStringList lines = text.split(breaks);
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.size(), 2);
        for (const QString& line : lines) {
            QCOMPARE(line.split(QLatin1Char('\t')).size(), 4);
            for (const QChar c : line)
                QVERIFY2(c == QLatin1Char('\t') || (c.isPrint() && c.category() != QChar::Other_Format), qPrintable(line));
        }
        QVERIFY(lines[0].endsWith(QStringLiteral("\trefused")));
        QVERIFY(lines[1].endsWith(QStringLiteral("\tJOAO\tok")));
    }
};

QTEST_GUILESS_MAIN(TestServerLogin)
#include "tst_server_login.moc"
