// The copy of a product's template service into a new service: orders, drawings, attachments
// (new file identifiers), processes with their times for the new quantity, requests started over,
// the delivery date on every order; refusals leave nothing behind.

#include "DataService.h"
#include "Exceptions.h"
#include "MethodRegistry.h"
#include "TestDatabase.h"

#include <QTest>

using namespace srv;

namespace {

// Seed rows: products pointing to a template service through N_OS_ESTRUTURA, template services 10
// and 11, and target service 100, which has no orders. PINO appears twice for the ambiguous-name
// case, BUCHA has no template, and ARRUELA points to a service that does not exist. Service 10
// holds two orders, a drawing and an attachment with stored files, three processes (one with a
// file) and a third-party request already sent and received.
const char* const kRows = R"(
    INSERT INTO TPRODUTO (CODIGO, NOME, CODIGO_INTERNO, N_OS_ESTRUTURA) VALUES
      (1, 'EIXO', 'P-001', '0010'), (2, 'FLANGE', NULL, '11'), (3, 'PINO', NULL, '0010'), (4, 'PINO', NULL, '11'),
      (5, 'BUCHA', NULL, NULL), (6, 'ARRUELA', NULL, '999');
    INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, DT_PREVISTA, COD_CONTROLE_ESTRUTURA) VALUES
      (1, 10, '0010', 'ESTRUTURA EIXO', 1, '2025-01-01 00:00:00', 1),
      (1, 11, '0011', 'ESTRUTURA FLANGE', 1, '2025-01-01 00:00:00', 1),
      (1, 100, '0100', 'EIXO', 2, '2025-06-10 00:00:00', 0);
    INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO, QTDE_UN, QTDE_PECAS, PRJ_TASKINDEXFIELD,
                         PREDECESSORAS, DT_PREVISTA, CONCLUIDO) VALUES
      (1, 10, 1, '0010/001', 'CORPO', 2, 2, 0, NULL, '2025-01-01 00:00:00', 1),
      (1, 10, 2, '0010/002', 'TAMPA', 1, 1, 1, '0', '2025-01-01 00:00:00', 0),
      (1, 11, 1, '0011/001', 'DISCO', 1, 1, 0, NULL, '2025-01-01 00:00:00', 0);
    INSERT INTO TOS_AUX_DESENHOS (COD_EMPRESA, COD_OS, COD_OS_AUX, CODIGO, NOME_ARQUIVO, ANEXO) VALUES
      (1, 10, 1, 1, 'corpo.pdf', '0123456789ABCDEF0123456789ABCDEF');
    INSERT INTO TOS_AUX_ANEXOS (COD_EMPRESA, COD_OS, COD_OS_AUX, CODIGO, NOME_ARQUIVO, ANEXO) VALUES
      (1, 10, 2, 1, 'tampa.txt', 'FEDCBA9876543210FEDCBA9876543210');
    INSERT INTO TANEXO_ARQUIVO (NOME_TABELA, GUID_ARQUIVO, NOME_ARQUIVO, ARQUIVO) VALUES
      ('TOS_AUX_DESENHOS', '0123456789ABCDEF0123456789ABCDEF', 'corpo.pdf', X'01'),
      ('TOS_AUX_ANEXOS', 'FEDCBA9876543210FEDCBA9876543210', 'tampa.txt', X'02'),
      ('TPRO_PRO_ANEXOS', 'AAAABBBBCCCCDDDDAAAABBBBCCCCDDDD', 'torno.nc', X'03');
    INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_OS_COMPLETO, CODIGO, SEQ, TAREFA_TITULO, TEMPO_SETUP,
                          HR_ESTIMADAS_UNI, HR_ESTIMADAS, TRAVAR_HR_TOTAL, FINALIZADO, HS_REALIZADAS, COD_SERV_TERCEIRO) VALUES
      (1, 10, 1, '0010/001', 1, 1, 'TORNEAR', '1899-12-30 00:30:00', 1, 2.5, 0, 1, 3, NULL),
      (1, 10, 1, '0010/001', 2, 2, 'FRESAR', '1899-12-30 00:30:00', 1, 1.5, 1, 0, 0, NULL),
      (1, 10, 2, '0010/002', 3, 1, 'ZINCAR', NULL, 2, 2, 1, 0, 0, 1);
    INSERT INTO TPRO_PRO_ANEXOS (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_PROCESSO, CODIGO, NOME_ARQUIVO, ANEXO) VALUES
      (1, 10, 1, 1, 1, 'torno.nc', 'AAAABBBBCCCCDDDDAAAABBBBCCCCDDDD');
    INSERT INTO TSERV_TE (COD_EMPRESA, COD_OS, COD_OS_AUX, AUT_, COD_OS_COMPLETO, N_SERVICO, FORNECEDOR, QTDE_UN, QTDE,
                          ENVIADO, RECEBIDO, QTDE_RECEBIDA, NF_ENVIO, DT_ENVIO) VALUES
      (1, 10, 2, 1, '0010/002', '10', 'GALVANO', 1, 1, 1, 1, 1, '123', '2025-01-02 00:00:00');
)";

// Wraps a string as a method argument.
MethodValue text(const QString& s)
{
    return {ValueType::String, s};
}

} // namespace

class tst_ImportarServico : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<DataService> m_service;
    // Filled by the service in init; importar looks the method up here.
    MethodRegistry m_registry;
    const Session m_joao = test::sessionFor(test::Joao);

    // Runs ImportarServico through the registry the way a client call does, passing the four
    // parameters by name. Refusals surface as exceptions from the handler, which recusas catches.
    void importar(const QString& codigo, const QString& produto, int qtde, const QDateTime& entrega)
    {
        const MethodRegistry::Entry* entry = m_registry.find(QStringLiteral("TSMImportacaoServico.ImportarServico"));
        QVERIFY(entry);
        CallContext context(m_joao, entry->info,
                            {{QStringLiteral("pCodigoNovoServico"), text(codigo)},
                             {QStringLiteral("pNomeEstrutura"), text(produto)},
                             {QStringLiteral("pQtdeNovoServico"), {ValueType::Integer, qtde}},
                             {QStringLiteral("pDataPrevista"), {ValueType::DateTime, entrega}}},
                            {});
        entry->handler(context);
    }
    QVariant scalar(const QString& sql) const { return m_db->scalar(sql); }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        m_service = m_db->open();
        // A fresh registry each case, so that no entries remain from the previous case's service.
        m_registry = MethodRegistry();
        m_service->registerMethods(m_registry);
        // Seeded after open, so the schema is already in place.
        m_db->exec(QString::fromUtf8(kRows));
    }
    void cleanup()
    {
        // The service is released before the database it was opened from.
        m_service.reset();
        m_db.reset();
    }

    void processosDepoisDasChavesReservadas()
    {
        // the editor reserved process 4 (by AUT_) and has not saved it yet
        m_db->exec(QStringLiteral("INSERT INTO TINCREMENTO (TABELA, CAMPO, ULTIMO) VALUES ('TPRO_PRO', 'AUT_', 4)"));
        importar(QStringLiteral("100"), QStringLiteral("eixo"), 1, QDateTime(QDate(2025, 6, 10), QTime(0, 0)));
        QCOMPARE(scalar("SELECT min(CODIGO) FROM TPRO_PRO WHERE COD_OS = 100").toInt(), 5);
        QCOMPARE(scalar("SELECT ULTIMO FROM TINCREMENTO WHERE TABELA = 'TPRO_PRO' AND CAMPO = 'AUT_'").toInt(), 7);
    }

    void copiaAEstruturaDoProduto()
    {
        // Quantity 3 multiplies each order's unit quantity: CORPO (2 per unit) gets 6 pieces and
        // TAMPA 3. Every order takes the delivery date and CONCLUIDO is cleared.
        importar(QStringLiteral("100"), QStringLiteral("eixo"), 3, QDateTime(QDate(2025, 6, 10), QTime(0, 0)));
        QCOMPARE(scalar("SELECT group_concat(CODIGO || ':' || COD_OS_COMPLETO || ':' || SUBTITULO || ':' || QTDE_PECAS || ':' "
                        "|| DT_PREVISTA || ':' || CONCLUIDO || ':' || PRJ_TASKINDEXFIELD, ' ') "
                        "FROM (SELECT * FROM TOS_AUX WHERE COD_OS = 100 ORDER BY CODIGO)")
                     .toString(),
                 QStringLiteral("1:0100/001:CORPO:6.0:2025-06-10 00:00:00:0:0 2:0100/002:TAMPA:3.0:2025-06-10 00:00:00:0:1"));
        QCOMPARE(scalar("SELECT PREDECESSORAS FROM TOS_AUX WHERE COD_OS = 100 AND CODIGO = 2").toString(), QStringLiteral("0"));
        // times for 6 pieces: setup plus pieces times the unit time, or per batch
        QCOMPARE(scalar("SELECT group_concat(TAREFA_TITULO || ':' || COD_OS_AUX || ':' || COD_OS_COMPLETO || ':' || HR_ESTIMADAS || ':' "
                        "|| TOTAL_HRS_TIME || ':' || FINALIZADO || ':' || HS_REALIZADAS, ' ') "
                        "FROM (SELECT * FROM TPRO_PRO WHERE COD_OS = 100 ORDER BY COD_OS_AUX, SEQ)")
                     .toString(),
                 QStringLiteral("TORNEAR:1:0100/001:6.5:06:30:00:0:0.0 FRESAR:1:0100/001:1.5:01:30:00:0:0.0 "
                                "ZINCAR:2:0100/002:2.0:02:00:00:0:0.0"));
        // The copies take new codes, none of the template's 1 to 3. The times above follow from
        // the seed: TORNEAR is 0.5 h setup + 6 pieces × 1 h = 6.5, while FRESAR and ZINCAR have
        // TRAVAR_HR_TOTAL set and keep 1.5 and 2.0. FINALIZADO and HS_REALIZADAS start over at 0.
        QVERIFY(scalar("SELECT count(*) FROM TPRO_PRO WHERE COD_OS = 100 AND CODIGO <= 3").toInt() == 0);
        // the editor keys its processes by AUT_, which CODIGO copies
        QCOMPARE(scalar("SELECT count(*) FROM TPRO_PRO WHERE COD_OS = 100 AND AUT_ IS CODIGO").toInt(), 3);

        // every file under a new identifier, the stored file copied
        for (const char* t : {"TOS_AUX_DESENHOS", "TOS_AUX_ANEXOS", "TPRO_PRO_ANEXOS"}) {
            // Checked for drawings, order attachments and process attachments alike.
            const QString table = QString::fromLatin1(t);
            const QString guid = scalar(QStringLiteral("SELECT ANEXO FROM %1 WHERE COD_OS = 100").arg(table)).toString();
            QCOMPARE(guid.size(), 32);
            // The identifier appears once in its table, so it is not the template's.
            QVERIFY(scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE ANEXO = '%2'").arg(table, guid)).toInt() == 1);
            // A stored file exists under the new identifier, so the file was copied and not
            // shared.
            QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM TANEXO_ARQUIVO WHERE GUID_ARQUIVO = '%1'").arg(guid)).toInt(), 1);
        }
        // The copied attachment points to the copied TORNEAR process by its new code.
        QCOMPARE(scalar("SELECT P.TAREFA_TITULO FROM TPRO_PRO_ANEXOS A JOIN TPRO_PRO P ON P.CODIGO = A.COD_PROCESSO "
                        "WHERE A.COD_OS = 100").toString(),
                 QStringLiteral("TORNEAR"));

        // the request is new and unsent, and the process still finds it
        QCOMPARE(scalar("SELECT AUT_ || ':' || COD_OS_COMPLETO || ':' || N_SERVICO || ':' || FORNECEDOR || ':' || ENVIADO || ':' "
                        "|| RECEBIDO || ':' || QTDE_RECEBIDA || ':' || coalesce(NF_ENVIO, '-') || ':' || coalesce(DT_ENVIO, '-') "
                        "FROM TSERV_TE WHERE COD_OS = 100")
                     .toString(),
                 QStringLiteral("1:0100/002:100:GALVANO:0:0:0.0:-:-"));
        // The copied ZINCAR process still reaches its request: COD_SERV_TERCEIRO equals the new
        // request's AUT_ within the same order.
        QCOMPARE(scalar("SELECT count(*) FROM TPRO_PRO P JOIN TSERV_TE S ON S.COD_OS = P.COD_OS AND S.COD_OS_AUX = P.COD_OS_AUX "
                        "AND S.AUT_ = P.COD_SERV_TERCEIRO WHERE P.COD_OS = 100").toInt(),
                 1);
        // the template is untouched
        QCOMPARE(scalar("SELECT count(*) FROM TOS_AUX WHERE COD_OS = 10").toInt(), 2);
        // The template's request is still marked as sent.
        QCOMPARE(scalar("SELECT ENVIADO FROM TSERV_TE WHERE COD_OS = 10").toInt(), 1);

        // keys the client reserves next come after the copied ones
        QCOMPARE(scalar("SELECT ULTIMO FROM TINCREMENTO WHERE TABELA = 'TOS_AUX;100'").toInt(), 2);
    }

    void servicoAindaNaoGravadoEEstruturaPorCodigo()
    {
        // "11" names no service number: it is the template's code
        importar(QStringLiteral("200"), QStringLiteral("FLANGE"), 1, QDateTime(QDate(2025, 6, 11), QTime(0, 0)));
        // The order code is built from the code given, 200, not from a stored number.
        QCOMPARE(scalar("SELECT COD_OS_COMPLETO || ':' || SUBTITULO FROM TOS_AUX WHERE COD_OS = 200").toString(),
                 QStringLiteral("200/001:DISCO"));
    }

    // One refusal per row: unknown product, a name shared by two products, no template, a template
    // that does not exist, quantity 0, a code holding SQL text, and importing into the template
    // service itself.
    void recusas_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("produto");
        QTest::addColumn<int>("qtde");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("sem produto") << "100" << "NAO HA" << 1 << "Produto não encontrado: NAO HA.";
        QTest::newRow("dois produtos") << "100" << "PINO" << 1 << "Há mais de um produto com o nome PINO.";
        QTest::newRow("sem estrutura") << "100" << "BUCHA" << 1 << "O produto BUCHA não tem serviço de estrutura.";
        QTest::newRow("estrutura inexistente") << "100" << "ARRUELA" << 1
                                               << "Serviço de estrutura 999 do produto ARRUELA não encontrado.";
        QTest::newRow("quantidade") << "100" << "EIXO" << 0 << "A quantidade de serviço tem que ser no mínimo 1!";
        QTest::newRow("código") << "1; DROP TABLE TOS" << "EIXO" << 1 << "Código de serviço inválido: 1; DROP TABLE TOS.";
        QTest::newRow("a própria estrutura") << "10" << "EIXO" << 1 << "O serviço 10 é a própria estrutura do produto EIXO.";
    }

    void recusas()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, produto);
        QFETCH(int, qtde);
        QFETCH(QString, mensagem);
        // Counted before the call, so the check below shows that a refusal adds no order.
        const int antes = scalar("SELECT count(*) FROM TOS_AUX").toInt();
        try {
            importar(codigo, produto, qtde, QDateTime(QDate(2025, 6, 10), QTime(0, 0)));
            QFAIL("accepted");
        } catch (const mv::Exception& e) {
            QCOMPARE(e.message(), mensagem);
        }
        QCOMPARE(scalar("SELECT count(*) FROM TOS_AUX").toInt(), antes);
        // A refusal also leaves no key counter behind for the new service's orders.
        QCOMPARE(scalar("SELECT count(*) FROM TINCREMENTO WHERE TABELA LIKE 'TOS_AUX;%'").toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_ImportarServico)
#include "tst_importarservico.moc"
