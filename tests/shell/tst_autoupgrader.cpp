// The upgrader against a loopback upgrade site: addresses, the events of an update, the refusals
// (no newer build, every bad signature, odd entries, a read-only folder, no settings), the site's
// failures (404, refused, a stall through the time-out, no length, a trickle) and the
// replacement script run for real.

#include "UpgradeSignature.h"
#include "UpgradeSite.h"
#include "Zarvik.Melvane.AutoUpgrader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace upgradetest;

namespace {

// One OnWork call as the upgrader reported it: the action, the position and the scale it was
// given, kept in arrival order so the tests can check sequence and monotony.
struct Evento {
    int acao;
    int pos;
    int count;
};

// A component as the dialog sets it up, with its events recorded and a fake launcher.
struct Execucao {
    // Built with its defaults and then set up by the constructor below; each Execucao owns its own
    // upgrader, so no case shares state with another.
    TMvAutoUpgrader upgrader;
    QList<Evento> eventos;
    QStringList erros;
    QStringList substituidos;
    int terminados = 0;
    QString lancado;
    QStringList argumentos;
    QByteArray preparadoConteudo;
    int preparadoModo = 0;

    // Sets the current build to 50, so a site that publishes 51 offers a newer build, and routes
    // every callback into the lists of this object.
    Execucao(const UpgradeSite& site, const QString& chave, const QString& programa)
    {
        upgrader.RootURL = site.root();
        upgrader.TrustedPublicKey = chave;
        upgrader.ActiveUpdate = true;
        upgrader.CurrentVersion = 50;
        upgrader.Programa = programa;
        upgrader.OnWork = [this](EAutoUpgraderWorkAction a, int p, int c) { eventos.append({a, p, c}); };
        upgrader.OnError = [this](const mv::Exception& e) { erros << e.message(); };
        upgrader.OnReplaceUpgradeFile = [this](const QString& f) { substituidos << f; };
        upgrader.OnTerminateUpgrade = [this] { ++terminados; };
        // Stands in for starting the replacement script: it records the program and arguments and
        // returns true, so the upgrader takes the script as started and no real process is run.
        upgrader.IniciarProcesso = [this](const QString& p, const QStringList& a) {
            lancado = p;
            argumentos = a;
            // The third argument is the staged file. Its bytes and mode are read here, at the
            // moment of handover, because that is the state the script would get.
            if (a.size() > 2) {
                QFile f(a.at(2));
                if (f.open(QIODevice::ReadOnly))
                    preparadoConteudo = f.readAll();
                // Masking with 07777 keeps the setuid, setgid and sticky bits as well as rwx, so a
                // later comparison with 0700 also proves that none of those extra bits is set.
                struct stat st {};
                if (::stat(QFile::encodeName(a.at(2)).constData(), &st) == 0)
                    preparadoModo = static_cast<int>(st.st_mode & 07777);
            }
            return true;
        };
    }
    // Runs a whole check. The tests that call it read every result as soon as it returns, while
    // the cases that pass false instead poll Executando().
    void rodar() { upgrader.CheckUpdates(true); }
    // Only the action of each event, in order, so a whole short sequence such as started then
    // finished can be compared in one go.
    QList<int> acoes() const
    {
        QList<int> r;
        for (const Evento& e : eventos)
            r << e.acao;
        return r;
    }
};

// Gives an empty array when the file cannot be opened, so a file that is gone compares equal to
// empty content.
QByteArray lerArquivo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// By default the file is rwx for the owner only, so the shell scripts written with it can be run
// directly.
void gravar(const QString& caminho, const QByteArray& dados, QFile::Permissions perm = QFile::ReadOwner
                                                                                  | QFile::WriteOwner | QFile::ExeOwner)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(dados);
    f.close();
    // The permissions are set after close, so a restrictive mode never blocks the write above.
    f.setPermissions(perm);
}

} // namespace

// Every case gets a fresh temporary folder with its own TMPDIR and an old program at bin/APP,
// which lets it count leftovers and check that the program is untouched.
class TestAutoUpgrader : public QObject {
    Q_OBJECT

    QByteArray m_chavePrivada;
    // The base64 public key that matches m_chavePrivada. Each Execucao passes it as
    // TrustedPublicKey.
    QString m_chave;
    // Replaced in init() and reset in cleanup(), so every case starts from an empty tree.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_tmp;      // the process's TMPDIR: the private folders appear here
    QString m_programa; // the "running program" of each case
    // "#!/bin/sh\necho nova\n" is 20 bytes, so 2000 copies make a 40000-byte program. That is
    // large enough for the download and the unpacking to report several steps.
    const QByteArray m_novo = QByteArray("#!/bin/sh\necho nova\n").repeated(2000);

    // Lists everything in TMPDIR, hidden entries included. An empty list means that no private
    // folder or staged file is left behind.
    QStringList sobrasTemporarias() const { return QDir(m_tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

private Q_SLOTS:
    // One key pair serves the whole run, because generating keys is slow. The "other key" case
    // makes a second pair of its own.
    void initTestCase()
    {
        m_chavePrivada = newPrivateKey();
        m_chave = publicKeyOf(m_chavePrivada);
    }

    // TMPDIR is pointed under the case's folder before any upgrader exists, so the private folders
    // it creates land where sobrasTemporarias() can see them.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_tmp = m_dir->filePath(QStringLiteral("tmp"));
        QDir().mkpath(m_tmp);
        qputenv("TMPDIR", QFile::encodeName(m_tmp));
        QDir().mkpath(m_dir->filePath(QStringLiteral("bin")));
        m_programa = m_dir->filePath(QStringLiteral("bin/APP"));
        gravar(m_programa, "#!/bin/sh\necho antiga\n");
    }

    // Gives bin its write bit back first, because a case sets it to 0500, and the folder's entries
    // could not be removed without it.
    void cleanup()
    {
        QFile::setPermissions(m_dir->filePath(QStringLiteral("bin")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_dir.reset();
        // Unset so the next case, or later code, does not keep a TMPDIR that is about to be
        // deleted.
        qunsetenv("TMPDIR");
    }

    // Expected addresses for each root, channel and file name. Port 9 on loopback is never
    // contacted here, because only the URLs are built.
    void addresses_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("ver");
        QTest::addColumn<QString>("zip");
        QTest::addColumn<QString>("sig");
        const QString r = QStringLiteral("http://127.0.0.1:9/up");
        for (const QString& root : QStringList{r, r + QLatin1Char('/')}) {
            // An empty channel and a blank one both fall back to Default, just like "Default"
            // itself.
            for (const QString& canal : QStringList{QString(), QStringLiteral("Default"), QStringLiteral("  ")}) {
                QTest::addRow("%s|%s", qPrintable(root), qPrintable(canal))
                    << root << canal << "APP.exe" << r + "/APP/Default/APP.ver" << r + "/APP/Default/APP.zip"
                    << r + "/APP/Default/APP.sig";
            }
            QTest::addRow("%s|Beta", qPrintable(root)) << root << "Beta" << "APP.exe" << r + "/APP/Beta/APP.ver"
                                                      << r + "/APP/Beta/APP.zip" << r + "/APP/Beta/APP.sig";
        }
        // A name with no extension is used as it is for the folder and for the three files.
        QTest::newRow("no extension") << r << "Default" << "zarvik-melvane"
                                      << r + "/zarvik-melvane/Default/zarvik-melvane.ver"
                                      << r + "/zarvik-melvane/Default/zarvik-melvane.zip"
                                      << r + "/zarvik-melvane/Default/zarvik-melvane.sig";
        // Only the last extension is dropped: "a.b.bin" gives "a.b/Default/a.b.ver", not "a/...".
        QTest::newRow("two dots") << r << "Default" << "a.b.bin" << r + "/a.b/Default/a.b.ver" << r + "/a.b/Default/a.b.zip"
                                  << r + "/a.b/Default/a.b.sig";
    }

    // The thread is built straight from its parameters with a plain owner, so its URL methods are
    // tested without any network or dialog.
    void addresses()
    {
        QFETCH(QString, root);
        QFETCH(QString, channel);
        QFETCH(QString, file);
        TCustomAutoUpgrader dono;
        TCustomAutoUpgraderThread::Parametros p;
        p.RootURL = root;
        p.Channel = channel;
        p.UpgradeFileName = file;
        const TCustomAutoUpgraderThread t(&dono, p);
        QTEST(t.UrlVerName(), "ver");
        QTEST(t.UrlZipName(), "zip");
        QTEST(t.UrlSigName(), "sig");
    }

    // The whole happy path: versions, signature, download, extraction into a private folder,
    // staging beside the program and handover to the script.
    void aNewerBuildIsVerifiedExtractedAndHandedOver()
    {
        UpgradeSite site;
        // Build 51 is newer than 50. The extra LEIA-ME.txt entry checks that only the entry named
        // like the program is taken.
        site.publish(QStringLiteral("APP"), QStringLiteral("Default"), 51,
                     makeZip({{QStringLiteral("LEIA-ME.txt"), "x"}, {QStringLiteral("APP"), m_novo}}), m_chavePrivada);
        Execucao e(site, m_chave, m_programa);
        e.rodar();

        QVERIFY2(e.erros.isEmpty(), qPrintable(e.erros.join(QLatin1Char('\n'))));
        // At least the start, one download step, one unpack step and the finish.
        QVERIFY(e.eventos.size() >= 4);
        QCOMPARE(e.eventos.first().acao, int(waStarted));
        QCOMPARE(e.eventos.first().pos, 0);
        QCOMPARE(e.eventos.last().acao, int(waFinished));
        QCOMPARE(e.eventos.last().count, 0);
        // the download fills the first half of the bar, the unpacking the second
        int anterior = 0;
        int fimDownload = -1;
        int fimUnzip = -1;
        // Leaves out the first event, which is the start, and the last, which is the finish, so
        // only progress events are checked in the loop.
        for (const Evento& ev : e.eventos.mid(1, e.eventos.size() - 2)) {
            QVERIFY(ev.acao == waUpdate || ev.acao == waUnziping);
            // The bar has a scale of 200. The download maps onto 0..100 and the unpacking onto
            // 100..200, which is why the two ends are checked against 100 and 200 below.
            QCOMPARE(ev.count, 200);
            QVERIFY2(ev.pos >= anterior, "the progress never goes back");
            anterior = ev.pos;
            (ev.acao == waUpdate ? fimDownload : fimUnzip) = ev.pos;
            // No download event may come after an unpack event has started.
            if (ev.acao == waUpdate)
                QCOMPARE(fimUnzip, -1);
        }
        QCOMPARE(fimDownload, 100);
        QCOMPARE(fimUnzip, 200);

        // The signature is fetched before the archive, and each file is requested exactly once.
        QCOMPARE(site.requests(), (QStringList{"APP/Default/APP.ver", "APP/Default/APP.sig", "APP/Default/APP.zip"}));
        QCOMPARE(e.substituidos.size(), 1);
        QCOMPARE(QFileInfo(e.substituidos.first()).fileName(), QStringLiteral("APP"));
        // The replaced file lies in the private folder, which must be under TMPDIR and have mode
        // 0700.
        const QString privada = QFileInfo(e.substituidos.first()).absolutePath();
        QVERIFY(privada.startsWith(m_tmp));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(privada).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
        QCOMPARE(e.terminados, 1);

        // the script: by absolute path, with this PID, the staged file beside the program, the program
        QCOMPARE(e.lancado, QStringLiteral("/bin/sh"));
        // Four arguments: the script, this process's PID, the staged file and the program to be
        // replaced.
        QCOMPARE(e.argumentos.size(), 4);
        QCOMPARE(e.argumentos.at(0), QDir(privada).filePath(QStringLiteral("ZarvikAutoUpgrader.sh")));
        QCOMPARE(lerArquivo(e.argumentos.at(0)), TCustomAutoUpgraderThread::TextoScript());
        QCOMPARE(e.argumentos.at(1), QString::number(QCoreApplication::applicationPid()));
        // The staged file lies in the program's folder, not in the private one.
        QCOMPARE(QFileInfo(e.argumentos.at(2)).absolutePath(), QFileInfo(m_programa).absolutePath());
        // Content and mode as the fake launcher captured them at handover: the new bytes, with
        // mode exactly 0700.
        QCOMPARE(e.preparadoConteudo, m_novo);
        QCOMPARE(e.preparadoModo, 0700);
        QCOMPARE(e.argumentos.at(3), QFileInfo(m_programa).absoluteFilePath());
        QVERIFY(e.upgrader.Entregue());
        // The program itself still holds the old bytes, because replacing it is left to the script
        // once this process has exited.
        QCOMPARE(lerArquivo(m_programa), QByteArray("#!/bin/sh\necho antiga\n"));
        // the extracted copy went into the staged file; the script is all the folder holds
        QCOMPARE(QDir(privada).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("ZarvikAutoUpgrader.sh")});
        QVERIFY(!e.argumentos.at(0).contains(QStringLiteral("LEIA-ME")));
        QVERIFY(!QFileInfo::exists(QDir(privada).filePath(QStringLiteral("LEIA-ME.txt"))));
    }

    // Over https the certificate must be trusted: an unknown one is an error, never skipped.
    void httpsNeedsATrustedCertificate_data()
    {
        // Whether the test's self-signed certificate is added to the default trusted CAs before
        // the check runs.
        QTest::addColumn<bool>("confiavel");
        QTest::newRow("untrusted") << false;
        QTest::newRow("trusted") << true;
    }

    void httpsNeedsATrustedCertificate()
    {
        QFETCH(bool, confiavel);
        const QString cert = m_dir->filePath(QStringLiteral("site.pem"));
        const QString chave = m_dir->filePath(QStringLiteral("site.key"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                       chave, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                       "subjectAltName=IP:127.0.0.1"});
        QVERIFY(openssl.waitForFinished(30000));
        QCOMPARE(openssl.exitCode(), 0);
        // Kept so the global default can be put back once the check is done.
        const QSslConfiguration antes = QSslConfiguration::defaultConfiguration();
        if (confiavel) {
            QSslConfiguration c = antes;
            QVERIFY(c.addCaCertificates(cert));
            // The trusted row relies on the upgrader's requests using the process-wide default SSL
            // configuration.
            QSslConfiguration::setDefaultConfiguration(c);
        }
        UpgradeSite site(cert, chave);
        QVERIFY(site.root().startsWith(QStringLiteral("https://")));
        site.publish(QStringLiteral("APP"), QStringLiteral("Default"), 51, makeZip({{QStringLiteral("APP"), m_novo}}),
                     m_chavePrivada);
        Execucao e(site, m_chave, m_programa);
        e.rodar();
        // Restored before any assertion, so a failing comparison cannot leave the extra CA in
        // place for the later cases.
        QSslConfiguration::setDefaultConfiguration(antes);
        QCOMPARE(e.upgrader.Entregue(), confiavel);
        QCOMPARE(e.erros.size(), confiavel ? 0 : 1);
        if (confiavel)
            QCOMPARE(e.preparadoConteudo, m_novo);
        else
            QCOMPARE(site.requests(), QStringList());
    }

    // The script cannot start: the error is reported after the terminate notice, the staged
    // file and the private folder go, and the program stays as it was.
    void aScriptThatCannotStartLeavesNothing()
    {
        UpgradeSite site;
        site.publish(QStringLiteral("APP"), QStringLiteral("Default"), 51, makeZip({{QStringLiteral("APP"), m_novo}}),
                     m_chavePrivada);
        Execucao e(site, m_chave, m_programa);
        // The launcher reports failure, as if the script could not start.
        e.upgrader.IniciarProcesso = [](const QString&, const QStringList&) { return false; };
        // Asserting here proves the order: when the terminate notice comes, no error has been
        // reported yet.
        e.upgrader.OnTerminateUpgrade = [&] {
            ++e.terminados;
            QVERIFY(e.erros.isEmpty());
        };
        e.rodar();
        QCOMPARE(e.terminados, 1);
        QCOMPARE(e.erros.size(), 1);
        QCOMPARE(e.acoes().last(), int(waFinished));
        QVERIFY(!e.upgrader.Entregue());
        // Only APP remains in bin, so the staged file was deleted.
        QCOMPARE(QDir(m_dir->filePath(QStringLiteral("bin"))).entryList(QDir::Files | QDir::Hidden), QStringList{"APP"});
        QCOMPARE(lerArquivo(m_programa), QByteArray("#!/bin/sh\necho antiga\n"));
        QCOMPARE(sobrasTemporarias(), QStringList());
    }

    // None of these is a newer build. "same" equals CurrentVersion 50, "49\n" is older, text and
    // "-51" are not valid builds, two lines are refused, and "51" followed by 1100 spaces is 1102
    // bytes, over the 1 KiB limit even though it starts with 51.
    void noNewerBuildRequestsNoArchive_data()
    {
        QTest::addColumn<QByteArray>("ver");
        QTest::newRow("same") << QByteArray("50");
        QTest::newRow("older") << QByteArray("49\n");
        QTest::newRow("text") << QByteArray("abc");
        QTest::newRow("two lines") << QByteArray("51\n52");
        QTest::newRow("negative") << QByteArray("-51");
        QTest::newRow("over 1 KiB") << QByteArray("51") + QByteArray(1100, ' ');
    }

    void noNewerBuildRequestsNoArchive()
    {
        QFETCH(QByteArray, ver);
        UpgradeSite site;
        site.publish(QStringLiteral("APP"), QStringLiteral("Default"), 51, makeZip({{QStringLiteral("APP"), m_novo}}),
                     m_chavePrivada);
        // Overwrites only the version file that publish() wrote. The signature and the archive
        // stay valid.
        site.put(QStringLiteral("APP/Default/APP.ver"), ver);
        Execucao e(site, m_chave, m_programa);
        e.rodar();
        // Only the version file is fetched, so a refusal here costs no further traffic.
        QCOMPARE(site.requests(), QStringList{QStringLiteral("APP/Default/APP.ver")});
        QCOMPARE(e.acoes(), (QList<int>{waStarted, waFinished}));
        QVERIFY(e.erros.isEmpty());
        QVERIFY(!e.upgrader.Entregue());
    }

    void aRefusalByTheOwnerRequestsNoArchive()
    {
        UpgradeSite site;
        site.publish(QStringLiteral("APP"), QStringLiteral("Default"), 51, makeZip({{QStringLiteral("APP"), m_novo}}),
                     m_chavePrivada);
        Execucao e(site, m_chave, m_programa);
        int perguntado = 0;
        // The owner's hook receives the remote build and vetoes the update. The refusal is not
        // treated as an error.
        e.upgrader.OnCanUpdate = [&](int remota, bool& pode) {
            perguntado = remota;
            pode = false;
        };
        e.rodar();
        QCOMPARE(perguntado, 51);
        QCOMPARE(site.requests(), QStringList{QStringLiteral("APP/Default/APP.ver")});
        QVERIFY(e.erros.isEmpty());
    }

    // Each row breaks the signature in one way: a wrong key, an archive that does not match, a
    // signed build, channel or program name that differs, or a signature file that is missing,
    // garbled, empty or cut short.
    void aBadSignatureInstallsNothing_data()
    {
        QTest::addColumn<QString>("caso");
        for (const char* c : {"other key", "tampered archive", "for build 49", "for another channel",
                              "for another program", "missing", "not base64", "empty", "truncated"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }

    void aBadSignatureInstallsNothing()
    {
        QFETCH(QString, caso);
        UpgradeSite site;
        const QByteArray zip = makeZip({{QStringLiteral("APP"), m_novo}});
        const QString sig = QStringLiteral("APP/Default/APP.sig");
        // Signs the text that the signature binds to. If signedText() returns nothing for the
        // given inputs, the result is an empty signature rather than a signature of empty text.
        const auto assinar = [&](const QString& nome, const QString& canal, int build, const QByteArray& arquivo,
                                 const QByteArray& chave) {
            return mv::UpgradeSignature::signedText(nome, canal, build, arquivo).isEmpty()
                       ? QByteArray()
                       : mv::UpgradeSignature::sign(chave, mv::UpgradeSignature::signedText(nome, canal, build, arquivo));
        };
        // A valid release is published first, and each row then replaces a single piece of it.
        site.publish(QStringLiteral("APP"), QStringLiteral("Default"), 51, zip, m_chavePrivada);
        if (caso == "other key")
            site.put(sig, assinar("APP", "Default", 51, zip, newPrivateKey()));
        else if (caso == "tampered archive") {
            // A different archive is served under the signature that was made for the original
            // one.
            QByteArray outro = makeZip({{QStringLiteral("APP"), m_novo + "rm -rf ~\n"}});
            site.put(QStringLiteral("APP/Default/APP.zip"), outro);
        } else if (caso == "for build 49")
            site.put(sig, assinar("APP", "Default", 49, zip, m_chavePrivada));
        else if (caso == "for another channel")
            site.put(sig, assinar("APP", "Beta", 51, zip, m_chavePrivada));
        else if (caso == "for another program")
            site.put(sig, assinar("OUTRO", "Default", 51, zip, m_chavePrivada));
        else if (caso == "missing")
            site.remove(sig);
        else if (caso == "not base64")
            site.put(sig, "%%%%");
        else if (caso == "empty")
            site.put(sig, "");
        else if (caso == "truncated")
            site.put(sig, assinar("APP", "Default", 51, zip, m_chavePrivada).left(40));

        Execucao e(site, m_chave, m_programa);
        e.rodar();
        // One error, with the update prefix. After it come the finish, no replacement, no
        // terminate notice, no launch, the old program, no temporary leftovers and nothing extra
        // in bin.
        QCOMPARE(e.erros.size(), 1);
        QVERIFY2(e.erros.first().startsWith(QStringLiteral("Error updating: ")), qPrintable(e.erros.first()));
        QCOMPARE(e.acoes().last(), int(waFinished));
        QVERIFY(e.substituidos.isEmpty());
        QCOMPARE(e.terminados, 0);
        QVERIFY(e.lancado.isEmpty());
        QCOMPARE(lerArquivo(m_programa), QByteArray("#!/bin/sh\necho antiga\n"));
        QCOMPARE(sobrasTemporarias(), QStringList());
        QCOMPARE(QDir(m_dir->filePath(QStringLiteral("bin"))).entryList(QDir::Files | QDir::Hidden), QStringList{"APP"});
    }

    // Archives whose entries must not be installed. Only a regular file at the root of the
    // archive, named exactly like the program, counts.
    void onlyTheRegularRootEntryIsExtracted_data()
    {
        QTest::addColumn<QList<ZipEntry>>("entradas");
        QTest::addColumn<bool>("instala");
        const QByteArray novo = m_novo;
        // Names that climb out of the folder, nested names and absolute names are skipped, and the
        // plain APP entry in the same archive is still installed.
        QTest::newRow("climbing and nested names skipped")
            << QList<ZipEntry>{{"../APP", "mal"}, {"../../evil", "mal"}, {"sub/APP", "mal"}, {"/tmp/evil", "mal"},
                               {"APP", novo}}
            << true;
        QTest::newRow("a symlink named APP") << QList<ZipEntry>{{"APP", "/etc/passwd", true}} << false;
        QTest::newRow("a folder named APP") << QList<ZipEntry>{{"APP/", ""}} << false;
        // Name matching is case-sensitive, so "app" does not match "APP".
        QTest::newRow("other case") << QList<ZipEntry>{{"app", novo}} << false;
        QTest::newRow("none") << QList<ZipEntry>{{"LEIA-ME.txt", "x"}} << false;
    }

    void onlyTheRegularRootEntryIsExtracted()
    {
        QFETCH(QList<ZipEntry>, entradas);
        QFETCH(bool, instala);
        UpgradeSite site;
        site.publish(QStringLiteral("APP"), QStringLiteral("Default"), 51, makeZip(entradas), m_chavePrivada);
        Execucao e(site, m_chave, m_programa);
        e.rodar();
        // When no entry matches, nothing is installed and no error is reported.
        QVERIFY2(e.erros.isEmpty(), qPrintable(e.erros.join(QLatin1Char('\n'))));
        QCOMPARE(e.substituidos.size(), instala ? 1 : 0);
        QCOMPARE(e.upgrader.Entregue(), instala);
        if (instala)
            QCOMPARE(e.preparadoConteudo, m_novo);
        else
            QCOMPARE(sobrasTemporarias(), QStringList());
        // nothing beside the private folder, nor above the test's folder
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("evil"))));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/evil")));
        // At most one entry may remain, which is the private folder of the installing row.
        QVERIFY(sobrasTemporarias().size() <= 1);
        QCOMPARE(lerArquivo(m_programa), QByteArray("#!/bin/sh\necho antiga\n"));
    }

    // A small archive that unpacks to more than 512 MiB stops while unpacking, nothing installed.
    void aProgramOver512MiBIsRefused()
    {
        UpgradeSite site;
        ZipEntry bomba{QStringLiteral("APP"), {}};
        // 513 MiB of zeros is 537,919,488 bytes, just over the 512 MiB cap.
        bomba.zeros = qint64(513) * 1024 * 1024;
        const QByteArray zip = makeZip({bomba});
        // The archive itself stays under 4 MiB, so the refusal has to come while unpacking and not
        // from the size of the download.
        QVERIFY(zip.size() < 4 * 1024 * 1024);
        site.publish(QStringLiteral("APP"), QStringLiteral("Default"), 51, zip, m_chavePrivada);
        Execucao e(site, m_chave, m_programa);
        e.rodar();
        QCOMPARE(e.erros.size(), 1);
        QVERIFY2(e.erros.first().startsWith(QStringLiteral("Error updating: ")), qPrintable(e.erros.first()));
        QVERIFY(e.substituidos.isEmpty());
        QVERIFY(e.lancado.isEmpty());
        QCOMPARE(sobrasTemporarias(), QStringList());
    }

    // A file that is not the running program is extracted and handed to OnReplaceUpgradeFile, with
    // no script and no handover.
    void anotherFileIsExtractedWithoutScript()
    {
        UpgradeSite site;
        site.publish(QStringLiteral("OUTRO.bin"), QStringLiteral("Default"), 51,
                     makeZip({{QStringLiteral("OUTRO.bin"), "dados"}}), m_chavePrivada);
        Execucao e(site, m_chave, m_programa);
        // The URLs are built from the name without its extension, so requests go to
        // "OUTRO/Default/...".
        e.upgrader.UpgradeFileName = QStringLiteral("OUTRO.bin");
        e.upgrader.OnReplaceUpgradeFile = [&](const QString& f) {
            e.substituidos << f;
            // The content is read inside the callback, because the private folder is removed once
            // the run ends.
            QCOMPARE(lerArquivo(f), QByteArray("dados"));
        };
        e.rodar();
        QVERIFY(e.erros.isEmpty());
        QCOMPARE(site.requests(), (QStringList{"OUTRO/Default/OUTRO.ver", "OUTRO/Default/OUTRO.sig", "OUTRO/Default/OUTRO.zip"}));
        QCOMPARE(e.substituidos.size(), 1);
        QCOMPARE(e.terminados, 1);
        QVERIFY(e.lancado.isEmpty());
        // Entregue() stays false, because no script was launched.
        QVERIFY(!e.upgrader.Entregue());
        // the private folder goes with the run
        QCOMPARE(sobrasTemporarias(), QStringList());
    }

    void noAnnouncedSizeKeepsTheDownloadAtZero()
    {
        UpgradeSite site;
        const QByteArray zip = makeZip({{QStringLiteral("APP"), m_novo, false, true}});
        site.publish(QStringLiteral("APP"), QStringLiteral("Default"), 51, zip, m_chavePrivada);
        // The same archive served without a Content-Length, so no download fraction can be worked
        // out.
        Reply semTamanho{zip};
        semTamanho.kind = Reply::Kind::NoLength;
        site.put(QStringLiteral("APP/Default/APP.zip"), semTamanho);
        Execucao e(site, m_chave, m_programa);
        e.rodar();
        QVERIFY2(e.erros.isEmpty(), qPrintable(e.erros.join(QLatin1Char('\n'))));
        bool algumDownload = false;
        for (const Evento& ev : e.eventos) {
            if (ev.acao == waUpdate) {
                algumDownload = true;
                // Every download event stays at position 0.
                QCOMPARE(ev.pos, 0);
            }
        }
        QVERIFY(algumDownload);
        // The event just before the finish is an unpack event at position 100.
        QCOMPARE(e.eventos.at(e.eventos.size() - 2).acao, int(waUnziping));
        QCOMPARE(e.eventos.at(e.eventos.size() - 2).pos, 100);
        QVERIFY(e.upgrader.Entregue());
    }

    void aTrickleArrivesWithRisingProgress()
    {
        UpgradeSite site;
        const QByteArray zip = makeZip({{QStringLiteral("APP"), m_novo, false, true}});
        site.publish(QStringLiteral("APP"), QStringLiteral("Default"), 51, zip, m_chavePrivada);
        // The archive arrives in 6 pieces, 300 ms apart.
        Reply devagar{zip};
        devagar.kind = Reply::Kind::Trickle;
        devagar.trickleChunks = 6;
        devagar.trickleMs = 300;
        site.put(QStringLiteral("APP/Default/APP.zip"), devagar);
        Execucao e(site, m_chave, m_programa);
        e.rodar();
        QVERIFY2(e.erros.isEmpty(), qPrintable(e.erros.join(QLatin1Char('\n'))));
        QSet<int> posicoes;
        for (const Evento& ev : e.eventos)
            if (ev.acao == waUpdate)
                posicoes << ev.pos;
        // At least four distinct download positions, so the progress follows the pieces as they
        // arrive.
        QVERIFY2(posicoes.size() >= 4, "the bar moves while the pieces arrive");
        QVERIFY(e.upgrader.Entregue());
    }

    // Each row fails at one step: a missing file, a closed port, a reply that never finishes, or
    // an archive that announces more than the limit.
    void siteFailuresEndInAnErrorThenTheFinish_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::newRow("404 version") << "404 version";
        QTest::newRow("404 archive") << "404 archive";
        QTest::newRow("refused") << "refused";
        QTest::newRow("stalled version") << "stalled version";
        QTest::newRow("stalled archive") << "stalled archive";
        QTest::newRow("announces over 256 MiB") << "oversized";
    }

    // The site is held by a unique_ptr so that the "refused" row can shut the server down and
    // still point the upgrader at its old address, where connections are then refused.
    void siteFailuresEndInAnErrorThenTheFinish()
    {
        QFETCH(QString, caso);
        auto site = std::make_unique<UpgradeSite>();
        site->publish(QStringLiteral("APP"), QStringLiteral("Default"), 51, makeZip({{QStringLiteral("APP"), m_novo}}),
                      m_chavePrivada);
        Reply parado;
        parado.kind = Reply::Kind::Stall;
        if (caso == "404 version")
            site->remove(QStringLiteral("APP/Default/APP.ver"));
        else if (caso == "404 archive")
            site->remove(QStringLiteral("APP/Default/APP.zip"));
        else if (caso == "stalled version")
            site->put(QStringLiteral("APP/Default/APP.ver"), parado);
        else if (caso == "stalled archive")
            site->put(QStringLiteral("APP/Default/APP.zip"), parado);
        else if (caso == "oversized") {
            Reply grande;
            grande.kind = Reply::Kind::Announce;
            // Announces 300 MiB, which is 314,572,800 bytes, without sending them.
            grande.announced = qint64(300) * 1024 * 1024;
            site->put(QStringLiteral("APP/Default/APP.zip"), grande);
        }
        const QString raiz = site->root();
        Execucao e(*site, m_chave, m_programa);
        if (caso == "refused") {
            site.reset();
            e.upgrader.RootURL = raiz;
        }
        // the 5-second time-out ends a stall: a generous margin, no timing asserted
        e.upgrader.CheckUpdates(false);
        QTRY_VERIFY_WITH_TIMEOUT(!e.upgrader.Executando(), 30000);
        QCOMPARE(e.erros.size(), 1);
        QCOMPARE(e.acoes().last(), int(waFinished));
        QVERIFY(!e.upgrader.Entregue());
        // Failures on the archive, including the oversized announcement, carry the update prefix.
        // Failures on the version file are only counted.
        if (caso.contains(QLatin1String("archive")) || caso == QLatin1String("oversized"))
            QVERIFY2(e.erros.first().startsWith(QStringLiteral("Error updating: ")), qPrintable(e.erros.first()));
        QCOMPARE(lerArquivo(m_programa), QByteArray("#!/bin/sh\necho antiga\n"));
        QCOMPARE(sobrasTemporarias(), QStringList());
    }

    // The upgrader is destroyed while its worker waits on a version file that never finishes. The
    // destructor has to return, and no second worker may start.
    void destructionDuringAStallReturnsAndOneWorkerRunsAtATime()
    {
        UpgradeSite site;
        Reply parado;
        parado.kind = Reply::Kind::Stall;
        site.put(QStringLiteral("APP/Default/APP.ver"), parado);
        {
            Execucao e(site, m_chave, m_programa);
            e.upgrader.CheckUpdates(false);
            // Waits until the worker's first request reaches the site before the second check is
            // tried.
            QTRY_COMPARE_WITH_TIMEOUT(site.requests().size(), 1, 10000);
            // one worker at a time: a second check while it runs does nothing
            e.upgrader.CheckUpdates(false);
            // Gives a second worker, if one had started, time to send its own request.
            QTest::qWait(300);
            QCOMPARE(site.requests().size(), 1);
            // the worker is blocked in the download: the destructor serves it and stops it
        }
        // Once the scope has ended and the upgrader is destroyed, no temporary entry is left.
        QCOMPARE(sobrasTemporarias(), QStringList());
    }

    void aReadOnlyProgramFolderStopsBeforeTheDownload_data()
    {
        QTest::addColumn<bool>("sistema");
        QTest::newRow("mode 0500") << false;
        // root writes into any mode: a folder of the kernel's refuses even root
        QTest::newRow("a folder of /sys") << true;
    }

    void aReadOnlyProgramFolderStopsBeforeTheDownload()
    {
        QFETCH(bool, sistema);
        // Root ignores a mode of 0500, so that row would not refuse anything. The /sys row still
        // runs.
        if (!sistema && ::geteuid() == 0)
            QSKIP("root writes into a folder of mode 0500");
        UpgradeSite site;
        site.publish(QStringLiteral("APP"), QStringLiteral("Default"), 51, makeZip({{QStringLiteral("APP"), m_novo}}),
                     m_chavePrivada);
        // bin becomes read and search only. The /sys row points the program at a kernel folder
        // instead.
        QFile::setPermissions(m_dir->filePath(QStringLiteral("bin")), QFile::ReadOwner | QFile::ExeOwner);
        Execucao e(site, m_chave, sistema ? QStringLiteral("/sys/kernel/APP") : m_programa);
        e.rodar();
        QCOMPARE(e.erros.size(), 1);
        QVERIFY2(e.erros.first().startsWith(QStringLiteral("Error updating: ")), qPrintable(e.erros.first()));
        // The folder check runs after the version check but before the signature or the archive is
        // fetched.
        QCOMPARE(site.requests(), QStringList{QStringLiteral("APP/Default/APP.ver")});
        QVERIFY(e.lancado.isEmpty());
        QCOMPARE(sobrasTemporarias(), QStringList());
    }

    // Settings that must stop a check before any request: no address, no key, a key of 31 bytes, a
    // key that is not base64, or a scheme other than the site's own. "valid" and "site" stand for
    // the real key and the real root.
    void withoutSettingsNothingIsRequested_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("key");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("no address") << QString() << "valid";
        QTest::newRow("no key") << "site" << QString();
        QTest::newRow("key of 31 bytes") << "site" << QString::fromLatin1(QByteArray(31, 'k').toBase64());
        QTest::newRow("key not base64") << "site" << "***";
        QTest::newRow("ftp") << "ftp://127.0.0.1/up" << "valid";
        QTest::newRow("file") << "file:///tmp/up" << "valid";
    }

    void withoutSettingsNothingIsRequested()
    {
        QFETCH(QString, root);
        QFETCH(QString, key);
        UpgradeSite site;
        site.publish(QStringLiteral("APP"), QStringLiteral("Default"), 51, makeZip({{QStringLiteral("APP"), m_novo}}),
                     m_chavePrivada);
        Execucao e(site, key == "valid" ? m_chave : key, m_programa);
        e.upgrader.RootURL = root == "site" ? site.root() : root;
        e.rodar();
        // Not even the version file is requested, and the missing settings are not reported as an
        // error.
        QCOMPARE(site.requests(), QStringList());
        QCOMPARE(e.acoes(), (QList<int>{waStarted, waFinished}));
        QVERIFY(e.erros.isEmpty());
    }

    // The script for real: a dummy old process, a staged file and a "program" that leaves a mark.
    void theScriptWaitsForThePidRenamesAndStartsTheProgramOnce_data()
    {
        QTest::addColumn<bool>("renomeia");
        QTest::newRow("rename") << true;
        QTest::newRow("failed rename starts the old program") << false;
    }

    // Runs the real script with /bin/sh: it must wait for the old PID, rename the staged file over
    // the program, start the program once, and remove itself and its folder.
    void theScriptWaitsForThePidRenamesAndStartsTheProgramOnce()
    {
        QFETCH(bool, renomeia);
        const QString pasta = m_dir->filePath(QStringLiteral("privada"));
        QVERIFY(QDir().mkdir(pasta));
        const QString script = QDir(pasta).filePath(QStringLiteral("ZarvikAutoUpgrader.sh"));
        gravar(script, TCustomAutoUpgraderThread::TextoScript());
        const QString marca = m_dir->filePath(QStringLiteral("marca"));
        const QString staged = m_dir->filePath(QStringLiteral("bin/.APP.upgrade-1"));
        gravar(staged, "#!/bin/sh\necho nova >> \"" + QFile::encodeName(marca) + "\"\n");
        gravar(m_programa, "#!/bin/sh\necho antiga >> \"" + QFile::encodeName(marca) + "\"\n");
        // The false row passes a staged path that does not exist, so the rename fails and the old
        // program is started instead.
        const QString stagedArg = renomeia ? staged : staged + QStringLiteral(".nao-existe");

        QProcess antigo;
        // The "old process" is a sleep of one second, and its PID is passed to the script.
        antigo.start(QStringLiteral("sleep"), {QStringLiteral("1")});
        QVERIFY(antigo.waitForStarted());
        QProcess sh;
        sh.start(QStringLiteral("/bin/sh"), {script, QString::number(antigo.processId()), stagedArg, m_programa});
        QVERIFY(sh.waitForStarted());
        // While the sleep lives, the program must not have run, so no mark exists yet.
        QTest::qWait(300);
        QVERIFY2(!QFileInfo::exists(marca), "nothing runs while the old process lives");
        QVERIFY(antigo.waitForFinished(5000));
        QVERIFY(sh.waitForFinished(10000));
        // Exactly one line: "nova" if the new program was put in place and run, "antiga"
        // otherwise.
        QCOMPARE(lerArquivo(marca), renomeia ? QByteArray("nova\n") : QByteArray("antiga\n"));
        QVERIFY(!QFileInfo::exists(script));
        QVERIFY(!QFileInfo::exists(pasta));
        // When the rename fails, the real staged file is left untouched, because the script was
        // given another name.
        const QStringList esperado = renomeia ? QStringList{"APP"} : QStringList{".APP.upgrade-1", "APP"};
        QCOMPARE(QDir(m_dir->filePath(QStringLiteral("bin"))).entryList(QDir::Files | QDir::Hidden), esperado);
    }

    // A path with quotes, dollars and backquotes is an argument: the script's text never holds it.
    void pathsNeverBecomeScriptText()
    {
        // The script text must not kill the old process by name, since it waits for the PID.
        const QByteArray texto = TCustomAutoUpgraderThread::TextoScript();
        QVERIFY(texto.startsWith("#!/bin/sh\n"));
        QVERIFY(!texto.contains("taskkill"));
        QVERIFY(!texto.contains("pkill"));
        QVERIFY(!texto.contains("killall"));
        // If this folder name were pasted into the script's text, the shell would run "touch x" in
        // the working directory, which is m_dir.
        const QString estranho = m_dir->filePath(QStringLiteral("a \"$(touch x)\" `b`"));
        QVERIFY(QDir().mkpath(estranho));
        const QString programa = QDir(estranho).filePath(QStringLiteral("APP"));
        const QString marca = m_dir->filePath(QStringLiteral("marca"));
        gravar(programa, "#!/bin/sh\necho ok >> \"" + QFile::encodeName(marca) + "\"\n");
        const QString staged = QDir(estranho).filePath(QStringLiteral(".APP.upgrade-2"));
        gravar(staged, lerArquivo(programa));
        const QString script = m_dir->filePath(QStringLiteral("ZarvikAutoUpgrader.sh"));
        gravar(script, texto);
        QProcess sh;
        sh.setWorkingDirectory(m_dir->path());
        // 999999999 is above the highest PID that Linux can hand out, so there is nothing to wait
        // for.
        sh.start(QStringLiteral("/bin/sh"), {script, QStringLiteral("999999999"), staged, programa});
        QVERIFY(sh.waitForFinished(10000));
        // The staged copy holds the same bytes as the program, so one "ok" shows that the program
        // at the odd path was started exactly once.
        QCOMPARE(lerArquivo(marca), QByteArray("ok\n"));
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("x"))));
    }
};

// A QCoreApplication-based main, with no GUI.
QTEST_GUILESS_MAIN(TestAutoUpgrader)
#include "tst_autoupgrader.moc"
