/*
 * Loads and saves the client configuration. LoadFromFile picks the file (ArquivoConfiguracaoLido
 * when no name is given) and copies each stored setting through its setter. It falls back to the
 * environment-based defaults for missing or unparseable files and for empty key, certificate or
 * upgrade settings. SaveToFile creates the file owner-only, or narrows an existing one, before the
 * JSON marshaller writes it. The anonymous-namespace helpers decide where the file lives: beside
 * the program only when that folder and file pass the owner checks and a probe file can be created
 * there, otherwise in the user's configuration folder.
 */
#include "Zarvik.Melvane.Tipos.h"

#include "Exceptions.h"
#include "Zarvik.Melvane.Funcoes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcConfig, "zm.config")

QString installationServer()
{
    return qEnvironmentVariable("ZM_SERVER", QStringLiteral("localhost"));
}

QString installationTransportKey()
{
    return qEnvironmentVariable("ZM_TRANSPORT_KEY");
}

// Writable means a file can really be created there: permission bits say nothing for root, and
// nothing about read-only mounts.
bool folderWritable(const QString& folder)
{
    // The XXXXXX tail makes QTemporaryFile choose a unique name, and the probe file is removed
    // again when probe goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".zm-probe-XXXXXX")));
    return probe.open();
}

/// Changeable by nobody but its owner, who is this user or root: the server address, the
/// transport key and the trusted certificate come from there.
bool onlyOwnerWrites(const QString& path)
{
    // A path that cannot be stat'ed fails the check. For example, a folder with mode 0775 owned by
    // this user fails because S_IWGRP is set, while mode 0755 owned by root passes.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return (st.st_uid == 0 || st.st_uid == ::geteuid()) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

/// The program's own folder may hold its configuration: nobody else can put one there.
bool programFolderTrusted(const QString& folder)
{
    if (onlyOwnerWrites(folder))
        return true;
    // Because said is a function-local static, the warning is logged once per process however
    // often the folder is checked.
    static bool said = false;
    if (!said) {
        said = true;
        qCWarning(lcConfig).noquote() << "A pasta do programa pode ser alterada por outros usuários:" << folder
                                      << "- a configuração ao lado do programa é ignorada; usada a pasta de configuração do usuário.";
    }
    return false;
}

} // namespace

TConfig::~TConfig() = default;

QString TConfig::Password() const
{
    // FPassword always holds the scrambled text, so the marshalled field never carries the plain
    // password.
    return Descriptografar(FPassword);
}

void TConfig::SetPassword(const QString& value)
{
    FPassword = Criptografar(value);
}

void TConfig::DefineFields(TJSonFields& fields)
{
    fields.field(QStringLiteral("FServer"), FServer);
    fields.field(QStringLiteral("FUserName"), FUserName);
    fields.field(QStringLiteral("FPassword"), FPassword);
}

TClientConfig::TClientConfig(const QString& pFileName)
{
    LoadFromFile(pFileName);
}

QString TClientConfig::ChaveTransporte() const
{
    return Descriptografar(FChaveTransporte);
}

void TClientConfig::SetChaveTransporte(const QString& value)
{
    FChaveTransporte = Criptografar(value);
}

void TClientConfig::SetDefaultValues()
{
    SetProtocol(QStringLiteral("tcp/ip"));
    // The server and transport key come from the environment, so an installation can preset them
    // without a file.
    SetServer(installationServer());
    SetPort(211);
    SetChave(QString());
    SetUserName(QString());
    SetPassword(QString());
    SetChaveTransporte(installationTransportKey());
    SetCertificadoServidor(qEnvironmentVariable("ZM_SERVER_FINGERPRINT"));
    SetArquivoCA(qEnvironmentVariable("ZM_SERVER_CA_FILE"));
    SetSiteAtualizacao(qEnvironmentVariable("ZM_UPGRADE_URL"));
    SetChaveAtualizacao(qEnvironmentVariable("ZM_UPGRADE_KEY"));
}

void TClientConfig::SaveToFile(const QString& pFileName)
{
    const QString path = resolve(pFileName);
    // Only the default location has its folder created; an explicit pFileName is used as given.
    if (pFileName.trimmed().isEmpty() && !QDir().mkpath(QFileInfo(path).absolutePath()))
        throw mv::EFCreateError(QStringLiteral("Não é possível criar a pasta \"%1\".").arg(QFileInfo(path).absolutePath()));
    // It holds the installation's transport key: owner-only before any byte is written. The
    // atomic writer gives its new copy the permissions of the file it replaces.
    const QByteArray native = QFile::encodeName(path);
    // With O_EXCL the file is created with mode 0600 only when it does not exist yet. The
    // descriptor is closed at once, because only the permissions are wanted before ObjectToFile
    // writes.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    struct stat existing {};
    if (fd >= 0)
        ::close(fd);
    else if (errno == EEXIST && ::stat(native.constData(), &existing) == 0 && (existing.st_mode & 0777) != 0600)
        ::chmod(native.constData(), S_IRUSR | S_IWUSR); // a file of an earlier version
    TZarvikJSon::ObjectToFile(path, *this);
}

void TClientConfig::LoadFromFile(const QString& pFileName)
{
    // Registration must come first so that FileToObject can create a TClientConfig from the file's
    // class name.
    RegisterJSonClass();
    const QString path = pFileName.trimmed().isEmpty()
                             ? ArquivoConfiguracaoLido(QCoreApplication::applicationFilePath())
                             : pFileName;
    if (!QFileInfo::exists(path)) {
        SetDefaultValues();
        return;
    }
    try {
        const auto stored = TZarvikJSon::FileToObject<TClientConfig>(path);
        // A file that parses to no object is raised as EConvertError so the handler below treats
        // it like any other load failure.
        if (!stored)
            throw mv::EConvertError(QStringLiteral("o arquivo não é JSON."));
        // Values are copied through the setters from a second object. The scrambled fields are
        // unscrambled by that object's getters and scrambled again by these setters.
        SetProtocol(stored->Protocol());
        SetServer(stored->Server());
        SetUserName(stored->UserName());
        SetPassword(stored->Password());
        SetPort(stored->Port());
        SetChave(stored->Chave());
        SetChaveTransporte(stored->ChaveTransporte());
        // An empty stored transport key falls back to ZM_TRANSPORT_KEY, as the defaults do.
        if (ChaveTransporte().isEmpty())
            SetChaveTransporte(installationTransportKey());
        SetCertificadoServidor(stored->CertificadoServidor());
        SetArquivoCA(stored->ArquivoCA());
        // The environment's certificate settings apply only when both are empty in the file; if
        // either one is set, the file's pair is kept as it stands.
        if (CertificadoServidor().trimmed().isEmpty() && ArquivoCA().trimmed().isEmpty()) {
            SetCertificadoServidor(qEnvironmentVariable("ZM_SERVER_FINGERPRINT"));
            SetArquivoCA(qEnvironmentVariable("ZM_SERVER_CA_FILE"));
        }
        // The site and its key go together: one without the other is no setting.
        SetSiteAtualizacao(stored->SiteAtualizacao());
        SetChaveAtualizacao(stored->ChaveAtualizacao());
        // For example, a file with a site but no key keeps the empty key, and neither environment
        // value is mixed in.
        if (SiteAtualizacao().trimmed().isEmpty() && ChaveAtualizacao().trimmed().isEmpty()) {
            SetSiteAtualizacao(qEnvironmentVariable("ZM_UPGRADE_URL"));
            SetChaveAtualizacao(qEnvironmentVariable("ZM_UPGRADE_KEY"));
        }
    } catch (const mv::Exception& e) {
        // The file is only ever written by the program: whatever else is there counts as none.
        qCWarning(lcConfig) << "Arquivo de configuração ignorado:" << path << e.message();
        // The defaults overwrite any values already copied before the failure.
        SetDefaultValues();
    }
}

void TClientConfig::DefineFields(TJSonFields& fields)
{
    TConfig::DefineFields(fields);
    fields.field(QStringLiteral("FProtocol"), FProtocol);
    fields.field(QStringLiteral("FPort"), FPort);
    fields.field(QStringLiteral("FChave"), FChave);
    fields.field(QStringLiteral("FChaveTransporte"), FChaveTransporte);
    fields.field(QStringLiteral("FCertificadoServidor"), FCertificadoServidor);
    fields.field(QStringLiteral("FArquivoCA"), FArquivoCA);
    fields.field(QStringLiteral("FSiteAtualizacao"), FSiteAtualizacao);
    fields.field(QStringLiteral("FChaveAtualizacao"), FChaveAtualizacao);
}

void TClientConfig::RegisterJSonClass()
{
    // The function-local static initializer runs once, even when the first calls are concurrent,
    // so repeated loads register the class a single time.
    static const bool registered = [] {
        // The factory uses the private Blank constructor, so an object made by the unmarshaller
        // does not itself load a file.
        TZarvikJSon::RegisterClass(ClassName, [] { return std::unique_ptr<TJSonMarshallable>(new TClientConfig(Blank{})); });
        return true;
    }();
    Q_UNUSED(registered);
}

QString TClientConfig::ArquivoConfiguracao(const QString& pCaminhoPrograma)
{
    const QFileInfo program(pCaminhoPrograma);
    // For example, /opt/zm/cliente.bin gives cliente.cfg and /opt/zm/cliente gives cliente.cfg as
    // well; completeBaseName keeps inner dots, so a.b.exe gives a.b.cfg.
    const QString name = (program.suffix().isEmpty() ? program.fileName() : program.completeBaseName())
                         + QStringLiteral(".cfg");
    const QString folder = program.absolutePath();
    const QString beside = QDir(folder).filePath(name);
    // The file is placed beside the program only when all three hold: the folder passes the owner
    // check, any existing file there passes it too, and a probe file can really be created.
    if (programFolderTrusted(folder) && (!QFileInfo::exists(beside) || onlyOwnerWrites(beside)) && folderWritable(folder))
        return beside;
    const QString user = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // When Qt knows no user configuration folder, the file goes beside the program after all.
    return user.isEmpty() ? QDir(folder).filePath(name) : QDir(user).filePath(name);
}

QString TClientConfig::ArquivoConfiguracaoLido(const QString& pCaminhoPrograma)
{
    // What the program wrote last, else the file an installer put beside the program.
    const QString written = ArquivoConfiguracao(pCaminhoPrograma);
    if (QFileInfo::exists(written))
        return written;
    const QFileInfo program(pCaminhoPrograma);
    const QString beside = QDir(program.absolutePath())
                               .filePath((program.suffix().isEmpty() ? program.fileName() : program.completeBaseName())
                                         + QStringLiteral(".cfg"));
    // A missing file beside the program is still returned, which makes LoadFromFile find nothing
    // and use the defaults.
    if (!QFileInfo::exists(beside) || (programFolderTrusted(program.absolutePath()) && onlyOwnerWrites(beside)))
        return beside;
    qCWarning(lcConfig).noquote() << "Arquivo de configuração ignorado: pode ser alterado por outros usuários:" << beside
                                  << "- usada a pasta de configuração do usuário.";
    // The returned path does not exist at this point, so loading falls to the defaults instead of
    // reading the rejected file.
    return written;
}

QString TClientConfig::resolve(const QString& pFileName) const
{
    // A non-blank name is returned untrimmed; trimming is used only for the blank test.
    if (!pFileName.trimmed().isEmpty())
        return pFileName;
    return ArquivoConfiguracao(QCoreApplication::applicationFilePath());
}
