#pragma once
// The connection data module of the logged-in user: the server connection with the login keys,
// the user's row and right to use the client, the keep-alive, the closing of the connection on
// network failures (the next call reopens it), and the user's key, code, name and administrator
// flag for every window. The unit also creates and frees the one module and opens windows by
// class or class name, with an optional parameter for the window being opened.

#include "FormClassRegistry.h"
#include "Zarvik.Melvane.SQLConnection.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>

class QTimer;
class TMvClientDataSet;
namespace mv::data {
class DataSource;
}
namespace mv::net {
class ProviderConnection;
}

class TDMClient : public QObject {
    Q_OBJECT
public:
    /// Connects with the key, user and password (kept upper-cased), reads the user's row and
    /// checks it: a user without access is told so and the process ends; an inactive user, or
    /// one the server has no row for, gets "Erro de login" and no module.
    TDMClient(QObject* AOwner, const QString& pChave, const QString& pUsuario, const QString& pSenha);
    /// Closes the user's row and the connection, and wipes the kept password.
    ~TDMClient() override;

    TMvSQLConnection* DSConnection = nullptr;
    mv::net::ProviderConnection* dspUsuario = nullptr; ///< TSMUsuario
    mv::net::ProviderConnection* dspSistema = nullptr; ///< TSMSistema
    TMvClientDataSet* cdsCSENHA_LOGADO = nullptr;      ///< the user's row, TSMUsuario.dspCSENHA_LOGADO
    mv::data::DataSource* dscCSENHA_LOGADO = nullptr;
    QTimer* Timer1 = nullptr;                          ///< the keep-alive, 60000 ms, on while connected

    QString Chave() const { return FChave; }
    int CodUsuario() const { return FCodUsuario; }
    QString Usuario() const { return FUsuario; }
    /// 1 for an administrator, 0 otherwise.
    int Adm() const { return FAdm; }
    /// The user set his own password (the server keeps this session): later reconnects log in
    /// with the new one.
    void AtualizarSenha(const QString& pNovaSenha);

    /// Ends the process at once with the given code; tests replace it. Returns the one replaced.
    using TTerminador = std::function<void(int)>;
    static TTerminador DefinirTerminador(TTerminador pTerminador);

    /// The connection's events, run by DSConnection on every (re)connect and disconnect.
    void DSConnectionBeforeConnect();
    void DSConnectionAfterConnect();
    void DSConnectionAfterDisconnect();
    /// The keep-alive tick: skipped while another call runs; a failed call closes and reopens.
    void Timer1Timer();
    /// Closes the connection on the network failures; subscribed to the application's events.
    void ApplicationEventsException(const std::exception_ptr& E);
    /// A user without picture gets the default one, locally (never applied).
    void cdsCSENHA_LOGADOAfterOpen();

private:
    void VerificarUsuario();
    void Liberar();

    QString FChave;
    QString FUsuario;
    QString FSenha;
    int FCodUsuario = 0;
    int FAdm = 0;
};

/// The module while a user is logged in; empty otherwise.
extern QPointer<TDMClient> DMClient;

/// Creates DMClient when there is none; when creation raises, nothing is left and the exception
/// goes on to the caller.
void CriarDMClient(const QString& pChave, const QString& pUsuario, const QString& pSenha);
/// Frees DMClient (nothing when there is none).
void DestruirDMClient();

/// The parameter of the window being opened by AbrirFormularioComParametro: its show handler
/// reads it while Pendente is set; the opener clears it once the open is over, failed or not.
struct TParametroAbertura {
    bool Pendente = false;
    QString Texto;
    int Inteiro = 0;
};
const TParametroAbertura& ParametroAbertura();

/// Creates a window of the class, shows it through the MDI host (not modal) under the wait
/// cursor, and returns it.
QWidget* AbrirFormulario(const mv::FormClass& pClasse);
template <class T>
T* AbrirFormulario()
{
    return static_cast<T*>(AbrirFormulario(mv::formClassOf<T>()));
}
/// AbrirFormulario of the class registered under the name; EClassNotFound when none is.
QWidget* AbrirFormularioPorNome(const QString& pNomeClasse);
/// AbrirFormularioPorNome with pTexto and pInteiro as the pending parameter.
QWidget* AbrirFormularioComParametro(const QString& pNomeClasse, const QString& pTexto, int pInteiro);
