// The service tree's nested details read one statement per level for all their masters: the
// packet is byte for byte the one a statement per master row gives, streamed or built whole, on
// the demo service, a large seeded one, many services at once and masters that cannot be linked.

#include "ConnectionPool.h"
#include "DataService.h"
#include "PacketCodec.h"
#include "PacketReader.h"
#include "ProviderRegistry.h"
#include "Schema.h"
#include "ServerClasses.h"
#include "TestDatabase.h"

#include <QTest>
#include <sqlite3.h>

using namespace srv;

class tst_NestedDetails : public QObject {
    Q_OBJECT

private:
    test::TestDatabase m_db;
    std::unique_ptr<ConnectionPool> m_pool;
    Schema m_schema;
    ProviderRegistry m_registry;
    const ProviderDef* m_cadastro = nullptr;
    const Session m_joao = test::sessionFor(test::Joao);
    ReadCache m_reads; // the batched reads' statements, kept as a connection keeps them

    QByteArray packet(sqlite3* db, QueryGuard& guard, const QString& sql, bool perMaster, bool streamed)
    {
        PacketReader reader(db, guard, m_schema, *m_cadastro, m_joao, perMaster ? nullptr : &m_reads);
        reader.setDetailsPerMaster(perMaster);
        return streamed ? reader.readEncoded(sql, {}, -1) : mv::data::encodePacket(reader.read(sql, {}, -1));
    }

    /// A service of 200 orders with 10 processes each, some with instructions, drawings and a
    /// completion row, as the editor's benchmark seeds it.
    void seedLargeService()
    {
        QString sql = QStringLiteral("BEGIN; INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, DT_PREVISTA, COD_STATUS) "
                                     "VALUES (1, 900, '900', 'MOLDE GRANDE', 1, '2026-06-30 00:00:00', 1); "
                                     "INSERT INTO TKPI_OS (COD_EMPRESA, COD_OS, PCP_SERV_PERCENTUAL) VALUES (1, 900, 12.5); ");
        int process = 90000;
        for (int o = 1; o <= 200; ++o) {
            sql += QStringLiteral("INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO, DT_PREVISTA) "
                                  "VALUES (1, 900, %1, '900/%2', 'ETAPA %1', '2026-06-30 00:00:00'); ")
                       .arg(o)
                       .arg(o, 3, 10, QLatin1Char('0'));
            if (o % 7 == 0)
                sql += QStringLiteral("INSERT INTO TOS_AUX_DESENHOS (COD_EMPRESA, COD_OS, COD_OS_AUX, CODIGO, NOME_ARQUIVO) "
                                      "VALUES (1, 900, %1, %2, 'desenho %1.pdf'); ")
                           .arg(o)
                           .arg(9000 + o);
            // Sequences run backwards against the codes: the rows' order is the detail's own.
            for (int p = 1; p <= 10; ++p, ++process) {
                sql += QStringLiteral("INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, CODIGO, AUT_, SEQ, TAREFA_TITULO, "
                                      "HR_ESTIMADAS, DT_INCIO_PREVISTO) VALUES (1, 900, %1, %2, %2, %3, 'OPERACAO %4', 2.5, "
                                      "'2026-04-01 08:00:00'); ")
                           .arg(o)
                           .arg(process)
                           .arg((11 - p) * 10)
                           .arg(p);
                if (process % 13 == 0)
                    sql += QStringLiteral("INSERT INTO TPRO_PRO_ANEXOS (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_PROCESSO, CODIGO, "
                                          "NOME_ARQUIVO) VALUES (1, 900, %1, %2, %2, 'instrucao.pdf'), "
                                          "(1, 900, %1, %2, %3, 'segunda.pdf'); ")
                               .arg(o)
                               .arg(process)
                               .arg(process + 500000);
            }
        }
        m_db.exec(sql + QStringLiteral("COMMIT;"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        {
            // Creates the database with the demo rows of an installation.
            DataService service(m_db.path(), m_db.scripts() << QStringLiteral(":/zm/schema/demo.sql"));
        }
        QCOMPARE(m_db.scalar(QStringLiteral("SELECT count(*) FROM TOS_AUX WHERE COD_OS = 109")).toInt() > 0, true);
        seedLargeService();
        m_pool = std::make_unique<ConnectionPool>(m_db.path());
        auto lease = m_pool->acquire();
        m_schema.load(lease.db());
        registerServerClassProviders(m_registry);
        m_cadastro = m_registry.find(QStringLiteral("TSMProjeto"), QStringLiteral("dspCadastro"));
        QVERIFY(m_cadastro);
    }

    void samePacketAsPerMaster_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("demo service 109") << QStringLiteral("SELECT * FROM TOS WHERE (TOS.CODIGO = 109)");
        QTest::newRow("seeded service") << QStringLiteral("SELECT * FROM TOS WHERE (TOS.CODIGO = 900)");
        QTest::newRow("every service") << QStringLiteral("SELECT * FROM TOS ORDER BY CODIGO DESC");
        QTest::newRow("link field left out") << QStringLiteral("SELECT CODIGO, TITULO FROM TOS");
        // A real link value is bound, not carried in the batch's text.
        QTest::newRow("link value a real") << QStringLiteral("SELECT 1.0 AS COD_EMPRESA, CODIGO FROM TOS WHERE CODIGO IN (109, 900)");
        QTest::newRow("no service") << QStringLiteral("SELECT * FROM TOS WHERE CODIGO = -1");
    }
    void samePacketAsPerMaster()
    {
        QFETCH(QString, sql);
        auto lease = m_pool->acquire();
        for (const bool streamed : {true, false}) {
            const QByteArray plain = packet(lease.db(), lease.guard(), sql, true, streamed);
            // Twice: the second read runs the kept statements again.
            for (int run = 0; run < 2; ++run) {
                const QByteArray batched = packet(lease.db(), lease.guard(), sql, false, streamed);
                QVERIFY(!plain.isEmpty());
                QVERIFY2(batched == plain, streamed ? "streamed packets differ" : "built packets differ");
            }
        }
    }

    void seededServiceCarriesItsTree()
    {
        // Both forms empty would be equal too: the tree must be there, in the detail's order.
        auto lease = m_pool->acquire();
        PacketReader reader(lease.db(), lease.guard(), m_schema, *m_cadastro, m_joao);
        const mv::data::DataPacket p = reader.read(QStringLiteral("SELECT * FROM TOS WHERE CODIGO = 900"), {}, -1);
        QCOMPARE(p.rows.size(), size_t(1));
        // The first nested field of each level: orders, then processes, then instructions.
        const auto& etapas = p.rows[0].nested[0];
        QCOMPARE(etapas.size(), size_t(200));
        const mv::data::PacketDef& etapaDef = *p.def.fields[p.def.indexOf(u"qryTOS_AUX")].nested;
        const mv::data::PacketDef& procDef = *etapaDef.fields[etapaDef.indexOf(u"qryTPRO_PRO")].nested;
        const int seq = procDef.indexOf(u"SEQ");
        size_t processes = 0, instructions = 0;
        for (const mv::data::PacketRow& e : etapas) {
            const auto& procs = e.nested[0];
            processes += procs.size();
            for (size_t k = 1; k < procs.size(); ++k)
                QVERIFY(procs[k - 1].values[size_t(seq)].toInt() < procs[k].values[size_t(seq)].toInt());
            for (const mv::data::PacketRow& pr : procs)
                instructions += pr.nested[0].size();
        }
        QCOMPARE(processes, size_t(2000));
        size_t expected = 0;
        for (int code = 90000; code < 92000; ++code)
            expected += code % 13 == 0 ? 2 : 0;
        QCOMPARE(instructions, expected);
    }
};

QTEST_GUILESS_MAIN(tst_NestedDetails)
#include "tst_nesteddetails.moc"
