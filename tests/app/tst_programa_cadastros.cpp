// The whole program against a stand-in holding the demo database: the administrator logs in,
// opens "Motivos de Parada" from the menu tree, creates and saves a stop reason and finds it
// again by searching, then opens an employee whose attachment the attachments tab lists.

#include "../shell/ShellStandIn.h"

#include "DBEdit.h"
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
#include "UFMMotivoParada.h"
#include "UFMPesquisaBasica.h"
#include "UFMUsuario.h"
#include "UpperCaseLineEdit.h"
#include "URegistroCadastros.h"
#include "Zarvik.Melvane.Anexo.h"
#include "ZarvikMelvane.h"

#include <QListWidget>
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

} // namespace

class TestProgramaCadastros : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        RegistrarUnidades();
        RegistrarCadastros();
    }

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
        shelltest::whenModal([](QWidget* w) {
            auto* login = qobject_cast<TFMLogin*>(w);
            QVERIFY(login);
            QTest::keyClicks(login->edtSenha, kSenhaAdmin);
            QTest::keyClick(login->edtSenha, Qt::Key_Return);
        });
        int codigo = -1;
        int linhas = -1;
        QString nome;
        bool somenteLeitura = false;
        shelltest::whenMainWindowShown([&](TFMMainMenu* principal) {
            QTest::qWait(700); // the one-shot check after the start runs meanwhile
            // the pointer over the card shows its callout; a click on it opens the window
            QTest::mouseMove(principal->grpUsuario, principal->grpUsuario->rect().center());
            QEvent entrada(QEvent::Enter);
            QCoreApplication::sendEvent(principal->grpUsuario, &entrada);
            QTest::mouseClick(principal->lblUsuarioEmailCallout, Qt::LeftButton);
            if (auto* usuarios = janelaAtiva<TFMUsuario>(*principal)) {
                codigo = usuarios->cdsCadastro->fieldByName(u"CODIGO").asInteger();
                linhas = usuarios->cdsCadastro->recordCount();
                nome = usuarios->edtNome->text();
                somenteLeitura = usuarios->chkAdministrador->dataReadOnly(); // his own box
            }
            principal->close();
        });
        QCOMPARE(ExecutarInicio(*qApp, FabricasPadrao()), 0);
        QCOMPARE(codigo, 1);
        QCOMPARE(linhas, 1);
        QCOMPARE(nome, QStringLiteral("ADMIN"));
        QVERIFY(somenteLeitura);
    }
};

QTEST_MAIN(TestProgramaCadastros)
#include "tst_programa_cadastros.moc"
