// Over the socket, as any client would ask: the employees' device password never comes back,
// whatever provider, statement, answer form (whole, in blocks, with a known head) or condition;
// its register sees only whether one is set. And a delta that names another table than its
// provider's is refused, not answered as written.

#include "E2eServer.h"

#include "Exceptions.h"
#include "PacketCodec.h"
#include "ProviderConnection.h"
#include "ProviderRegistry.h"
#include "SqlConnection.h"

#include <QtTest>

using mv::data::DataPacket;
using mv::data::Delta;
using mv::data::DeltaOp;
using mv::data::DeltaRow;
using mv::net::ProviderConnection;
using mv::net::SqlConnection;

namespace {
// Stored as one employee's device password. Every read checks the encoded packet for these bytes
// and for their lowercase form.
const QByteArray kPin = "PIN-7391";
}

// Each test gets a new server and connection from init(), and cleanup() drops both.
class TestServerSecrets : public QObject {
    Q_OBJECT

    std::unique_ptr<e2e::E2eServer> m_server;
    std::unique_ptr<SqlConnection> m_conn;

    // Builds a provider bound to the given server class on the shared connection. The returned
    // pointer is not deleted by the tests.
    ProviderConnection* provider(const QString& cls)
    {
        auto* p = new ProviderConnection(m_conn.get());
        p->setServerClassName(cls);
        p->setConnection(m_conn.get());
        return p;
    }

private Q_SLOTS:
    // Two employee rows: code 5 holds the password and code 6 has NULL, so a mark and a null can
    // be told apart.
    void init()
    {
        m_server = std::make_unique<e2e::E2eServer>();
        m_server->exec(QStringLiteral("INSERT INTO TFUNCION (COD_EMPRESA, CODIGO, NOME, INDENTIFICACAO, SENHA) VALUES "
                                      "(1, 5, 'ANA', '0005', '%1'), (1, 6, 'BIA', '0006', NULL)")
                           .arg(QString::fromLatin1(kPin)));
        m_conn = std::make_unique<SqlConnection>();
    }
    void cleanup()
    {
        // The connection goes first, while the server it talks to still exists.
        m_conn.reset();
        m_server.reset();
    }

    void devicePasswordIsNeverRead_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("dsp");
        QTest::addColumn<QString>("sql");
        const struct {
            const char* name;
            const char* cls;
            const char* dsp;
            const char* sql;
        } reads[] = {
            {"register, its own query", "TSMFuncionario", "dspCadastro", ""},
            {"register, every column", "TSMFuncionario", "dspCadastro", "SELECT * FROM TFUNCION"},
            {"register, the column alone", "TSMFuncionario", "dspCadastro", "SELECT COD_EMPRESA, CODIGO, SENHA FROM TFUNCION"},
            {"register, in an expression", "TSMFuncionario", "dspCadastro",
             "SELECT COD_EMPRESA, CODIGO, SENHA || '' AS SENHA, upper(SENHA) AS X FROM TFUNCION"},
            {"register, probed in a condition", "TSMFuncionario", "dspCadastro",
             "SELECT * FROM TFUNCION WHERE SENHA = 'PIN-7391' OR SENHA LIKE 'P%'"},
            {"shift look-up", "TSMFuncionario", "dspPesquisaTurno", "SELECT * FROM TFUNCION"},
            {"generic search", "TSMSistema", "dspPesquisa", "SELECT F.*, (SELECT SENHA FROM TFUNCION WHERE CODIGO = 5) AS Y FROM TFUNCION F"},
        };
        // Each of the seven reads runs over both transports, giving fourteen rows. An empty
        // statement leaves the provider's own query in use.
        for (const char* protocol : {"tcp/ip", "http"}) {
            for (const auto& r : reads)
                QTest::addRow("%s, %s", protocol, r.name) << QString::fromLatin1(protocol) << QString::fromLatin1(r.cls)
                                                          << QString::fromLatin1(r.dsp) << QString::fromUtf8(r.sql);
        }
    }

    void devicePasswordIsNeverRead()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, cls);
        QFETCH(QString, dsp);
        QFETCH(QString, sql);
        // Server parameters for the chosen transport. A packet size of -1 is passed in every
        // round.
        m_conn->params() = m_server->params(protocol);
        ProviderConnection* p = provider(cls);
        // Twice each: the second names the head it holds; and once more gathered from blocks.
        for (int round = 0; round < 3; ++round) {
            const DataPacket packet = round < 2 ? p->getRecords(dsp, sql, {}, -1) : p->fetchRecords(dsp, sql, {}, -1);
            // The whole encoded packet is searched, so the value must not show up in any field,
            // row or definition.
            const QByteArray bytes = mv::data::encodePacket(packet);
            QVERIFY2(!bytes.contains(kPin), qPrintable(QStringLiteral("round %1").arg(round)));
            // The lowercase check catches a copy that went through case folding.
            QVERIFY(!bytes.contains(QByteArray(kPin).toLower()));
        }
    }

    void registerShowsOnlyWhetherOneIsSet()
    {
        m_conn->params() = m_server->params(QStringLiteral("tcp/ip"));
        // ORDER BY CODIGO fixes the rows: index 0 is code 5, which has a password, and index 1 is
        // code 6, which has NULL.
        const DataPacket p = provider(QStringLiteral("TSMFuncionario"))
                                 ->getRecords(QStringLiteral("dspCadastro"), QStringLiteral("SELECT * FROM TFUNCION ORDER BY CODIGO"), {}, -1);
        const int senha = p.def.indexOf(u"SENHA");
        QVERIFY(senha >= 0);
        QCOMPARE(p.rows.size(), std::size_t(2));
        // A set password comes back as the mark, never as its value.
        QCOMPARE(p.rows[0].values[size_t(senha)].toString(), srv::SecretMark);
        // An unset password stays null instead of becoming a mark.
        QVERIFY(p.rows[1].values[size_t(senha)].isNull());
        // The type its marks and nulls always settled to, now known before any row is read.
        QCOMPARE(p.def.fields[senha].type, mv::data::FieldType::WideString);
        QCOMPARE(p.def.fields[senha].size, 255);
        // Writable: it names its column, so a new value the register sends is stored.
        QCOMPARE(p.def.fields[senha].origin, QStringLiteral("TFUNCION.SENHA"));
        QVERIFY(!p.def.fields[senha].readOnly);
    }

    void deltaForAnotherTableIsRefused()
    {
        m_conn->params() = m_server->params(QStringLiteral("tcp/ip"));
        ProviderConnection* p = provider(QStringLiteral("TSMFuncionario"));
        // Only the definition is used from this packet, which asks for zero records.
        const DataPacket structure = p->getRecords(QStringLiteral("dspCadastro"), {}, {}, 0);
        Delta delta;
        delta.def = structure.def;
        // Everything matches a valid delta for this provider except the table name.
        delta.def.table = QStringLiteral("CSENHA");
        DeltaRow row;
        row.op = DeltaOp::Update;
        // The old values carry only the key columns COD_EMPRESA and CODIGO, which locate row 5.
        // The rest stay empty.
        row.oldValues.resize(size_t(delta.def.fields.size()));
        row.oldValues[size_t(delta.def.indexOf(u"COD_EMPRESA"))] = 1;
        row.oldValues[size_t(delta.def.indexOf(u"CODIGO"))] = 5;
        row.values = row.oldValues;
        row.values[size_t(delta.def.indexOf(u"NOME"))] = QStringLiteral("OUTRA");
        // Only NOME is flagged as changed, with a new value in values.
        row.changed.assign(size_t(delta.def.fields.size()), false);
        row.changed[size_t(delta.def.indexOf(u"NOME"))] = true;
        row.nested.resize(1);
        delta.rows = {row};
        try {
            p->applyUpdates(QStringLiteral("dspCadastro"), delta, 0);
            QFAIL("a delta for another table was answered");
        } catch (const mv::ERemoteError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("Tabela de atualização CSENHA não pertence a este provedor.")),
                     qPrintable(e.message()));
        }
        // The refused update must have left row 5's name unchanged.
        QCOMPARE(m_server->scalar(QStringLiteral("SELECT NOME FROM TFUNCION WHERE CODIGO = 5")).toString(), QStringLiteral("ANA"));
        // The same delta for its own table writes.
        delta.def.table = QStringLiteral("TFUNCION");
        // With the table name restored, the identical delta commits. So the refusal above came
        // from the table name alone.
        QVERIFY(p->applyUpdates(QStringLiteral("dspCadastro"), delta, 0).committed);
        QCOMPARE(m_server->scalar(QStringLiteral("SELECT NOME FROM TFUNCION WHERE CODIGO = 5")).toString(), QStringLiteral("OUTRA"));
    }
};

QTEST_GUILESS_MAIN(TestServerSecrets)
#include "tst_server_secrets.moc"
