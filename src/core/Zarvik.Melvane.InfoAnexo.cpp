/*
 * Keeps a client dataset's attachment rows in step with files stored on the server. Each row holds
 * a file name, a description and a GUID, and the GUID names the server copy in the upload,
 * download and clone server methods. Adding inserts and posts the row before uploading, and
 * removes that row again if anything fails. Opening downloads the file into a per-user private
 * folder and hands it to a process-wide opener. Every action first asks its before-event, which
 * may stop it, and the progress callbacks frame an upload.
 */
#include "Zarvik.Melvane.InfoAnexo.h"

#include "Exceptions.h"
#include "Field.h"
#include "Zarvik.JSon.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Funcoes.h"
#include "Zarvik.Melvane.ServerMethod.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcAnexo, "zm.core.anexo")

/// The server refuses larger files; refusing here spares the transfer.
constexpr qint64 kTamanhoMaximo = 32ll * 1024 * 1024;

// One opener is shared by every instance; it stays empty until set, and an empty opener means the
// desktop handler is used.
TMvInfoAnexo::TAbridorArquivo& abridor()
{
    static TMvInfoAnexo::TAbridorArquivo current;
    return current;
}

bool abrirComODesktop(const QString& caminho)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(caminho));
}

/// Asks a before-event whether the action goes on; an action without a handler always does.
bool acaoPermitida(const TOnAcaoAnexoEvent& antes, QObject* sender)
{
    bool continuar = true;
    if (antes)
        antes(sender, continuar);
    return continuar;
}

[[noreturn]] void pastaRecusada(const QString& pasta, const QString& motivo)
{
    throw mv::EFCreateError(QStringLiteral("Não é possível usar a pasta de anexos \"%1\": %2.").arg(pasta, motivo));
}

/// Makes `pasta` (mode 0700) when missing and checks it is a real folder of this user that no one
/// else can enter; a folder of ours that others could enter is closed again.
void pastaPrivada(const QString& pasta)
{
    const QByteArray path = QFile::encodeName(pasta);
    // An existing path is accepted here and checked below. mkdir makes only the last level, so the
    // parent must already exist.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        pastaRecusada(pasta, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    // lstat does not follow links, so a symbolic link at this path fails the folder check even
    // when it points to a folder.
    if (::lstat(path.constData(), &st) != 0)
        pastaRecusada(pasta, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(st.st_mode))
        pastaRecusada(pasta, QStringLiteral("não é uma pasta"));
    if (st.st_uid != ::geteuid())
        pastaRecusada(pasta, QStringLiteral("pertence a outro usuário"));
    // Any group or other bit counts: a folder at 0755 has 055 set and is narrowed to 0700, while a
    // folder at 0700 is left alone.
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        pastaRecusada(pasta, QString::fromLocal8Bit(std::strerror(errno)));
}

/// An integer member value of a progress object, or -1 when it holds none.
qint64 valorInteiro(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Only whole numbers from 0 to INT_MAX count: 42.0 gives 42, while 42.5 or -3 give -1.
        return d >= 0 && d <= double(INT_MAX) && d == double(qint64(d)) ? qint64(d) : -1;
    }
    if (value.isString()) {
        bool ok = false;
        // Strings are trimmed and read as int, so " 17 " gives 17; a negative text passes through
        // and the caller drops it.
        const int n = value.toString().trimmed().toInt(&ok);
        return ok ? n : -1;
    }
    return -1;
}

} // namespace

TMvInfoAnexo::TMvInfoAnexo(TMvClientDataSet* dataSet) : QObject(dataSet), m_dataSet(dataSet)
{
    setObjectName(QStringLiteral("InternalInfoAnexo"));
}

TMvInfoAnexo::~TMvInfoAnexo() = default;

TMvInfoAnexo::TAbridorArquivo TMvInfoAnexo::SetAbridorArquivo(TAbridorArquivo pAbridor)
{
    return std::exchange(abridor(), std::move(pAbridor));
}

// With XDG_RUNTIME_DIR=/run/user/1000, a real folder owned by the effective user, the result is
// /run/user/1000/ZarvikMelvane/Anexos. A missing, relative, foreign or linked value falls back to
// the cache location. With no cache location either, it falls back to the temporary folder with
// the uid in the folder's name.
QString TMvInfoAnexo::PastaAnexos()
{
    // The session's runtime folder is private to the user; it is taken only when it is really ours.
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat st {};
    if (base.isEmpty() || !QDir::isAbsolutePath(base) || ::lstat(QFile::encodeName(base).constData(), &st) != 0
        || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/ZarvikMelvane-") + QString::number(::geteuid());
    else
        base = QDir::cleanPath(base) + QStringLiteral("/ZarvikMelvane");
    // Creates the parents of the base, since pastaPrivada makes only the final folder; the base
    // and then Anexos are checked one level at a time.
    QDir().mkpath(QFileInfo(base).path());
    pastaPrivada(base);
    const QString pasta = base + QStringLiteral("/Anexos");
    pastaPrivada(pasta);
    return pasta;
}

bool TMvInfoAnexo::registroEmEdicao() const
{
    TMvClientDataSet* master = m_dataSet->GetMasterDataSet();
    // Attachments change only while the master is active and EmEdicao accepts its state.
    return master && master->active() && EmEdicao(master->state());
}

QString TMvInfoAnexo::nomeArquivoAtual() const
{
    if (!m_dataSet->active() || (m_dataSet->isEmpty() && m_dataSet->state() != mv::data::DataSetState::Insert))
        return {};
    return m_dataSet->fieldByName(m_fieldNomeArquivo).asString();
}

// ---------------------------------------------------------------- add and delete

void TMvInfoAnexo::AdicionarAnexo(const QString& pFileName, const QString& pFileDesc)
{
    QFile arquivo(pFileName);
    // The file is opened before the edit check, so an unreadable file raises even when nothing
    // would be added.
    if (!arquivo.open(QIODevice::ReadOnly))
        throw mv::EFOpenError(
            QStringLiteral("Não é possível abrir o arquivo \"%1\": %2").arg(pFileName, arquivo.errorString()));
    if (!registroEmEdicao())
        return;
    const qint64 tamanho = TamanhoArquivo(pFileName);
    // The limit is 32 MB; the message states it by shifting the byte count right by 20.
    if (tamanho > kTamanhoMaximo)
        throw mv::EFOpenError(QStringLiteral("O arquivo \"%1\" excede o tamanho máximo de %2 MB para anexos.")
                                  .arg(pFileName)
                                  .arg(kTamanhoMaximo >> 20));
    if (!acaoPermitida(OnBeforeAdicionarAnexo, this))
        return;
    bool continuar = true;
    // The start handler receives the size in bytes and may cancel before any row is created.
    if (OnStartProgressBar)
        OnStartProgressBar(this, continuar, tamanho);
    if (!continuar)
        return;

    const QString guid = GerarGUIDSemFormatacao();
    const QString nome = QFileInfo(pFileName).fileName();
    QByteArray linha;
    try {
        // The row is posted before the upload, so a failed upload leaves a row behind that the
        // catch below must take away.
        m_dataSet->insert();
        m_dataSet->fieldByName(m_fieldNomeArquivo).setAsString(nome);
        m_dataSet->fieldByName(m_fieldDescricao).setAsString(pFileDesc);
        m_dataSet->fieldByName(m_fieldAnexo).setAsString(guid);
        m_dataSet->post();
        // The cursor may move while messages run below; this is the row to take back on failure.
        linha = m_dataSet->bookmark();
        QCoreApplication::processEvents();
        // The whole file is read into memory at once.
        enviar(guid, nome, arquivo.readAll());
    } catch (...) {
        // For any exception: an empty linha means the post was never reached, and desfazerInclusao
        // then cancels the insert. The progress bar is closed and the original exception is
        // rethrown.
        desfazerInclusao(linha, guid);
        if (OnEndProgressBar)
            OnEndProgressBar(this);
        throw;
    }
    if (OnAfterAdicionarAnexo)
        OnAfterAdicionarAnexo(this);
    if (OnEndProgressBar)
        OnEndProgressBar(this);
}

// The callback parameter is sent only when a progress handler exists; the server's progress
// messages then reach progresso.
void TMvInfoAnexo::enviar(const QString& guid, const QString& nomeArquivo, const QByteArray& conteudo)
{
    TMvServerMethod metodo;
    metodo.setConnection(m_dataSet->GetSQLConnection());
    metodo.setMethodName(QStringLiteral("TSMSistema.UploadAnexoStream"));
    metodo.paramByName(QStringLiteral("pNomeTabela")).setAsString(m_dataSet->NomeTabela());
    metodo.paramByName(QStringLiteral("pGuidArquivo")).setAsString(guid);
    metodo.paramByName(QStringLiteral("pNomeArquivo")).setAsString(nomeArquivo);
    if (OnUpdateProgressBar)
        metodo.paramByName(QStringLiteral("pCallback"))
            .setCallback(std::make_shared<TMessageCallback>([this](const QJsonValue& arg) { return progresso(arg); }));
    metodo.paramByName(QStringLiteral("pArquivo")).setAsStream(conteudo);
    metodo.execute();
}

// Each member of the progress object that holds a whole non-negative number is reported, so {"a":
// 10, "b": "x"} gives one update, 10. Every message gets true as its reply.
QJsonValue TMvInfoAnexo::progresso(const QJsonValue& arg)
{
    const QJsonObject valores = arg.toObject();
    for (auto it = valores.begin(); it != valores.end(); ++it) {
        const qint64 valor = valorInteiro(it.value());
        if (valor >= 0 && OnUpdateProgressBar)
            OnUpdateProgressBar(this, int(valor));
    }
    return QJsonValue(true);
}

void TMvInfoAnexo::desfazerInclusao(const QByteArray& linha, const QString& guid)
{
    // Runs while the add's failure propagates: a failure here is logged, the add's is raised.
    try {
        // A failure in post leaves linha empty and the dataset still inserting, so the insert is
        // cancelled and nothing is deleted.
        if (linha.isEmpty()) {
            // Not posted yet: the row is still the one being inserted.
            if (m_dataSet->state() == mv::data::DataSetState::Insert)
                m_dataSet->cancel();
            return;
        }
        // Remembers the row shown before the undo, so the cursor can be brought back after the
        // delete.
        const QByteArray atual = m_dataSet->bookmark();
        // The bookmark may have gone stale while events ran; the GUID then finds the row.
        if (m_dataSet->bookmarkValid(linha))
            m_dataSet->gotoBookmark(linha);
        else if (!m_dataSet->locate(m_fieldAnexo, guid)) {
            qCWarning(lcAnexo) << "the row of a failed upload is no longer in" << m_dataSet->objectName();
            return;
        }
        m_dataSet->remove();
        // The cursor returns only to a different row that still exists.
        if (!atual.isEmpty() && atual != linha && m_dataSet->bookmarkValid(atual))
            m_dataSet->gotoBookmark(atual);
    } catch (const mv::Exception& e) {
        qCWarning(lcAnexo) << "the row of a failed upload could not be deleted:" << e.message();
    }
}

void TMvInfoAnexo::ApagarAnexo()
{
    if (!registroEmEdicao() || !m_dataSet->active() || m_dataSet->isEmpty())
        return;
    if (!acaoPermitida(OnBeforeApagarAnexo, this))
        return;
    m_dataSet->remove();
    if (OnAfterApagarAnexo)
        OnAfterApagarAnexo(this);
}

// ---------------------------------------------------------------- download and copy

void TMvInfoAnexo::baixar(const QString& pasta, const QString& nomeArquivo)
{
    // Downloads the file of the current row's GUID and writes the returned JSON array as
    // nomeArquivo inside pasta.
    TMvServerMethod metodo;
    metodo.setConnection(m_dataSet->GetSQLConnection());
    metodo.setMethodName(QStringLiteral("TSMSistema.DownloadAnexo"));
    metodo.paramByName(QStringLiteral("pNomeTabela")).setAsString(m_dataSet->NomeTabela());
    metodo.paramByName(QStringLiteral("pGuidArquivo")).setAsString(m_dataSet->fieldByName(m_fieldAnexo).asString());
    metodo.execute();
    const std::optional<QJsonArray> arquivo = metodo.GetReturnParamAsJSonArray();
    // A reply without a JSON array raises instead of writing nothing.
    if (!arquivo)
        throw mv::EConvertError(QStringLiteral("O servidor não devolveu o arquivo do anexo."));
    TZarvikJSon::JSonFileToFile(*arquivo, pasta, nomeArquivo);
}

void TMvInfoAnexo::SalvarComoAnexo(const QString& pFileName)
{
    if (nomeArquivoAtual().isEmpty())
        return;
    if (!acaoPermitida(OnBeforeSalvarComoAnexo, this))
        return;
    const QFileInfo destino(pFileName);
    baixar(destino.path(), destino.fileName());
    if (OnAfterSalvarComoAnexo)
        OnAfterSalvarComoAnexo(this);
}

// Returns the local path of the downloaded copy; with pAbrirAnexo false the file is only
// downloaded. Any mv::Exception raised on the way is raised again as a plain mv::Exception
// carrying the "Erro ao abrir anexo:" prefix.
QString TMvInfoAnexo::AbrirAnexo(bool pAbrirAnexo)
{
    const QString nome = nomeArquivoAtual();
    if (nome.isEmpty())
        return {};
    if (!acaoPermitida(OnBeforeAbrirAnexo, this))
        return {};
    try {
        const QString pasta = PastaAnexos();
        // Joined by hand: QDir::filePath would take a name beginning with ':' for a resource.
        const QString caminho = QDir(pasta).absolutePath() + QLatin1Char('/') + TZarvikJSon::NomeArquivoSeguro(nome);
        baixar(pasta, QFileInfo(caminho).fileName());
        if (pAbrirAnexo) {
            const TAbridorArquivo& abrir = abridor();
            // An opener that reports false is treated as an error, just like the desktop finding
            // no handler.
            if (!(abrir ? abrir(caminho) : abrirComODesktop(caminho)))
                throw mv::Exception(QStringLiteral("nenhum programa abriu o arquivo \"%1\".").arg(caminho));
        }
        if (OnAfterAbrirAnexo)
            OnAfterAbrirAnexo(this);
        return caminho;
    } catch (const mv::Exception& e) {
        throw mv::Exception(QStringLiteral("Erro ao abrir anexo:") + e.message());
    }
}

QString TMvInfoAnexo::ClonarAnexo()
{
    // A row without a GUID has nothing to clone, so "" is returned without calling the server.
    const QString guid = m_dataSet->fieldByName(m_fieldAnexo).asString().trimmed();
    if (guid.isEmpty())
        return {};
    TMvServerMethod metodo;
    metodo.setConnection(m_dataSet->GetSQLConnection());
    metodo.setMethodName(QStringLiteral("TSMSistema.ClonarAnexo"));
    metodo.paramByName(QStringLiteral("pNomeTabela")).setAsString(m_dataSet->NomeTabela());
    metodo.paramByName(QStringLiteral("pGuidArquivo")).setAsString(guid);
    metodo.execute();
    // The reply is the new GUID of the server copy; a blank reply is raised as an error rather
    // than returned as an empty result.
    const QString copia = metodo.GetReturnParamAsString().trimmed();
    if (copia.isEmpty())
        throw mv::EDatabaseError(
            QStringLiteral("%1: o servidor não devolveu o identificador da cópia do anexo %2.").arg(m_dataSet->NomeTabela(), guid));
    return copia;
}
