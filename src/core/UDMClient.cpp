/*
 * Builds the logged-in user's connection module and the window openers. The constructor wires the
 * connection, two provider connections, the user's row and a keep-alive timer, then opens the
 * connection and checks that row, releasing what it built if any step throws. Each connect runs
 * DSConnectionBeforeConnect, which rebuilds the login parameters from the kept key, user and
 * password digest. After a connect the keep-alive starts and the configuration is saved; after a
 * disconnect the keep-alive stops. Strings that held secrets are overwritten before release. The
 * openers create a class, show it through the MDI host or on its own, and share one pending
 * parameter that is cleared on every way out.
 */
#include "UDMClient.h"

#include "ApplicationEvents.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "Guard.h"
#include "ProviderConnection.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Funcoes.h"
#include "Zarvik.Melvane.ServerMethod.h"
#include "Zarvik.Melvane.Tipos.h"
#include "Zarvik.Melvane.Versao.h"

#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <cstdlib>

// Q_INIT_RESOURCE must run outside any namespace; the resources live in a static library.
static void inicializarRecursos()
{
    // The lambda runs once, when the static is first initialised, so repeated calls register the
    // resources only once.
    static const bool feito = [] {
        Q_INIT_RESOURCE(zm_resources);
        return true;
    }();
    Q_UNUSED(feito);
}

namespace {

Q_LOGGING_CATEGORY(lcDMClient, "zm.core.dmclient")

const QString kSemAcesso = QStringLiteral(
    "Você não tem acesso ao Zarvik Melvane, consulte um administrador para mais informações.");
const QString kErroLogin = QStringLiteral("Erro de login");
const QString kImagemPadrao = QStringLiteral(":/rcdata/DefUserImage");

// std::_Exit ends the process at once, without static destructors or atexit handlers.
TDMClient::TTerminador g_terminador = [](int code) { std::_Exit(code); };

// Overwrites the text's characters before letting it go: it held a secret.
void apagar(QString& texto)
{
    // fill writes zero characters over the existing buffer before clear lets it go, so the old
    // characters are not left in that buffer.
    texto.fill(QChar(u'\0'));
    texto.clear();
}

// Reconnects may run on a worker thread (the record duplication); the timer lives on the
// module's thread and is only started and stopped there.
void comandarTimer(QTimer* timer, bool ligar)
{
    if (!timer)
        return;
    // On the timer's own thread it is switched directly; from elsewhere the call is queued to that
    // thread's event loop and takes effect later, after this returns.
    if (QThread::currentThread() == timer->thread()) {
        ligar ? timer->start() : timer->stop();
        return;
    }
    QMetaObject::invokeMethod(timer, [timer, ligar] { ligar ? timer->start() : timer->stop(); }, Qt::QueuedConnection);
}

} // namespace

QPointer<TDMClient> DMClient;

TDMClient::TTerminador TDMClient::DefinirTerminador(TTerminador pTerminador)
{
    TTerminador anterior = std::move(g_terminador);
    // An empty terminator brings back the _Exit default, so g_terminador is never left empty.
    g_terminador = pTerminador ? std::move(pTerminador) : [](int code) { std::_Exit(code); };
    return anterior;
}

TDMClient::TDMClient(QObject* AOwner, const QString& pChave, const QString& pUsuario, const QString& pSenha)
    : QObject(AOwner), FChave(pChave.toUpper()), FUsuario(pUsuario.toUpper()), FSenha(pSenha.toUpper())
{
    setObjectName(QStringLiteral("DMClient"));
    try {
        DSConnection = new TMvSQLConnection(this);
        DSConnection->setObjectName(QStringLiteral("DSConnection"));
        DSConnection->setDriverName(QStringLiteral("DataSnap"));
        DSConnection->setLoginPrompt(false);
        // These callbacks capture this; Liberar empties them before the module's members are
        // destroyed.
        DSConnection->setBeforeConnect([this](mv::net::SqlConnection&) { DSConnectionBeforeConnect(); });
        DSConnection->setAfterConnect([this](mv::net::SqlConnection&) { DSConnectionAfterConnect(); });
        DSConnection->setAfterDisconnect([this](mv::net::SqlConnection&) { DSConnectionAfterDisconnect(); });

        dspUsuario = new mv::net::ProviderConnection(this);
        dspUsuario->setObjectName(QStringLiteral("dspUsuario"));
        dspUsuario->setServerClassName(QStringLiteral("TSMUsuario"));
        dspUsuario->setConnection(DSConnection);
        dspSistema = new mv::net::ProviderConnection(this);
        dspSistema->setObjectName(QStringLiteral("dspSistema"));
        dspSistema->setServerClassName(QStringLiteral("TSMSistema"));
        dspSistema->setConnection(DSConnection);

        cdsCSENHA_LOGADO = new TMvClientDataSet(this);
        cdsCSENHA_LOGADO->setObjectName(QStringLiteral("cdsCSENHA_LOGADO"));
        cdsCSENHA_LOGADO->setNomeTabela(QStringLiteral("CSENHA"));
        cdsCSENHA_LOGADO->setRemoteServer(dspUsuario);
        cdsCSENHA_LOGADO->setProviderName(QStringLiteral("dspCSENHA_LOGADO"));
        cdsCSENHA_LOGADO->paramByName(QStringLiteral("NOME")).type = mv::data::FieldType::String;
        cdsCSENHA_LOGADO->events.afterOpen = [this](mv::data::DataSet&) { cdsCSENHA_LOGADOAfterOpen(); };
        dscCSENHA_LOGADO = new mv::data::DataSource(cdsCSENHA_LOGADO, this);
        dscCSENHA_LOGADO->setObjectName(QStringLiteral("dscCSENHA_LOGADO"));

        Timer1 = new QTimer(this);
        Timer1->setObjectName(QStringLiteral("Timer1"));
        Timer1->setInterval(60000);
        // Only the interval is set here; DSConnectionAfterConnect starts the timer, so no
        // keep-alive runs before the first connect.
        mv::connectGuarded(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

        mv::ApplicationEvents::instance().subscribe(
            this, [this](const std::exception_ptr& e) { ApplicationEventsException(e); });

        // Opening runs DSConnectionBeforeConnect, which throws on a blank key, user or password;
        // any throw up to the end of VerificarUsuario reaches the catch below.
        DSConnection->open();
        VerificarUsuario();
    } catch (...) {
        // A constructor that throws does not run its own destructor, so Liberar is called here.
        // Children parented to this still go with the QObject base.
        Liberar();
        throw;
    }
}

TDMClient::~TDMClient()
{
    Liberar();
}

void TDMClient::Liberar()
{
    // Close failures are only logged, since this also runs from the destructor.
    try {
        if (Timer1)
            Timer1->stop();
        if (cdsCSENHA_LOGADO)
            cdsCSENHA_LOGADO->close();
        if (DSConnection)
            DSConnection->close();
    } catch (const mv::Exception& e) {
        qCWarning(lcDMClient) << "Falha ao fechar a conexão:" << e.message();
    }
    if (DSConnection) {
        // The components die after this body: no event may reach the half-destroyed module.
        DSConnection->setBeforeConnect({});
        DSConnection->setAfterConnect({});
        DSConnection->setAfterDisconnect({});
        // The parameters held the key, user and password digest; each line is wiped before the
        // list is emptied.
        for (QString& linha : DSConnection->params())
            apagar(linha);
        DSConnection->params().clear();
    }
    apagar(FSenha);
}

void TDMClient::AtualizarSenha(const QString& pNovaSenha)
{
    apagar(FSenha);
    FSenha = pNovaSenha.toUpper();
}

void TDMClient::VerificarUsuario()
{
    // Closing first makes open fetch again with the current name instead of keeping an earlier
    // result.
    cdsCSENHA_LOGADO->close();
    // The server answers with the session's own row whatever the name; the name sent is the one
    // that logged in.
    cdsCSENHA_LOGADO->paramByName(QStringLiteral("NOME")).value = FUsuario;
    cdsCSENHA_LOGADO->open();

    // Without a row the login cannot be checked, so the connection is closed and only the generic
    // login error is shown.
    if (cdsCSENHA_LOGADO->isEmpty()) {
        qCWarning(lcDMClient) << "O servidor não devolveu o registro do usuário.";
        DSConnection->close();
        throw mv::Exception(kErroLogin);
    }

    FCodUsuario = cdsCSENHA_LOGADO->fieldByName(u"CODIGO").asInteger();
    FAdm = cdsCSENHA_LOGADO->fieldByName(u"SUPER_USUARIO").asInteger();

    const mv::data::Field& acesso = cdsCSENHA_LOGADO->fieldByName(u"ACESSO_ZARVIK_MELVANE");
    // A null or any value other than 1 denies access; for example, 0 and 2 both lead to the
    // warning and to the terminator with code 0.
    if (acesso.isNull() || acesso.asInteger() != 1) {
        MessageRequest aviso;
        aviso.kind = mtWarning;
        aviso.caption = QStringLiteral("Aviso");
        aviso.text = kSemAcesso;
        aviso.buttons = {{QStringLiteral("OK"), mrOk}};
        messagePresenter()->show(aviso);
        DSConnection->close();
        g_terminador(0);
        // Only a replaced terminator comes back: leave no module behind.
        throw mv::EAbort();
    }
    // Checked only for users with access; a non-zero INATIVO gets the same login error as a
    // missing row.
    if (cdsCSENHA_LOGADO->fieldByName(u"INATIVO").asInteger() != 0) {
        DSConnection->close();
        throw mv::Exception(kErroLogin);
    }
}

void TDMClient::DSConnectionBeforeConnect()
{
    // trimmed makes a value of only blanks count as empty.
    if (FChave.trimmed().isEmpty())
        throw mv::Exception(QStringLiteral("Necessário informar sua chave!"));
    if (FUsuario.trimmed().isEmpty())
        throw mv::Exception(QStringLiteral("Necessário informar seu usuário!"));
    if (FSenha.trimmed().isEmpty())
        throw mv::Exception(QStringLiteral("Necessário informar sua senha!"));

    const TClientConfig config{QString()};

    DSConnection->setLoginPrompt(false);
    DSConnection->setConnectionName(QStringLiteral("DataSnapCONNECTION"));
    DSConnection->setDriverName(QStringLiteral("DataSnap"));
    QStringList& params = DSConnection->params();
    // The old lines may hold an earlier digest, so they are wiped before the list is replaced.
    for (QString& linha : params)
        apagar(linha);
    QString chaveTransporte = config.ChaveTransporte();
    // The parameters get the MD5 digest of the upper-cased password, not the password itself. The
    // local copies of digest and transport key are wiped once buildParams has used them.
    QString digest = GerarMD5(FSenha);
    params = mv::net::SqlConnection::buildParams(config.Server(), config.Protocol(), config.Port(), chaveTransporte,
                                                 FChave, FUsuario, digest, ZM_BUILD_NUMBER);
    apagar(chaveTransporte);
    apagar(digest);
    DSConnection->setServerTrust(mv::net::TlsTrust{config.CertificadoServidor(), config.ArquivoCA()});
    DSConnection->setKeepConnection(true);
}

void TDMClient::DSConnectionAfterConnect()
{
    // Connects may run on a worker thread; comandarTimer then queues the start.
    comandarTimer(Timer1, true);
    try {
        TClientConfig config{QString()};
        config.SetChave(FChave.toUpper());
        config.SetUserName(FUsuario.toUpper());
        // The password saved to the configuration is blanked; only the key and the user name are
        // kept.
        config.SetPassword(QString());
        config.SaveToFile(QString());
    } catch (const mv::Exception& e) {
        // The program's folder is often read-only; the login does not depend on the file.
        qCWarning(lcDMClient).noquote() << "Arquivo de configuração não gravado:" << e.message();
    }
}

void TDMClient::DSConnectionAfterDisconnect()
{
    comandarTimer(Timer1, false);
}

void TDMClient::Timer1Timer()
{
    // A tick while a call runs (messages pumped during an upload, a worker's call) waits for
    // the next one: a keep-alive inside a call would be refused and drop a working connection.
    if (DSConnection->busy()) {
        qCDebug(lcDMClient) << "keep-alive adiado: chamada em andamento";
        return;
    }
    try {
        TMvServerMethod keepAlive;
        keepAlive.setConnection(DSConnection);
        keepAlive.setMethodName(QStringLiteral("TSMSistema.KeepAlive"));
        keepAlive.execute();
    } catch (const mv::Exception& e) {
        qCInfo(lcDMClient) << "keep-alive falhou, reconectando:" << e.message();
        // Reopening runs DSConnectionBeforeConnect again, so it logs in with the current password,
        // including one set by AtualizarSenha.
        DSConnection->close();
        DSConnection->open();
    }
}

void TDMClient::ApplicationEventsException(const std::exception_ptr& E)
{
    try {
        // Rethrowing lets the catch clauses match the type; only ENetworkError closes the
        // connection, and everything else is swallowed here.
        std::rethrow_exception(E);
    } catch (const mv::ENetworkError&) {
        // Nothing to show: the next call through any provider connection reopens it.
        DSConnection->close();
    } catch (...) {
        // every other failure is the global handler's
    }
}

void TDMClient::cdsCSENHA_LOGADOAfterOpen()
{
    if (cdsCSENHA_LOGADO->isEmpty())
        return;
    mv::data::Field& foto = cdsCSENHA_LOGADO->fieldByName(u"FOTO");
    if (!foto.isNull())
        return;
    // Resources are registered lazily, only when a row actually lacks a picture.
    inicializarRecursos();
    QFile imagem(kImagemPadrao);
    if (!imagem.open(QIODevice::ReadOnly)) {
        qCWarning(lcDMClient) << "Imagem padrão do usuário indisponível:" << imagem.errorString();
        return;
    }
    // Edit is entered only from other states, so a row already being edited or inserted keeps its
    // pending changes, and the picture is posted along with them.
    const mv::data::DataSetState estado = cdsCSENHA_LOGADO->state();
    if (estado != mv::data::DataSetState::Edit && estado != mv::data::DataSetState::Insert)
        cdsCSENHA_LOGADO->edit();
    foto.setValue(imagem.readAll());
    cdsCSENHA_LOGADO->post();
}

void CriarDMClient(const QString& pChave, const QString& pUsuario, const QString& pSenha)
{
    // A second call while a module exists keeps the existing module and ignores the new
    // credentials.
    if (DMClient)
        return;
    // A constructor that raises leaves nothing: its components go with it.
    DMClient = new TDMClient(nullptr, pChave, pUsuario, pSenha);
}

void DestruirDMClient()
{
    // Deleting a null pointer does nothing, so this also holds when there is no module.
    delete DMClient.data();
    DMClient = nullptr;
}

// --- window openers ----------------------------------------------------------------------------

namespace {

TParametroAbertura g_parametro;

// Runs on every way out of an open, failed or not, so that no later open reads a stale parameter.
struct LimparParametro {
    LimparParametro() = default;
    LimparParametro(const LimparParametro&) = delete;
    LimparParametro& operator=(const LimparParametro&) = delete;
    ~LimparParametro()
    {
        // Only a pending parameter is reset, so a guard nested inside another one does no extra
        // work.
        if (g_parametro.Pendente)
            g_parametro = TParametroAbertura{};
    }
};

class CursorEspera {
public:
    // Only a QGuiApplication has a cursor to override; under a plain QCoreApplication both
    // constructor and destructor do nothing.
    CursorEspera() : m_ativo(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_ativo)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~CursorEspera()
    {
        if (m_ativo)
            QGuiApplication::restoreOverrideCursor();
    }
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;

private:
    bool m_ativo;
};

} // namespace

const TParametroAbertura& ParametroAbertura()
{
    return g_parametro;
}

QWidget* AbrirFormulario(const mv::FormClass& pClasse)
{
    const LimparParametro limpar;
    if (!pClasse)
        throw mv::EClassNotFound(QStringLiteral("Class %1 not found").arg(pClasse.name));
    // A QPointer becomes null if the window deletes itself while being shown, so the returned
    // pointer may be null rather than dangling.
    QPointer<QWidget> janela;
    {
        // The cursor is restored when this block ends, before the return and also on a throw.
        const CursorEspera cursor;
        janela = pClasse.create();
        try {
            if (mv::MdiHost* host = mv::mdiHost()) {
                host->showForm(janela);
            } else {
                // Without a host the window manages its own lifetime: WA_DeleteOnClose frees it
                // when it is closed.
                janela->setAttribute(Qt::WA_DeleteOnClose);
                janela->show();
            }
        } catch (...) {
            // A window that could not be shown is not left behind, hidden.
            delete janela.data();
            throw;
        }
    }
    return janela;
}

QWidget* AbrirFormularioPorNome(const QString& pNomeClasse)
{
    // findFormClass can throw before AbrirFormulario's guard exists; this guard still clears the
    // parameter for an unknown name.
    const LimparParametro limpar;
    return AbrirFormulario(mv::findFormClass(pNomeClasse));
}

QWidget* AbrirFormularioComParametro(const QString& pNomeClasse, const QString& pTexto, int pInteiro)
{
    // AbrirFormularioPorNome clears it on every way out, an unknown name included.
    g_parametro = TParametroAbertura{true, pTexto, pInteiro};
    return AbrirFormularioPorNome(pNomeClasse);
}
