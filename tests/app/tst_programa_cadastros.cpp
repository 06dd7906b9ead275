// The whole program against a stand-in holding the demo database: the administrator logs in,
// opens "Motivos de Parada" from the menu tree, creates and saves a stop reason and finds it
// again by searching, then opens an employee whose attachment the attachments tab lists; the
// user's card opens the users window on his own record, where he changes his own password and
// goes on working. Then the registers an administrator sets up: a shift in "Turnos" with Monday
// copied to the weekdays, a resource on that shift with a sensor in "Recursos" and a user in
// "Usuários", who then logs in and sees only his own row. With ZM_SCREENSHOT_DIR set (under
// Xvfb) the program's window is saved there at the shift, the resource's "Sensor" tab, the
// partner's "Endereço" tab and the users window.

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
#include "UFMCliente.h"
#include "UFMMotivoParada.h"
#include "UFMRecurso.h"
#include "UFMTurnoMaquina.h"
#include "UFMPesquisaBasica.h"
#include "UFMUsuario.h"
#include "UpperCaseLineEdit.h"
#include "URegistroCadastros.h"
#include "Zarvik.Melvane.Anexo.h"
#include "Zarvik.Melvane.Grid.h"
#include "DataSetModel.h"
#include "LayoutControl.h"
#include "ModalAnswer.h"
#include "grid/GridNavigator.h"
#include "ZarvikMelvane.h"

#include <QDir>
#include <QScopeGuard>
#include <QListWidget>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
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

// With ZM_SCREENSHOT_DIR set, the program's window as the user sees it, saved as `nome`.png.
void fotografar(TFMMainMenu& principal, const char* nome)
{
    QVERIFY(shelltest::saveScreenshot(principal, QString::fromLatin1(nome)));
}

// Types into an editor as the user does: a click into it, its text selected, the keys.
void digitar(QWidget* editor, const QString& texto)
{
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(5, editor->height() / 2));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, texto);
}

int colunaDe(QTableView* tabela, const QString& campo)
{
    const QAbstractItemModel* m = tabela->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString() == campo)
            return c;
    return -1;
}

// A cell typed as the user does: a double click at the cell opens its editor, then the keys and Enter.
void digitarCelula(QTableView* tabela, int linha, const QString& campo, const QString& texto)
{
    const QModelIndex i = tabela->model()->index(linha, colunaDe(tabela, campo));
    QVERIFY(i.isValid());
    tabela->scrollTo(i);
    const QPoint ponto = tabela->visualRect(i).center();
    QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {}, ponto);
    QTest::mouseDClick(tabela->viewport(), Qt::LeftButton, {}, ponto);
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && editor != tabela && tabela->isAncestorOf(editor));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, texto);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // Enter's commit is queued
}

// A new interval on Monday: its tab clicked, the grid's "+" clicked, the two cells typed.
void intervaloNaSegunda(TFMTurnoMaquina& t, const QString& inicio, const QString& fim)
{
    QTabWidget* abas = t.grpDias->tabWidget();
    QTest::mouseClick(abas->tabBar(), Qt::LeftButton, {}, abas->tabBar()->tabRect(0).center());
    TMvGridDBTableView* vista = t.grdDias[1]->activeTableView();
    QToolButton* mais = vista->BotaoAdicionar()->toolButton();
    QVERIFY(mais->isVisible() && mais->isEnabled());
    QTest::mouseClick(mais, Qt::LeftButton, {}, mais->rect().center());
    const int linha = t.Dia(2)->currentDisplayRow();
    digitarCelula(vista->tableView(), linha, QStringLiteral("INICIO"), inicio);
    digitarCelula(vista->tableView(), linha, QStringLiteral("FIM"), fim);
}

// A tab of a tabbed group, clicked where its caption is shown.
void clicarAba(mv::LayoutGroup* grupo, const QString& titulo)
{
    QTabBar* barra = grupo->tabWidget()->tabBar();
    for (int i = 0; i < barra->count(); ++i)
        if (barra->tabText(i) == titulo)
            QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(i).center());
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

    void anAdministratorSetsUpRegistersAndTheNewUserSeesHisOwnRow()
    {
        shelltest::ShellStandIn stand(linhasDemo());
        stand.writeClientConfig(StandInServer::kCustomerKey, QStringLiteral("ADMIN"));
        ScriptedPresenter presenter;
        entrarComo(kSenhaAdmin);
        struct Visto {
            int turno = 0;
            QString copiaPergunta;
            bool turnoGravado = false;
            int recurso = 0;
            bool recursoGravado = false;
            bool usuarioGravado = false;
            QString parceiro;
        } visto;
        shelltest::whenMainWindowShown([&](TFMMainMenu* principal) {
            QTest::qWait(700);
            if (!qEnvironmentVariableIsEmpty("ZM_SCREENSHOT_DIR") && principal->screen()) {
                // without a window manager nothing maximises the window: give it the screen
                principal->setGeometry(principal->screen()->availableGeometry());
                QTest::qWait(300);
            }
            auto fim = qScopeGuard([principal] { principal->close(); });
            // the keyboard goes where the user clicks, as on the desktop
            principal->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(principal));

            // a shift: Monday's two intervals copied to the other weekdays, then saved
            QVERIFY(abrirPeloMenu(*principal, QStringLiteral("Turnos")));
            auto* turno = janelaAtiva<TFMTurnoMaquina>(*principal);
            QVERIFY(turno);
            turno->acnNovo->trigger();
            digitar(turno->edtDescricao, QStringLiteral("turno e2e"));
            intervaloNaSegunda(*turno, QStringLiteral("07:30"), QStringLiteral("11:30"));
            intervaloNaSegunda(*turno, QStringLiteral("12:30"), QStringLiteral("17:00"));
            presenter.enqueue(mrYes);
            turno->acnCopiarTurnoDiasUteis->trigger();
            visto.copiaPergunta = presenter.count() ? presenter.last().text : QString();
            clicarAba(turno->grpDias, QStringLiteral("Quarta-feira"));
            fotografar(*principal, "registers-shifts");
            turno->acnGravar->trigger();
            visto.turnoGravado = !turno->GravacaoFalhou();
            visto.turno = turno->cdsCadastro->fieldByName(u"CODIGO").asInteger();

            // a resource of the welding group on that shift, with a free sensor
            QVERIFY(abrirPeloMenu(*principal, QStringLiteral("Recursos")));
            auto* recurso = janelaAtiva<TFMRecurso>(*principal);
            QVERIFY(recurso);
            shelltest::whenModal([](QWidget* w) {
                auto* d = qobject_cast<TFMPesquisaBasica*>(w);
                if (!d)
                    return;
                // by the group's name, the list's last field
                d->lbxCamposPesquisa->setCurrentRow(d->lbxCamposPesquisa->count() - 1);
                QTest::keyClicks(d->edtPesquisa, QStringLiteral("solda"));
                d->acnPesquisar->trigger();
                d->acnOk->trigger();
                if (d->isVisible())
                    d->reject();
            });
            recurso->acnNovo->trigger();
            QTRY_COMPARE(recurso->edtGrupoRecurso->text(), QStringLiteral("SOLDA"));
            // the dialog gone, the window system gives the main window the keyboard back
            principal->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(principal));
            digitar(recurso->edtNome, QStringLiteral("solda e2e"));
            clicarAba(recurso->grpGrupo, QStringLiteral("Sensor"));
            QTest::mouseClick(recurso->chkSensorizada, Qt::LeftButton, {}, QPoint(6, recurso->chkSensorizada->height() / 2));
            digitar(recurso->edtSerialSensor, QStringLiteral("sn-0004"));
            // the shift typed: the search lists the shifts it matches, the user takes it
            int turnosAchados = -1;
            shelltest::whenModal([&turnosAchados](QWidget* w) {
                auto* d = qobject_cast<TFMPesquisaBasica*>(w);
                if (!d)
                    return;
                turnosAchados = d->Pesquisa().GetTotalRegistros();
                d->acnOk->trigger();
                if (d->isVisible())
                    d->reject();
            });
            digitar(recurso->edtTurno, QStringLiteral("turno e2e"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(turnosAchados, 1);
            principal->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(principal));
            QCOMPARE(recurso->cdsCadastro->fieldByName(u"DESC_TURNO_MAQ").asString(), QStringLiteral("TURNO E2E"));
            fotografar(*principal, "registers-resource-sensor");
            recurso->acnGravar->trigger();
            visto.recursoGravado = !recurso->GravacaoFalhou();
            visto.recurso = recurso->cdsCadastro->fieldByName(u"CODIGO").asInteger();

            // a partner's address, as the register shows it
            QVERIFY(abrirPeloMenu(*principal, QStringLiteral("Parceiros de Negócio")));
            if (auto* parceiro = janelaAtiva<TFMCliente>(*principal)) {
                for (int i = 0; i < 3 && parceiro->cdsCadastro->fieldByName(u"CODIGO").asInteger() != 2; ++i)
                    parceiro->acnPosterior->trigger();
                clicarAba(parceiro->grpAbas, QStringLiteral("Endereço"));
                visto.parceiro = parceiro->cdsCadastro->fieldByName(u"CIDADE").asString();
                fotografar(*principal, "registers-partner-address");
            }

            // a user with access to the program and a password
            QVERIFY(abrirPeloMenu(*principal, QStringLiteral("Usuários")));
            auto* usuarios = janelaAtiva<TFMUsuario>(*principal);
            QVERIFY(usuarios);
            usuarios->acnNovo->trigger();
            digitar(usuarios->edtNome, QStringLiteral("pedro"));
            digitar(usuarios->edtNomeCompleto, QStringLiteral("pedro alves"));
            QTest::mouseClick(usuarios->chkAcesso, Qt::LeftButton, {}, QPoint(6, usuarios->chkAcesso->height() / 2));
            digitar(usuarios->edtSenha, QStringLiteral("pedro1"));
            digitar(usuarios->edtConfirmacao, QStringLiteral("pedro1"));
            fotografar(*principal, "registers-users");
            usuarios->acnGravar->trigger();
            visto.usuarioGravado = !usuarios->GravacaoFalhou();
        });
        QCOMPARE(ExecutarInicio(*qApp, FabricasPadrao()), 0);
        QVERIFY2(visto.turnoGravado && visto.recursoGravado && visto.usuarioGravado, qPrintable(presenter.texts().join(u'|')));
        QVERIFY(visto.copiaPergunta.endsWith(QStringLiteral("para todos os outros dias úteis?")));
        QCOMPARE(visto.parceiro, QStringLiteral("CAMPINAS"));
        // the shift's weekdays hold Monday's intervals; Saturday and Sunday stay empty
        QCOMPARE(stand.scalar(QStringLiteral("SELECT DESCRICAO || '/' || CONTROLETURNO FROM TTURNOMQ WHERE CODIGO = %1").arg(visto.turno))
                     .toString(),
                 QStringLiteral("TURNO E2E/1"));
        QCOMPARE(stand.scalar(QStringLiteral("SELECT group_concat(d, ',') FROM (SELECT DIA_SEMANA || ' ' || time(INICIO) || '-' || "
                                             "time(FIM) AS d FROM TTURNOMQDET WHERE COD_TURNOMQ = %1 ORDER BY DIA_SEMANA, INICIO)")
                                  .arg(visto.turno))
                     .toString(),
                 QStringLiteral("2 07:30:00-11:30:00,2 12:30:00-17:00:00,3 07:30:00-11:30:00,3 12:30:00-17:00:00,"
                                "4 07:30:00-11:30:00,4 12:30:00-17:00:00,5 07:30:00-11:30:00,5 12:30:00-17:00:00,"
                                "6 07:30:00-11:30:00,6 12:30:00-17:00:00"));
        QCOMPARE(stand.scalar(QStringLiteral("SELECT NOME || '/' || TIPO_MAQUINA || '/' || COD_TURNO_MAQ || '/' || DESC_TURNO_MAQ || '/' || "
                                             "upper(IDZARVIK_SENSOR) || '/' || COD_SENSOR FROM TMAQUINA WHERE CODIGO = %1")
                                  .arg(visto.recurso))
                     .toString(),
                 QStringLiteral("SOLDA E2E/SOLDA/%1/TURNO E2E/SN-0004/4").arg(visto.turno));
        QCOMPARE(stand.scalar(QStringLiteral("SELECT SENHA FROM CSENHA WHERE NOME = 'PEDRO'")).toString(),
                 StandInServer::passwordDigest(QStringLiteral("PEDRO1")));
        QVERIFY(!DMClient);

        // the new user logs in and the users window gives him his own row alone
        stand.writeClientConfig(StandInServer::kCustomerKey, QStringLiteral("PEDRO"));
        presenter.clear();
        entrarComo(QStringLiteral("pedro1"));
        int codigo = -1;
        int linhas = -1;
        bool semNovo = false;
        QString nome;
        shelltest::whenMainWindowShown([&](TFMMainMenu* principal) {
            QTest::qWait(700);
            if (abrirPeloMenu(*principal, QStringLiteral("Usuários"))) {
                if (auto* usuarios = janelaAtiva<TFMUsuario>(*principal)) {
                    codigo = usuarios->cdsCadastro->fieldByName(u"CODIGO").asInteger();
                    nome = usuarios->cdsCadastro->fieldByName(u"NOME_COMPLETO").asString();
                    linhas = usuarios->cdsCadastro->recordCount();
                    semNovo = !usuarios->acnNovo->isVisible() && !usuarios->acnPosterior->isVisible();
                }
            }
            principal->close();
        });
        QCOMPARE(ExecutarInicio(*qApp, FabricasPadrao()), 0);
        QCOMPARE(stand.logins(QStringLiteral("PEDRO")), 1);
        QCOMPARE(codigo, stand.scalar(QStringLiteral("SELECT CODIGO FROM CSENHA WHERE NOME = 'PEDRO'")).toInt());
        QCOMPARE(nome, QStringLiteral("PEDRO ALVES"));
        QCOMPARE(linhas, 1);
        QVERIFY(semNovo);
        QVERIFY2(presenter.count() == 0, qPrintable(presenter.count() ? presenter.last().text : QString()));
    }
};

QTEST_MAIN(TestProgramaCadastros)
#include "tst_programa_cadastros.moc"
