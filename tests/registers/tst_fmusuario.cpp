// The users' window end to end against the stand-in: what a user without administrator rights
// may see and change (also when his client is not this window), the administrator's own box, new
// users with and without access, the API key, and the department typed with a quote.

#include "ProgramLook.h"
#include "RecordWindows.h"
#include "RegistersStandIn.h"

#include "Field.h"
#include "ScriptedPresenter.h"
#include "UDMClient.h"
#include "UFMUsuario.h"
#include "UpperCaseLineEdit.h"
#include "uZarvikID.h"

#include <QApplication>
#include <QRegularExpression>
#include <QtTest>

using mv::data::DataSetState;

namespace {

const char* const kLinhas = R"(
    INSERT INTO TDEPARTAMENTO (COD_EMPRESA, CODIGO, NOME) VALUES (1, 3, 'O''REILLY'), (1, 4, 'VENDAS');
)";

// Caption expected on each of the two warnings shown when a user is created without access.
const QString kAviso = QStringLiteral("Aviso");

// Clicks five pixels in from the left at mid height so the editor takes the focus, then Ctrl+A
// selects any text already there, so the typed text replaces it instead of being appended. The
// editor must be shown and enabled, or the keys go elsewhere.
void digitar(QWidget* editor, const QString& texto)
{
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(5, editor->height() / 2));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, texto);
}

// Toggles a check box with a real mouse click near its left edge, so the box changes through the
// same path as a user's click and not through a setter.
void marcar(QAbstractButton* caixa)
{
    QTest::mouseClick(caixa, Qt::LeftButton, {}, QPoint(6, caixa->height() / 2));
}

} // namespace

class TestFMUsuario : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramLook> m_look;
    // Rebuilt in init and dropped in cleanup, so each test starts from the seed plus kLinhas and
    // no user created by one test is seen by the next.
    std::unique_ptr<RegistersStandIn> m_stand;

    QVariant db(const QString& sql) const { return m_stand->scalar(sql); }

    void entrarComoChefe()
    {
        StandInServer::logOutClient();
        m_stand->exec(u"INSERT INTO CSENHA (COD_EMPRESA, CODIGO, NOME, SENHA, SUPER_USUARIO, ACESSO_ZARVIK_MELVANE, INATIVO) "
                      "VALUES (1, 20, 'CHEFE', '%1', 1, 1, 0)"_qs.arg(StandInServer::passwordDigest(u"chefe"_qs)));
        m_stand->stand().logInClient(u"CHEFE"_qs, u"chefe"_qs);
    }

private Q_SLOTS:
    void initTestCase() { m_look = std::make_unique<ProgramLook>(); }
    void cleanupTestCase() { m_look.reset(); }
    void init() { m_stand = std::make_unique<RegistersStandIn>(QString::fromUtf8(kLinhas)); }
    void cleanup() { m_stand.reset(); }

    void semDireitosSoSeuRegistro()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMUsuario>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        // The window opens on the logged user's own row.
        QCOMPARE(f->cdsCadastro->fieldByName(u"NOME").asString(), StandInServer::kUser);
        QVERIFY(f->chkInativo->dataReadOnly() && f->chkAdministrador->dataReadOnly());
        // True only when each listed action is both hidden and disabled. It is checked again after
        // Editar and after Gravar, since a state change could show or enable an action again.
        const auto ocultas = [&] {
            for (QAction* a : {f->acnNovo, f->acnExcluir, f->acnAnterior, f->acnPosterior, f->acnUltimo, f->acnPesquisar, f->acnDuplicar})
                if (a->isVisible() || a->isEnabled())
                    return false;
            return true;
        };
        QVERIFY(ocultas());
        QVERIFY(f->acnAlterarSenha->isEnabled());
        // The function keys must not reach the hidden actions: no message shown and the data set
        // still in Browse prove that none of them ran.
        for (Qt::Key tecla : {Qt::Key_F2, Qt::Key_F4, Qt::Key_F7, Qt::Key_F8, Qt::Key_F5})
            QTest::keyClick(f.get(), tecla);
        QCOMPARE(presenter.count(), 0);
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Browse);
        f->acnEditar->trigger();
        QVERIFY(ocultas());
        // Changing the password is offered while browsing, not while the row is edited.
        QVERIFY(!f->acnAlterarSenha->isEnabled());
        // Typed in lower case; the saved name is compared in upper case below, so the editor
        // upper-cases what it receives.
        digitar(f->edtNomeCompleto, u"joao da silva"_qs);
        f->acnGravar->trigger();
        // On failure, the presenter's texts joined by '|' show what the window said.
        QVERIFY2(!f->GravacaoFalhou(), qPrintable(presenter.texts().join(u'|')));
        QVERIFY(ocultas());
        // the logged user's row follows his own save
        QCOMPARE(DMClient->cdsCSENHA_LOGADO->fieldByName(u"NOME_COMPLETO").asString(), u"JOAO DA SILVA"_qs);

        // past the window: the server gives no other row and takes no right
        f->cdsCadastro->close();
        // Points the window's data set at the whole table, so a count of 1 shows that the server
        // itself gives back only the logged user's row.
        f->cdsCadastro->setCommandText(u"select * from CSENHA"_qs);
        f->cdsCadastro->setPacketRecords(-1);
        f->cdsCadastro->open();
        QCOMPARE(f->cdsCadastro->recordCount(), 1);
        f->cdsCadastro->edit();
        // Sets the administrator flag in the data set directly, past the read-only check box. The
        // save must fail with the server's message, and the stored flag must stay 0, with null
        // counted as 0 by coalesce.
        f->cdsCadastro->fieldByName(u"SUPER_USUARIO").setAsInteger(1);
        f->acnGravar->trigger();
        QVERIFY(f->GravacaoFalhou());
        QVERIFY2(presenter.last().text.contains(u"Somente usuários administradores podem alterar estes dados."_qs),
                 qPrintable(presenter.last().text));
        QCOMPARE(db(u"SELECT coalesce(SUPER_USUARIO, 0) FROM CSENHA WHERE CODIGO = 10"_qs).toInt(), 0);
        // Drops the refused change before the window goes out of scope.
        f->Cancelar();
    }

    // As administrator, user 20 may not clear his own flag: the box is read-only on his own row
    // and editable on user 10's row and on a new row. The password editors are enabled only while
    // the new row is being inserted.
    void administradorNaoTiraOProprio()
    {
        entrarComoChefe();
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMUsuario>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QCOMPARE(f->cdsCadastro->fieldByName(u"CODIGO").asInteger(), 20);
        QVERIFY(f->chkAdministrador->dataReadOnly());
        // SelectByInc returns true here because user 10 exists in the seed.
        QVERIFY(f->cdsCadastro->SelectByInc(10));
        QVERIFY(!f->chkAdministrador->dataReadOnly());
        f->acnNovo->trigger();
        QVERIFY(!f->chkAdministrador->dataReadOnly());
        QVERIFY(f->edtSenha->isEnabled() && f->edtConfirmacao->isEnabled());
        f->Cancelar();
        QVERIFY(!f->edtSenha->isEnabled());
    }

    // Creates a user with access and a password. The password is kept in upper case and its digest
    // is stored. The change-password column is set to 1, and the new user can then log in.
    void novoUsuarioComAcessoEntra()
    {
        entrarComoChefe();
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMUsuario>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        f->acnNovo->trigger();
        digitar(f->edtNome, u"novo"_qs);
        marcar(f->chkAcesso);
        digitar(f->edtSenha, u"senha1"_qs);
        // The password editor upper-cases too, so the digest compared below is of the upper-case
        // text.
        QCOMPARE(f->edtSenha->text(), u"SENHA1"_qs);
        digitar(f->edtConfirmacao, u"senha1"_qs);
        f->acnGravar->trigger();
        QVERIFY2(!f->GravacaoFalhou(), qPrintable(presenter.texts().join(u'|')));
        QCOMPARE(db(u"SELECT SENHA FROM CSENHA WHERE NOME = 'NOVO'"_qs).toString(), StandInServer::passwordDigest(u"SENHA1"_qs));
        QCOMPARE(db(u"SELECT TROCA_SENHA_LOGIN FROM CSENHA WHERE NOME = 'NOVO'"_qs).toInt(), 1);
        QVERIFY(!f->edtSenha->isEnabled());
        // The window is destroyed before the client it uses is logged out.
        f.reset();
        StandInServer::logOutClient();
        // The login is given the lower-case text and still succeeds against the digest of the
        // upper-case one.
        m_stand->stand().logInClient(u"NOVO"_qs, u"senha1"_qs);
        // A client module exists again only if that login went through.
        QVERIFY(DMClient);
        QCOMPARE(DMClient->cdsCSENHA_LOGADO->fieldByName(u"NOME").asString(), u"NOVO"_qs);
    }

    // Each row names a password, its confirmation and the one message the refused save must show.
    // The rows cover a mismatch, no password at all, and a password of only spaces, which is
    // refused like an empty one.
    void novoUsuarioRecusado_data()
    {
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("confirmacao");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("diferentes") << u"abc"_qs << u"abd"_qs << u"As senhas estão diferentes. Por favor informe a senha corretamente."_qs;
        QTest::newRow("vazia") << QString() << u"abc"_qs
                               << u"É necessário que os campos obrigatórios estejam preenchidos para criar um novo registro."_qs;
        QTest::newRow("brancos") << u"   "_qs << u"   "_qs
                                 << u"É necessário que os campos obrigatórios estejam preenchidos para criar um novo registro."_qs;
    }
    // A refused save must keep the row in Insert and write nothing: no row named OUTRO reaches the
    // database.
    void novoUsuarioRecusado()
    {
        QFETCH(QString, senha);
        QFETCH(QString, confirmacao);
        QFETCH(QString, mensagem);
        entrarComoChefe();
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMUsuario>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        f->acnNovo->trigger();
        digitar(f->edtNome, u"outro"_qs);
        marcar(f->chkAcesso);
        // An empty password leaves its editor untouched instead of typing nothing into it.
        if (!senha.isEmpty())
            digitar(f->edtSenha, senha);
        digitar(f->edtConfirmacao, confirmacao);
        f->acnGravar->trigger();
        QVERIFY(f->GravacaoFalhou());
        QCOMPARE(presenter.last().text, mensagem);
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Insert);
        QCOMPARE(db(u"SELECT count(*) FROM CSENHA WHERE NOME = 'OUTRO'"_qs).toInt(), 0);
        f->Cancelar();
    }

    // Without access, both a common user and a would-be administrator are saved, each with two
    // warnings in this order. For the administrator, the first warning says the flag is dropped.
    void novoUsuarioSemAcesso_data()
    {
        QTest::addColumn<bool>("administrador");
        QTest::addColumn<QStringList>("avisos");
        QTest::newRow("comum") << false
                               << QStringList{u"O usuário não tem mais acesso ao Zarvik Melvane."_qs,
                                              u"Você criou um usuário sem acesso ao Zarvik Melvane."_qs};
        QTest::newRow("administrador") << true
                                       << QStringList{u"Para ser um usuário administrador é necessário ter acesso ao Zarvik Melvane, o "
                                                      "usuário não terá mais acesso administrador."_qs,
                                                      u"Você criou um usuário sem acesso ao Zarvik Melvane."_qs};
    }
    // The access box is never marked here. The save succeeds, but the stored row has an empty
    // password, no administrator flag and no access. Coalesce turns nulls into '' and 0 because a
    // null operand makes the whole || concatenation null, so the expected text is "/0/0".
    void novoUsuarioSemAcesso()
    {
        QFETCH(bool, administrador);
        QFETCH(QStringList, avisos);
        entrarComoChefe();
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMUsuario>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        f->acnNovo->trigger();
        digitar(f->edtNome, u"sem acesso"_qs);
        if (administrador)
            marcar(f->chkAdministrador);
        digitar(f->edtSenha, u"x1"_qs);
        digitar(f->edtConfirmacao, u"x1"_qs);
        f->acnGravar->trigger();
        QVERIFY2(!f->GravacaoFalhou(), qPrintable(presenter.texts().join(u'|')));
        QCOMPARE(presenter.texts(), avisos);
        QCOMPARE(presenter.captions(), (QStringList{kAviso, kAviso}));
        QCOMPARE(db(u"SELECT coalesce(SENHA, '') || '/' || coalesce(SUPER_USUARIO, 0) || '/' || ACESSO_ZARVIK_MELVANE FROM CSENHA "
                    "WHERE NOME = 'SEM ACESSO'"_qs).toString(),
                 u"/0/0"_qs);
    }

    // Tests the default user's API key. The button draws a 15-character key of digits and the
    // letters A to V, X and Z, and this first draw asks nothing. The row then saves without
    // Editar, so the draw itself put the row into editing. A second draw asks first, and No keeps
    // the old key.
    void chaveApi()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMUsuario>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        f->edtChaveApi->button()->click();
        QCOMPARE(presenter.count(), 0);
        const QString chave = f->cdsCadastro->fieldByName(u"CHAVE_API").asString();
        QVERIFY2(QRegularExpression(u"^[0-9A-VXZ]{15}$"_qs).match(chave).hasMatch(), qPrintable(chave));
        f->acnGravar->trigger();
        QVERIFY(!f->GravacaoFalhou());
        QCOMPARE(db(u"SELECT CHAVE_API FROM CSENHA WHERE CODIGO = 10"_qs).toString(), chave);
        // The queued No answers the question that the next click asks.
        presenter.enqueue(mrNo);
        f->edtChaveApi->button()->click();
        QCOMPARE(presenter.last().text, u"Deseja gerar uma nova chave para este usuário? "_qs);
        QCOMPARE(f->cdsCadastro->fieldByName(u"CHAVE_API").asString(), chave);
        // the key is drawn anew each time
        QSet<QString> chaves;
        // 200 keys from the generator must all differ, so the set must reach size 200.
        for (int i = 0; i < 200; ++i)
            chaves.insert(GerarChaveAPI());
        QCOMPARE(chaves.size(), 200);
    }

    // The department is written to the database before the window opens, so the window reads it
    // with the row. A save that changes only the e-mail must leave code 4 stored.
    void departamentoMantido()
    {
        ScriptedPresenter presenter;
        m_stand->exec(u"UPDATE CSENHA SET COD_DEPARTAMENTO = 4, DEPARTAMENTO = 'VENDAS' WHERE CODIGO = 10"_qs);
        auto f = abrirJanela<TFMUsuario>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        // a save that does not touch the department keeps it
        f->acnEditar->trigger();
        digitar(f->edtEmail, u"joao@exemplo"_qs);
        f->acnGravar->trigger();
        QVERIFY(!f->GravacaoFalhou());
        QCOMPARE(db(u"SELECT COD_DEPARTAMENTO FROM CSENHA WHERE CODIGO = 10"_qs).toInt(), 4);
    }
};

QTEST_MAIN(TestFMUsuario)
#include "tst_fmusuario.moc"
