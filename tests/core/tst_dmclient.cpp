#include "ApplicationEvents.h"
#include "DataServiceBackend.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "Guard.h"
#include "ProviderConnection.h"
#include "ScriptedPresenter.h"
#include "Server.h"
#include "StandInServer.h"
#include "UDMClient.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.ServerMethod.h"
#include "Zarvik.Melvane.Tipos.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

const QString kCustomerKey = StandInServer::kCustomerKey;
const QString kTransportKey = QStringLiteral("Hq7Lm2Xc9Vb4Nz6KpR3sT8wY5uE1oA0i");
// MD5 of "ABC", the upper-cased "abc"
const QString kDigestAbc = QStringLiteral("902FBDD2B1DF0C4F70B4A5D23525E932");

// The data side, except that the user FANTASMA loses his row as soon as he has logged in.
class BackendDeTeste : public srv::Backend {
public:
    BackendDeTeste(const StandInServer& stand, std::shared_ptr<srv::DataServiceBackend> inner)
        : m_stand(stand), m_inner(std::move(inner))
    {
    }
    // Deletes the row only after the wrapped backend has accepted the credentials. The connect
    // itself therefore succeeds, and a later lookup of the logged-in user finds nothing. The
    // erroDeLogin row "no row for the session" expects that to end as "Erro de login". The name
    // match ignores case, so the lower-case "fantasma" passed by the test matches.
    std::optional<srv::LoginUser> authenticate(const QString& userName, const QString& passwordDigest) override
    {
        auto user = m_inner->authenticate(userName, passwordDigest);
        if (user && userName.compare(QLatin1String("FANTASMA"), Qt::CaseInsensitive) == 0)
            m_stand.exec(QStringLiteral("DELETE FROM CSENHA WHERE CODIGO = 14"));
        return user;
    }
    // This and the remaining overrides forward unchanged to the wrapped data backend.
    mv::data::DataPacket getRecords(const srv::Session& s, const QString& c, const QString& p, const QString& t,
                                    const mv::data::Params& params, int n) override
    {
        return m_inner->getRecords(s, c, p, t, params, n);
    }
    mv::data::ApplyResult applyUpdates(const srv::Session& s, const QString& c, const QString& p,
                                       const mv::data::Delta& d, int maxErrors) override
    {
        return m_inner->applyUpdates(s, c, p, d, maxErrors);
    }
    qint64 execute(const srv::Session& s, const QString& c, const QString& p, const QString& t,
                   const mv::data::Params& params) override
    {
        return m_inner->execute(s, c, p, t, params);
    }
    void registerMethods(srv::MethodRegistry& registry) override { m_inner->registerMethods(registry); }

private:
    const StandInServer& m_stand;
    std::shared_ptr<srv::DataServiceBackend> m_inner;
};

// The stand-in with the users of these tests, serving through BackendDeTeste, and three methods
// of its own: a keep-alive that fails on demand, a method that cuts every connection while it
// runs, and one that calls the client back.
class StandIn : public StandInServer {
public:
    // The registry callback adds three methods. KeepAlive throws while falharKeepAlive is set.
    // Cair drops every connection from inside its own call, so the client loses the link in the
    // middle of a request. Retorno invokes the client's pCallback parameter, which lets a test run
    // code while the client's call is still waiting for its reply.
    StandIn() : StandInServer(QStringLiteral("TSMTeste"), kTransportKey)
    {
        start(QString(), [this](srv::ProviderRegistry&, srv::MethodRegistry& methods) {
            methods.add(
                QStringLiteral("TSMSistema.KeepAlive"), {},
                [this](srv::CallContext&) {
                    // Read on every call, so a test can switch it on between two ticks. It is
                    // atomic because the test thread writes it and the method handler reads it.
                    if (falharKeepAlive)
                        throw mv::Exception(QStringLiteral("Sessão inválida ou expirada. Conecte novamente."));
                },
                true);
            methods.add(QStringLiteral("TSMTeste.Cair"), {}, [this](srv::CallContext&) { server().dropConnections(); });
            methods.add(QStringLiteral("TSMTeste.Retorno"),
                        {{QStringLiteral("pCallback"), srv::ValueType::Callback, srv::ParamDir::In}},
                        [](srv::CallContext& c) { c.callback(QStringLiteral("pCallback"), QJsonObject{{"a", 1}}); });
        });
    }

    /// Successful logins, by user.
    int logins(const QString& user = {})
    {
        // Counts only "connect" entries marked ok. An empty user counts every successful login, so
        // after one login and one forced reconnect the result is 2.
        int n = 0;
        for (const srv::RequestLogEntry& e : server().log().entries()) {
            if (e.op == QLatin1String("connect") && e.ok && (user.isEmpty() || e.user == user))
                ++n;
        }
        return n;
    }
    // Counts the logged calls to the keep-alive method. A tick that is skipped while the
    // connection is busy leaves this count unchanged.
    int keepAlives() { return server().log().count(QStringLiteral("call"), QStringLiteral("TSMSistema.KeepAlive")); }

    std::atomic<bool> falharKeepAlive{false};

protected:
    // JOAO stores the literal kDigestAbc so the connection parameters can be compared against that
    // constant. MARIA is inactive and has her own password, PEDRO has access 0 and PAULO has
    // access NULL. FANTASMA is CODIGO 14, the row BackendDeTeste deletes. ANA is the only user
    // with FOTO bytes. Every user except JOAO and MARIA has the digest of "abc".
    void addUsers() override
    {
        const QString users = QStringLiteral(
            "INSERT INTO CSENHA (COD_EMPRESA, CODIGO, NOME, SENHA, SUPER_USUARIO, ACESSO_ZARVIK_MELVANE, INATIVO, FOTO) VALUES "
            "(1, 10, 'JOAO', '%1', 1, 1, 0, NULL), (1, 11, 'MARIA', '%2', 0, 1, 1, NULL), "
            "(1, 12, 'PEDRO', '%3', 0, 0, 0, NULL), (1, 13, 'PAULO', '%3', 0, NULL, 0, NULL), "
            "(1, 14, 'FANTASMA', '%3', 0, 1, 0, NULL), (1, 15, 'ANA', '%3', 0, 1, 0, X'FFD8FF00')");
        exec(users.arg(kDigestAbc, passwordDigest(QStringLiteral("maria")), passwordDigest(QStringLiteral("abc"))));
    }
    // Every data request the server handles goes through BackendDeTeste.
    std::shared_ptr<srv::Backend> backend(const std::shared_ptr<srv::DataServiceBackend>& data) override
    {
        return std::make_shared<BackendDeTeste>(*this, data);
    }
};

// Exit codes passed to the test terminator. init clears it so each test sees only its own.
QList<int> g_terminacoes;
// A global because the message handler is a lambda without captures, converted to a plain function
// pointer. It points at a local list only while that handler is installed.
QList<QPair<QtMsgType, QString>>* g_mensagens = nullptr;

// Sets or clears the immutable flag of a folder; false when the file system or the user cannot.
bool imutavel(const QString& pasta, bool ligar)
{
    // O_DIRECTORY makes the open fail unless the path is a folder. The flag ioctls then act on the
    // folder itself.
    const int fd = ::open(QFile::encodeName(pasta).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Only FS_IMMUTABLE_FL changes, and the folder's other flags are written back as they
        // were. Setting this flag normally needs the CAP_LINUX_IMMUTABLE capability, so without it
        // the SETFLAGS call fails and the function returns false.
        flags = ligar ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

QString arquivoConfiguracao()
{
    // The path is derived from the test executable's own path, so each test binary has its own
    // file.
    return TClientConfig::ArquivoConfiguracao(QCoreApplication::applicationFilePath());
}

QJsonObject camposDoArquivo()
{
    // Returns an empty object when the file cannot be opened. The tests then see empty values
    // rather than a failure.
    QFile f(arquivoConfiguracao());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object().value(QLatin1String("fields")).toObject();
}

// A call on the module's connection.
void chamar(const QString& method, std::shared_ptr<mv::net::Callback> callback = {})
{
    // Each call builds a new server method on the module's current connection, so DMClient must
    // exist. The callback is attached only when one is given, to the pCallback parameter that
    // TSMTeste.Retorno declares. keepAliveAdiadoDuranteChamada relies on the callback having run
    // before execute returns.
    TMvServerMethod m;
    m.setConnection(DMClient->DSConnection);
    m.setMethodName(method);
    if (callback)
        m.paramByName(QStringLiteral("pCallback")).setCallback(std::move(callback));
    m.execute();
}

class AoChamar : public mv::net::Callback {
public:
    explicit AoChamar(std::function<void()> fn) : m_fn(std::move(fn)) {}
    // Ignores what the server sends, runs the stored function inside the client's pending call,
    // and answers true.
    QJsonValue execute(const QJsonValue&) override
    {
        m_fn();
        return true;
    }

private:
    std::function<void()> m_fn;
};

enum class Falha { Socket, FechadaPeloPar, Http, Ole, Remota, Comum };

// Builds one exception of each kind that the module's error handler is tested against. Comum
// leaves the switch and falls through to a plain mv::Exception.
std::exception_ptr falha(Falha f)
{
    switch (f) {
    case Falha::Socket: return std::make_exception_ptr(mv::ESocketError(QStringLiteral("Connection reset by peer")));
    case Falha::FechadaPeloPar: return std::make_exception_ptr(mv::EConnClosedGracefully(QStringLiteral("closed")));
    case Falha::Http: return std::make_exception_ptr(mv::EHTTPProtocolPeer(QStringLiteral("HTTP/1.1 502")));
    case Falha::Ole: return std::make_exception_ptr(mv::EOleError(QStringLiteral("ole")));
    case Falha::Remota: return std::make_exception_ptr(mv::ERemoteError(QStringLiteral("recusado")));
    case Falha::Comum: break;
    }
    return std::make_exception_ptr(mv::Exception(QStringLiteral("outro erro")));
}

} // namespace

// Registers the enum with Qt's type system, so it can be a QTest data column.
Q_DECLARE_METATYPE(Falha)

class TestDMClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void parametrosDaConexao();
    void arquivoAposLogin();
    void arquivoQueNaoGravaNaoImpedeLogin();
    void camposObrigatorios_data();
    void camposObrigatorios();
    void semAcesso_data();
    void semAcesso();
    void erroDeLogin_data();
    void erroDeLogin();
    void fotoDoUsuario_data();
    void fotoDoUsuario();
    void keepAlive();
    void keepAliveAdiadoDuranteChamada();
    void falhaDeRedeFechaConexao_data();
    void falhaDeRedeFechaConexao();
    void servidorCaiDuranteChamada();

private:
    void login(const QString& user = QStringLiteral("joao"), const QString& password = QStringLiteral("abc"))
    {
        CriarDMClient(kCustomerKey, user, password);
    }

    std::unique_ptr<StandIn> m_standIn;
    // The terminator that was in place before initTestCase, restored in cleanupTestCase.
    TDMClient::TTerminador m_terminadorOriginal;
};

void TestDMClient::initTestCase()
{
    m_terminadorOriginal = TDMClient::DefinirTerminador([](int code) { g_terminacoes.append(code); });
}

void TestDMClient::init()
{
    g_terminacoes.clear();
    m_standIn = std::make_unique<StandIn>();
    // Removes the file first, so fields left by an earlier test cannot leak into this one.
    QFile::remove(arquivoConfiguracao());
    TClientConfig config{QString()};
    config.SetServer(QStringLiteral("127.0.0.1"));
    config.SetProtocol(QStringLiteral("tcp/ip"));
    config.SetPort(m_standIn->port());
    config.SetChaveTransporte(kTransportKey);
    // The key, user and password are deliberately stale. arquivoAposLogin can then see which
    // fields the login overwrites, and arquivoQueNaoGravaNaoImpedeLogin can see that "outro"
    // survived.
    config.SetChave(QStringLiteral("999.999.999"));
    config.SetUserName(QStringLiteral("outro"));
    config.SetPassword(QStringLiteral("velha"));
    config.SaveToFile(QString());
}

void TestDMClient::cleanup()
{
    DestruirDMClient();
    m_standIn.reset();
}

void TestDMClient::cleanupTestCase()
{
    QFile::remove(arquivoConfiguracao());
    TDMClient::DefinirTerminador(m_terminadorOriginal);
}

void TestDMClient::parametrosDaConexao()
{
    login(QStringLiteral("joao"), QStringLiteral("abc"));
    QVERIFY(DMClient);
    const TMvSQLConnection& c = *DMClient->DSConnection;
    const QStringList expected{
        QStringLiteral("DriverName=DataSnap"),
        QStringLiteral("HostName=127.0.0.1"),
        QStringLiteral("CommunicationProtocol=tcp/ip"),
        QStringLiteral("Port=%1").arg(m_standIn->port()),
        QStringLiteral(R"(Filters={"PC1":{"Key":"Hq7Lm2Xc9Vb4Nz6KpR3sT8wY5uE1oA0i"},"ZLibCompression":{"CompressMoreThan":"1024"}})"),
        QStringLiteral("UsuarioChave=000.000.001"),
        QStringLiteral("UsuarioLogin=JOAO"),
        QStringLiteral("UsuarioSenha=") + kDigestAbc,
        QStringLiteral("UsuarioVersao=50"),
    };
    // The comparison is exact, so the order matters as well as the content. The user name "joao"
    // reaches the server upper-cased, and the password is sent as the digest of "ABC", not as the
    // text typed.
    QCOMPARE(c.params(), expected);
    QCOMPARE(c.connectionName(), QStringLiteral("DataSnapCONNECTION"));
    QCOMPARE(c.driverName(), QStringLiteral("DataSnap"));
    QVERIFY(!c.loginPrompt());
    QVERIFY(c.keepConnection());
    QVERIFY(c.connected());

    QCOMPARE(DMClient->Chave(), kCustomerKey);
    QCOMPARE(DMClient->Usuario(), QStringLiteral("JOAO"));
    QCOMPARE(DMClient->CodUsuario(), 10);
    QCOMPARE(DMClient->Adm(), 1);
    // Exactly one login proves that opening the logged-in user's dataset reused the connection
    // instead of connecting again.
    QCOMPARE(m_standIn->logins(QStringLiteral("JOAO")), 1);
    QVERIFY(DMClient->cdsCSENHA_LOGADO->active());
    QCOMPARE(DMClient->dscCSENHA_LOGADO->dataSet(), DMClient->cdsCSENHA_LOGADO);
    QCOMPARE(DMClient->dspSistema->serverClassName(), QStringLiteral("TSMSistema"));

    // a second creation keeps the module there is
    TDMClient* primeiro = DMClient;
    // The module already exists, so these other credentials are ignored and no second login takes
    // place.
    login(QStringLiteral("outro"), QStringLiteral("x"));
    QCOMPARE(DMClient.data(), primeiro);

    // freeing closes the connection: the server forgets the session
    DestruirDMClient();
    QVERIFY(!DMClient);
    // QTRY because the server notices the closed socket asynchronously, after the free returns.
    QTRY_COMPARE(m_standIn->server().sessionCount(), 0);
}

void TestDMClient::arquivoAposLogin()
{
    login();
    const QJsonObject campos = camposDoArquivo();
    QCOMPARE(campos.value(QLatin1String("FChave")).toString(), kCustomerKey);
    QCOMPARE(campos.value(QLatin1String("FUserName")).toString(), QStringLiteral("JOAO"));
    // The password is written back empty, so the plain "velha" from init does not remain on disk.
    QCOMPARE(campos.value(QLatin1String("FPassword")).toString(), QString());
    // what the login does not own stays as it was
    QCOMPARE(campos.value(QLatin1String("FServer")).toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(campos.value(QLatin1String("FPort")).toInt(), int(m_standIn->port()));
}

void TestDMClient::arquivoQueNaoGravaNaoImpedeLogin()
{
    // The file is reached through a link into a folder that refuses new entries even to root:
    // it reads, but it cannot be replaced.
    QTemporaryDir pasta;
    // The real file moves into the temporary folder, and its old path becomes a symlink to it.
    // Reading follows the link, but saving has to create a new entry in the immutable folder, and
    // that fails.
    const QString alvo = pasta.filePath(QStringLiteral("cliente.cfg"));
    QVERIFY(QFile::rename(arquivoConfiguracao(), alvo));
    QVERIFY(QFile::link(alvo, arquivoConfiguracao()));
    // The test is skipped when the flag cannot be set, for example without the capability or on a
    // file system without the flag.
    if (!imutavel(pasta.path(), true))
        QSKIP("this file system cannot refuse writes to root");
    QList<QPair<QtMsgType, QString>> mensagens;
    g_mensagens = &mensagens;
    const QtMessageHandler anterior = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        g_mensagens->append({type, msg});
    });
    // On any exception the handler and the flag are restored before rethrowing. An immutable
    // folder would otherwise outlive the test, and QTemporaryDir could not remove it.
    try {
        login();
    } catch (...) {
        qInstallMessageHandler(anterior);
        imutavel(pasta.path(), false);
        throw;
    }
    qInstallMessageHandler(anterior);
    imutavel(pasta.path(), false);

    QVERIFY(DMClient);
    QVERIFY(DMClient->DSConnection->connected());
    QVERIFY(DMClient->Timer1->isActive());
    QVERIFY(QFileInfo(arquivoConfiguracao()).isSymLink());
    // The file still holds the stale user from init, which shows the save really failed and that
    // login went on anyway.
    QCOMPARE(camposDoArquivo().value(QLatin1String("FUserName")).toString(), QStringLiteral("outro"));
    const bool avisou = std::any_of(mensagens.begin(), mensagens.end(), [](const auto& m) {
        return m.first == QtWarningMsg && m.second.startsWith(QStringLiteral("Arquivo de configuração não gravado"));
    });
    QVERIFY(avisou);
    for (const auto& m : std::as_const(mensagens)) {
        // A warning about the failed save must not quote the transport key or the password digest.
        QVERIFY2(!m.second.contains(kTransportKey) && !m.second.contains(kDigestAbc), qPrintable(m.second));
    }
    // Removes the symlink, so the next init writes a regular file again.
    QFile::remove(arquivoConfiguracao());
}

void TestDMClient::camposObrigatorios_data()
{
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QString>("mensagem");
    // Each row blanks the field under test and every field after it. The "blank key" row has all
    // three blank but expects the key message, which shows the key is checked first. Values made
    // only of spaces count as blank.
    QTest::newRow("blank key") << "   " << "" << "" << "Necessário informar sua chave!";
    QTest::newRow("blank user") << kCustomerKey << " " << "" << "Necessário informar seu usuário!";
    QTest::newRow("blank password") << kCustomerKey << "joao" << "  " << "Necessário informar sua senha!";
}

void TestDMClient::camposObrigatorios()
{
    QFETCH(QString, chave);
    QFETCH(QString, usuario);
    QFETCH(QString, senha);
    QFETCH(QString, mensagem);
    QString erro;
    try {
        CriarDMClient(chave, usuario, senha);
    } catch (const mv::Exception& e) {
        erro = e.message();
    }
    QCOMPARE(erro, mensagem);
    QVERIFY(!DMClient);
    // An empty log proves the blank fields are refused before any request reaches the server.
    QVERIFY(m_standIn->server().log().entries().isEmpty());
}

void TestDMClient::semAcesso_data()
{
    QTest::addColumn<QString>("usuario");
    QTest::newRow("access 0") << "pedro";
    QTest::newRow("access null") << "paulo";
}

void TestDMClient::semAcesso()
{
    QFETCH(QString, usuario);
    ScriptedPresenter dialogs;
    // A user without access gets one warning dialog, a call to the terminator with code 0, and
    // then an EAbort instead of a module. The session is still closed on the server.
    QVERIFY_THROWS_EXCEPTION(mv::EAbort, login(usuario));
    QCOMPARE(g_terminacoes, QList<int>{0});
    QCOMPARE(dialogs.count(), 1);
    QCOMPARE(dialogs.last().kind, mtWarning);
    QCOMPARE(dialogs.last().caption, QStringLiteral("Aviso"));
    QCOMPARE(dialogs.last().text, QStringLiteral("Você não tem acesso ao Zarvik Melvane, consulte um administrador "
                                                 "para mais informações."));
    QVERIFY(!DMClient);
    QTRY_COMPARE(m_standIn->server().sessionCount(), 0);
}

void TestDMClient::erroDeLogin_data()
{
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QString>("mensagem");
    // MARIA is inactive and FANTASMA loses his row. Both produce the generic message, while a
    // wrong password carries the server's remote error text.
    QTest::newRow("inactive") << "maria" << "maria" << "Erro de login";
    QTest::newRow("no row for the session") << "fantasma" << "abc" << "Erro de login";
    QTest::newRow("wrong password") << "joao" << "errada"
                                    << "Remote error: Usuário JOAO: chave, usuário ou senha inválidos.";
}

void TestDMClient::erroDeLogin()
{
    QFETCH(QString, usuario);
    QFETCH(QString, senha);
    QFETCH(QString, mensagem);
    ScriptedPresenter dialogs;
    QString erro;
    try {
        login(usuario, senha);
    } catch (const mv::EAbort&) {
        QFAIL("refused as a user without access");
    } catch (const mv::Exception& e) {
        erro = e.message();
    }
    QCOMPARE(erro, mensagem);
    QVERIFY(!DMClient);
    // No dialog and no termination: login errors reach the caller only as the exception.
    QCOMPARE(dialogs.count(), 0);
    QVERIFY(g_terminacoes.isEmpty());
    QTRY_COMPARE(m_standIn->server().sessionCount(), 0);
}

void TestDMClient::fotoDoUsuario_data()
{
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<bool>("padrao");
    QTest::newRow("no picture") << "joao" << 10 << true;
    QTest::newRow("own picture") << "ana" << 15 << false;
}

void TestDMClient::fotoDoUsuario()
{
    QFETCH(QString, usuario);
    QFETCH(int, codigo);
    QFETCH(bool, padrao);
    // The default picture comes from the application's resources. It must be a valid image,
    // otherwise the comparison below would prove nothing.
    QFile recurso(QStringLiteral(":/rcdata/DefUserImage"));
    QVERIFY(recurso.open(QIODevice::ReadOnly));
    const QByteArray imagem = recurso.readAll();
    QVERIFY(!QImage::fromData(imagem).isNull());

    login(usuario);
    TMvClientDataSet& cds = *DMClient->cdsCSENHA_LOGADO;
    QCOMPARE(cds.state(), mv::data::DataSetState::Browse);
    const QByteArray foto = cds.fieldByName(u"FOTO").asBytes();
    // For JOAO, whose FOTO is NULL, the dataset holds the default picture as an unapplied local
    // change. ANA keeps her own bytes, and her dataset has no change.
    QCOMPARE(foto == imagem, padrao);
    QCOMPARE(cds.changeCount() > 0, padrao);
    // the server's row is never touched
    QCOMPARE(m_standIn->scalar(QStringLiteral("SELECT FOTO IS NULL FROM CSENHA WHERE CODIGO = %1").arg(codigo)).toInt() == 1,
             padrao);
    // No applyUpdates request means the default picture never leaves the client.
    QCOMPARE(m_standIn->server().log().count(QStringLiteral("applyUpdates")), 0);
}

void TestDMClient::keepAlive()
{
    login();
    // QTimer intervals are in milliseconds, so this is one tick per minute.
    QCOMPARE(DMClient->Timer1->interval(), 60000);
    QVERIFY(DMClient->Timer1->isActive());

    // The slot is called directly, as a tick would call it, so the test does not wait a minute.
    DMClient->Timer1Timer();
    QCOMPARE(m_standIn->keepAlives(), 1);
    QCOMPARE(m_standIn->logins(), 1);

    // a refused keep-alive closes and reopens with the same keys
    m_standIn->falharKeepAlive = true;
    // The refused keep-alive makes the module close and reconnect with the stored keys. JOAO's
    // login count becomes 2, and the timer runs again after the new connect.
    DMClient->Timer1Timer();
    QCOMPARE(m_standIn->logins(QStringLiteral("JOAO")), 2);
    QVERIFY(DMClient->DSConnection->connected());
    QVERIFY(DMClient->Timer1->isActive());

    DMClient->DSConnection->close();
    // Closing the connection stops the timer, so no tick can fire on a closed link.
    QVERIFY(!DMClient->Timer1->isActive());
}

void TestDMClient::keepAliveAdiadoDuranteChamada()
{
    login();
    const int antes = m_standIn->keepAlives();
    bool ocupada = false;
    // a tick that comes while a call pumps messages (an upload's progress)
    chamar(QStringLiteral("TSMTeste.Retorno"), std::make_shared<AoChamar>([&] {
               ocupada = DMClient->DSConnection->busy();
               DMClient->Timer1Timer();
           }));
    QVERIFY(ocupada);
    QCOMPARE(m_standIn->keepAlives(), antes);
    QCOMPARE(m_standIn->logins(), 1);
    QVERIFY(DMClient->DSConnection->connected());

    // Once the call has ended, the next tick sends a keep-alive as usual.
    DMClient->Timer1Timer();
    QCOMPARE(m_standIn->keepAlives(), antes + 1);
}

void TestDMClient::falhaDeRedeFechaConexao_data()
{
    QTest::addColumn<Falha>("tipo");
    QTest::addColumn<bool>("fecha");
    // The four network kinds close the connection. A remote error and a plain exception leave it
    // open, because the link itself still works.
    QTest::newRow("ESocketError") << Falha::Socket << true;
    QTest::newRow("EConnClosedGracefully") << Falha::FechadaPeloPar << true;
    QTest::newRow("EHTTPProtocolPeer") << Falha::Http << true;
    QTest::newRow("EOleError") << Falha::Ole << true;
    QTest::newRow("ERemoteError") << Falha::Remota << false;
    QTest::newRow("Exception") << Falha::Comum << false;
}

void TestDMClient::falhaDeRedeFechaConexao()
{
    QFETCH(Falha, tipo);
    QFETCH(bool, fecha);
    login();
    // The error is delivered through the application-wide event dispatcher, the same path an
    // unhandled exception takes to the module.
    mv::ApplicationEvents::instance().dispatch(falha(tipo));
    QCOMPARE(DMClient->DSConnection->connected(), !fecha);

    // the freed module hears nothing more
    DestruirDMClient();
    // The module is already freed, so this dispatch must not reach it. A crash here would mean it
    // stayed subscribed.
    mv::ApplicationEvents::instance().dispatch(falha(tipo));
}

void TestDMClient::servidorCaiDuranteChamada()
{
    ScriptedPresenter dialogs;
    login();
    // runGuarded returns false because the call failed when the server dropped the connection. It
    // shows no dialog either, as the next check confirms.
    QVERIFY(!mv::runGuarded([] { chamar(QStringLiteral("TSMTeste.Cair")); }));
    QCOMPARE(dialogs.count(), 0);
    QVERIFY(!DMClient->DSConnection->connected());
    QVERIFY(!DMClient->Timer1->isActive());

    // The next call reopens: the parameters are rebuilt by the before-connect handler (there
    // are none now), and the after-connect handler turns the keep-alive on again.
    DMClient->DSConnection->params().clear();
    TMvClientDataSet& cds = *DMClient->cdsCSENHA_LOGADO;
    cds.close();
    // Reopening the dataset is what triggers the new connect. The login count 2 and the active
    // timer confirm that path.
    cds.open();
    QCOMPARE(cds.fieldByName(u"CODIGO").asInteger(), 10);
    QVERIFY(DMClient->DSConnection->connected());
    QCOMPARE(m_standIn->logins(QStringLiteral("JOAO")), 2);
    QVERIFY(DMClient->Timer1->isActive());
    QCOMPARE(DMClient->DSConnection->paramValue(QStringLiteral("UsuarioLogin")), QStringLiteral("JOAO"));
}

QTEST_MAIN(TestDMClient)
#include "tst_dmclient.moc"
