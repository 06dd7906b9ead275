// The update dialog as the start-up shows it: its phases and bar while a build trickles in from
// a loopback site, Esc doing nothing, the hand-over ending the start-up with 0 before the login,
// and a refused update or missing settings going on to the login.

#include "Form.h"
#include "ScriptedPresenter.h"
#include "UFMUpgrader.h"
#include "UpgradeSite.h"
#include "Zarvik.Melvane.AutoUpgrader.h"
#include "ZarvikMelvane.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace upgradetest;

// The fixture builds the update dialog the way the start-up does, but on a throw-away shell script
// and with a launcher that only records, so each test can run the real download and check its
// phases without starting another process.
class TestUpgrader : public QObject {
    Q_OBJECT

    QByteArray m_chavePrivada;
    // Recreated in init and dropped in cleanup, so each test starts with an empty folder; TMPDIR
    // points into it too, so whatever the updater writes under the temporary folder goes away with
    // it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_programa;
    // The third argument of every launch the dialog asks for, in order; its size tells whether a
    // hand-over happened.
    QStringList m_lancados;

    // The dialog as the start-up makes it, on a test program with a fake launcher.
    std::unique_ptr<TFMUpgrader> dialogo()
    {
        std::unique_ptr<TFMUpgrader> d(mv::createForm<TFMUpgrader>());
        d->AutoUpgrader->Programa = m_programa;
        // The launcher becomes a recorder that reports success, so a hand-over ends the dialog
        // without running anything; value(2) gives an empty string when fewer arguments come.
        d->AutoUpgrader->IniciarProcesso = [this](const QString&, const QStringList& a) {
            m_lancados << a.value(2);
            return true;
        };
        return d;
    }

    void configurar(const UpgradeSite& site)
    {
        // The upgrader takes its site and public key from these variables; cleanup unsets both, so
        // a test that never calls this sees neither.
        qputenv("ZM_UPGRADE_URL", site.root().toUtf8());
        qputenv("ZM_UPGRADE_KEY", publicKeyOf(m_chavePrivada).toUtf8());
    }

private Q_SLOTS:
    void initTestCase()
    {
        RegistrarUnidades();
        // One key for the whole run: each site signs with it and the dialog checks against its
        // public half.
        m_chavePrivada = newPrivateKey();
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Set after the QTemporaryDir exists, so m_dir itself still comes from the real temporary
        // folder.
        qputenv("TMPDIR", QFile::encodeName(m_dir->path()));
        m_programa = m_dir->filePath(QStringLiteral("APP"));
        QFile f(m_programa);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        // The owner-executable flag makes the script a program the updater can replace and start.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_lancados.clear();
    }

    void cleanup()
    {
        qunsetenv("ZM_UPGRADE_URL");
        qunsetenv("ZM_UPGRADE_KEY");
        qunsetenv("TMPDIR");
        m_dir.reset();
    }

    void theDialogShowsThePhasesIgnoresEscAndEndsWithTheHandOver()
    {
        UpgradeSite site;
        // 20 bytes repeated 4000 times is 80,000 bytes, enough for the trickle to spread over
        // several progress steps.
        const QByteArray programa = QByteArray("#!/bin/sh\necho nova\n").repeated(4000);
        const QByteArray zip = makeZip({{QStringLiteral("APP"), programa, false, true}});
        // Build 51 counts as newer than the program's own, while the next test's build 50 does
        // not.
        site.publish(QStringLiteral("APP"), QStringLiteral("Default"), 51, zip, m_chavePrivada);
        Reply devagar{zip};
        devagar.kind = Reply::Kind::Trickle;
        devagar.trickleChunks = 8;
        devagar.trickleMs = 250;
        // The archive's reply is replaced by 8 chunks 250 ms apart, about two seconds in all, so
        // the timer below can catch the download half way.
        site.put(QStringLiteral("APP/Default/APP.zip"), devagar);
        configurar(site);

        const std::unique_ptr<TFMUpgrader> d = dialogo();
        QStringList textos;
        QList<int> barra;
        // The dialog's own handler is kept and called first, so the label and bar are read after
        // the dialog has updated them.
        const TOnAutoUpgraderWorkEvent original = d->AutoUpgrader->OnWork;
        d->AutoUpgrader->OnWork = [&](EAutoUpgraderWorkAction a, int p, int c) {
            original(a, p, c);
            // Only changes of text are recorded, so each phase shows up once however many progress
            // events it gets.
            if (textos.isEmpty() || textos.last() != d->Details->text())
                textos << d->Details->text();
            if (!d->ProgressBar->isHidden())
                barra << d->ProgressBar->value();
        };
        bool escIgnorado = false;
        bool meioDoDownload = false;
        QTimer espia;
        espia.setInterval(20);
        // Every 20 ms the spy waits for the download phase with the bar at 20 or more, then, once
        // only, presses Esc, records whether the dialog is still open, and saves a picture when
        // asked.
        connect(&espia, &QTimer::timeout, this, [&] {
            if (meioDoDownload || d->Details->text() != QStringLiteral("Baixando nova versão do aplicativo...")
                || d->ProgressBar->value() < 20)
                return;
            meioDoDownload = true;
            QTest::keyClick(d.get(), Qt::Key_Escape);
            escIgnorado = d->isVisible();
            if (const QString pasta = qEnvironmentVariable("ZM_SCREENSHOT_DIR"); !pasta.isEmpty())
                d->grab().save(QDir(pasta).filePath(QStringLiteral("upgrader-download.png")));
        });
        espia.start();
        // exec runs its own event loop, inside which the timer and the trickled replies are
        // served.
        const int resultado = d->exec();
        espia.stop();

        // mrEntregue is the dialog's result for a hand-over, unlike the Accepted the other tests
        // get.
        QCOMPARE(resultado, TFMUpgrader::mrEntregue);
        QCOMPARE(d->windowTitle(), QStringLiteral("Zarvik Melvane"));
        QCOMPARE(d->size(), QSize(356, 77));
        QVERIFY(meioDoDownload);
        QVERIFY(escIgnorado);
        QCOMPARE(textos, (QStringList{"Procurando por atualizações on-line...", "Baixando nova versão do aplicativo...",
                                      "Descompactando nova versão..."}));
        QCOMPARE(d->ProgressBar->maximum(), 200);
        // A sorted list ending at the maximum of 200 means the bar never went back across phases
        // and finished full.
        QVERIFY(std::is_sorted(barra.cbegin(), barra.cend()));
        QCOMPARE(barra.last(), 200);
        QCOMPARE(m_lancados.size(), 1);
    }

    void withoutANewerBuildTheDialogOnlySearchesAndCloses()
    {
        UpgradeSite site;
        site.publish(QStringLiteral("APP"), QStringLiteral("Default"), 50,
                     makeZip({{QStringLiteral("APP"), "#!/bin/sh\n"}}), m_chavePrivada);
        configurar(site);
        const std::unique_ptr<TFMUpgrader> d = dialogo();
        QStringList textos;
        const TOnAutoUpgraderWorkEvent original = d->AutoUpgrader->OnWork;
        d->AutoUpgrader->OnWork = [&](EAutoUpgraderWorkAction a, int p, int c) {
            original(a, p, c);
            textos << d->Details->text();
        };
        QCOMPARE(d->exec(), int(QDialog::Accepted));
        // With no newer build the handler fires twice in the search phase, the bar stays hidden
        // and the site sees only the version file.
        QCOMPARE(textos, (QStringList{"Procurando por atualizações on-line...", "Procurando por atualizações on-line..."}));
        QVERIFY(d->ProgressBar->isHidden());
        QCOMPARE(site.requests(), QStringList{QStringLiteral("APP/Default/APP.ver")});
        QVERIFY(m_lancados.isEmpty());
    }

    void withoutSettingsTheDialogClosesAtOnce()
    {
        const std::unique_ptr<TFMUpgrader> d = dialogo();
        // With neither variable set the dialog closes with Accepted without asking anything of the
        // network and launches nothing.
        QCOMPARE(d->exec(), int(QDialog::Accepted));
        QVERIFY(m_lancados.isEmpty());
    }

    void theStartUpEndsAfterAHandOverAndGoesOnAfterARefusal_data()
    {
        QTest::addColumn<bool>("assinaturaBoa");
        QTest::newRow("hand-over") << true;
        QTest::newRow("bad signature") << false;
    }

    void theStartUpEndsAfterAHandOverAndGoesOnAfterARefusal()
    {
        QFETCH(bool, assinaturaBoa);
        ScriptedPresenter presenter;
        UpgradeSite site;
        site.publish(QStringLiteral("APP"), QStringLiteral("Default"), 51,
                     makeZip({{QStringLiteral("APP"), "#!/bin/sh\necho nova\n"}}), m_chavePrivada);
        if (!assinaturaBoa)
            site.put(QStringLiteral("APP/Default/APP.sig"), "AAAA");
        configurar(site);
        TFabricasInicio f;
        // The factory hands the test dialog out as a plain QDialog; release passes ownership to
        // the start-up.
        f.Upgrader = [this] { return std::unique_ptr<QDialog>(dialogo().release()); };
        int logins = 0;
        f.Login = [&logins] {
            ++logins;
            auto d = std::make_unique<QDialog>();
            // The login rejects itself as soon as its loop starts, so the start-up ends after it
            // with 0; the counter shows whether it was reached.
            QTimer::singleShot(0, d.get(), [p = d.get()] { p->reject(); });
            return d;
        };
        QCOMPARE(ExecutarInicio(*qApp, f), 0);
        // After a hand-over the start-up returns 0 before any login; after the refusal it goes on
        // to the login once.
        QCOMPARE(logins, assinaturaBoa ? 0 : 1);
        QCOMPARE(m_lancados.size(), assinaturaBoa ? 1 : 0);
        QCOMPARE(presenter.count(), 0);
    }
};

QTEST_MAIN(TestUpgrader)
#include "tst_upgrader.moc"
