// The stand-in server end to end, over a real socket on a free loopback port and a fresh
// database, through the client's connection classes, over TCP and HTTP: login, keep-alive, keys,
// provider reads with nested details, a nested apply with a refused row, hostile SQL and the
// attachment methods.

#include "DataSet.h"
#include "Dispatcher.h"
#include "E2eServer.h"
#include "Field.h"
#include "Message.h"
#include "Exceptions.h"
#include "ProviderConnection.h"
#include "ServerMethod.h"
#include "SqlConnection.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace mv::net;
using mv::data::DataPacket;
using mv::data::encodePacket;
using mv::data::Delta;
using mv::data::DeltaOp;
using mv::data::DeltaRow;

namespace {

// Test callback that collects the numbers it is handed, in call order; attachments() passes it as
// the upload's progress callback and then checks that the list is sorted and that the last number
// equals the file size.
class Progress : public Callback {
public:
    QList<qint64> values;
    QJsonValue execute(const QJsonValue& arg) override
    {
        for (const QJsonValue& v : arg.toObject())
            values << qint64(v.toDouble());
        // This is the callback's result.
        return true;
    }
};

/// Values of a row of `def` by field name; DataSet fields stay null.
std::vector<QVariant> row(const mv::data::PacketDef& def, const QVariantMap& values)
{
    // The vector is sized to every field of `def`, so any field not named in `values` stays an
    // invalid QVariant. Every key in `values` must name a field of `def`.
    std::vector<QVariant> out(std::size_t(def.fields.size()));
    for (auto it = values.begin(); it != values.end(); ++it)
        out[std::size_t(def.indexOf(it.key()))] = it.value();
    return out;
}

// Builds one empty DeltaRows for each DataSet-typed field of `def`, so a delta row that changes
// nothing below it still has one slot for each nested level. For the master definition of
// dspArvore, which has the single nested field qryTTESTE_D, this gives a vector holding one empty
// list.
std::vector<mv::data::DeltaRows> noNested(const mv::data::PacketDef& def)
{
    int n = 0;
    for (const auto& f : def.fields)
        n += f.type == mv::data::FieldType::DataSet ? 1 : 0;
    return std::vector<mv::data::DeltaRows>(std::size_t(n));
}

} // namespace

class TestServerE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every row, so no row sees rows written by another. The connection
    // starts on tcp/ip with the server's default credentials; tests that take a protocol column
    // replace these through useProtocol().
    void init()
    {
        m_server = std::make_unique<e2e::E2eServer>();
        m_conn = std::make_unique<SqlConnection>();
        m_conn->params() = m_server->params(QStringLiteral("tcp/ip"));
    }
    // The client connection is destroyed first, while the server it is connected to still exists.
    void cleanup()
    {
        m_conn.reset();
        m_server.reset();
    }

    void login_data();
    void login();
    void restrictedUsers_data();
    void restrictedUsers();
    void keys_data() { protocols(); }
    void keys();
    void getRecords_data() { protocols(); }
    void getRecords();
    void largeAnswersComeInBlocks_data() { protocols(); }
    void largeAnswersComeInBlocks();
    void recordsAnswerWrittenInPlace_data();
    void recordsAnswerWrittenInPlace();
    void nestedApply_data();
    void nestedApply();
    void hostileSql_data();
    void hostileSql();
    void attachments_data() { protocols(); }
    void attachments();
    void unappliedChangesSurviveANetworkFailure_data() { protocols(); }
    void unappliedChangesSurviveANetworkFailure();
    void logKeepsInputsButNoSecret_data() { protocols(); }
    void logKeepsInputsButNoSecret();

private:
    // A shared data table with one row per transport, so every test using it covers both TCP and
    // HTTP.
    static void protocols()
    {
        QTest::addColumn<QString>("protocol");
        QTest::newRow("tcp") << QStringLiteral("tcp/ip");
        QTest::newRow("http") << QStringLiteral("http");
    }
    // Replaces the whole parameter set, so the credentials also go back to the server's defaults
    // for that protocol.
    void useProtocol(const QString& protocol) { m_conn->params() = m_server->params(protocol); }
    // Sets each argument by parameter name and runs the method synchronously. A server refusal
    // comes out of execute() as an exception, which the tests catch with QVERIFY_THROWS_EXCEPTION.
    // A method without a return parameter yields an invalid QVariant.
    QVariant callReturn(const QString& method, const QList<QPair<QString, QVariant>>& args)
    {
        ServerMethod m;
        m.setConnection(m_conn.get());
        m.setMethodName(method);
        for (const auto& [name, value] : args)
            m.paramByName(name).setValue(value);
        m.execute();
        return m.returnParam() ? m.returnParam()->value() : QVariant();
    }
    // The provider is constructed with m_conn as its argument and also uses it as its connection;
    // the tests never delete it.
    ProviderConnection* provider(const QString& cls)
    {
        auto* p = new ProviderConnection(m_conn.get());
        p->setServerClassName(cls);
        p->setConnection(m_conn.get());
        return p;
    }

    std::unique_ptr<e2e::E2eServer> m_server;
    std::unique_ptr<SqlConnection> m_conn;
};

// Each case is added once per protocol. The accepted row types the user in lower case and the
// password in upper case, while the refused rows do the opposite, so these rows show that letter
// case is not what decides a login.
void TestServerE2e::login_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("accepted");
    for (const QString& p : {QStringLiteral("tcp/ip"), QStringLiteral("http")}) {
        const QByteArray t = p.toLatin1();
        QTest::addRow("%s accepted, lower-case typing", t.data()) << p << "joao" << "SEGREDO" << e2e::kCustomerKey << true;
        QTest::addRow("%s wrong key", t.data()) << p << "JOAO" << "segredo" << "000.000.009" << false;
        QTest::addRow("%s wrong user", t.data()) << p << "JOSE" << "segredo" << e2e::kCustomerKey << false;
        QTest::addRow("%s wrong password", t.data()) << p << "JOAO" << "outra" << e2e::kCustomerKey << false;
        QTest::addRow("%s admin without password", t.data()) << p << "ADMIN" << "" << e2e::kCustomerKey << false;
    }
}

// A refused login must throw, leave the client disconnected and leave no session on the server. An
// accepted one must give a full session in which a keep-alive reaches the server once and the user
// can read their own row.
void TestServerE2e::login()
{
    QFETCH(QString, protocol);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, key);
    QFETCH(bool, accepted);
    // Sets explicit credentials and key in place of the defaults set by init().
    m_conn->params() = m_server->params(protocol, user, password, key);
    if (!accepted) {
        try {
            m_conn->open();
            QFAIL("login accepted");
        } catch (const mv::ERemoteError& e) {
            // The expected text upper-cases the user as typed, so the server's message must name
            // the user in upper case.
            QCOMPARE(e.serverMessage(),
                     QStringLiteral("Usuário %1: chave, usuário ou senha inválidos.").arg(user.toUpper()));
        }
        QVERIFY(!m_conn->connected());
        // Zero sessions shows that a refused login keeps nothing on the server side.
        QCOMPARE(m_server->server().sessionCount(), 0);
        return;
    }
    m_conn->open();
    QVERIFY(!m_conn->restrictedSession());
    callReturn(QStringLiteral("TSMSistema.KeepAlive"), {});
    // A count of exactly one shows that the keep-alive was logged as a single call over either
    // transport.
    QCOMPARE(m_server->server().log().count(QStringLiteral("call"), QStringLiteral("TSMSistema.KeepAlive")), 1);
    // getRecords takes the provider, the command text, the parameters and a row count; -1 asks for
    // every row, as getRecords() below shows by comparing 0, 1 and -1.
    const DataPacket me = provider(QStringLiteral("TSMUsuario"))
                              ->getRecords(QStringLiteral("dspCSENHA_LOGADO"), {},
                                           {{QStringLiteral("NOME"), mv::data::FieldType::String, QStringLiteral("JOAO")}}, -1);
    QCOMPARE(me.rows.size(), std::size_t(1));
    QCOMPARE(me.rows[0].values[std::size_t(me.def.indexOf(u"CODIGO"))].toLongLong(), 10);
    // The user's own digest comes back in its own row (the password dialog compares it).
    QCOMPARE(me.rows[0].values[std::size_t(me.def.indexOf(u"SENHA"))].toString(), e2e::passwordDigest(password));
}

void TestServerE2e::restrictedUsers_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<qint64>("code");
    QTest::newRow("inactive") << "MARIA" << "maria" << qint64(11);
    QTest::newRow("without access") << "PEDRO" << "pedro" << qint64(12);
}

void TestServerE2e::restrictedUsers()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(qint64, code);
    // No key argument is given here, so the server's default key is used.
    m_conn->params() = m_server->params(QStringLiteral("tcp/ip"), user, password);
    m_conn->open();
    // These users may log in, but the session is restricted: the keep-alive and the user's own row
    // still work, while key generation and the generic query are refused.
    QVERIFY(m_conn->restrictedSession());
    callReturn(QStringLiteral("TSMSistema.KeepAlive"), {});
    // Its own row, whatever NOME says, so that the client can show its own message.
    const DataPacket me = provider(QStringLiteral("TSMUsuario"))
                              ->getRecords(QStringLiteral("dspCSENHA_LOGADO"), {},
                                           {{QStringLiteral("NOME"), mv::data::FieldType::String, QStringLiteral("JOAO")}}, -1);
    QCOMPARE(me.rows.size(), std::size_t(1));
    QCOMPARE(me.rows[0].values[std::size_t(me.def.indexOf(u"CODIGO"))].toLongLong(), code);
    QVERIFY_THROWS_EXCEPTION(mv::ERemoteError,
                             callReturn(QStringLiteral("TSMSistema.GetIncremento"),
                                        {{QStringLiteral("pNomeTabela"), QStringLiteral("TTESTE_M")},
                                         {QStringLiteral("pNomeCampoInc"), QStringLiteral("ID")}}));
    QVERIFY_THROWS_EXCEPTION(mv::ERemoteError, provider(QStringLiteral("TSMSistema"))
                                                   ->getRecords(QStringLiteral("dspPesquisa"),
                                                                QStringLiteral("SELECT * FROM CSENHA"), {}, -1));
    // The refused calls are remote errors only; the session stays open.
    QVERIFY(m_conn->connected());
}

// GetIncremento must return a larger value on each call for the same table and field. A table name
// with a ';' suffix keeps its own sequence, and a name that carries a second statement must be
// refused without running it.
void TestServerE2e::keys()
{
    QFETCH(QString, protocol);
    useProtocol(protocol);
    auto key = [this](const QString& table, const QString& field) {
        return callReturn(QStringLiteral("TSMSistema.GetIncremento"),
                          {{QStringLiteral("pNomeTabela"), table}, {QStringLiteral("pNomeCampoInc"), field}})
            .toLongLong();
    };
    const qint64 a = key(QStringLiteral("TTESTE_M"), QStringLiteral("ID"));
    const qint64 b = key(QStringLiteral("TTESTE_M"), QStringLiteral("ID"));
    // The seeded TTESTE_M already has IDs up to 3, so the first generated key must lie above them.
    QVERIFY(a > 3);
    QVERIFY(b > a);
    const qint64 s57 = key(QStringLiteral("TOS_AUX;57"), QStringLiteral("CODIGO"));
    QVERIFY(key(QStringLiteral("TOS_AUX;57"), QStringLiteral("CODIGO")) > s57);
    // The ';58' sequence starts where ';57' did. If ';57' gave N and then a larger value, the
    // first ';58' key must be N again.
    QCOMPARE(key(QStringLiteral("TOS_AUX;58"), QStringLiteral("CODIGO")), s57);
    QVERIFY_THROWS_EXCEPTION(mv::ERemoteError, key(QStringLiteral("TOS;DROP TABLE TOS"), QStringLiteral("CODIGO")));
    // sqlite_master still lists TOS once, so the DROP inside the refused table name never ran.
    QVERIFY(m_server->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'TOS'")).toInt() == 1);
}

// Reads the three-level tree from dspArvore with packet sizes 0, 1 and -1. It then checks that
// repeated and alternating queries keep their own field lists, and that a client SELECT, a
// parameter and a TOP 1 sub-select still come back with their nested rows.
void TestServerE2e::getRecords()
{
    QFETCH(QString, protocol);
    useProtocol(protocol);
    ProviderConnection* dsp = provider(QStringLiteral("TSMTeste"));
    const QString arvore = QStringLiteral("dspArvore");

    // A packet size of 0 returns no rows but the whole definition, with a nested definition at
    // each level, which the client needs before any data arrives.
    const DataPacket empty = dsp->getRecords(arvore, {}, {}, 0);
    QCOMPARE(empty.rows.size(), std::size_t(0));
    const int dIndex = empty.def.indexOf(u"qryTTESTE_D");
    QVERIFY(dIndex >= 0);
    const auto& dDef = empty.def.fields[dIndex];
    QVERIFY(dDef.nested);
    QVERIFY(dDef.nested->indexOf(u"qryTTESTE_DD") >= 0); // the structure of every level

    const DataPacket one = dsp->getRecords(arvore, {}, {}, 1);
    QCOMPARE(one.rows.size(), std::size_t(1));
    // With only one row of three sent, `complete` stays false so the client knows more rows
    // remain.
    QVERIFY(!one.complete);

    const DataPacket all = dsp->getRecords(arvore, {}, {}, -1);
    QCOMPARE(all.rows.size(), std::size_t(3));
    QVERIFY(all.complete);
    // nested.at(0) holds the rows of the first (here the only) DataSet field of the row; the seed
    // gives master 1 two details, master 2 one and master 3 none.
    QCOMPARE(all.rows[0].nested.at(0).size(), std::size_t(2));            // master 1: details 1 and 2
    QCOMPARE(all.rows[0].nested.at(0)[0].nested.at(0).size(), std::size_t(2)); // detail 1: two rows below
    QCOMPARE(all.rows[2].nested.at(0).size(), std::size_t(0));
    // The same query again comes without its head, which the client holds; a query of other
    // columns on the same provider gets its own fields, and the first query its own again.
    QCOMPARE(encodePacket(dsp->getRecords(arvore, {}, {}, -1)), encodePacket(all));
    const DataPacket other = dsp->getRecords(
        arvore, QStringLiteral("SELECT ID, NOME || '!' AS GRITO FROM TTESTE_M ORDER BY ID"), {}, -1);
    // The other query's definition has only ID and GRITO, which shows that the server did not
    // reuse the head it sent for the default query.
    QCOMPARE(other.def.indexOf(u"NOME"), -1);
    QCOMPARE(other.rows[1].values[std::size_t(other.def.indexOf(u"GRITO"))].toString(), QStringLiteral("DOIS!"));
    // Running the default query again after the other one must still give the same bytes as the
    // first read, so the head the server treats as already sent follows the last query.
    QCOMPARE(encodePacket(dsp->getRecords(arvore, {}, {}, -1)), encodePacket(all));

    // The client's own SELECT with a parameter still carries the nested rows.
    const DataPacket byId = dsp->getRecords(arvore, QStringLiteral("SELECT * FROM TTESTE_M WHERE ID = :ID"),
                                            {{QStringLiteral("ID"), mv::data::FieldType::Integer, 2}}, 1);
    // A packet size of 1 with ID = 2 returns master 2 and its single detail.
    QCOMPARE(byId.rows.size(), std::size_t(1));
    QCOMPARE(byId.rows[0].values[std::size_t(byId.def.indexOf(u"NOME"))].toString(), QStringLiteral("DOIS"));
    QCOMPARE(byId.rows[0].nested.at(0).size(), std::size_t(1));

    // The key navigation's shape: TOP 1 in a sub-select and a quoted integer key.
    const DataPacket next = dsp->getRecords(
        arvore,
        QStringLiteral("SELECT * FROM TTESTE_M WHERE TTESTE_M.ID = ( SELECT TOP 1 TTESTE_M.ID FROM TTESTE_M "
                       "WHERE (TTESTE_M.ID > '1') ORDER BY TTESTE_M.ID)"),
        {}, 1);
    // The server must take TOP 1 and the quoted key '1' and answer with the first master above 1,
    // which is ID 2.
    QCOMPARE(next.rows.size(), std::size_t(1));
    QCOMPARE(next.rows[0].values[std::size_t(next.def.indexOf(u"ID"))].toLongLong(), 2);

    try {
        dsp->getRecords(arvore, QStringLiteral("SELECT * FROM NAO_EXISTE"), {}, -1);
        QFAIL("no error");
    } catch (const mv::ERemoteError& e) {
        // A failing query reaches the client as an ERemoteError whose message starts with "Remote
        // error: ", and the connection stays open.
        QVERIFY(e.message().startsWith(QLatin1String("Remote error: ")));
    }
    QVERIFY(m_conn->connected());
}

// Fills TTESTE_M up to 2*BlockRows+17 rows and checks that a block-wise answer splits into parts.
// The parts put back together must match the single-message answer byte for byte, including the
// nested rows on the block edges.
void TestServerE2e::largeAnswersComeInBlocks()
{
    QFETCH(QString, protocol);
    useProtocol(protocol);
    // Two full blocks and a short one, with nested rows at the edges of the blocks.
    const int b = srv::Dispatcher::BlockRows;
    // The generated IDs run from 4 to total and the seed holds 1 to 3, so TTESTE_M ends with
    // exactly `total` rows. With b rows per block, they split as b, b and 17.
    const int total = 2 * b + 17;
    m_server->exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                  "INSERT INTO TTESTE_M SELECT i, 'M' || i FROM n").arg(total));
    // Details go on masters b and b+1, the last row of the first block and the first row of the
    // second, and on master `total`, the last row of the short block.
    m_server->exec(QStringLiteral("INSERT INTO TTESTE_D VALUES (%1, 1, 'X'), (%2, 1, 'Y'), (%3, 1, 'Z')")
                       .arg(b).arg(b + 1).arg(total));
    // A grandchild goes under master b+1's detail. Master b+1 is row index b, checked at the start
    // of the second block below.
    m_server->exec(QStringLiteral("INSERT INTO TTESTE_DD VALUES (%1, 1, 1, 5)").arg(b + 1));
    ProviderConnection* dsp = provider(QStringLiteral("TSMTeste"));
    const QString arvore = QStringLiteral("dspArvore");
    // Builds the raw getRecords request the provider would send. Only when the "blocks" key is set
    // may the server split its answer.
    auto request = [&](int packetRecords, bool blocks) {
        QCborMap r{{QStringLiteral("op"), QStringLiteral("getRecords")},
                   {QStringLiteral("class"), QStringLiteral("TSMTeste")},
                   {QStringLiteral("provider"), arvore},
                   {QStringLiteral("commandText"), QString()},
                   {QStringLiteral("packetRecords"), packetRecords}};
        if (blocks)
            r.insert(QStringLiteral("blocks"), true);
        return r;
    };
    // What a client that reads one message gets: the reference.
    const QCborMap whole = m_conn->call(request(-1, false));
    QVERIFY(!whole.contains(QLatin1String("parts")));
    const DataPacket one = mv::data::decodePacket(whole.value(QLatin1String("packet")).toByteArray());
    QCOMPARE(one.rows.size(), std::size_t(total));
    const QByteArray reference = encodePacket(one);

    int parts = 0;
    // The third argument receives every part before the final answer. Each part must carry packet
    // bytes.
    const QCborMap last = m_conn->call(request(-1, true), {}, [&](const QCborMap& part) {
        QCOMPARE(part.value(QLatin1String("packet")).toByteArray().isEmpty(), false);
        ++parts;
    });
    // Three blocks arrive as two parts through the callback, and the final map reports "parts" =
    // 2.
    QCOMPARE(parts, 2);
    QCOMPARE(last.value(QLatin1String("parts")).toInteger(), 2);

    // The blocks put together are the same packet, also when the first comes without its head.
    const DataPacket all = dsp->getRecords(arvore, {}, {}, -1);
    QCOMPARE(encodePacket(all), reference);
    QCOMPARE(all.rows[std::size_t(b)].nested.at(0)[0].nested.at(0).size(), std::size_t(1));
    QCOMPARE(encodePacket(dsp->getRecords(arvore, {}, {}, -1)), reference);

    // Exactly one block's worth is one message; one row more, one part and a single row.
    parts = 0;
    auto count = [&](const QCborMap&) { ++parts; };
    // Exactly b rows fit one block, so the answer is a single message: no "parts" key and no
    // callback call.
    QVERIFY(!m_conn->call(request(b, true), {}, count).contains(QLatin1String("parts")));
    QCOMPARE(parts, 0);
    // One row over a block gives b+1 rows and `complete` false. The last row's first value, ID, is
    // b+1, so the row in the second part was not lost.
    const DataPacket cut = dsp->getRecords(arvore, {}, {}, b + 1);
    QCOMPARE(cut.rows.size(), std::size_t(b + 1));
    QVERIFY(!cut.complete);
    QCOMPARE(cut.rows[std::size_t(b)].values[0].toLongLong(), b + 1);
    QVERIFY(m_conn->connected());
}

// The rows cover a small id, a large id (1<<40), id -1 with an empty packet, several parts and a
// packet over 64 KiB, so the in-place writer's length and integer encodings are checked across
// sizes.
void TestServerE2e::recordsAnswerWrittenInPlace_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<bool>("sameHead");
    QTest::addColumn<qint64>("parts");
    QTest::newRow("one message") << qint64(7) << QByteArray("\x01\x02packet", 8) << false << qint64(0);
    QTest::newRow("the client's head left out") << qint64(300) << QByteArray("rows") << true << qint64(0);
    QTest::newRow("the last of several blocks") << qint64(1) << QByteArray("last") << true << qint64(3);
    QTest::newRow("no id, an empty packet") << qint64(-1) << QByteArray() << false << qint64(0);
    QTest::newRow("a packet over 64 KiB") << qint64(1ll << 40) << QByteArray(70000, 'x') << false << qint64(70000);
}

// Dispatcher::recordsAnswer writes the answer bytes directly. They must equal encodeMessage of the
// same content built as a map and must decode back to that map.
void TestServerE2e::recordsAnswerWrittenInPlace()
{
    QFETCH(qint64, id);
    QFETCH(QByteArray, packet);
    QFETCH(bool, sameHead);
    QFETCH(qint64, parts);
    // The answer as the map used to make it: the first block alone says whether the head came.
    QCborMap result{{QStringLiteral("packet"), packet}};
    // Only a single-message answer may carry sameHead. With parts > 0 the flag is dropped even
    // when the row sets it, as in "the last of several blocks".
    if (parts > 0)
        result.insert(QStringLiteral("parts"), parts);
    else if (sameHead)
        result.insert(QStringLiteral("sameHead"), true);
    const QCborMap map{{QStringLiteral("id"), id}, {QStringLiteral("result"), result}};

    const QByteArray bytes = srv::Dispatcher::recordsAnswer(id, packet, sameHead, parts);
    QCOMPARE(bytes, mv::net::encodeMessage(map));
    QCOMPARE(mv::net::decodeMessage(bytes), map);
    const mv::net::MessageView view(bytes);
    // The fallback -2 differs from every row's id, including -1, so a missing id cannot pass.
    QCOMPARE(view.value(QLatin1String("id")).toInteger(-2), id);
    const mv::net::MessageView r = view.value(QLatin1String("result")).toView();
    QCOMPARE(r.value(QLatin1String("packet")).toByteArray(), packet);
    // Expected true only for a single-message answer marked sameHead, which matches how the map
    // above was built.
    QCOMPARE(r.value(QLatin1String("sameHead")).toBool(), sameHead && parts == 0);
    // Rows without parts expect 0 here, where no "parts" key was written.
    QCOMPARE(r.value(QLatin1String("parts")).toInteger(), parts);

    // With a fifth argument of 5, the same answer is written after five leading bytes, leaving
    // room in front of the message; the bytes after them must not change.
    const QByteArray framed = srv::Dispatcher::recordsAnswer(id, packet, sameHead, parts, 5);
    QCOMPARE(framed.mid(5), bytes);
}

// The same delta runs with maxErrors 0, where one refused row must roll everything back, and with
// -1, where the remaining rows are committed.
void TestServerE2e::nestedApply_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<int>("maxErrors");
    for (const QString& p : {QStringLiteral("tcp/ip"), QStringLiteral("http")}) {
        QTest::addRow("%s maxErrors 0 rolls back", p.toLatin1().data()) << p << 0;
        QTest::addRow("%s no limit commits the rest", p.toLatin1().data()) << p << -1;
    }
}

// Gets the three-level definition from an empty read, then applies a tree: an unchanged master 1
// carrying a new detail with two grandchildren, one of which is refused, and an update of master
// 2's NOME. The database contents afterwards show what was committed.
void TestServerE2e::nestedApply()
{
    QFETCH(QString, protocol);
    QFETCH(int, maxErrors);
    useProtocol(protocol);
    ProviderConnection* dsp = provider(QStringLiteral("TSMTeste"));
    const DataPacket structure = dsp->getRecords(QStringLiteral("dspArvore"), {}, {}, 0);
    const mv::data::PacketDef& mDef = structure.def;
    const mv::data::PacketDef& dDef = *mDef.fields[mDef.indexOf(u"qryTTESTE_D")].nested;
    const mv::data::PacketDef& ddDef = *dDef.fields[dDef.indexOf(u"qryTTESTE_DD")].nested;

    // Master 1 unchanged, carrying a new detail (1,3) with two rows below, one of them refused;
    // master 2 renamed.
    DeltaRow good;
    // Each delta row has its own ref so that an error in ApplyResult points back to the row it
    // came from; 32 is expected below.
    good.ref = 31;
    good.op = DeltaOp::Insert;
    good.values = row(ddDef, {{"ID_M", 1}, {"ID_D", 3}, {"ID", 1}, {"VAL", 5}});
    // Copied from good, so it is also an insert. It differs only in ID and in a negative VAL, and
    // the test expects it to be the only refused row.
    DeltaRow refused = good;
    refused.ref = 32;
    refused.values = row(ddDef, {{"ID_M", 1}, {"ID_D", 3}, {"ID", 2}, {"VAL", -1}});
    DeltaRow detail;
    detail.ref = 21;
    detail.op = DeltaOp::Insert;
    detail.values = row(dDef, {{"ID_M", 1}, {"ID", 3}, {"TXT", "NOVO"}});
    // One list per DataSet field of the detail definition; dDef has a single one, qryTTESTE_DD.
    detail.nested = {{good, refused}};
    DeltaRow master1;
    master1.ref = 11;
    // An op of None with only oldValues lets master 1 carry its new detail without changing
    // itself.
    master1.op = DeltaOp::None;
    master1.oldValues = row(mDef, {{"ID", 1}, {"NOME", "UM"}});
    master1.nested = {{detail}};
    DeltaRow master2;
    master2.ref = 12;
    master2.op = DeltaOp::Update;
    master2.oldValues = row(mDef, {{"ID", 2}, {"NOME", "DOIS"}});
    master2.values = row(mDef, {{"ID", 2}, {"NOME", "DOIS-X"}});
    // Only NOME is marked as changed, so the update concerns that field alone.
    master2.changed = std::vector<bool>(std::size_t(mDef.fields.size()), false);
    master2.changed[std::size_t(mDef.indexOf(u"NOME"))] = true;
    // Master 2 has no nested changes but still needs one empty list per DataSet field.
    master2.nested = noNested(mDef);
    Delta delta;
    delta.def = mDef;
    delta.rows = {master1, master2};

    const mv::data::ApplyResult r = dsp->applyUpdates(QStringLiteral("dspArvore"), delta, maxErrors);
    QCOMPARE(r.errorCount, 1);
    QCOMPARE(r.errors.size(), std::size_t(1));
    QCOMPARE(r.errors[0].ref, quint64(32));
    QVERIFY(!r.errors[0].message.isEmpty());
    // A refused row is reported inside ApplyResult with the server's own message, not thrown as a
    // remote error.
    QVERIFY(!r.errors[0].message.startsWith(QLatin1String("Remote error")));
    const int details = m_server->scalar(QStringLiteral("SELECT count(*) FROM TTESTE_D")).toInt();
    const QString name2 = m_server->scalar(QStringLiteral("SELECT NOME FROM TTESTE_M WHERE ID = 2")).toString();
    const int below = m_server->scalar(QStringLiteral("SELECT count(*) FROM TTESTE_DD WHERE ID_D = 3")).toInt();
    // The seed holds three details (2 + 1 + 0). A rollback keeps 3, the old name and no grandchild
    // under detail 3; a commit gives 4, the new name and the one accepted grandchild.
    if (maxErrors == 0) {
        QVERIFY(!r.committed);
        QCOMPARE(details, 3);
        QCOMPARE(name2, QStringLiteral("DOIS"));
        QCOMPARE(below, 0);
    } else {
        QVERIFY(r.committed);
        QCOMPARE(details, 4);
        QCOMPARE(name2, QStringLiteral("DOIS-X"));
        QCOMPARE(below, 1);
    }
}

// Each row either writes, changes settings or attaches a file, or hides a second statement after a
// semicolon, including one that sits in a comment or inside a quoted literal.
void TestServerE2e::hostileSql_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("delete") << "DELETE FROM TTESTE_M";
    QTest::newRow("update") << "UPDATE TTESTE_M SET NOME = 'X'";
    QTest::newRow("second statement") << "SELECT * FROM TTESTE_M; DELETE FROM TTESTE_M";
    QTest::newRow("attach") << "ATTACH DATABASE '/tmp/zm-hostile.sqlite' AS x";
    QTest::newRow("pragma") << "PRAGMA writable_schema = 1";
    QTest::newRow("comment trick") << "SELECT 1 /* ; */; DROP TABLE TTESTE_M";
    QTest::newRow("quote inside a literal") << "SELECT * FROM TTESTE_M WHERE NOME = 'a'';DELETE FROM TTESTE_M;--'; DELETE FROM TTESTE_M";
}

// Runs on the default tcp/ip connection. Both a read and an execute through the generic provider
// must be refused, and the seeded table must keep its three rows and names.
void TestServerE2e::hostileSql()
{
    QFETCH(QString, sql);
    ProviderConnection* dsp = provider(QStringLiteral("TSMSistema"));
    QVERIFY_THROWS_EXCEPTION(mv::ERemoteError, dsp->getRecords(QStringLiteral("dspPesquisa"), sql, {}, -1));
    QVERIFY_THROWS_EXCEPTION(mv::ERemoteError, dsp->execute(QStringLiteral("dspPesquisa"), sql, {}));
    QCOMPARE(m_server->scalar(QStringLiteral("SELECT count(*) FROM TTESTE_M")).toInt(), 3);
    QCOMPARE(m_server->scalar(QStringLiteral("SELECT group_concat(NOME) FROM TTESTE_M")).toString(),
             QStringLiteral("UM,DOIS,TRES"));
    // Secrets read through the generic provider come back empty.
    const DataPacket p = dsp->getRecords(QStringLiteral("dspPesquisa"),
                                         QStringLiteral("SELECT NOME, SENHA FROM CSENHA WHERE CODIGO = 11"), {}, -1);
    QCOMPARE(p.rows.size(), std::size_t(1));
    // Column 1 is SENHA, the second selected column; the row comes back, but that value is null.
    QVERIFY(p.rows[0].values[1].isNull());
    QVERIFY(m_conn->connected());
}

// Uploads a 1.5 MiB file with a progress callback, downloads it and compares it byte for byte,
// clones it under a new GUID, and checks that a path-shaped GUID is refused. The request log must
// keep the upload's names but not its bytes.
void TestServerE2e::attachments()
{
    QFETCH(QString, protocol);
    useProtocol(protocol);
    // Over 1 MiB: the server writes the answer while it sends it.
    QByteArray content(1536 * 1024, Qt::Uninitialized);
    // For example, byte 9 is 279 % 256 = 23. Since 31 is odd, each run of 256 bytes holds every
    // byte value once.
    for (int i = 0; i < content.size(); ++i)
        content[i] = char((i * 31) % 256);
    const QString guid = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    const QString table = QStringLiteral("TOS_AUX_ANEXOS");

    ServerMethod up;
    up.setConnection(m_conn.get());
    up.setMethodName(QStringLiteral("TSMSistema.UploadAnexoStream"));
    auto progress = std::make_shared<Progress>();
    up.paramByName(QStringLiteral("pNomeTabela")).setAsString(table);
    up.paramByName(QStringLiteral("pGuidArquivo")).setAsString(guid);
    up.paramByName(QStringLiteral("pNomeArquivo")).setAsString(QStringLiteral("Desenho Peça.pdf"));
    up.paramByName(QStringLiteral("pCallback")).setCallback(progress);
    up.paramByName(QStringLiteral("pArquivo")).setAsStream(content);
    up.execute();
    // The progress numbers must rise and end at the full size, so the last report covers the whole
    // file.
    QVERIFY(!progress->values.isEmpty());
    QCOMPARE(progress->values.last(), qint64(content.size()));
    QVERIFY(std::is_sorted(progress->values.begin(), progress->values.end()));

    // DownloadAnexo returns a JSON array: the bytes as text, the size and the file name.
    auto download = [&](const QString& id) {
        return callReturn(QStringLiteral("TSMSistema.DownloadAnexo"),
                          {{QStringLiteral("pNomeTabela"), table}, {QStringLiteral("pGuidArquivo"), id}})
            .value<QJsonValue>()
            .toArray();
    };
    const QJsonArray file = download(guid);
    QCOMPARE(file.size(), 3);
    QCOMPARE(file[1].toInt(), content.size());
    QCOMPARE(file[2].toString(), QStringLiteral("Desenho Peça.pdf"));
    // The first element lists decimal byte values separated by ", ". The file starts with 0, 31,
    // 62, so it reads "0, 31, 62, ...".
    const QStringList bytes = file[0].toString().split(QStringLiteral(", "));
    QCOMPARE(bytes.size(), content.size());
    for (qsizetype i = 0; i < content.size(); ++i) {
        // The uchar cast is needed because char may be signed: byte 5 is 155, which would read as
        // -101.
        if (bytes[i].toInt() != int(uchar(content[i])))
            QFAIL(qPrintable(QStringLiteral("byte %1 differs").arg(i)));
    }

    const QString copy = callReturn(QStringLiteral("TSMSistema.ClonarAnexo"),
                                    {{QStringLiteral("pNomeTabela"), table}, {QStringLiteral("pGuidArquivo"), guid}})
                             .toString();
    // The clone must get a GUID of 32 hex digits, different from the source in any letter case,
    // with identical downloaded content.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-Fa-f]{32}$")).match(copy).hasMatch());
    QVERIFY(copy.compare(guid, Qt::CaseInsensitive) != 0);
    QCOMPARE(download(copy), file);

    QVERIFY_THROWS_EXCEPTION(mv::ERemoteError, download(QStringLiteral("../../etc/passwd")));

    // the log keeps the upload's names, never the file's bytes
    for (const srv::RequestLogEntry& e : m_server->server().log().entries()) {
        if (e.op != QLatin1String("call") || e.target != QLatin1String("TSMSistema.UploadAnexoStream"))
            continue;
        QCOMPARE(e.params.size(), 5);
        QCOMPARE(e.params[2], (QPair<QString, QVariant>(QStringLiteral("pNomeArquivo"), QStringLiteral("Desenho Peça.pdf"))));
        QCOMPARE(e.params[4].first, QStringLiteral("pArquivo"));
        // The stream parameter keeps its name but an invalid value, so the file content never
        // reaches the log.
        QVERIFY(!e.params[4].second.isValid());
    }
    QCOMPARE(m_server->server().log().count(QStringLiteral("call"), QStringLiteral("TSMSistema.UploadAnexoStream")), 1);
}

// Makes one parameterised read and one refused password change, then reads the request log. The
// read's SQL and parameter must be kept; the login must log no parameters, and neither the new
// password nor the login password may appear anywhere.
void TestServerE2e::logKeepsInputsButNoSecret()
{
    QFETCH(QString, protocol);
    useProtocol(protocol);
    m_conn->open();
    const QString sql = QStringLiteral("select CODIGO, NOME from CSENHA where NOME = :NOME");
    provider(QStringLiteral("TSMSistema"))
        ->getRecords(QStringLiteral("dspPesquisa"), sql, {{QStringLiteral("NOME"), mv::data::FieldType::String, QStringLiteral("JOAO")}}, -1);
    QVERIFY_THROWS_EXCEPTION(mv::ERemoteError, callReturn(QStringLiteral("TSMUsuario.DefinirSenha"),
                                                          {{QStringLiteral("pNomeUsuario"), QStringLiteral("NINGUEM")},
                                                           {QStringLiteral("pNovaSenha"), QStringLiteral("NOVA-7731")}}));
    using Param = QPair<QString, QVariant>;
    const QVector<srv::RequestLogEntry> log = m_server->server().log().entries();
    // Returns the first logged entry with that op, or a default-constructed entry when there is
    // none.
    auto entrada = [&](const QString& op) {
        for (const srv::RequestLogEntry& e : log)
            if (e.op == op)
                return e;
        return srv::RequestLogEntry{};
    };
    // the login leaves neither its keys nor the password
    QVERIFY(entrada(QStringLiteral("connect")).params.isEmpty());
    const srv::RequestLogEntry leitura = entrada(QStringLiteral("getRecords"));
    QCOMPARE(leitura.commandText, sql);
    QCOMPARE(leitura.params, (QVector<Param>{{QStringLiteral("NOME"), QStringLiteral("JOAO")}}));
    // a refused call keeps what it was sent, the new password without its value
    const srv::RequestLogEntry senha = entrada(QStringLiteral("call"));
    QCOMPARE(senha.target, QStringLiteral("TSMUsuario.DefinirSenha"));
    QVERIFY(!senha.ok);
    // The refused call still logs both parameter names, but the new password's value is an invalid
    // QVariant.
    QCOMPARE(senha.params, (QVector<Param>{{QStringLiteral("pNomeUsuario"), QStringLiteral("NINGUEM")},
                                           {QStringLiteral("pNovaSenha"), QVariant()}}));
    for (const srv::RequestLogEntry& e : log) {
        QVERIFY(!e.commandText.contains(QLatin1String("NOVA-7731")));
        for (const Param& p : e.params)
            QVERIFY(!p.second.toString().contains(QLatin1String("NOVA-7731")) && !p.second.toString().contains(QLatin1String("SEGREDO"), Qt::CaseInsensitive));
    }
}

// A change posted before the server drops the socket must be applied once the connection is
// reopened. A change whose apply fails because the server is stopped must stay pending with its
// value.
void TestServerE2e::unappliedChangesSurviveANetworkFailure()
{
    QFETCH(QString, protocol);
    useProtocol(protocol);
    ProviderConnection* dsp = provider(QStringLiteral("TSMTeste"));
    mv::data::DataSet ds;
    ds.setProvider(dsp->provider(QStringLiteral("dspArvore")));
    ds.setPacketRecords(-1);
    // A packet size of -1 loads every master, so the row with ID 3 can be found locally.
    ds.open();
    QVERIFY(ds.locate(QStringLiteral("ID"), 3));
    ds.edit();
    ds.fieldByName(u"NOME").setAsString(QStringLiteral("TRES-ALTERADO"));
    ds.post();
    // Posting keeps the edit as one pending change until applyUpdates sends it.
    QCOMPARE(ds.changeCount(), 1);

    // Closes the open connections, yet the next apply succeeds after reconnecting, whereas stop()
    // below makes the apply fail.
    m_server->server().dropConnections();
    // Running the event loop briefly lets the client see the closed socket before the apply.
    QTest::qWait(50);
    // The server went away between the post and the apply: the apply reopens the connection
    // first; then a failure in the middle of the apply keeps the change for the next try.
    QCOMPARE(ds.applyUpdates(0), 0);
    // A successful apply with 0 errors clears the pending change, and the database holds the new
    // name.
    QCOMPARE(ds.changeCount(), 0);
    QCOMPARE(m_server->scalar(QStringLiteral("SELECT NOME FROM TTESTE_M WHERE ID = 3")).toString(),
             QStringLiteral("TRES-ALTERADO"));

    ds.edit();
    ds.fieldByName(u"NOME").setAsString(QStringLiteral("DE NOVO"));
    ds.post();
    m_server->server().stop();
    // With the server stopped, the apply throws a network error and leaves the client
    // disconnected.
    QVERIFY_THROWS_EXCEPTION(mv::ENetworkError, ds.applyUpdates(0));
    QVERIFY(!m_conn->connected());
    // The failed apply keeps the change and the edited field value, so a later applyUpdates can
    // send it again.
    QCOMPARE(ds.changeCount(), 1);
    QCOMPARE(ds.fieldByName(u"NOME").asString(), QStringLiteral("DE NOVO"));
}

QTEST_GUILESS_MAIN(TestServerE2e)
#include "tst_server_e2e.moc"
