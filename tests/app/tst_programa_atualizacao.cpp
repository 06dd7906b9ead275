// The program updating itself end to end: the real program, copied into a folder of its own whose
// configuration names a loopback upgrade site and a test key, finds build 51, hands over and ends
// with 0; the script puts the published marker program in its place, which starts once, and
// nothing is left behind.

#include "UpgradeSite.h"
#include "Zarvik.Melvane.Tipos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace upgradetest;

// Runs the publishing tool and the built program as child processes, both found relative to the
// test binary's folder, and judges them only by exit codes, output and the files they leave
// behind.
class TestProgramaAtualizacao : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs arguments with the exact line the tool must print on stderr; in the last row
    // the key is the program file P itself, which exists but is not a PEM key.
    void thePublishingToolRefusesIncompleteOrBadArguments_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("mensagem");
        // Here the build is well formed and --key is missing, so the missing key alone causes the
        // refusal.
        QTest::newRow("no key") << QStringList{"--program", "P", "--build", "51", "--out", "S"}
                                << "Informe --program, --build (um inteiro positivo), --key e --out.";
        QTest::newRow("build not a number") << QStringList{"--program", "P", "--build", "x", "--key", "K", "--out", "S"}
                                            << "Informe --program, --build (um inteiro positivo), --key e --out.";
        // A name with a folder part is refused with the same message as a bad channel.
        QTest::newRow("name with a folder") << QStringList{"--program", "P", "--build", "51", "--key", "K", "--out", "S",
                                                           "--name", "../P"}
                                            << "Nome de arquivo ou canal inválido.";
        QTest::newRow("not a key") << QStringList{"--program", "P", "--build", "51", "--key", "P", "--out", "S"}
                                   << "A chave privada não é uma chave Ed25519 em PEM.";
    }

    // P exists in the working folder so that only the arguments decide the outcome; every refusal
    // must exit with 1.
    void thePublishingToolRefusesIncompleteOrBadArguments()
    {
        QFETCH(QStringList, argumentos);
        QTemporaryDir dir;
        QFile programa(dir.filePath(QStringLiteral("P")));
        QVERIFY(programa.open(QIODevice::WriteOnly));
        programa.write("#!/bin/sh\n");
        programa.close();
        QProcess ferramenta;
        ferramenta.setWorkingDirectory(dir.path());
        // The relative paths P and S in the arguments resolve against the working folder set just
        // above.
        ferramenta.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tools/zm-upgrade-publish")),
                         argumentos);
        QVERIFY(ferramenta.waitForFinished(30000));
        QCOMPARE(ferramenta.exitCode(), 1);
        QTEST(QString::fromUtf8(ferramenta.readAllStandardError()).trimmed(), "mensagem");
        // A refused run must not leave even a partial site folder behind.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("S"))));
    }

    // The copy lives in its own bin folder so the script's swap and leftovers can be checked there
    // without touching the build tree.
    void theProgramFindsBuild51HandsOverAndTheNewBuildStartsOnce()
    {
        const QString original = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/ZarvikMelvane"));
        QVERIFY2(QFileInfo::exists(original), qPrintable(original));
        QTemporaryDir dir;
        const QString bin = dir.filePath(QStringLiteral("bin"));
        const QString tmp = dir.filePath(QStringLiteral("tmp"));
        const QString home = dir.filePath(QStringLiteral("home"));
        for (const QString& p : {bin, tmp, home})
            QVERIFY(QDir().mkpath(p));
        QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString programa = QDir(bin).filePath(QStringLiteral("ZarvikMelvane"));
        QVERIFY(QFile::copy(original, programa));

        // the marker program, published with the publisher's tool and a throwaway key
        const QByteArray chave = newPrivateKey();
        const QString arquivoChave = dir.filePath(QStringLiteral("chave.pem"));
        const QString arquivoMarcador = dir.filePath(QStringLiteral("marcador"));
        const QByteArray marcador = "#!/bin/sh\necho iniciado >> \"${0%/*}/marca\"\n";
        for (const auto& [caminho, conteudo] : {std::pair{arquivoChave, chave}, std::pair{arquivoMarcador, marcador}}) {
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(conteudo);
            f.close();
            // Owner-only permissions with the execute bit let the marker run once it has been
            // swapped in.
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QString publicar = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tools/zm-upgrade-publish"));
        const QString pastaSite = dir.filePath(QStringLiteral("site"));
        QProcess ferramenta;
        // The --name gives the published entry the program's file name, which is the root entry
        // the upgrader extracts.
        ferramenta.start(publicar, {"--program", arquivoMarcador, "--name", "ZarvikMelvane", "--build", "51", "--key",
                                    arquivoChave, "--out", pastaSite});
        QVERIFY(ferramenta.waitForFinished(30000));
        QCOMPARE(ferramenta.exitCode(), 0);
        // The tool's whole stdout is one configuration line holding the public key that matches
        // the throwaway private key.
        QCOMPARE(ferramenta.readAllStandardOutput(), "FChaveAtualizacao=" + publicKeyOf(chave).toLatin1() + '\n');
        UpgradeSite site;
        for (const QString& nome : {QStringLiteral("ZarvikMelvane.ver"), QStringLiteral("ZarvikMelvane.zip"),
                                    QStringLiteral("ZarvikMelvane.sig")}) {
            // The site is laid out as name, then channel, then file, and the loopback server
            // serves each file under that same path.
            QFile f(QDir(pastaSite).filePath(QStringLiteral("ZarvikMelvane/Default/") + nome));
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
            site.put(QStringLiteral("ZarvikMelvane/Default/") + nome, f.readAll());
        }
        {
            // Scoped so the configuration is saved before the program starts and reads it.
            const QString cfg = QDir(bin).filePath(QStringLiteral("ZarvikMelvane.cfg"));
            TClientConfig config(cfg);
            config.SetSiteAtualizacao(site.root());
            config.SetChaveAtualizacao(publicKeyOf(chave));
            config.SaveToFile(cfg);
        }

        QProcess processo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // TMPDIR points at tmp so temporary folders created by the program land there and can be
        // checked empty at the end.
        env.insert(QStringLiteral("TMPDIR"), tmp);
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral(".config")));
        // else Qt makes its runtime folder under TMPDIR, which must end empty
        const QString runtime = QDir(home).filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        // Both are cleared so the run depends on the configuration file alone, whatever the test's
        // own environment holds.
        env.remove(QStringLiteral("ZM_UPGRADE_URL"));
        env.remove(QStringLiteral("ZM_UPGRADE_KEY"));
        processo.setProcessEnvironment(env);
        processo.setWorkingDirectory(home);
        processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        processo.start(programa, {});
        QVERIFY(processo.waitForStarted());
        // After a hand-over no login is shown, so the program must end by itself; 60 seconds
        // bounds a hang.
        QVERIFY(processo.waitForFinished(60000));
        QCOMPARE(processo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(processo.exitCode(), 0);
        // The version is read first, then the signature, then the archive; each one is requested
        // exactly once.
        QCOMPARE(site.requests(), (QStringList{"ZarvikMelvane/Default/ZarvikMelvane.ver",
                                               "ZarvikMelvane/Default/ZarvikMelvane.sig",
                                               "ZarvikMelvane/Default/ZarvikMelvane.zip"}));

        const QString marca = QDir(bin).filePath(QStringLiteral("marca"));
        // The script swaps the file only after this process has ended, so the marker appears some
        // time later.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marca), 40000);
        // The extra second gives a second start time to write another line before the file is
        // read.
        QTest::qWait(1000);
        QFile lida(marca);
        QVERIFY(lida.open(QIODevice::ReadOnly));
        // Exactly one line proves the new build started once.
        QCOMPARE(lida.readAll(), QByteArray("iniciado\n"));
        QFile novo(programa);
        QVERIFY(novo.open(QIODevice::ReadOnly));
        QCOMPARE(novo.readAll(), marcador);
        QVERIFY(QFileInfo(programa).isExecutable());
        // Only these three entries may remain: the staged file and the script must be gone, and
        // Hidden also catches dot files.
        QCOMPARE(QDir(bin).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{"marca", "ZarvikMelvane", "ZarvikMelvane.cfg"}));
        const QStringList sobras = QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QVERIFY2(sobras.isEmpty(), qPrintable(sobras.join(QLatin1Char(' '))));
    }
};

// The test itself needs no GUI; the program under test gets the offscreen platform through its
// environment.
QTEST_GUILESS_MAIN(TestProgramaAtualizacao)
#include "tst_programa_atualizacao.moc"
