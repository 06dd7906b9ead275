/*
 * Checks a web folder for a newer build, downloads and verifies a signed zip of it, unpacks the
 * program and hands it to a shell script that swaps it in after this process exits.
 * TCustomAutoUpgrader copies its properties into a Parametros block and starts a
 * TCustomAutoUpgraderThread, which does all the network and file work. The worker reaches every
 * owner event through NaThreadDoDono, which runs the event in the owner's thread and blocks
 * meanwhile, so that thread must keep processing events, as Aguardar does. The worker sets the
 * owner's FEntregue after a hand-over, and the owner sets FDestruindo to silence events.
 */
#include "Zarvik.Common.AutoUpgrader.h"

#include "UpgradeSignature.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <type_traits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcAtualizacao, "zm.shell.atualizacao")

namespace {

// Prefix for every failure of the download, check or unpack step, as rethrown by
// ExecutarAtualizacao.
const QString kErroAtualizacao = QStringLiteral("Error updating: ");

// The end of the run asked by the owner: not an error, nothing is reported.
class EInterrompido : public mv::Exception {
public:
    EInterrompido() : mv::Exception(QStringLiteral("interrompido")) {}
};

// "APP.EXE" -> "APP"; a name without extension stays.
QString semExtensao(const QString& nome)
{
    // ponto > 0 keeps a name with only a leading dot whole: ".profile" stays as it is, while
    // "a.b.c" becomes "a.b".
    const qsizetype ponto = nome.lastIndexOf(QLatin1Char('.'));
    return ponto > 0 ? nome.left(ponto) : nome;
}

QString comExtensao(const QString& nome, const QString& extensao)
{
    return semExtensao(nome) + extensao;
}

bool nomeSimples(const QString& nome)
{
    // The name is joined into URLs and paths, so it must be a single component: no separators, no
    // dot entries and no NUL.
    return !nome.isEmpty() && nome != QLatin1String(".") && nome != QLatin1String("..")
           && !nome.contains(QLatin1Char('/')) && !nome.contains(QLatin1Char('\\')) && !nome.contains(QChar(0));
}

bool gravarTudo(int fd, const char* dados, qint64 tamanho)
{
    qint64 escrito = 0;
    while (escrito < tamanho) {
        // write may store only part of the buffer, so the loop resumes from the count already
        // written. EINTR retries, and a zero result counts as failure so the loop cannot spin.
        const ssize_t n = ::write(fd, dados + escrito, static_cast<size_t>(tamanho - escrito));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        escrito += n;
    }
    return true;
}

// Writes the buffer, or what the open file holds (read in blocks), to a new file of that mode
// and flushes it to the disk.
template <typename Fonte>
void gravarArquivo(const QString& caminho, Fonte& fonte, mode_t modo)
{
    const QByteArray nativo = QFile::encodeName(caminho);
    // O_EXCL and O_NOFOLLOW make the open fail when anything, a link included, already sits at the
    // path, so callers remove stale files first.
    const int fd = ::open(nativo.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, modo);
    if (fd < 0)
        throw mv::EFCreateError(QStringLiteral("Não é possível criar \"%1\": %2").arg(caminho, QString::fromLocal8Bit(std::strerror(errno))));
    bool ok = true;
    if constexpr (std::is_same_v<Fonte, QFile>) {
        // Copies in 1 MiB blocks so the new program is never held whole in memory. read returns -1
        // on error, which ends the loop as a failure.
        QByteArray bloco(1 << 20, Qt::Uninitialized);
        for (qint64 n; ok && (n = fonte.read(bloco.data(), bloco.size())) != 0;)
            ok = n > 0 && gravarTudo(fd, bloco.constData(), n);
    } else {
        ok = gravarTudo(fd, fonte.constData(), fonte.size());
    }
    // fchmod repeats the mode because open applies the process umask to it. fsync makes the file
    // durable before the script renames it.
    ok = ok && ::fchmod(fd, modo) == 0 && ::fsync(fd) == 0;
    // errno is saved before close, which may overwrite it.
    const int erro = errno;
    ::close(fd);
    // A failed file is removed so no partial program is left behind.
    if (!ok) {
        ::unlink(nativo.constData());
        throw mv::EFCreateError(QStringLiteral("Falha ao gravar \"%1\": %2").arg(caminho, QString::fromLocal8Bit(std::strerror(erro))));
    }
}

// Whether a file can be created there: the mode bits alone say nothing for root or on a
// read-only mount.
bool pastaGravavel(const QString& pasta)
{
    if (::access(QFile::encodeName(pasta).constData(), W_OK | X_OK) != 0)
        return false;
    // The pid in the probe's name keeps two running copies from clashing, and the probe is removed
    // at once.
    const QByteArray sonda = QFile::encodeName(
        QDir(pasta).filePath(QStringLiteral(".zm-sonda-%1").arg(QCoreApplication::applicationPid())));
    const int fd = ::open(sonda.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(sonda.constData());
    return true;
}

} // namespace

// ---- worker -------------------------------------------------------------------------------------

TCustomAutoUpgraderThread::TCustomAutoUpgraderThread(TCustomAutoUpgrader* AOwner, Parametros p)
    : FOwner(AOwner), FParametros(std::move(p))
{
    // An empty or blank channel falls back to "Default".
    if (FParametros.Channel.trimmed().isEmpty())
        FParametros.Channel = QStringLiteral("Default");
    QString raiz = FParametros.RootURL.trimmed();
    if (!raiz.endsWith(QLatin1Char('/')))
        raiz += QLatin1Char('/');
    const QString nome = FParametros.UpgradeFileName;
    // With root R, file app.bin and channel Default, the folder is R/app/Default, and the three
    // files under it are app.ver, app.zip and app.sig.
    FUrlAppName = raiz + semExtensao(nome) + QLatin1Char('/') + FParametros.Channel;
    FUrlVerName = FUrlAppName + QLatin1Char('/') + comExtensao(nome, QStringLiteral(".ver"));
    FUrlZipName = FUrlAppName + QLatin1Char('/') + comExtensao(nome, QStringLiteral(".zip"));
    FUrlSigName = FUrlAppName + QLatin1Char('/') + comExtensao(nome, QStringLiteral(".sig"));
}

TCustomAutoUpgraderThread::~TCustomAutoUpgraderThread()
{
    // Interruption makes a pending download abort at its next 50 ms check, so the wait ends soon.
    requestInterruption();
    wait();
}

// The script polls every 0.1 s, up to 300 times (about 30 s), for the old process to end; if it
// never does, it deletes the staged file, itself and its folder. Otherwise it moves the staged
// file over the program, deleting the staged file if the move fails, removes itself and its
// folder, and starts whichever program is then in place.
QByteArray TCustomAutoUpgraderThread::TextoScript()
{
    // Fixed text: the paths arrive as arguments and never become part of it.
    return QByteArrayLiteral(
        "#!/bin/sh\n"
        "# $1 = pid of the program being replaced, $2 = its staged new file, $3 = the program\n"
        "pasta=${0%/*}\n"
        "i=0\n"
        "while kill -0 \"$1\" 2>/dev/null; do\n"
        "  i=$((i+1))\n"
        "  if [ \"$i\" -gt 300 ]; then rm -f -- \"$2\" \"$0\"; rmdir -- \"$pasta\" 2>/dev/null; exit 1; fi\n"
        "  sleep 0.1\n"
        "done\n"
        "mv -f -- \"$2\" \"$3\" || rm -f -- \"$2\"\n"
        "rm -f -- \"$0\"\n"
        "rmdir -- \"$pasta\" 2>/dev/null\n"
        "exec \"$3\"\n");
}

void TCustomAutoUpgraderThread::run()
{
    // The outer try keeps any exception from leaving run, where it would terminate the process.
    // The inner one makes sure the finish notice follows any error.
    try {
        DoUpgradeStarted();
        // An interruption ends silently; other failures are logged and passed to OnError before
        // the finish notice.
        try {
            InternalExecute();
        } catch (const EInterrompido&) {
        } catch (const mv::Exception& e) {
            qCWarning(lcAtualizacao).noquote() << e.message();
            NaThreadDoDono([&] {
                if (FOwner->OnError)
                    FOwner->OnError(e);
            });
        } catch (const std::exception& e) {
            const mv::Exception erro(QString::fromLocal8Bit(e.what()));
            qCWarning(lcAtualizacao).noquote() << erro.message();
            NaThreadDoDono([&] {
                if (FOwner->OnError)
                    FOwner->OnError(erro);
            });
        }
        DoUpgradeFinished();
    } catch (...) {
        // an event handler of the start or finish notice failed: only the log hears of it
        qCWarning(lcAtualizacao) << "falha em um evento do atualizador";
    }
    // The temporary folder is deleted here unless a hand-over turned its auto-removal off. The
    // network manager is freed in the thread that created it.
    FPasta.reset();
    delete FRede;
    FRede = nullptr;
}

void TCustomAutoUpgraderThread::InternalExecute()
{
    // Without an http(s) site or a 32-byte key, the check is skipped quietly and the run still
    // ends with the finish notice.
    if (!FUrlVerName.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !FUrlVerName.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        qCInfo(lcAtualizacao) << "sem site de atualização: nada verificado";
        return;
    }
    if (FParametros.ChavePublica.size() != 32) {
        qCWarning(lcAtualizacao) << "sem chave de atualização válida: nada verificado";
        return;
    }
    if (!nomeSimples(FParametros.UpgradeFileName))
        throw mv::Exception(QStringLiteral("Nome de arquivo de atualização inválido: \"%1\"").arg(FParametros.UpgradeFileName));
    // Created here, in the worker's thread, so its replies belong to this thread.
    FRede = new QNetworkAccessManager;
    const int remota = LerVersaoRemota();
    FVersaoRemota = remota;
    if (isInterruptionRequested())
        return;
    // With ActiveUpdate off, the run only records FVersaoRemota. An unreadable version file reads
    // as 0 and never leads to an update.
    if (!FParametros.ActiveUpdate || remota <= FParametros.CurrentVersion)
        return;
    bool permitido = true;
    // OnCanUpdate may veto the update by clearing permitido; it runs in the owner's thread while
    // the worker waits.
    NaThreadDoDono([&] {
        if (FOwner->OnCanUpdate)
            FOwner->OnCanUpdate(remota, permitido);
    });
    if (isInterruptionRequested() || !permitido)
        return;
    ExecutarAtualizacao();
}

int TCustomAutoUpgraderThread::LerVersaoRemota()
{
    const QString texto = QString::fromUtf8(BaixarArquivo(FUrlVerName, false, kMaxVersao, true)).trimmed();
    bool ok = false;
    const int versao = texto.toInt(&ok);
    // Text that is not a positive integer, empty included, yields 0.
    return ok && versao > 0 ? versao : 0;
}

void TCustomAutoUpgraderThread::ExecutarAtualizacao()
{
    QString alvo;
    try {
        // The folder is tested before anything is downloaded, so an unwritable installation fails
        // fast.
        if (FParametros.ExecuteUpgradeBatch) {
            const QString pasta = QFileInfo(FParametros.Programa).absolutePath();
            if (!pastaGravavel(pasta))
                throw mv::EFCreateError(QStringLiteral("A pasta do programa não pode ser alterada: \"%1\"").arg(pasta));
        }
        const QByteArray assinatura = BaixarArquivo(FUrlSigName, false, kMaxVersao);
        // Zeroed so that the zip's progress uses only the zip's announced size; without one, the
        // bar stays at 0.
        FWorkCountMax = 0;
        const QByteArray arquivo = BaixarArquivo(FUrlZipName, true, kMaxArquivo);
        // The signature covers the file name, channel and remote version together with the
        // archive, so an archive signed for another channel or version does not verify.
        const QByteArray texto = mv::UpgradeSignature::signedText(FParametros.UpgradeFileName, FParametros.Channel,
                                                                  FVersaoRemota, arquivo);
        if (!mv::UpgradeSignature::verify(FParametros.ChavePublica, texto, assinatura))
            throw mv::Exception(QStringLiteral("a assinatura da atualização não confere."));
        FPasta = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("zm-atualizacao-XXXXXX")));
        if (!FPasta->isValid())
            throw mv::EFCreateError(QStringLiteral("Não é possível criar a pasta temporária: %1").arg(FPasta->errorString()));
        // Owner-only access for the folder that will hold the extracted program and the script.
        QFile::setPermissions(FPasta->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        alvo = DescompactarAtualizacao(arquivo, FPasta->path());
    } catch (const EInterrompido&) {
        throw;
    } catch (const mv::Exception& e) {
        throw mv::Exception(kErroAtualizacao + e.message());
    } catch (const std::exception& e) {
        throw mv::Exception(kErroAtualizacao + QString::fromLocal8Bit(e.what()));
    }
    // An archive without the expected entry is logged and treated as no update.
    if (alvo.isEmpty()) {
        qCInfo(lcAtualizacao).noquote() << "o arquivo de atualização não contém" << FParametros.UpgradeFileName;
        return;
    }
    // The terminate notice runs even when the replace handler or the hand-over fails, and the
    // failure is rethrown after it.
    std::exception_ptr falha;
    try {
        DoOnReplaceUpgradeFile(alvo);
        if (FParametros.ExecuteUpgradeBatch)
            ExecutarBatchAtualizacao(alvo);
    } catch (...) {
        falha = std::current_exception();
    }
    DoOnTerminateUpgrade();
    if (falha)
        std::rethrow_exception(falha);
}

void TCustomAutoUpgraderThread::ExecutarBatchAtualizacao(const QString& ANewFile)
{
    const QFileInfo programa(FParametros.Programa);
    struct stat atual {};
    // The program's current mode bits are copied to the staged file so it stays executable after
    // the swap.
    if (::stat(QFile::encodeName(programa.absoluteFilePath()).constData(), &atual) != 0)
        throw mv::EFOpenError(QStringLiteral("O programa não foi encontrado: \"%1\"").arg(programa.absoluteFilePath()));
    // Beside the program, so that the script's rename stays on one file system.
    const QString preparado = programa.absoluteDir().filePath(
        QStringLiteral(".%1.upgrade-%2").arg(programa.fileName()).arg(QCoreApplication::applicationPid()));
    // A leftover from an earlier run with the same pid would make the exclusive create fail.
    QFile::remove(preparado);
    QFile novo(ANewFile);
    if (!novo.open(QIODevice::ReadOnly))
        throw mv::EFOpenError(QStringLiteral("Não é possível ler \"%1\"").arg(ANewFile));
    gravarArquivo(preparado, novo, atual.st_mode & 07777);
    novo.close();
    // The extracted copy is dropped once it has been staged beside the program.
    QFile::remove(ANewFile);

    const QString script = QDir(FPasta->path()).filePath(NomeScript);
    try {
        const QByteArray texto = TextoScript();
        gravarArquivo(script, texto, S_IRWXU);
        // With /bin/sh given the script first, the script sees the pid to wait for as $1, the
        // staged file as $2 and the program path as $3.
        const QStringList argumentos{script, QString::number(QCoreApplication::applicationPid()), preparado,
                                     programa.absoluteFilePath()};
        bool iniciado = false;
        NaThreadDoDono([&] {
            // IniciarProcesso, when set, takes the place of QProcess::startDetached.
            iniciado = FOwner->IniciarProcesso ? FOwner->IniciarProcesso(QStringLiteral("/bin/sh"), argumentos)
                                               : QProcess::startDetached(QStringLiteral("/bin/sh"), argumentos);
        });
        if (!iniciado)
            throw mv::Exception(QStringLiteral("Não foi possível iniciar o script de atualização."));
    } catch (...) {
        // A failed start leaves no staged file beside the program.
        QFile::remove(preparado);
        throw;
    }
    // the script removes itself and its folder once the program has ended
    FPasta->setAutoRemove(false);
    // Marks the hand-over on the owner; CheckUpdates clears it before each run.
    FOwner->FEntregue = true;
    qCInfo(lcAtualizacao).noquote() << "atualização entregue ao script:" << preparado;
}

void TCustomAutoUpgraderThread::DoOnReplaceUpgradeFile(const QString& AFileName)
{
    NaThreadDoDono([&] {
        if (FOwner->OnReplaceUpgradeFile)
            FOwner->OnReplaceUpgradeFile(AFileName);
    });
}

void TCustomAutoUpgraderThread::DoOnTerminateUpgrade()
{
    NaThreadDoDono([&] {
        if (FOwner->OnTerminateUpgrade)
            FOwner->OnTerminateUpgrade();
    });
}

QByteArray TCustomAutoUpgraderThread::BaixarArquivo(const QString& pUrl, bool pProgresso, qint64 pLimite,
                                                    bool pExcessoVazio)
{
    QNetworkRequest pedido{QUrl(pUrl)};
    pedido.setTransferTimeout(kTimeoutMs);
    // Redirects are followed only when they do not step down from https to http.
    pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // AlwaysNetwork keeps a cached copy from hiding a new version.
    pedido.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* resposta = FRede->get(pedido);
    // what has not been read yet stays small: the archive is held once
    resposta->setReadBufferSize(4 << 20);
    QByteArray dados;
    bool excedeu = false;
    QEventLoop laco;
    // The announced size is checked before the body arrives, so an oversize file is refused
    // without downloading it; a size within the limit reserves the buffer once.
    QObject::connect(resposta, &QNetworkReply::metaDataChanged, resposta, [&] {
        const QVariant tamanho = resposta->header(QNetworkRequest::ContentLengthHeader);
        if (!tamanho.isValid())
            return;
        // only an announced size moves the bar: the total of the last notice is what arrived
        if (pProgresso)
            HttpWorkBegin(tamanho.toLongLong());
        if (tamanho.toLongLong() > pLimite) {
            excedeu = true;
            resposta->abort();
        } else if (tamanho.toLongLong() > dados.capacity()) {
            dados.reserve(tamanho.toLongLong());
        }
    });
    // The running total is checked as well, since a server may announce no size or send more than
    // it announced.
    QObject::connect(resposta, &QNetworkReply::readyRead, resposta, [&] {
        dados += resposta->readAll();
        if (dados.size() > pLimite) {
            excedeu = true;
            resposta->abort();
        }
    });
    if (pProgresso) {
        QObject::connect(resposta, &QNetworkReply::downloadProgress, resposta,
                         [&](qint64 recebido, qint64) { DoHttpWorkUpdate(recebido); });
    }
    QObject::connect(resposta, &QNetworkReply::finished, &laco, &QEventLoop::quit);
    QTimer vigia;
    vigia.setInterval(50);
    // Polls the interruption flag every 50 ms, because requestInterruption emits no signal.
    QObject::connect(&vigia, &QTimer::timeout, resposta, [&] {
        if (isInterruptionRequested())
            resposta->abort();
    });
    vigia.start();
    if (!resposta->isFinished())
        laco.exec();
    vigia.stop();
    // Data left unread by the last readyRead is collected here, unless the size limit ended the
    // transfer.
    if (!excedeu && resposta->isOpen())
        dados += resposta->readAll();
    const QNetworkReply::NetworkError erro = resposta->error();
    const QString texto = resposta->errorString();
    delete resposta;
    // The order of checks matters: interruption first, then the size limit, and only then
    // OperationCanceledError, which by then can only come from the transfer timeout.
    if (isInterruptionRequested())
        throw EInterrompido();
    if (excedeu) {
        // pExcessoVazio lets an oversize version file read as empty instead of failing the run.
        if (pExcessoVazio)
            return {};
        throw mv::EFOpenError(QStringLiteral("\"%1\" excede o limite de %2 bytes.").arg(pUrl).arg(pLimite));
    }
    if (erro == QNetworkReply::OperationCanceledError)
        throw mv::EFOpenError(QStringLiteral("Tempo esgotado (%1 ms sem dados) em \"%2\".").arg(kTimeoutMs).arg(pUrl));
    if (erro != QNetworkReply::NoError)
        throw mv::EFOpenError(QStringLiteral("Falha ao baixar \"%1\": %2").arg(pUrl, texto));
    return dados;
}

QString TCustomAutoUpgraderThread::DescompactarAtualizacao(const QByteArray& pArquivo, const QString& pPasta)
{
    zip_error_t erro;
    zip_error_init(&erro);
    // The archive stays owned by pArquivo, which must outlive the zip handle. On a failed open,
    // the source is still the caller's to free.
    zip_source_t* fonte = zip_source_buffer_create(pArquivo.constData(), static_cast<zip_uint64_t>(pArquivo.size()), 0, &erro);
    zip_t* zip = fonte ? zip_open_from_source(fonte, ZIP_RDONLY | ZIP_CHECKCONS, &erro) : nullptr;
    if (!zip) {
        const QString texto = QString::fromUtf8(zip_error_strerror(&erro));
        zip_error_fini(&erro);
        if (fonte)
            zip_source_free(fonte);
        throw mv::EFOpenError(QStringLiteral("Arquivo de atualização ilegível: %1").arg(texto));
    }
    zip_error_fini(&erro);
    // zip_discard closes the archive without writing anything back.
    const std::unique_ptr<zip_t, void (*)(zip_t*)> fechar(zip, [](zip_t* z) { zip_discard(z); });
    const QByteArray esperado = FParametros.UpgradeFileName.toUtf8();
    const zip_int64_t total = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < total; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // Only an entry whose raw name equals the upgrade file name is taken, so entries in
        // sub-folders or with other names are skipped.
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME)
            || esperado != st.name) {
            qCInfo(lcAtualizacao).noquote() << "entrada ignorada:" << QString::fromUtf8(st.name ? st.name : "?");
            continue;
        }
        zip_uint8_t sistema = 0;
        zip_uint32_t atributos = 0;
        if (zip_file_get_external_attributes(zip, static_cast<zip_uint64_t>(i), 0, &sistema, &atributos) == 0
            && sistema == ZIP_OPSYS_UNIX) {
            // For archives made on Unix, the high 16 bits hold the mode, and links, folders and
            // other non-regular entries are skipped.
            const mode_t modo = static_cast<mode_t>(atributos >> 16);
            if ((modo & S_IFMT) != 0 && !S_ISREG(modo)) {
                qCInfo(lcAtualizacao).noquote() << "entrada ignorada (não é um arquivo comum):" << QString::fromUtf8(st.name);
                continue;
            }
        }
        // The header's size is checked up front, and the running count below catches a header that
        // understates it.
        if ((st.valid & ZIP_STAT_SIZE) && st.size > static_cast<zip_uint64_t>(kMaxPrograma))
            throw mv::EFOpenError(QStringLiteral("O programa excede o limite de %1 bytes.").arg(kMaxPrograma));
        const qint64 tamanho = (st.valid & ZIP_STAT_SIZE) ? static_cast<qint64>(st.size) : 0;
        zip_file_t* entrada = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        if (!entrada)
            throw mv::EFOpenError(QStringLiteral("Entrada ilegível: %1").arg(QString::fromUtf8(zip_strerror(zip))));
        const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> fecharEntrada(entrada, zip_fclose);
        const QString alvo = QDir(pPasta).filePath(FParametros.UpgradeFileName);
        QFile saida(alvo);
        // NewOnly refuses to open a file that already exists in the fresh folder.
        if (!saida.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw mv::EFCreateError(QStringLiteral("Não é possível criar \"%1\": %2").arg(alvo, saida.errorString()));
        QByteArray bloco(1 << 20, Qt::Uninitialized);
        qint64 posicao = 0;
        DoUnzipProgress(0, tamanho);
        for (;;) {
            const zip_int64_t n = zip_fread(entrada, bloco.data(), static_cast<zip_uint64_t>(bloco.size()));
            if (n < 0)
                throw mv::EFOpenError(QStringLiteral("Entrada ilegível: %1").arg(QString::fromUtf8(zip_file_strerror(entrada))));
            if (n == 0)
                break;
            posicao += n;
            if (posicao > kMaxPrograma)
                throw mv::EFOpenError(QStringLiteral("O programa excede o limite de %1 bytes.").arg(kMaxPrograma));
            if (saida.write(bloco.constData(), n) != n)
                throw mv::EFCreateError(QStringLiteral("Falha ao gravar \"%1\": %2").arg(alvo, saida.errorString()));
            DoUnzipProgress(posicao, tamanho);
            if (isInterruptionRequested())
                throw EInterrompido();
        }
        if (!saida.flush())
            throw mv::EFCreateError(QStringLiteral("Falha ao gravar \"%1\": %2").arg(alvo, saida.errorString()));
        saida.close();
        // The first matching entry wins, and the rest are not read.
        return alvo;
    }
    return {};
}

int TCustomAutoUpgraderThread::CalcularProgresso(qint64 pPosicao, qint64 pTotal)
{
    // A missing or zero total gives 0; otherwise, for example, 3,000,000 of 12,000,000 bytes gives
    // 25, clamped to 0..100.
    if (pTotal < 1)
        return 0;
    return static_cast<int>(std::clamp<qint64>(pPosicao * 100 / pTotal, 0, 100));
}

void TCustomAutoUpgraderThread::HttpWorkBegin(qint64 pTotal)
{
    if (pTotal > 0)
        FWorkCountMax = pTotal;
}

void TCustomAutoUpgraderThread::DoHttpWorkUpdate(qint64 pPosicao)
{
    FWorkProgressHttp = CalcularProgresso(pPosicao, FWorkCountMax);
    // Download and unzip each count up to 100, so the combined bar runs to 200.
    DoWork(waUpdate, FWorkProgressHttp + FWorkProgressZip, 200);
}

void TCustomAutoUpgraderThread::DoUnzipProgress(qint64 pPosicao, qint64 pTotal)
{
    FWorkProgressZip = CalcularProgresso(pPosicao, pTotal);
    DoWork(waUnziping, FWorkProgressHttp + FWorkProgressZip, 200);
}

void TCustomAutoUpgraderThread::DoUpgradeStarted()
{
    FWorkProgressHttp = 0;
    FWorkProgressZip = 0;
    DoWork(waStarted, 0, 0);
}

void TCustomAutoUpgraderThread::DoUpgradeFinished()
{
    FWorkProgressHttp = 0;
    FWorkProgressZip = 0;
    DoWork(waFinished, 0, 0);
}

void TCustomAutoUpgraderThread::DoWork(EAutoUpgraderWorkAction pAcao, int pPosicao, int pTotal)
{
    // Progress notices only when the figure moves: the bar shows whole percents.
    const int chave = pAcao * 1000 + pPosicao;
    // Start and finish notices are always sent. Because the key holds the action as well as the
    // position, a 57 in one phase never hides a 57 in the other.
    if ((pAcao == waUpdate || pAcao == waUnziping) && chave == FUltimoProgresso)
        return;
    FUltimoProgresso = chave;
    NaThreadDoDono([&] {
        if (FOwner->OnWork)
            FOwner->OnWork(pAcao, pPosicao, pTotal);
    });
}

void TCustomAutoUpgraderThread::NaThreadDoDono(const std::function<void()>& f)
{
    std::exception_ptr falha;
    // BlockingQueuedConnection runs f in the owner's thread and holds the worker until it returns,
    // so the captured references stay valid. The owner's thread must be processing events, or the
    // worker stalls.
    QMetaObject::invokeMethod(
        FOwner,
        [&] {
            // Once the owner is being destroyed, the handlers are skipped.
            if (FOwner->FDestruindo)
                return;
            try {
                f();
            } catch (...) {
                falha = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    // An exception from a handler is carried back and rethrown in the worker, where run's handlers
    // deal with it.
    if (falha)
        std::rethrow_exception(falha);
}

// ---- component ----------------------------------------------------------------------------------

TCustomAutoUpgrader::TCustomAutoUpgrader(QObject* AOwner) : QObject(AOwner) {}

TCustomAutoUpgrader::~TCustomAutoUpgrader()
{
    // Set first, so the worker's pending calls into this object run no handler while it waits.
    FDestruindo = true;
    if (FUpgraderThread) {
        FUpgraderThread->requestInterruption();
        Aguardar();
    }
}

bool TCustomAutoUpgrader::Executando() const
{
    return FUpgraderThread && FUpgraderThread->isRunning();
}

void TCustomAutoUpgrader::Aguardar()
{
    // The worker may be waiting for this thread: serve its calls at once while waiting.
    if (!FUpgraderThread)
        return;
    QEventLoop laco;
    connect(FUpgraderThread.get(), &QThread::finished, &laco, &QEventLoop::quit);
    // The isFinished check covers a worker that ended before the connection was made.
    if (!FUpgraderThread->isFinished())
        laco.exec(QEventLoop::ExcludeUserInputEvents);
    // By now the thread has ended, so wait returns at once and joins it fully.
    FUpgraderThread->wait();
}

void TCustomAutoUpgrader::CheckUpdates(bool AWaitUntilDownload)
{
    // A second call while a run is in progress does nothing; a finished worker is freed before a
    // new one starts.
    if (FUpgraderThread) {
        if (FUpgraderThread->isRunning())
            return;
        FUpgraderThread.reset();
    }
    const QString programa = Programa.trimmed().isEmpty() ? QCoreApplication::applicationFilePath() : Programa;
    if (UpgradeFileName.trimmed().isEmpty())
        UpgradeFileName = QFileInfo(programa).fileName();
    TCustomAutoUpgraderThread::Parametros p;
    p.RootURL = RootURL;
    p.UpgradeFileName = UpgradeFileName.trimmed();
    p.ActiveUpdate = ActiveUpdate;
    // The batch hand-over happens only when the upgrade file is the running program itself,
    // compared case-insensitively; otherwise the file is only extracted and passed to
    // OnReplaceUpgradeFile.
    p.ExecuteUpgradeBatch = QFileInfo(p.UpgradeFileName).fileName().toUpper() == QFileInfo(programa).fileName().trimmed().toUpper();
    p.Channel = Channel;
    p.CurrentVersion = CurrentVersion;
    // The key text is decoded here, and InternalExecute skips the check unless the result is 32
    // bytes long.
    p.ChavePublica = mv::UpgradeSignature::decodePublicKey(TrustedPublicKey);
    p.Programa = programa;
    FEntregue = false;
    FUpgraderThread = std::make_unique<TCustomAutoUpgraderThread>(this, std::move(p));
    FUpgraderThread->start();
    // With AWaitUntilDownload, the call blocks until the worker ends, while still serving the
    // worker's calls.
    if (AWaitUntilDownload)
        Aguardar();
}
