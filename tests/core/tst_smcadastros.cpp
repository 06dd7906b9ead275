// The simple registers' providers end to end: each register's record with its nested details
// saved in one apply, read back by code and deleted with its details; the employee's device
// password only through its register; the read-only providers beside them.

#include "Exceptions.h"
#include "Field.h"
#include "ProviderRegistry.h"
#include "ScriptedPresenter.h"
#include "ServerCalls.h"
#include "StandInServer.h"
#include "Zarvik.Melvane.ClientDataSet.h"

#include <QTest>

namespace {

/// "COLUMN=value" pairs set on the current row.
void fill(TMvClientDataSet& cds, const QStringList& values)
{
    // Each pair is split at its first '='. The column is the text before it and the value is
    // everything after, so a value may itself contain '='.
    for (const QString& pair : values)
        cds.fieldByName(pair.section(QLatin1Char('='), 0, 0)).setAsString(pair.section(QLatin1Char('='), 1));
}

/// Binds `cds` to the register provider "dspCadastro" of `serverClass`, NomeTabela `table`, key CODIGO.
void bindRegister(TMvClientDataSet& cds, mv::net::ProviderConnection& serverClass, const QString& table)
{
    // The key field CODIGO set here is the one SelectByInc looks records up by later.
    cds.setRemoteServer(&serverClass);
    cds.setProviderName(QStringLiteral("dspCadastro"));
    cds.setNomeTabela(table);
    cds.setNomeCampoInc(QStringLiteral("CODIGO"));
}

} // namespace

class TestSMCadastros : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // init and cleanup run around every test function and every data row, so each starts from a
    // freshly seeded server and rows inserted by one case never reach another.
    void init() { m_stand = std::make_unique<StandInServer>(QStringLiteral("TSMSistema"), QString(), StandInServer::Setup()); }
    void cleanup() { m_stand.reset(); }

    void recordWithDetails_data();
    void recordWithDetails();
    void stopReasonsNeverReachResourceGroups();
    void employeePasswordIsWriteOnly();
    void theCompanyIsWrittenByAdministratorsOnly();
    void readOnlyProviders();

private:
    std::unique_ptr<StandInServer> m_stand;
};

// One row per register. "stored" names a master column and the text the database must hold after
// the apply, which shows the server's upper-casing: "parada setup" is saved as "PARADA SETUP". An
// empty detailField skips the nested-detail part.
void TestSMCadastros::recordWithDetails_data()
{
    QTest::addColumn<QString>("serverClass");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("master");
    QTest::addColumn<QString>("stored");       // a master column and the text it must hold
    QTest::addColumn<QString>("detailField");  // empty: no details
    QTest::addColumn<QString>("detailTable");
    QTest::addColumn<QString>("linkColumn");
    QTest::addColumn<QString>("detailColumn");

    QTest::newRow("stop reasons") << "TSMMotivoParada" << "TTP_MAQU" << QStringList{"TIPO=parada setup", "MOTIVO_PARADA=1"}
                                  << "TIPO=PARADA SETUP" << "" << "" << "" << "";
    QTest::newRow("references") << "TSMReferencia" << "TGRUPO_REFERENCIA" << QStringList{"NOME=grupo a"} << "NOME=GRUPO A"
                                << "qryReferencia" << "TREFERENCIA" << "COD_GRUPO_REFERENCIA" << "NOME";
    QTest::newRow("non-conformities") << "TSMNaoConformidade" << "TNAO_CONFORMIDADE" << QStringList{"NOME=solda"}
                                      << "NOME=SOLDA" << "qryNaoConformidade" << "TNAO_CONFORMIDADEDET"
                                      << "COD_NAO_CONFORMIDADE" << "NOME";
    QTest::newRow("employees") << "TSMFuncionario" << "TFUNCION" << QStringList{"NOME=ana", "INDENTIFICACAO=77"}
                               << "INDENTIFICACAO=77" << "qryTFUNCION_ANEXO" << "TFUNCION_ANEXO" << "COD_FUNCIONARIO"
                               << "DESCRICAO";
    QTest::newRow("product groups") << "TSMGrupoProduto" << "TFAMILIA" << QStringList{"NOME=chapas"} << "NOME=CHAPAS"
                                    << "qryGrupo_Familia" << "TFAMGRP" << "COD_FAMILIA" << "NOME";
    QTest::newRow("company") << "TSMEmpresa" << "TEMPRESA" << QStringList{"NOME=filial", "ESTADO=sp"} << "ESTADO=SP"
                             << "" << "" << "" << "";
}

void TestSMCadastros::recordWithDetails()
{
    QFETCH(QString, serverClass);
    QFETCH(QString, table);
    QFETCH(QStringList, master);
    QFETCH(QString, stored);
    QFETCH(QString, detailField);
    QFETCH(QString, detailTable);
    QFETCH(QString, linkColumn);
    QFETCH(QString, detailColumn);

    ScriptedPresenter presenter;
    if (serverClass == u"TSMEmpresa") // written by administrators only
        m_stand->exec(QStringLiteral("UPDATE CSENHA SET SUPER_USUARIO = 1 WHERE NOME = 'JOAO'"));
    auto provider = testsupport::serverClass(m_stand->connection(), serverClass);
    TMvClientDataSet cds, detail;
    cds.setObjectName(QStringLiteral("cdsCadastro"));
    bindRegister(cds, *provider, table);
    // The detail dataset is bound as the nested dataset of the master's field, so its rows follow
    // the current master record and go out in the master's apply.
    if (!detailField.isEmpty())
        StandInServer::bindNested(detail, QStringLiteral("cdsDetalhe"), cds, detailField, detailTable);
    cds.setCommandText(QStringLiteral("SELECT * FROM ") + table);
    // OpenEmpty opens the dataset with no rows, ready for an append, without reading the table.
    cds.OpenEmpty();

    cds.append();
    fill(cds, master);
    cds.post();
    // CODIGO already has its value after post, before the apply, and the database queries below
    // find the saved row under that same value.
    const int code = cds.fieldByName(u"CODIGO").asInteger();
    if (!detailField.isEmpty()) {
        for (const char* name : {"primeiro", "segundo"}) {
            detail.append();
            detail.fieldByName(detailColumn).setAsString(QString::fromLatin1(name));
            detail.post();
        }
    }
    // The master and both details go in one applyUpdates call. Zero errors and no message shown to
    // the presenter mean the whole apply succeeded.
    QCOMPARE(cds.applyUpdates(0), 0);
    QCOMPARE(presenter.count(), 0);

    const QString column = stored.section(QLatin1Char('='), 0, 0);
    // The code is joined into the SQL with arg(), so this query reads back exactly the row just
    // saved.
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE CODIGO = %3").arg(column, table).arg(code)).toString(),
             stored.section(QLatin1Char('='), 1));
    if (!detailField.isEmpty()) {
        const QString details = QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = %3").arg(detailTable, linkColumn).arg(code);
        QCOMPARE(m_stand->scalar(details).toInt(), 2);

        // Read back by code, details included, then deleted with them.
        cds.close();
        // Reopening by code must also bring the two nested details, and removing the master must
        // take them out in the same apply, leaving the detail count at 0.
        QVERIFY(cds.SelectByInc(code));
        QCOMPARE(detail.recordCount(), 2);
        cds.remove();
        QCOMPARE(cds.applyUpdates(0), 0);
        QCOMPARE(m_stand->scalar(details).toInt(), 0);
    }
}

void TestSMCadastros::theCompanyIsWrittenByAdministratorsOnly()
{
    // JOAO is a user: he reads the company's row, and his session's writes are refused
    ScriptedPresenter presenter;
    // The row is captured as "NOME/ESTADO" text, with ESTADO coalesced to empty, so it can be
    // compared before and after the refused write.
    const QString antes = m_stand->scalar(QStringLiteral("SELECT NOME || '/' || coalesce(ESTADO, '') FROM TEMPRESA WHERE CODIGO = 1")).toString();
    QVERIFY(!antes.isEmpty());
    auto provider = testsupport::serverClass(m_stand->connection(), QStringLiteral("TSMEmpresa"));
    TMvClientDataSet cds;
    bindRegister(cds, *provider, QStringLiteral("TEMPRESA"));
    cds.setCommandText(QStringLiteral("SELECT * FROM TEMPRESA"));
    cds.open();
    QCOMPARE(cds.recordCount(), 1);
    QCOMPARE(cds.fieldByName(u"NOME").asString() + u'/' + cds.fieldByName(u"ESTADO").asString(), antes);
    cds.edit();
    cds.fieldByName(u"ESTADO").setAsString(QStringLiteral("AM"));
    cds.post();
    QString recusa;
    // The refusal may arrive either as an exception or as a message shown by the presenter. Both
    // are gathered into one text so the test does not depend on which way it comes.
    try {
        cds.applyUpdates(0);
    } catch (const mv::Exception& e) {
        recusa = e.message();
    }
    if (recusa.isEmpty() && presenter.count() > 0)
        recusa = presenter.last().text;
    QVERIFY2(recusa.contains(QStringLiteral("Somente usuários administradores podem alterar os dados desta área.")),
             qPrintable(recusa));
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT NOME || '/' || coalesce(ESTADO, '') FROM TEMPRESA WHERE CODIGO = 1")).toString(), antes);
    // The refused edit stays pending in the dataset, one change, rather than being dropped.
    QCOMPARE(cds.changeCount(), 1); // the change is kept for an administrator to save
}

// With the filter keeping MOTIVO_PARADA = 1, and NULL counted as 0 by coalesce, the key navigation
// must visit 2, 3 and 5 only. After 5 there is nothing left. From the last key, one step back
// lands on 3, skipping group 4.
void TestSMCadastros::stopReasonsNeverReachResourceGroups()
{
    // Seed: group 1, stop reasons 2 and 3; then a group 4 and a stop reason 5 with a null flag group 6.
    m_stand->exec(QStringLiteral("INSERT INTO TTP_MAQU (COD_EMPRESA, CODIGO, TIPO, MOTIVO_PARADA) VALUES "
                                 "(1, 4, 'SOLDA', 0), (1, 5, 'FALTA DE MATERIAL', 1), (1, 6, 'PINTURA', NULL)"));
    auto provider = testsupport::serverClass(m_stand->connection(), QStringLiteral("TSMMotivoParada"));
    TMvClientDataSet cds;
    bindRegister(cds, *provider, QStringLiteral("TTP_MAQU"));
    cds.setCommandText(QStringLiteral("select * from TTP_MAQU"));
    cds.setFilterText(QStringLiteral("(coalesce(MOTIVO_PARADA,0)=1)"));
    QList<int> visited;
    cds.keyFirst();
    // Three keyNext steps from the first: 2 to 3, 3 to 5, then past 5.
    for (int i = 0; i < 3; ++i) {
        visited << cds.fieldByName(u"CODIGO").asInteger();
        cds.keyNext();
    }
    QCOMPARE(visited, (QList<int>{2, 3, 5}));
    QVERIFY(cds.isEmpty()); // past the last stop reason: group 6 is never shown
    cds.keyLast();
    cds.keyPrior();
    QCOMPARE(cds.fieldByName(u"CODIGO").asInteger(), 3);
}

void TestSMCadastros::employeePasswordIsWriteOnly()
{
    m_stand->exec(QStringLiteral("INSERT INTO TFUNCION (COD_EMPRESA, CODIGO, NOME, INDENTIFICACAO, SENHA) "
                                 "VALUES (1, 5, 'ANA', '77', '1234')"));
    auto register_ = testsupport::serverClass(m_stand->connection(), QStringLiteral("TSMFuncionario"));
    TMvClientDataSet cds;
    bindRegister(cds, *register_, QStringLiteral("TFUNCION"));
    cds.setCommandText(QStringLiteral("SELECT * FROM TFUNCION"));
    // SelectByInc looks the record up by the CODIGO key set by bindRegister.
    QVERIFY(cds.SelectByInc(5));
    // Not even its register reads it back: it sees that one is set.
    QCOMPARE(cds.fieldByName(u"SENHA").asString(), srv::SecretMark);
    // Sent back unchanged it stays; a new one replaces it.
    cds.edit();
    // Only the name changes here. The password field goes back still holding the secret mark, and
    // the stored "1234" must survive that.
    cds.fieldByName(u"NOME").setAsString(u"ANA MARIA"_qs);
    cds.post();
    cds.applyUpdates(0);
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT SENHA FROM TFUNCION WHERE CODIGO = 5")).toString(), u"1234"_qs);
    cds.edit();
    cds.fieldByName(u"SENHA").setAsString(u"4321"_qs);
    cds.post();
    cds.applyUpdates(0);
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT SENHA FROM TFUNCION WHERE CODIGO = 5")).toString(), u"4321"_qs);

    // The general search provider of TSMSistema, queried for the password column by name, must
    // return it as null, so the password is never read back from anywhere.
    mv::data::DataSet search;
    search.setProvider(m_stand->serverClass().provider(QStringLiteral("dspPesquisa"))); // TSMSistema
    search.setCommandText(QStringLiteral("SELECT CODIGO, NOME, SENHA FROM TFUNCION WHERE CODIGO = 5"));
    search.open();
    QCOMPARE(search.fieldByName(u"NOME").asString(), u"ANA MARIA"_qs);
    QVERIFY(search.fieldByName(u"SENHA").isNull());
}

void TestSMCadastros::readOnlyProviders()
{
    // Two shifts, of which only 'NOITE' both contains "NO" and has CONTROLETURNO = 2; 'COMERCIAL'
    // fails both conditions, so exactly one row comes back.
    m_stand->exec(QStringLiteral("INSERT INTO TTURNOMQ (COD_EMPRESA, CODIGO, DESCRICAO, CONTROLETURNO) VALUES "
                                 "(1, 1, 'COMERCIAL', 1), (1, 3, 'NOITE', 2)"));
    auto funcionario = testsupport::serverClass(m_stand->connection(), QStringLiteral("TSMFuncionario"));
    mv::data::DataSet turnos;
    turnos.setProvider(funcionario->provider(QStringLiteral("dspPesquisaTurno")));
    turnos.setCommandText(QStringLiteral("SELECT CODIGO, DESCRICAO FROM TTURNOMQ WHERE DESCRICAO like '%NO%' and controleturno = 2"));
    turnos.open();
    QCOMPARE(turnos.recordCount(), 1);
    QCOMPARE(turnos.fieldByName(u"DESCRICAO").asString(), u"NOITE"_qs);

    // The general configuration is read here and written only by its own window.
    auto configuracao = testsupport::serverClass(m_stand->connection(), QStringLiteral("TSMConfiguracao"));
    // The dataset is opened with no command text of its own, and the provider's read gives exactly
    // one configuration row.
    mv::data::DataSet cfg;
    cfg.setProvider(configuracao->provider(QStringLiteral("dspCadastro")));
    cfg.open();
    QCOMPARE(cfg.recordCount(), 1);
    cfg.edit();
    cfg.fieldByName(u"EDITAR_SEQ_PROCESSO").setAsInteger(1);
    cfg.post();
    // The write is refused with an exception, and the stored flag stays 0.
    QVERIFY_THROWS_EXCEPTION(mv::Exception, cfg.applyUpdates(0));
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT EDITAR_SEQ_PROCESSO FROM TCFG_SER")).toInt(), 0);
}

QTEST_GUILESS_MAIN(TestSMCadastros)
#include "tst_smcadastros.moc"
