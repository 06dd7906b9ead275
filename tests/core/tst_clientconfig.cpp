/*
 * Tests TClientConfig, the client's connection settings, which are saved as a JSON object with
 * type, id and fields members. Most tests build a config from a path in a temporary folder, set
 * values, save with SaveToFile and read the file back through a new instance. When the file is
 * absent or rejected, the defaults come from built-in values or from the ZM_* environment
 * variables, which init clears before each test. Other tests check how ArquivoConfiguracao and
 * ArquivoConfiguracaoLido choose the file: the one beside the program, or the user's config folder
 * when the program's folder cannot be written or when others could change the file there. Linux
 * calls (inotify, ioctl, chmod, umask, geteuid) set up and observe those conditions.
 */
#include "Exceptions.h"
#include "TestFiles.h"
#include "Zarvik.Melvane.Funcoes.h"
#include "Zarvik.Melvane.Tipos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using testing::readAll;
using testing::writeFile;

namespace {

// The file is Windows-1252 text, not UTF-8.
QJsonObject storedRoot(const QString& path)
{
    // The raw bytes go through StreamToString and are then encoded as UTF-8 for fromJson; a file
    // that does not parse yields an empty object.
    return QJsonDocument::fromJson(TZarvikJSon::StreamToString(readAll(path)).toUtf8()).object();
}

QJsonObject storedFields(const QString& path)
{
    return storedRoot(path).value(QStringLiteral("fields")).toObject();
}

// Used by every test that expects a config to ignore its file entirely, with no ZM_* variable set.
void verifyDefaults(const TClientConfig& c)
{
    QCOMPARE(c.Protocol(), QStringLiteral("tcp/ip"));
    QCOMPARE(c.Port(), 211);
    QCOMPARE(c.Server(), QStringLiteral("localhost"));
    QCOMPARE(c.Chave(), QString());
    QCOMPARE(c.UserName(), QString());
    QCOMPARE(c.Password(), QString());
    QCOMPARE(c.ChaveTransporte(), QString());
}

} // namespace

class TestClientConfig : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void defaultsWithoutFile();
    void defaultsComeFromTheInstallation();
    void roundTrip();
    void fileForm();
    void passwordIsStoredScrambled();
    void afterLoginThePasswordIsEmpty();
    void badFilesGiveDefaults_data();
    void badFilesGiveDefaults();
    void unreadableFileGivesDefaults();
    void missingMembers();
    void transportKeyFallsBackToTheInstallation();
    void upgradeSiteAndKeyComeFromTheFileElseTheInstallation();
    void fileNextToTheProgram_data();
    void fileNextToTheProgram();
    void readOnlyProgramFolderFallsBack();
    void blankNameUsesTheProgramsFile();
    void unwritableFileRaises();
    void newFileIsOwnerOnlyFromTheStart();
    void fileBesideAReadOnlyProgramIsRead();
    void fileOthersMayChangeIsNotTrusted_data();
    void fileOthersMayChangeIsNotTrusted();

private:
    // A single folder serves the whole run; tests use distinct file names in it, except the data
    // rows of badFilesGiveDefaults, which overwrite ruim.cfg one after another.
    QTemporaryDir m_dir;
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
};

void TestClientConfig::initTestCase()
{
    // Test mode sends AppConfigLocation to a test-only folder, so the fallback tests and
    // blankNameUsesTheProgramsFile never touch the user's real configuration.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

void TestClientConfig::init()
{
    // These variables supply the installation's defaults; clearing them before each test stops one
    // test's qputenv from changing the next test's defaults.
    qunsetenv("ZM_SERVER");
    qunsetenv("ZM_TRANSPORT_KEY");
    qunsetenv("ZM_UPGRADE_URL");
    qunsetenv("ZM_UPGRADE_KEY");
}

void TestClientConfig::defaultsWithoutFile()
{
    const TClientConfig c(path("nao-existe.cfg"));
    verifyDefaults(c);
    // Reading a missing file does not create it.
    QVERIFY(!QFile::exists(path("nao-existe.cfg")));
}

void TestClientConfig::defaultsComeFromTheInstallation()
{
    // With no file, the server and the transport key come from the environment instead of the
    // built-in defaults.
    qputenv("ZM_SERVER", "srv-producao.local");
    qputenv("ZM_TRANSPORT_KEY", "chave-da-instalacao");
    const TClientConfig c(path("nao-existe.cfg"));
    QCOMPARE(c.Server(), QStringLiteral("srv-producao.local"));
    QCOMPARE(c.ChaveTransporte(), QStringLiteral("chave-da-instalacao"));
}

void TestClientConfig::roundTrip()
{
    const QString file = path("ida-e-volta.cfg");
    TClientConfig c(file);
    c.SetServer(QStringLiteral("192.168.0.10"));
    c.SetProtocol(QStringLiteral("http"));
    c.SetPort(8080);
    c.SetChave(QStringLiteral("000.000.001"));
    c.SetUserName(QStringLiteral("JOÃO"));
    c.SetPassword(QStringLiteral("s3nhá"));
    c.SetChaveTransporte(QStringLiteral("Tk7pQ2rXa9LmZ4cW"));
    // The same path is used for saving and reading, so the round trip covers every member,
    // including non-ASCII text in the name and password.
    c.SaveToFile(file);

    const TClientConfig back(file);
    QCOMPARE(back.Server(), QStringLiteral("192.168.0.10"));
    QCOMPARE(back.Protocol(), QStringLiteral("http"));
    QCOMPARE(back.Port(), 8080);
    QCOMPARE(back.Chave(), QStringLiteral("000.000.001"));
    QCOMPARE(back.UserName(), QStringLiteral("JOÃO"));
    QCOMPARE(back.Password(), QStringLiteral("s3nhá"));
    QCOMPARE(back.ChaveTransporte(), QStringLiteral("Tk7pQ2rXa9LmZ4cW"));
    // Neither group nor others may read the saved file, since it carries the password and the
    // transport key.
    QCOMPARE(QFile::permissions(file) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}

void TestClientConfig::fileForm()
{
    const QString file = path("forma.cfg");
    TClientConfig c(file);
    c.SetUserName(QStringLiteral("JOÃO"));
    c.SaveToFile(file);

    const QByteArray bytes = readAll(file);
    QVERIFY(bytes.startsWith('{')); // no byte-order mark
    // The name is written in Windows-1252, so Ã is the single byte 0xC3 and not its two-byte UTF-8
    // form.
    QVERIFY(bytes.contains("\"JO\xC3O\""));
    const QJsonObject root = storedRoot(file);
    // QJsonObject keys come back in sorted order, so this list is alphabetical and exactly these
    // three members may exist.
    QCOMPARE(root.keys(), (QStringList{QStringLiteral("fields"), QStringLiteral("id"), QStringLiteral("type")}));
    QCOMPARE(root.value(QStringLiteral("type")).toString(), QStringLiteral("Zarvik.Melvane.Tipos.TClientConfig"));
    QCOMPARE(root.value(QStringLiteral("id")).toInteger(), 1);
    const QJsonObject fields = root.value(QStringLiteral("fields")).toObject();
    QStringList names = fields.keys();
    names.sort();
    // Every member is written, even those left at their defaults or empty.
    QCOMPARE(names, (QStringList{"FArquivoCA", "FCertificadoServidor", "FChave", "FChaveAtualizacao", "FChaveTransporte",
                               "FPassword", "FPort", "FProtocol", "FServer", "FSiteAtualizacao", "FUserName"}));
    // The port must be a JSON number; a port written as text makes the whole file rejected (see
    // the "port as text" row).
    QVERIFY(fields.value(QStringLiteral("FPort")).isDouble());
    QCOMPARE(fields.value(QStringLiteral("FPort")).toInteger(), 211);
    QCOMPARE(fields.value(QStringLiteral("FProtocol")).toString(), QStringLiteral("tcp/ip"));
}

void TestClientConfig::passwordIsStoredScrambled()
{
    const QString file = path("senha.cfg");
    TClientConfig c(file);
    c.SetPassword(QStringLiteral("SENHA123"));
    c.SetChaveTransporte(QStringLiteral("segredo-de-transporte"));
    c.SaveToFile(file);
    const QJsonObject fields = storedFields(file);
    // Both secret members are checked the same way.
    for (const auto& [member, clear] : {std::pair{"FPassword", "SENHA123"}, std::pair{"FChaveTransporte", "segredo-de-transporte"}}) {
        const QString stored = fields.value(QLatin1String(member)).toString();
        // The stored value must be a non-empty run of uppercase hex pairs; QVERIFY2 names the
        // member that failed.
        QVERIFY2(QRegularExpression(QStringLiteral("^([0-9A-F]{2})+$")).match(stored).hasMatch(), member);
        // The clear text does not appear anywhere in the file's bytes.
        QVERIFY(!readAll(file).contains(clear));
        // Descriptografar turns the stored hex back into the original text.
        QCOMPARE(Descriptografar(stored), QString::fromLatin1(clear));
    }
}

void TestClientConfig::afterLoginThePasswordIsEmpty()
{
    // what the connection module stores after a login
    const QString file = path("login.cfg");
    TClientConfig c(file);
    c.SetPassword(QStringLiteral("antiga"));
    c.SaveToFile(file);
    // A second instance reads the saved file and overwrites it with a key, an upper-cased name and
    // an empty password.
    TClientConfig again(file);
    again.SetChave(QStringLiteral("000.000.001"));
    again.SetUserName(QStringLiteral("joao").toUpper());
    again.SetPassword(QString());
    again.SaveToFile(file);
    const QJsonObject fields = storedFields(file);
    // An empty password is stored as an empty JSON string rather than being left out.
    QCOMPARE(fields.value(QStringLiteral("FPassword")), QJsonValue(QString()));
    QCOMPARE(fields.value(QStringLiteral("FUserName")), QJsonValue(QStringLiteral("JOAO")));
    QCOMPARE(fields.value(QStringLiteral("FChave")), QJsonValue(QStringLiteral("000.000.001")));
}

void TestClientConfig::badFilesGiveDefaults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("garbage") << QByteArray("garbage");
    QTest::newRow("binary") << QByteArray("\x00\xFF\xFE\x01", 4);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("an array") << QByteArray("[1]");
    // A valid document whose type names another class is refused as a whole, even though its
    // fields look usable.
    QTest::newRow("another class") << QByteArray(R"({"type":"Zarvik.Melvane.Tipos.TOutra","id":1,"fields":{"FServer":"x"}})");
    QTest::newRow("no fields") << QByteArray(R"({"type":"Zarvik.Melvane.Tipos.TClientConfig","id":1})");
    QTest::newRow("port as text")
        << QByteArray(R"({"type":"Zarvik.Melvane.Tipos.TClientConfig","id":1,"fields":{"FServer":"x","FPort":"211"}})");
    // A password that is not hex makes the whole file fall back to defaults, not only that member.
    QTest::newRow("password not scrambled")
        << QByteArray(R"({"type":"Zarvik.Melvane.Tipos.TClientConfig","id":1,"fields":{"FServer":"x","FPassword":"abc"}})");
}

void TestClientConfig::badFilesGiveDefaults()
{
    QFETCH(QByteArray, content);
    const QString file = path("ruim.cfg");
    // Each row rewrites the same file with its own content.
    writeFile(file, content);
    const TClientConfig c(file);
    verifyDefaults(c);
    QCOMPARE(readAll(file), content); // left as it is until the next save
}

void TestClientConfig::unreadableFileGivesDefaults()
{
    // a folder where the file should be: exists, cannot be read
    const QString file = path("pasta.cfg");
    QVERIFY(QDir().mkpath(file));
    verifyDefaults(TClientConfig(file));
}

void TestClientConfig::missingMembers()
{
    const QString file = path("parcial.cfg");
    // A valid file that holds only FServer.
    writeFile(file, R"({"type":"Zarvik.Melvane.Tipos.TClientConfig","id":1,"fields":{"FServer":"srv"}})");
    const TClientConfig c(file);
    QCOMPARE(c.Server(), QStringLiteral("srv"));
    // Members missing from an accepted file read as zero or empty, not as the defaults; defaults
    // apply only when the file is absent or rejected.
    QCOMPARE(c.Port(), 0);
    QCOMPARE(c.Protocol(), QString());
    QCOMPARE(c.UserName(), QString());
}

void TestClientConfig::transportKeyFallsBackToTheInstallation()
{
    const QString file = path("sem-chave.cfg");
    TClientConfig c(file);
    c.SetServer(QStringLiteral("srv"));
    c.SaveToFile(file);
    // The file was saved while ZM_TRANSPORT_KEY was unset, so its transport key is empty; on
    // reading, that empty key falls back to the variable set now.
    qputenv("ZM_TRANSPORT_KEY", "chave-nova");
    const TClientConfig back(file);
    QCOMPARE(back.Server(), QStringLiteral("srv"));
    QCOMPARE(back.ChaveTransporte(), QStringLiteral("chave-nova"));
}

void TestClientConfig::upgradeSiteAndKeyComeFromTheFileElseTheInstallation()
{
    // With neither a file nor the variables, both upgrade values are empty.
    QCOMPARE(TClientConfig(path("nao-existe.cfg")).SiteAtualizacao(), QString());
    QCOMPARE(TClientConfig(path("nao-existe.cfg")).ChaveAtualizacao(), QString());
    qputenv("ZM_UPGRADE_URL", "https://atualizacao.local/zm");
    qputenv("ZM_UPGRADE_KEY", "chave-da-instalacao=");
    const QString semSite = path("sem-site.cfg");
    TClientConfig c(semSite);
    // A config read from a missing file takes the upgrade site from ZM_UPGRADE_URL.
    QCOMPARE(c.SiteAtualizacao(), QStringLiteral("https://atualizacao.local/zm"));
    c.SetSiteAtualizacao(QString());
    c.SetChaveAtualizacao(QString());
    c.SaveToFile(semSite);
    // The file holds an empty site and key, and reading it falls back to the environment's key
    // again.
    QCOMPARE(TClientConfig(semSite).ChaveAtualizacao(), QStringLiteral("chave-da-instalacao="));

    // the file's pair wins over the installation's, and survives a save
    const QString comSite = path("com-site.cfg");
    TClientConfig d(comSite);
    d.SetSiteAtualizacao(QStringLiteral("http://127.0.0.1:8/up"));
    d.SetChaveAtualizacao(QStringLiteral("chave-do-arquivo="));
    d.SaveToFile(comSite);
    const TClientConfig back(comSite);
    QCOMPARE(back.SiteAtualizacao(), QStringLiteral("http://127.0.0.1:8/up"));
    QCOMPARE(back.ChaveAtualizacao(), QStringLiteral("chave-do-arquivo="));
    // The site is also stored as written under FSiteAtualizacao.
    QCOMPARE(storedFields(comSite).value(QStringLiteral("FSiteAtualizacao")).toString(), QStringLiteral("http://127.0.0.1:8/up"));
}

void TestClientConfig::fileNextToTheProgram_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("config");
    // Only the last extension is replaced by .cfg; a name without an extension gets .cfg appended.
    QTest::newRow("no extension") << "zarvik" << "zarvik.cfg";
    QTest::newRow("exe") << "app.exe" << "app.cfg";
    QTest::newRow("two points") << "zarvik.melvane.bin" << "zarvik.melvane.cfg";
}

void TestClientConfig::fileNextToTheProgram()
{
    QFETCH(QString, program);
    QFETCH(QString, config);
    QCOMPARE(TClientConfig::ArquivoConfiguracao(m_dir.filePath(program)), m_dir.filePath(config));
    // Asking for the path leaves no file with "probe" in its name behind in the program's folder.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral("probe")), QStringList());
}

void TestClientConfig::readOnlyProgramFolderFallsBack()
{
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QVERIFY(!userFolder.isEmpty());
    // /proc takes no files, not even from root
    const QString expected = QDir(userFolder).filePath(QStringLiteral("zarvik.cfg"));
    // /proc refuses new files, so the file moves to the user's config folder under the program's
    // base name.
    QCOMPARE(TClientConfig::ArquivoConfiguracao(QStringLiteral("/proc/zarvik")), expected);
    // Root ignores permission bits, so the read-only-folder case runs only for other users.
    if (geteuid() != 0) {
        QTemporaryDir install;
        // The folder is left readable and searchable by its owner but not writable.
        QVERIFY(QFile::setPermissions(install.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QCOMPARE(TClientConfig::ArquivoConfiguracao(QDir(install.path()).filePath(QStringLiteral("zarvik"))), expected);
        // Write permission is restored so QTemporaryDir can delete the folder.
        QFile::setPermissions(install.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

void TestClientConfig::blankNameUsesTheProgramsFile()
{
    // This is the file that a blank name resolves to; it is removed first so the test starts
    // without it.
    const QString file = TClientConfig::ArquivoConfiguracao(QCoreApplication::applicationFilePath());
    QFile::remove(file);
    {
        // A name of only spaces counts as blank.
        TClientConfig c(QStringLiteral("  "));
        verifyDefaults(c);
        c.SetServer(QStringLiteral("servidor-do-programa"));
        // An empty name given to SaveToFile also means the program's file.
        c.SaveToFile(QString());
    }
    QVERIFY(QFile::exists(file));
    QCOMPARE(TClientConfig(QString()).Server(), QStringLiteral("servidor-do-programa"));
    // Removed again so later runs start from defaults.
    QFile::remove(file);
}

void TestClientConfig::unwritableFileRaises()
{
    TClientConfig c(path("x.cfg"));
    // A path under /proc cannot be created, so saving raises EFCreateError.
    QVERIFY_THROWS_EXCEPTION(mv::EFCreateError, c.SaveToFile(QStringLiteral("/proc/zm-nao/x.cfg")));
}

void TestClientConfig::newFileIsOwnerOnlyFromTheStart()
{
    // With a permissive umask every file made in the folder would be readable by all: the file
    // must be private when it gets its name, not mended afterwards (its mode never changes).
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("novo.cfg"));
    // Non-blocking, so the read loop below ends once the queue is drained.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    // Watches the folder for mode changes (IN_ATTRIB) and creations inside it.
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(folder.path()).constData(), IN_ATTRIB | IN_CREATE) >= 0);
    // With umask 0, a file created with the usual 0666 mode would end up readable by all, so the
    // 0600 checked below must come from the code that creates the file.
    const mode_t previous = umask(0);
    TClientConfig c(file);
    c.SetChaveTransporte(QStringLiteral("chave-secreta"));
    c.SaveToFile(file);
    c.SaveToFile(file); // replacing keeps it private too
    umask(previous);

    QStringList attributeChanges;
    // Aligned so each event header can be read in place.
    alignas(inotify_event) char buffer[4096];
    // Reads until read returns 0 or -1 (EAGAIN on the empty non-blocking queue), gathering every
    // queued event.
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            // The writer's unnamed copies are nobody else's to open: only the name counts.
            if ((event->mask & IN_ATTRIB) && event->len && qstrcmp(event->name, "novo.cfg") == 0)
                attributeChanges << QString::fromLocal8Bit(event->name);
            // Each record is the fixed header followed by len bytes of name.
            p += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    // Any IN_ATTRIB event on the final name means its mode changed after it got that name; the
    // message lists them.
    QVERIFY2(attributeChanges.isEmpty(), qPrintable(attributeChanges.join(u' ')));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    // Owner read and write only.
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    // The private file can still be read back.
    QCOMPARE(TClientConfig(file).ChaveTransporte(), QStringLiteral("chave-secreta"));
}

void TestClientConfig::fileBesideAReadOnlyProgramIsRead()
{
    const QString userFile = QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                                 .filePath(QStringLiteral("zarvik.cfg"));
    // Removing the user's file makes the file beside the program the only candidate for reading.
    QFile::remove(userFile);
    QTemporaryDir install;
    const QString program = install.filePath(QStringLiteral("zarvik"));
    const QString beside = install.filePath(QStringLiteral("zarvik.cfg"));
    {
        // The file is written beside the program before the folder is locked.
        TClientConfig c(beside);
        c.SetServer(QStringLiteral("servidor-ao-lado"));
        c.SaveToFile(beside);
    }
    // Not writable, also for root: immutable where that is allowed, else without write permission.
    const QByteArray folder = QFile::encodeName(install.path());
    // The folder is opened so its inode flags can be read and set.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    // The comma expression adds FS_IMMUTABLE_FL to the flags just read and tries to set them, and
    // only if the read succeeded. Setting the flag needs privilege, so for other users it fails
    // and the chmod fallback is used instead.
    const bool immutable = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0
                           && (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (!immutable)
        ::chmod(folder.constData(), 0500);
    // Undoes the lock on every exit, including QSKIP: it clears the immutable flag, closes the
    // descriptor, gives write permission back and removes the user's file, so QTemporaryDir can
    // clean up.
    auto restore = qScopeGuard([&] {
        if (immutable) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
        ::chmod(folder.constData(), 0700);
        QFile::remove(userFile);
    });
    // If a new file can still be created in the folder, it is not read-only in this environment
    // and the test is skipped.
    if (QTemporaryFile(install.filePath(QStringLiteral("x-XXXXXX"))).open())
        QSKIP("the folder cannot be made read-only here");

    // Reading still picks the file beside the program while no user file exists.
    QCOMPARE(TClientConfig::ArquivoConfiguracaoLido(program), beside);
    QCOMPARE(TClientConfig(TClientConfig::ArquivoConfiguracaoLido(program)).Server(), QStringLiteral("servidor-ao-lado"));
    // Writing goes to the user's folder, and what was written there is read from then on.
    QCOMPARE(TClientConfig::ArquivoConfiguracao(program), userFile);
    // Creates the user's config folder so the save below has a folder to write into.
    QVERIFY(QDir().mkpath(QFileInfo(userFile).absolutePath()));
    TClientConfig changed(beside);
    changed.SetServer(QStringLiteral("servidor-novo"));
    changed.SaveToFile(TClientConfig::ArquivoConfiguracao(program));
    // Once the user's file exists, it is read in preference to the one beside the program.
    QCOMPARE(TClientConfig::ArquivoConfiguracaoLido(program), userFile);
    QCOMPARE(TClientConfig(TClientConfig::ArquivoConfiguracaoLido(program)).Server(), QStringLiteral("servidor-novo"));
}

void TestClientConfig::fileOthersMayChangeIsNotTrusted_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<bool>("trusted");
    // A 0644 file in a 0755 folder is trusted; write access for the group or others, on either the
    // folder or the file, makes it untrusted.
    QTest::newRow("owner's folder and file") << 0755 << 0644 << true;
    QTest::newRow("folder others write") << 0777 << 0600 << false;
    QTest::newRow("folder the group writes") << 0775 << 0600 << false;
    QTest::newRow("file others write") << 0755 << 0666 << false;
}

void TestClientConfig::fileOthersMayChangeIsNotTrusted()
{
    // In a shared program folder another user could pin his own server and read the next login.
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QFETCH(bool, trusted);
    const QString userFile = QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                                 .filePath(QStringLiteral("zarvik.cfg"));
    QFile::remove(userFile);
    QTemporaryDir install;
    const QString program = install.filePath(QStringLiteral("zarvik"));
    const QString beside = install.filePath(QStringLiteral("zarvik.cfg"));
    {
        TClientConfig c(beside);
        c.SetServer(QStringLiteral("servidor-ao-lado"));
        c.SaveToFile(beside);
    }
    // The file mode is set first, while the folder is still the owner's own.
    QCOMPARE(::chmod(QFile::encodeName(beside).constData(), mode_t(fileMode)), 0);
    QCOMPARE(::chmod(QFile::encodeName(install.path()).constData(), mode_t(folderMode)), 0);
    // The folder is given back owner-only access so it can be removed.
    auto restore = qScopeGuard([&] { ::chmod(QFile::encodeName(install.path()).constData(), 0700); });
    // The untrusted file must be reported with this warning; QTest fails the test if the expected
    // message is not emitted.
    if (!trusted)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Arquivo de configuração ignorado: pode ser "
                                                                             "alterado por outros usuários")));
    // When the file is untrusted, reading falls back to the user's file, which was removed above.
    QCOMPARE(TClientConfig::ArquivoConfiguracaoLido(program), trusted ? beside : userFile);
    QCOMPARE(TClientConfig::ArquivoConfiguracao(program) == beside, trusted);
    if (!trusted)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Arquivo de configuração ignorado")));
    const TClientConfig read(TClientConfig::ArquivoConfiguracaoLido(program));
    // Only a trusted file yields the server saved beside the program; otherwise the missing user
    // file gives the default server.
    QCOMPARE(read.Server() == QStringLiteral("servidor-ao-lado"), trusted);
}

QTEST_GUILESS_MAIN(TestClientConfig)
#include "tst_clientconfig.moc"
