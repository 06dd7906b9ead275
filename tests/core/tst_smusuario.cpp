// The user's own server calls end to end: the password change and its rights, the skin stored
// in the user's row, the users register read by code, and the check of resource groups without
// a resource that the main window runs after the login.

#include "Exceptions.h"
#include "Field.h"
#include "ServerCalls.h"
#include "StandInServer.h"
#include "Zarvik.Melvane.ClientDataSet.h"

#include <QTest>

using testsupport::call;
using testsupport::connectAs;

namespace {

// Builds one INSERT for the users this suite adds: MARIA (code 11, password "velha", not an
// administrator), CHEFE (code 12, password "chefe", administrator) and VISITA (code 13, password
// "visita", access 0). All belong to company 1 and are active, and each password is stored as its
// passwordDigest.
QString users()
{
    // %1 is the code, %2 and %3 the name and digest, %4 SUPER_USUARIO and %5
    // ACESSO_ZARVIK_MELVANE; the chained arg calls fill them in that order.
    const QString row = QStringLiteral("(1, %1, '%2', '%3', %4, %5, 0)");
    return QStringLiteral("INSERT INTO CSENHA (COD_EMPRESA, CODIGO, NOME, SENHA, SUPER_USUARIO, ACESSO_ZARVIK_MELVANE, INATIVO) VALUES ")
           + QStringList{row.arg(11).arg(QStringLiteral("MARIA"), StandInServer::passwordDigest(QStringLiteral("velha"))).arg(0).arg(1),
                         row.arg(12).arg(QStringLiteral("CHEFE"), StandInServer::passwordDigest(QStringLiteral("chefe"))).arg(1).arg(1),
                         row.arg(13).arg(QStringLiteral("VISITA"), StandInServer::passwordDigest(QStringLiteral("visita"))).arg(0).arg(0)}
                 .join(QLatin1Char(','))
           + QLatin1Char(';');
}

const QString kDefinirSenha = QStringLiteral("TSMUsuario.DefinirSenha");

} // namespace

class TestSMUsuario : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every test slot, and every data row, gets a freshly seeded server, so a password or skin
    // changed in one never reaches the next.
    void init() { m_stand = std::make_unique<StandInServer>(QStringLiteral("TSMUsuario"), users(), StandInServer::Setup()); }
    void cleanup() { m_stand.reset(); }

    void ownPasswordChangesTheLogin();
    void passwordRights_data();
    void passwordRights();
    void skinGoesToTheSessionUsersRow();
    void usersRegisterHidesPasswords();
    void groupsWithoutResource_data();
    void groupsWithoutResource();

private:
    // Looks the digest up by exact NOME, so names must be passed in upper case as they are stored.
    QString password(const char* user) const
    {
        return m_stand->scalar(QStringLiteral("SELECT SENHA FROM CSENHA WHERE NOME = '%1'").arg(QString::fromLatin1(user))).toString();
    }
    std::unique_ptr<StandInServer> m_stand;
};

// A user may change his own password. Name and password may come in any case, and the row ends up
// holding the digest of the lower-cased password: "NOVA1" is stored as the digest of "nova1". From
// then on the old password is refused and the new one logs in.
void TestSMUsuario::ownPasswordChangesTheLogin()
{
    auto maria = connectAs(*m_stand, QStringLiteral("MARIA"), QStringLiteral("velha"));
    call(*maria, kDefinirSenha, {{"pNomeUsuario", QStringLiteral("maria")}, {"pNovaSenha", QStringLiteral("NOVA1")}});
    QCOMPARE(password("MARIA"), StandInServer::passwordDigest(QStringLiteral("nova1")));
    maria->close();
    QVERIFY_THROWS_EXCEPTION(mv::Exception, connectAs(*m_stand, QStringLiteral("MARIA"), QStringLiteral("velha")));
    QVERIFY(connectAs(*m_stand, QStringLiteral("MARIA"), QStringLiteral("nova1"))->connected());
}

// Each row pairs a caller with a target and expects either acceptance or the server's exact
// refusal text.
void TestSMUsuario::passwordRights_data()
{
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("refusal"); // empty: accepted

    QTest::newRow("another user's, not an administrator")
        << "MARIA" << "JOAO" << "X" << "Somente administradores podem alterar a senha de outro usuário.";
    QTest::newRow("another user's, by an administrator") << "CHEFE" << "MARIA" << "X" << "";
    QTest::newRow("a user that does not exist") << "CHEFE" << "NINGUEM" << "X" << "Usuário NINGUEM não encontrado.";
    // Two blanks are refused like an empty password.
    QTest::newRow("an empty password") << "MARIA" << "MARIA" << "  " << "A nova senha não pode ser vazia.";
    // VISITA has ACESSO_ZARVIK_MELVANE 0, so he cannot change even his own password.
    QTest::newRow("a session without access") << "VISITA" << "VISITA" << "X" << "Acesso negado para o usuário VISITA.";
}

void TestSMUsuario::passwordRights()
{
    QFETCH(QString, caller);
    QFETCH(QString, target);
    QFETCH(QString, newPassword);
    QFETCH(QString, refusal);
    // Both digests are joined before the call, so a refused row can show that neither MARIA's nor
    // JOAO's password moved.
    const QString before = password("MARIA") + password("JOAO");
    // Only MARIA's password differs from her name; CHEFE and VISITA log in with their lower-cased
    // names.
    auto c = connectAs(*m_stand, caller, caller == u"MARIA" ? QStringLiteral("velha") : caller.toLower());
    try {
        call(*c, kDefinirSenha, {{"pNomeUsuario", target}, {"pNovaSenha", newPassword}});
        QVERIFY2(refusal.isEmpty(), "the server accepted a call it must refuse");
        QCOMPARE(password(target.toLatin1().constData()), StandInServer::passwordDigest(newPassword));
    } catch (const mv::ERemoteError& e) {
        QCOMPARE(e.serverMessage(), refusal);
        QCOMPARE(password("MARIA") + password("JOAO"), before);
    }
}

// The server's own connection acts as JOAO. It may store his skin name in the MAC column of his
// own row, but a call naming MARIA is refused and changes neither row.
void TestSMUsuario::skinGoesToTheSessionUsersRow()
{
    mv::net::SqlConnection& joao = m_stand->connection();
    call(joao, QStringLiteral("TSMSistema.ChangeSkin"), {{"pNomeUsuario", QStringLiteral("JOAO")}, {"pSkinName", QStringLiteral("Office2010Blue")}});
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT MAC FROM CSENHA WHERE NOME = 'JOAO'")).toString(), u"Office2010Blue"_qs);

    QVERIFY_THROWS_EXCEPTION(mv::ERemoteError, call(joao, QStringLiteral("TSMSistema.ChangeSkin"),
                                                    {{"pNomeUsuario", QStringLiteral("MARIA")}, {"pSkinName", QStringLiteral("Black")}}));
    QVERIFY(m_stand->scalar(QStringLiteral("SELECT MAC FROM CSENHA WHERE NOME = 'MARIA'")).isNull());
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT MAC FROM CSENHA WHERE NOME = 'JOAO'")).toString(), u"Office2010Blue"_qs);
}

void TestSMUsuario::usersRegisterHidesPasswords()
{
    TMvClientDataSet cds;
    // The bound session is JOAO's, whose row is code 10.
    m_stand->bind(cds, QStringLiteral("dspCadastro"), QStringLiteral("CSENHA"));
    // a user who is not an administrator reaches only his own row, never with its password
    QVERIFY(!cds.SelectByInc(11));
    QVERIFY(cds.SelectByInc(10));
    QCOMPARE(cds.fieldByName(u"NOME").asString(), u"JOAO"_qs);
    QVERIFY(cds.fieldByName(u"SENHA").isNull());
    cds.edit();
    cds.fieldByName(u"NOME_COMPLETO").setAsString(QStringLiteral("JOAO DA SILVA"));
    cds.post();
    // A plain field of his own row is applied with a result of 0 and reaches the table.
    QCOMPARE(cds.applyUpdates(0), 0);
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT NOME_COMPLETO FROM CSENHA WHERE CODIGO = 10")).toString(), u"JOAO DA SILVA"_qs);
    // and never his rights
    cds.edit();
    cds.fieldByName(u"SUPER_USUARIO").setAsInteger(1);
    cds.post();
    // Raising his own SUPER_USUARIO makes applyUpdates throw, and the column keeps 0; coalesce
    // reads a NULL there as 0.
    QVERIFY_THROWS_EXCEPTION(mv::Exception, cds.applyUpdates(0));
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT coalesce(SUPER_USUARIO, 0) FROM CSENHA WHERE CODIGO = 10")).toInt(), 0);
}

void TestSMUsuario::groupsWithoutResource_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("expected");

    // Seed: group 1 (outsourced services) and the stop reasons 2 and 3, none with machines.
    QTest::newRow("only the seed's rows") << "" << "";
    // Group 4 has an active machine, so it is left out. Groups 5 and 7 are listed even though 5
    // has a NULL MOTIVO_PARADA and 7 a NULL INATIVO, while the inactive group 6 is skipped. The
    // names are joined with '|' in code order: SOLDA|CORTE.
    QTest::newRow("groups with and without machines")
        << "INSERT INTO TTP_MAQU (COD_EMPRESA, CODIGO, TIPO, INATIVO, MOTIVO_PARADA) VALUES "
           "(1, 4, 'TORNEAMENTO', 0, 0), (1, 5, 'SOLDA', 0, NULL), (1, 6, 'PINTURA', 1, 0), (1, 7, 'CORTE', NULL, 0);"
           "INSERT INTO TMAQUINA (COD_EMPRESA, CODIGO, NOME, COD_TP_MAQUINA, INATIVO) VALUES (1, 1, 'TORNO', 4, 0);"
        << "SOLDA|CORTE";
    // A machine with INATIVO 1 does not count as a resource, so group 4 is reported.
    QTest::newRow("a group whose machines are all inactive")
        << "INSERT INTO TTP_MAQU (COD_EMPRESA, CODIGO, TIPO, INATIVO, MOTIVO_PARADA) VALUES (1, 4, 'TORNEAMENTO', 0, 0);"
           "INSERT INTO TMAQUINA (COD_EMPRESA, CODIGO, NOME, COD_TP_MAQUINA, INATIVO) VALUES (1, 1, 'TORNO', 4, 1);"
        << "TORNEAMENTO";
}

void TestSMUsuario::groupsWithoutResource()
{
    QFETCH(QString, fixture);
    QFETCH(QString, expected);
    if (!fixture.isEmpty())
        m_stand->exec(fixture);
    auto m = call(m_stand->connection(), QStringLiteral("TSMGrupoRecurso.VerificarMaquinaVinculada"), {});
    QCOMPARE(m->GetReturnParamAsString(), expected);
}

QTEST_GUILESS_MAIN(TestSMUsuario)
#include "tst_smusuario.moc"
