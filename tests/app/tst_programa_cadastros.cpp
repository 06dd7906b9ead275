// The whole program against a stand-in holding the demo database: the administrator logs in,
// opens "Motivos de Parada" from the menu tree, creates and saves a stop reason and finds it
// again by searching, then opens an employee whose attachment the attachments tab lists; the
// user's card opens the users window on his own record, where he changes his own password and
// goes on working.

#include "../shell/ShellStandIn.h"

#include "CalloutPopup.h"
#include "DBCheckBox.h"
#include "DBEdit.h"
#include "Exceptions.h"
#include "DataSet.h"
#include "Field.h"
#include "FindTreeView.h"
#include "MdiArea.h"
#include "NavPane.h"
#include "ProgramaDemo.h"
#include "ScriptedPresenter.h"
#include "UDMClient.h"
#include "UFMFuncionario.h"
#include "UFMLogin.h"
#include "UFMMainMenu.h"
#include "UFMAlterarSenha.h"
#include "UFMMotivoParada.h"
#include "UFMPesquisaBasica.h"
#include "UFMUsuario.h"
#include "UpperCaseLineEdit.h"
#include "URegistroCadastros.h"
#include "Zarvik.Melvane.Anexo.h"
#include "ZarvikMelvane.h"

#include <QListWidget>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using programatest::abrirPeloMenu;
using programatest::kSenhaAdmin;
using programatest::linhasDemo;

namespace {

template <class T>
T* janelaAtiva(TFMMainMenu& principal)
{
    return qobject_cast<T*>(principal.MDIManager->activeForm());
}

// Answers the next search dialog: searches `texto` and confirms the first row found.
void pesquisarEConfirmar(const QString& texto, int* linhas)
{
    shelltest::whenModal([texto, linhas](QWidget* w) {
        auto* d = qobject_cast<TFMPesquisaBasica*>(w);
        if (!d)
            return;
        // search by name, not by the code the list starts on
        for (int i = 0; i < d->lbxCamposPesquisa->count(); ++i)
            if (d->lbxCamposPesquisa->item(i)->text().startsWith(QLatin1String("Nome")))
                d->lbxCamposPesquisa->setCurrentRow(i);
        d->edtPesquisa->setText(texto);
        d->acnPesquisar->trigger();
        *linhas = d->Pesquisa().GetTotalRegistros();
        d->acnOk->trigger();
        if (d->isVisible())
            d->reject(); // nothing to confirm: the test fails on the row count, it does not hang
    });
}

// The login as the user makes it: the password typed into the login window, then Enter.
void entrarComo(const QString& senha)
{
    shelltest::whenModal([senha](QWidget* w) {
        auto* login = qobject_cast<TFMLogin*>(w);
        QVERIFY(login);
        QTest::keyClicks(login->edtSenha, senha);
        QTest::keyClick(login->edtSenha, Qt::Key_Return);
    });
}

// The user's card under the user box, then a click on its e-mail: the users window opens.
TFMUsuario* abrirPeloCartao(TFMMainMenu& principal)
{
    QEvent entrada(QEvent::Enter);
    QCoreApplication::sendEvent(principal.grpUsuario, &entrada);
    if (!principal.CalloutPopup->isVisible())
        return nullptr;
    QTest::mouseClick(principal.lblUsuarioEmailCallout, Qt::LeftButton);
    return janelaAtiva<TFMUsuario>(principal);
}

} // namespace

class TestProgramaCadastros : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        RegistrarUnidades();
        RegistrarCadastros();
        // as main() links the users window to the shell's password dialog
        TFMUsuario::AbrirAlterarSenha = [](QWidget* dono, const QString& nome, const QString& atual, const QString& digest) {
            TFMAlterarSenha dialogo(dono, nome, atual, digest);
            dialogo.exec();
        };
    }
    void cleanupTestCase() { TFMUsuario::AbrirAlterarSenha = nullptr; }

    void aStopReasonAndAnEmployeeFromTheMenu()
    {
        shelltest::ShellStandIn stand(linhasDemo());
        stand.writeClientConfig(StandInServer::kCustomerKey, QStringLiteral("ADMIN"));
        ScriptedPresenter presenter;

        shelltest::whenModal([](QWidget* w) {
            auto* login = qobject_cast<TFMLogin*>(w);
            QVERIFY(login);
            QTest::keyClicks(login->edtSenha, kSenhaAdmin);
            QTest::keyClick(login->edtSenha, Qt::Key_Return);
        });

        struct Visto {
            bool motivoAberto = false;
            int codigoNovo = -1;
            int achados = -1;
            int codigoAchado = -1;
            QString funcionario;
            int anexos = -1;
            QString arquivo;
        } visto;

        shelltest::whenMainWindowShown([&](TFMMainMenu* principal) {
            QTest::qWait(700); // the one-shot check after the start runs meanwhile

            // a stop reason, created and saved
            QVERIFY(abrirPeloMenu(*principal, QStringLiteral("Motivos de Parada")));
            auto* motivo = janelaAtiva<TFMMotivoParada>(*principal);
            visto.motivoAberto = motivo != nullptr;
            if (!motivo) {
                principal->close();
                return;
            }
            motivo->acnNovo->trigger();
            auto* tipo = motivo->findChild<mv::DBEdit*>(QStringLiteral("edtTipo"));
            QVERIFY(tipo);
            QTest::keyClicks(tipo, QStringLiteral("troca de ferramenta e2e"));
            motivo->acnGravar->trigger();
            visto.codigoNovo = motivo->cdsCadastro->fieldByName(u"CODIGO").asInteger();

            // found again through the search, after moving elsewhere
            motivo->acnNovo->trigger();
            motivo->acnCancelar->trigger();
            pesquisarEConfirmar(QStringLiteral("FERRAMENTA E2E"), &visto.achados);
            motivo->acnPesquisar->trigger();
            visto.codigoAchado = motivo->cdsCadastro->fieldByName(u"CODIGO").asInteger();

            // an employee whose attachment the attachments tab lists
            QVERIFY(abrirPeloMenu(*principal, QStringLiteral("Funcionários")));
            auto* funcionario = janelaAtiva<TFMFuncionario>(*principal);
            if (funcionario) {
                int achados = -1;
                pesquisarEConfirmar(QStringLiteral("ALFA"), &achados);
                funcionario->acnPesquisar->trigger();
                visto.funcionario = funcionario->cdsCadastro->fieldByName(u"NOME").asString();
                visto.anexos = funcionario->cdsTFUNCION_ANEXO->recordCount();
                if (visto.anexos > 0)
                    visto.arquivo = funcionario->cdsTFUNCION_ANEXO->fieldByName(u"NOME_ARQUIVO").asString();
            }
            principal->close();
        });

        QCOMPARE(ExecutarInicio(*qApp, FabricasPadrao()), 0);
        QVERIFY(visto.motivoAberto);
        QVERIFY(visto.codigoNovo > 0);
        QCOMPARE(stand.scalar(QStringLiteral("SELECT TIPO || '/' || MOTIVO_PARADA FROM TTP_MAQU WHERE CODIGO = %1")
                                  .arg(visto.codigoNovo))
                     .toString(),
                 QStringLiteral("TROCA DE FERRAMENTA E2E/1"));
        QCOMPARE(visto.achados, 1);
        QCOMPARE(visto.codigoAchado, visto.codigoNovo);
        QCOMPARE(visto.funcionario, QStringLiteral("OPERADOR ALFA"));
        QCOMPARE(visto.anexos, 1);
        QCOMPARE(visto.arquivo, QStringLiteral("certificado.txt"));
        QVERIFY2(presenter.count() == 0, qPrintable(presenter.count() ? presenter.last().text : QString()));
        QVERIFY(!DMClient);
        QCOMPARE(stand.logins(QStringLiteral("ADMIN")), 1);
    }

    void theUsersCardOpensTheUsersWindow()
    {
        shelltest::ShellStandIn stand(linhasDemo());
        stand.writeClientConfig(StandInServer::kCustomerKey, QStringLiteral("ADMIN"));
        ScriptedPresenter presenter;
        entrarComo(kSenhaAdmin);
        int codigo = -1;
        int linhas = -1;
        bool somenteLeitura = false;
        QString titulo;
        shelltest::whenMainWindowShown([&](TFMMainMenu* principal) {
            QTest::qWait(700);
            if (TFMUsuario* usuarios = abrirPeloCartao(*principal)) {
                titulo = usuarios->windowTitle();
                codigo = usuarios->cdsCadastro->fieldByName(u"CODIGO").asInteger();
                linhas = usuarios->cdsCadastro->recordCount();
                somenteLeitura = usuarios->chkAdministrador->dataReadOnly(); // his own box
            }
            principal->close();
        });
        QCOMPARE(ExecutarInicio(*qApp, FabricasPadrao()), 0);
        QCOMPARE(titulo, QStringLiteral("Usuários"));
        QCOMPARE(codigo, stand.scalar(QStringLiteral("SELECT CODIGO FROM CSENHA WHERE NOME = 'ADMIN'")).toInt());
        QCOMPARE(linhas, 1);
        QVERIFY(somenteLeitura);
        QVERIFY2(presenter.count() == 0, qPrintable(presenter.count() ? presenter.last().text : QString()));
    }

    void aUserWhoChangesHisOwnPasswordGoesOnWorking()
    {
        shelltest::ShellStandIn stand(linhasDemo());
        stand.writeClientConfig(StandInServer::kCustomerKey, QStringLiteral("ADMIN"));
        ScriptedPresenter presenter;
        entrarComo(kSenhaAdmin);
        const QString nova = QStringLiteral("outra-senha-9");
        struct Visto {
            bool dialogo = false;
            QString foco;
            int motivos = -1;
            bool usuarioLido = false;
        } visto;
        shelltest::whenMainWindowShown([&](TFMMainMenu* principal) {
            QTest::qWait(700);
            TFMUsuario* usuarios = abrirPeloCartao(*principal);
            auto* botao = principal->RibbonWidget->findChild<QToolButton*>(QStringLiteral("btnAlterarSenha"));
            if (!usuarios || !botao || !botao->isVisible() || !botao->isEnabled()) {
                principal->close();
                return;
            }
            // the dialog: the current password, the new one twice, each typed where the keyboard is
            shelltest::whenModal([&](QWidget* w) {
                auto* d = qobject_cast<TFMAlterarSenha*>(w);
                visto.dialogo = d != nullptr;
                if (!d)
                    return;
                QTest::qWaitFor([d] { return d->isAncestorOf(QApplication::focusWidget()); }, 2000);
                if (QWidget* f = QApplication::focusWidget())
                    visto.foco = f->objectName();
                QTest::keyClicks(d->edtSenhaAtual, kSenhaAdmin);
                QTest::keyClicks(d->edtNovaSenha, nova);
                QTest::keyClicks(d->edtConfirmacao, nova);
                QTest::mouseClick(d->btnOk, Qt::LeftButton);
                if (d->isVisible())
                    d->reject();
            });
            QTest::mouseClick(botao, Qt::LeftButton);

            // the same program goes on: another window reads its rows, the users window its own
            QVERIFY(abrirPeloMenu(*principal, QStringLiteral("Motivos de Parada")));
            if (auto* motivo = janelaAtiva<TFMMotivoParada>(*principal)) {
                motivo->acnUltimo->trigger();
                visto.motivos = motivo->cdsCadastro->active() ? motivo->cdsCadastro->recordCount() : -1;
            }
            usuarios->acnAtualizar->trigger();
            visto.usuarioLido = usuarios->cdsCadastro->fieldByName(u"NOME").asString() == QLatin1String("ADMIN");
            principal->close();
        });
        QCOMPARE(ExecutarInicio(*qApp, FabricasPadrao()), 0);
        QVERIFY(visto.dialogo);
        QCOMPARE(visto.foco, QStringLiteral("edtSenhaAtual"));
        QCOMPARE(presenter.texts(), QStringList{QStringLiteral("Senha alterada com sucesso!")});
        QVERIFY(visto.motivos > 0);
        QVERIFY(visto.usuarioLido);
        QVERIFY(!DMClient);

        // the old password no longer logs in; the new one does
        QVERIFY_THROWS_EXCEPTION(mv::Exception, CriarDMClient(StandInServer::kCustomerKey, QStringLiteral("ADMIN"), kSenhaAdmin));
        QVERIFY(!DMClient);
        CriarDMClient(StandInServer::kCustomerKey, QStringLiteral("ADMIN"), nova);
        QVERIFY(DMClient);
        DestruirDMClient();
    }
};

QTEST_MAIN(TestProgramaCadastros)
#include "tst_programa_cadastros.moc"
