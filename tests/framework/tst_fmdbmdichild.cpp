// The generic record window end to end: a window over a shifts table with nested days, against
// the stand-in server, driven through its actions as the user would.

#include "tst_fmdbmdichild.h"

#include "Field.h"
#include "ProgramLook.h"
#include "ScriptedPresenter.h"
#include "TestMainFrame.h"
#include "UDMClient.h"
#include "FilterControl.h"
#include "RecordWindows.h"
#include "UFMDBMdiChildConfig.h"
#include "UFMPesquisaBasica.h"
#include "UPesquisa.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridColumn.h"
#include "Zarvik.Melvane.Dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTimer>
#include <QMdiSubWindow>
#include <QToolButton>
#include <QtTest>

using mv::data::DataSetState;

namespace {

// Reads the description of the window's current record.
QString descricao(TFMDBMdiChild& f)
{
    return f.cdsCadastro->fieldByName(u"DESCRICAO").asString();
}

int codigo(TFMDBMdiChild& f)
{
    const mv::data::Field& k = f.cdsCadastro->fieldByName(u"CODIGO");
    // -1 stands for a null code, which lets tests tell that a window has loaded no record yet.
    return k.isNull() ? -1 : k.asInteger();
}

// Opens the shifts window by default; tests pass another window type when they need one.
template <class T = TFMTurnoTeste>
std::unique_ptr<T> abrir()
{
    return abrirJanela<T>();
}

// Waits until the duplication's tail has run.
bool esperarDesbloqueio(TFMMdiChild& f)
{
    // Polls for up to 10 seconds. It returns false on a timeout, so a hung duplication fails the
    // test instead of blocking it.
    return QTest::qWaitFor([&] { return !f.Locked(); }, 10000);
}

// Runs `acao` on the modal dialog that the next exec() shows; counts the dialogs seen.
struct NoProximoModal {
    int vistos = 0;
    void operator()(std::function<void(TFMPesquisaBasica&)> acao)
    {
        // The zero timer fires on the next pass of an event loop, which is the loop of the modal
        // exec() that the test starts next. If no search dialog is modal by then, the action does
        // not run and vistos stays unchanged.
        QTimer::singleShot(0, [this, acao] {
            // Only search dialogs are counted, so vistos tells whether ExecutaPesquisa actually
            // showed one.
            if (auto* d = qobject_cast<TFMPesquisaBasica*>(QApplication::activeModalWidget())) {
                ++vistos;
                acao(*d);
            }
        });
    }
};

QString ultimoComando(TFMPesquisaBasica& d)
{
    // The command text of the search's dataset is the last SELECT the dialog ran.
    return static_cast<TPesquisa&>(d.Pesquisa()).CdsPesquisa().commandText();
}

} // namespace

// Turning off the code field in the creation handler is what pesquisarNaJanela checks, through the
// hidden code column in the search grid.
class TFMTurnoSemCodigo : public TFMTurnoTeste {
    Q_OBJECT
protected:
    void FormCreate() override { ExibirCampoCodigoPesquisa = false; }
};

class TFMConfigTeste : public TFMDBMdiChildConfig {
    Q_OBJECT
public:
    // Sets up the dataset's server class, provider, table and increment field in the constructor,
    // before the window is shown.
    TFMConfigTeste()
    {
        dspPrincipal->setServerClassName(QStringLiteral("TSMTurnoMaquina"));
        cdsCadastro->setProviderName(QStringLiteral("dspCadastro"));
        cdsCadastro->setNomeTabela(QStringLiteral("TTURNOMQ"));
        cdsCadastro->setNomeCampoInc(QStringLiteral("CODIGO"));
    }
};

class TestFMDBMdiChild : public QObject {
    Q_OBJECT
    std::unique_ptr<RecordStandIn> m_server;
    std::unique_ptr<ProgramLook> m_look;
    RecordStandIn& server() { return *m_server; }

private Q_SLOTS:
    void initTestCase() { m_look = std::make_unique<ProgramLook>(); }
    void cleanupTestCase() { m_look.reset(); }
    void init() { m_server = std::make_unique<RecordStandIn>(); }
    void cleanup() { m_server.reset(); }

    void janelaNovaEAcoesPorEstado()
    {
        ScriptedPresenter presenter;
        auto f = abrir();
        QVERIFY(f->cdsCadastro->active());
        QVERIFY(f->cdsCadastro->isEmpty());
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Browse);
        //                Nov Edi Exc Dup Gra Can Ant Pos Ult Atu Pes Sai
        QCOMPARE(estadosAcoes(*f), QStringLiteral("EEEEddEEEEEE"));
        // no record yet: delete asks nothing, refresh loads nothing
        f->acnExcluir->trigger();
        f->acnAtualizar->trigger();
        QCOMPARE(presenter.count(), 0);
        QVERIFY(f->cdsCadastro->isEmpty());

        // The window opens with no record, and Posterior fetches the first one, code 3.
        f->Posterior();
        f->Editar();
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Edit);
        QCOMPARE(estadosAcoes(*f), QStringLiteral("ddddEEdddddd"));
        f->Cancelar();
        f->Novo();
        QCOMPARE(estadosAcoes(*f), QStringLiteral("ddddEEdddddd"));
        f->Cancelar();
        f->cdsCadastro->close();
        // With the dataset closed, only refresh is enabled and duplicate changes its letter.
        QCOMPARE(estadosAcoes(*f), QStringLiteral("dddhdddddEdd"));
        // cloning off: never shown
        f->acnAtualizar->trigger();
        f->cdsCadastro->setHabilitarClonagem(false);
        f->AtualizarEstadoAcoes();
        QCOMPARE(estadosAcoes(*f), QStringLiteral("EEEhddEEEEEE"));
        // the operations a window must provide raise the abstract error
        QString s;
        // The qualified call skips the test window's override and reaches the base version, which
        // throws.
        QVERIFY_THROWS_EXCEPTION(mv::EAbstractError, f->TFMDBMdiChild::DescricaoPesquisa(s));
    }

    void navegacaoComFiltro()
    {
        auto f = abrir();
        f->acnPosterior->trigger();
        QCOMPARE(codigo(*f), 3);
        QCOMPARE(f->cdsDias->recordCount(), 2);
        f->acnPosterior->trigger();
        // The window's filter leaves out code 5, so Posterior goes from 3 to 7.
        QCOMPARE(codigo(*f), 7); // 5 is outside the filter
        f->acnUltimo->trigger();
        QCOMPARE(codigo(*f), 12);
        f->acnAnterior->trigger();
        QCOMPARE(codigo(*f), 7);
        // refresh reloads the record from the server
        server().stand().exec(QStringLiteral("UPDATE TTURNOMQ SET DESCRICAO = 'MUDOU' WHERE CODIGO = 7"));
        f->acnAtualizar->trigger();
        QCOMPARE(descricao(*f), QStringLiteral("MUDOU"));
        QCOMPARE(f->edtDescricao->text(), QStringLiteral("MUDOU"));
    }

    void novoGravaMestreEDetalheEmUmaVez()
    {
        auto f = abrir();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        f->acnNovo->trigger();
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Insert);
        QCOMPARE(f->cdsCadastro->fieldByName(u"COD_EMPRESA").asInteger(), 1);
        // The new code comes from the server's counter: 13, one past the last shift, 12.
        QCOMPARE(codigo(*f), 13); // from the server's counter
        QCOMPARE(QApplication::focusWidget(), f->edtDescricao);
        QTest::keyClicks(f->edtDescricao, QStringLiteral("madrugada"));
        // The day row is added to the detail before the save, so a single Gravar has to write both
        // the shift and its day.
        f->cdsDias->append();
        f->cdsDias->fieldByName(u"DIA_SEMANA").setAsInteger(6);
        f->cdsDias->post();
        // the typed text is still in the editor when the save starts
        f->acnGravar->trigger();
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Browse);
        QCOMPARE(f->cdsCadastro->changeCount(), 0);
        QCOMPARE(codigo(*f), 13);
        // The server stores the description in upper case: "madrugada" is read back as
        // "MADRUGADA".
        QCOMPARE(server().scalar(QStringLiteral("SELECT DESCRICAO FROM TTURNOMQ WHERE CODIGO = 13")).toString(),
                 QStringLiteral("MADRUGADA"));
        QCOMPARE(server().scalar(QStringLiteral("SELECT DIA_SEMANA FROM TTURNOMQDET WHERE COD_TURNOMQ = 13")).toInt(), 6);

        // after a save the window shows the record it saved, even when a greater key exists
        server().stand().exec(QStringLiteral("INSERT INTO TTURNOMQ (COD_EMPRESA, CODIGO, DESCRICAO, CONTROLETURNO) VALUES (1, 40, 'ALHEIO', 1)"));
        f->Novo();
        f->cdsCadastro->fieldByName(u"DESCRICAO").setAsString(QStringLiteral("segundo"));
        f->Gravar();
        // The server hands out 41 after the other row, 40, and the window stays on its own 41
        // rather than moving to the greatest key.
        QCOMPARE(codigo(*f), 41);
        QCOMPARE(descricao(*f), QStringLiteral("SEGUNDO"));

        // editing and saving stays on the same record
        QVERIFY(f->cdsCadastro->SelectByInc(13));
        f->acnEditar->trigger();
        f->cdsCadastro->fieldByName(u"DESCRICAO").setAsString(QStringLiteral("alterado"));
        f->acnGravar->trigger();
        QCOMPARE(codigo(*f), 13);
        QCOMPARE(server().scalar(QStringLiteral("SELECT DESCRICAO FROM TTURNOMQ WHERE CODIGO = 13")).toString(),
                 QStringLiteral("ALTERADO"));
    }

    void obrigatorioVazioUmaMensagem()
    {
        ScriptedPresenter presenter;
        auto f = abrir();
        f->Novo();
        f->acnGravar->trigger();
        QCOMPARE(presenter.count(), 1);
        // The required-field check reports once, as information, listing each empty required field
        // marked with an asterisk.
        QCOMPARE(presenter.last().kind, mtInformation);
        QCOMPARE(presenter.last().text, QStringLiteral("Preencha os campo(s) obrigatório(s) abaixo para prosseguir:\r\n\r\nDescrição*\r\n"));
        // The record stays in Insert and GravacaoFalhou reports the failure, so nothing typed is
        // lost.
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Insert);
        QVERIFY(f->GravacaoFalhou());
    }

    void recusaDoServidorMantemValoresERecusaFechar()
    {
        ScriptedPresenter presenter;
        auto f = abrir();
        f->Posterior();
        f->Editar();
        f->cdsCadastro->fieldByName(u"DESCRICAO").setAsString(QStringLiteral("recusar"));
        f->acnGravar->trigger();
        QCOMPARE(presenter.count(), 1);
        QCOMPARE(presenter.last().kind, mtWarning);
        QVERIFY(presenter.last().text.contains(QStringLiteral("Turno recusado pelo servidor")));
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Edit);
        QCOMPARE(descricao(*f), QStringLiteral("RECUSAR"));
        // The server still has the old value, while the window keeps the rejected one in Edit.
        QCOMPARE(server().scalar(QStringLiteral("SELECT DESCRICAO FROM TTURNOMQ WHERE CODIGO = 3")).toString(), QStringLiteral("MANHÃ"));

        // the close asks, the save fails again: the window stays with the values
        presenter.clear();
        // Answers yes to the save question, and that save fails again, so Fechar returns false.
        presenter.enqueue(mrYes);
        QVERIFY(!f->Fechar());
        QVERIFY(f->isVisible());
        QCOMPARE(presenter.texts().first(), QStringLiteral("Deseja salvar as alterações realizadas?"));
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Edit);
        QCOMPARE(descricao(*f), QStringLiteral("RECUSAR"));

        // fixed, the save goes through
        f->cdsCadastro->fieldByName(u"DESCRICAO").setAsString(QStringLiteral("aceito"));
        f->Gravar();
        QVERIFY(!f->GravacaoFalhou());
        QCOMPARE(server().scalar(QStringLiteral("SELECT DESCRICAO FROM TTURNOMQ WHERE CODIGO = 3")).toString(), QStringLiteral("ACEITO"));
    }

    void falhaNaAplicacaoVoltaParaEdicao()
    {
        // the connection drops between the post and the apply: nothing is lost
        ScriptedPresenter presenter;
        auto f = abrir();
        f->Posterior();
        f->Editar();
        f->cdsCadastro->fieldByName(u"DESCRICAO").setAsString(QStringLiteral("sem rede"));
        // The hook runs between the post and the apply. It closes the connection and stops the
        // server, so the post succeeds locally but the apply to the server fails.
        f->cdsCadastro->events.beforePost = [this](mv::data::DataSet&) {
            DMClient->DSConnection->close();
            server().stand().server().stop();
        };
        f->Gravar();
        QVERIFY(f->GravacaoFalhou());
        QCOMPARE(presenter.count(), 1);
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Edit);
        QCOMPARE(descricao(*f), QStringLiteral("SEM REDE"));
        // The change is still pending in the dataset after the failed apply.
        QVERIFY(f->cdsCadastro->changeCount() > 0);
    }

    void fecharComAlteracoes_data()
    {
        QTest::addColumn<int>("resposta");
        QTest::addColumn<QString>("noServidor");
        // Answering No closes the window without saving, so the server keeps MANHÃ. Answering Yes
        // saves TROCADO first.
        QTest::newRow("não descarta") << int(mrNo) << QStringLiteral("MANHÃ");
        QTest::newRow("sim grava") << int(mrYes) << QStringLiteral("TROCADO");
    }

    void fecharComAlteracoes()
    {
        QFETCH(int, resposta);
        QFETCH(QString, noServidor);
        ScriptedPresenter presenter;
        auto f = abrir();
        f->Posterior();
        f->Editar();
        f->cdsCadastro->fieldByName(u"DESCRICAO").setAsString(QStringLiteral("trocado"));
        presenter.enqueue(resposta);
        // In both rows the window closes, after exactly one question.
        QVERIFY(f->Fechar());
        QCOMPARE(presenter.count(), 1);
        QCOMPARE(server().scalar(QStringLiteral("SELECT DESCRICAO FROM TTURNOMQ WHERE CODIGO = 3")).toString(), noServidor);
    }

    void cancelarEExcluir()
    {
        ScriptedPresenter presenter;
        auto f = abrir();
        // The last record in the filter is 12, NOITE.
        f->acnUltimo->trigger();
        f->acnEditar->trigger();
        f->cdsCadastro->fieldByName(u"DESCRICAO").setAsString(QStringLiteral("descartar"));
        f->acnCancelar->trigger();
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Browse);
        QCOMPARE(descricao(*f), QStringLiteral("NOITE"));
        QCOMPARE(f->cdsCadastro->changeCount(), 0);

        presenter.enqueue(mrNo);
        f->acnExcluir->trigger();
        QCOMPARE(presenter.last().text, QStringLiteral("Deseja realmente excluir o registro selecionado?"));
        // Answering No to the delete question leaves the row on the server.
        QCOMPARE(server().scalar(QStringLiteral("SELECT count(*) FROM TTURNOMQ WHERE CODIGO = 12")).toInt(), 1);
        presenter.enqueue(mrYes);
        f->acnExcluir->trigger();
        QCOMPARE(server().scalar(QStringLiteral("SELECT count(*) FROM TTURNOMQ WHERE CODIGO = 12")).toInt(), 0);
        // the query runs again: the last record is now another one
        QCOMPARE(codigo(*f), 7);
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Browse);
    }

    void exclusaoQueFalhaDevolveORegistro()
    {
        ScriptedPresenter presenter;
        ErrorCatcher erros;
        auto f = abrir();
        f->Posterior();
        // The server is stopped and the connection closed before the delete, so applying it fails.
        server().stand().server().stop();
        DMClient->DSConnection->close();
        presenter.enqueue(mrYes);
        f->acnExcluir->trigger();
        // ErrorCatcher collects the one error reported by the failed delete.
        QCOMPARE(erros.messages.size(), 1);
        // the record is back and nothing is pending: nothing deleted only on this side
        QCOMPARE(codigo(*f), 3);
        QCOMPARE(f->cdsCadastro->changeCount(), 0);
        QCOMPARE(f->cdsDias->recordCount(), 2);
        // The window is back in a normal state: new records can still be started.
        QVERIFY(f->acnNovo->isEnabled());
    }

    void duplicarComDetalhes()
    {
        ScriptedPresenter presenter;
        auto f = abrir();
        f->Posterior(); // 3, with two days
        presenter.enqueue(mrNo);
        f->acnDuplicar->trigger();
        QCOMPARE(presenter.last().text, QStringLiteral("Deseja realmente duplicar o registro selecionado?"));
        QVERIFY(!f->Locked());

        presenter.enqueue(mrYes);
        // The duplicate runs with the window locked. The code below checks the lock message, that
        // closing is refused, and that a save triggered meanwhile does nothing.
        f->acnDuplicar->trigger();
        // locked while the copy runs: the message, and no close
        QVERIFY(f->Locked());
        QCOMPARE(f->LockDetails->text(), QStringLiteral("Duplicando registro..."));
        QVERIFY(!f->Fechar());
        f->acnGravar->trigger(); // suspended: nothing runs meanwhile
        QVERIFY(esperarDesbloqueio(*f));
        // Once the lock is released, the copy is in Edit with a new code, the same description and
        // both day rows.
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Edit);
        QVERIFY(codigo(*f) != 3);
        QCOMPARE(descricao(*f), QStringLiteral("MANHÃ"));
        QCOMPARE(f->cdsDias->recordCount(), 2);
        f->acnCancelar->trigger();
        QCOMPARE(f->cdsCadastro->changeCount(), 0);
        // The server tables are counted after the cancel, so a copy written before Gravar would
        // show up as an extra row.
        QCOMPARE(server().scalar(QStringLiteral("SELECT count(*) FROM TTURNOMQ")).toInt(), 5);
        QCOMPARE(server().scalar(QStringLiteral("SELECT count(*) FROM TTURNOMQDET")).toInt(), 3);
    }

    void duplicarQueFalha()
    {
        ScriptedPresenter presenter;
        ErrorCatcher erros;
        auto f = abrir();
        f->Posterior();
        // The hook runs after the record is cloned, and its exception makes the duplication fail
        // partway.
        f->cdsCadastro->OnAfterClonarRegistro = [](mv::data::DataSet&, mv::data::DataSet&) {
            throw mv::Exception(QStringLiteral("cópia impossível"));
        };
        presenter.enqueue(mrYes);
        f->Duplicar();
        QVERIFY(esperarDesbloqueio(*f));
        QCOMPARE(erros.messages.size(), 1);
        QVERIFY(erros.messages.first().contains(QStringLiteral("cópia impossível")));
        // back on the original, nothing pending
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Browse);
        QCOMPARE(codigo(*f), 3);
        QCOMPARE(f->cdsCadastro->changeCount(), 0);
        QCOMPARE(f->cdsDias->recordCount(), 2);
        QVERIFY(f->acnNovo->isEnabled());
        // The action list is back in its normal state once the failed duplication releases the
        // lock.
        QVERIFY(f->ActionList->state() == mv::ActionList::State::Normal);
    }

    void gravarReabreConexao()
    {
        auto f = abrir();
        f->Posterior();
        f->Editar();
        f->cdsCadastro->fieldByName(u"DESCRICAO").setAsString(QStringLiteral("reconectado"));
        // The connection is closed before the save, which then has to reopen it to succeed.
        DMClient->DSConnection->close();
        f->acnGravar->trigger();
        QVERIFY(!f->GravacaoFalhou());
        QCOMPARE(server().scalar(QStringLiteral("SELECT DESCRICAO FROM TTURNOMQ WHERE CODIGO = 3")).toString(),
                 QStringLiteral("RECONECTADO"));
        // a closed connection: refresh opens it again
        DMClient->DSConnection->close();
        f->acnAtualizar->trigger();
        QVERIFY(DMClient->DSConnection->connected());
        QCOMPARE(codigo(*f), 3);
    }

    void atalhosSoNaJanelaComFoco()
    {
        TestMainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        // Two windows of the same type are opened; the second one, b, is active.
        auto* a = AbrirFormulario<TFMTurnoTeste>();
        auto* b = AbrirFormulario<TFMTurnoTeste>();
        QCOMPARE(frame.Area->activeForm(), b);
        const QStringList legendas{QStringLiteral("Novo-F2"),     QStringLiteral("Editar-F11"),    QStringLiteral("Excluir-F4"),
                                   QStringLiteral("Duplicar-Ctrl+D"), QStringLiteral("Gravar-F3"), QStringLiteral("Cancelar-F12"),
                                   QStringLiteral("Anterior-F7"), QStringLiteral("Posterior-F8"),  QStringLiteral("Último-Ctrl+U"),
                                   QStringLiteral("Atualizar"),   QStringLiteral("Pesquisar-F5")};
        auto* tb = static_cast<TFMTurnoTeste*>(b);
        QStringList vistas;
        for (QAction* x : {tb->acnNovo, tb->acnEditar, tb->acnExcluir, tb->acnDuplicar, tb->acnGravar, tb->acnCancelar,
                           tb->acnAnterior, tb->acnPosterior, tb->acnUltimo, tb->acnAtualizar, tb->acnPesquisar})
            vistas << x->text();
        QCOMPARE(vistas, legendas);
        QCOMPARE(tb->acnUltimo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));
        QCOMPARE(tb->acnDuplicar->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));

        tb->edtDescricao->setFocus();
        // Keys go to whichever widget has focus in b, and only b moves: a keeps no record, code
        // -1.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
        QCOMPARE(codigo(*tb), 3);
        QCOMPARE(codigo(*static_cast<TFMTurnoTeste*>(a)), -1);
        // Ctrl+U goes to the last record (12), F7 goes back one (7), F2 starts a new record and
        // F12 cancels it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(codigo(*tb), 12);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F7);
        QCOMPARE(codigo(*tb), 7);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QCOMPARE(tb->cdsCadastro->state(), DataSetState::Insert);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
        QCOMPARE(tb->cdsCadastro->state(), DataSetState::Browse);
        QCOMPARE(codigo(*static_cast<TFMTurnoTeste*>(a)), -1);
        // the buttons of the merged tab are the window's actions
        auto* btn = frame.RibbonWidget->findChild<QToolButton*>(QStringLiteral("btnPosterior"));
        QVERIFY(btn);
        // The ribbon button is bound to the active window's own action.
        QCOMPARE(btn->defaultAction(), tb->acnPosterior);
        // Closes both windows before the frame goes out of scope.
        frame.Area->closeAllSubWindows();
    }

    // Each row gives a search method, a typed value and the WHERE clause expected from it. Single
    // quotes are doubled. Contendo wraps the value in %, Iniciando adds only a trailing %, and
    // Exato trims the spaces and uses =, so " tarde d'ouro " gives 'tarde d''ouro'.
    void pesquisaPorCampoComAspas_data()
    {
        QTest::addColumn<int>("metodo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("clausula");
        QTest::newRow("Contendo") << int(TFMPesquisaBasica::mpContendo) << QStringLiteral("d'ou") << QStringLiteral("DESCRICAO like '%d''ou%'");
        QTest::newRow("Iniciando") << int(TFMPesquisaBasica::mpIniciando) << QStringLiteral("tarde d'o")
                                   << QStringLiteral("DESCRICAO like 'tarde d''o%'");
        QTest::newRow("Exato") << int(TFMPesquisaBasica::mpExato) << QStringLiteral(" tarde d'ouro ")
                               << QStringLiteral("DESCRICAO = 'tarde d''ouro'");
    }

    void pesquisaPorCampoComAspas()
    {
        QFETCH(int, metodo);
        QFETCH(QString, valor);
        QFETCH(QString, clausula);
        ScriptedPresenter presenter;
        auto f = abrir();
        // The search runs over the window's own dataset and search fields, so Ok loads the chosen
        // row into the window.
        auto pesquisa = std::make_shared<TPesquisa>(f->cdsCadastro, f->Campos, true, true);
        std::unique_ptr<TFMPesquisaBasica> d(mv::createForm<TFMPesquisaBasica>(f.get(), pesquisa, QStringLiteral("Turnos"), QString(), true));
        // no INATIVO in the source: no status group, no status condition
        QVERIFY(d->grpEstadoRegistros->isHidden());
        // Two search fields are offered, and the required one is listed first with an asterisk.
        QCOMPARE(d->lbxCamposPesquisa->count(), 2);
        QCOMPARE(d->lbxCamposPesquisa->item(0)->text(), QStringLiteral("Descrição*"));
        QCOMPARE(d->windowTitle(), QStringLiteral("Turnos"));
        d->edtPesquisa->setText(valor);
        d->MetodoPesquisa->button(metodo)->setChecked(true);
        d->acnPesquisar->trigger();
        // The window's filter on CONTROLETURNO is always ANDed after the typed condition.
        QCOMPARE(ultimoComando(*d), QStringLiteral("SELECT CODIGO,DESCRICAO,CONTROLETURNO FROM TTURNOMQ WHERE (") + clausula +
                                        QStringLiteral(") and (coalesce(CONTROLETURNO,0)=1)"));
        QCOMPARE(pesquisa->GetTotalRegistros(), 1);
        d->acnOk->trigger();
        QCOMPARE(d->result(), int(mrOk));
        // Ok loads the one row found, code 7, into the window without any message.
        QCOMPARE(codigo(*f), 7);
        QCOMPARE(presenter.count(), 0);
    }

    void dialogoDePesquisa()
    {
        ScriptedPresenter presenter;
        auto f = abrir();
        auto pesquisa = std::make_shared<TPesquisa>(f->cdsCadastro, f->Campos, true, true);
        std::unique_ptr<TFMPesquisaBasica> d(mv::createForm<TFMPesquisaBasica>(f.get(), pesquisa, QStringLiteral("Turnos"), QString(), true));
        d->show();
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        // The dialog opens with focus in the value edit.
        QCOMPARE(QApplication::focusWidget(), d->edtPesquisa);
        // Ok without rows: told, and the dialog stays
        d->acnOk->trigger();
        QCOMPARE(presenter.last().text, QStringLiteral("Nenhum registro selecionado"));
        QVERIFY(d->isVisible());
        QCOMPARE(d->btnOk->text(), QStringLiteral("&Ok"));
        // Clicking the Ok button goes the same way as the action: a second message, and the dialog
        // stays open.
        d->btnOk->click();
        QCOMPARE(presenter.count(), 2);
        QVERIFY(d->isVisible());
        // Enter in the value searches and does not close; the grid then has the focus
        d->edtPesquisa->setFocus();
        QTest::keyClicks(d->edtPesquisa, QStringLiteral("no"));
        QTest::keyClick(d->edtPesquisa, Qt::Key_Return);
        QVERIFY(d->isVisible());
        QCOMPARE(pesquisa->GetTotalRegistros(), 1); // NOITE; 'OUTRO FORA' is outside the filter
        QTableView* tabela = d->grdPesquisaDBTableView->tableView();
        // After Enter runs the search, focus moves to the result grid.
        QCOMPARE(QApplication::focusWidget(), tabela);
        // Tab in the grid goes back to the value, selected
        QTest::keyClick(tabela, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), d->edtPesquisa);
        // Tab from the grid returns to the value with its text selected, ready to be typed over.
        QCOMPARE(d->edtPesquisa->selectedText(), QStringLiteral("no"));
        // the advanced tab: the filter control writes the condition, the value edit is off
        d->grpTab->setItemIndex(1);
        QVERIFY(!d->edtPesquisa->isEnabled());
        QVERIFY(d->FilterControl->addCriterion(QStringLiteral("DESCRICAO"), mv::FilterControl::Operator::BeginsWith, QStringLiteral("d'")));
        // SENHA is not accepted as a criterion, so the command below holds only the DESCRICAO
        // condition.
        QVERIFY(!d->FilterControl->addCriterion(QStringLiteral("SENHA"), mv::FilterControl::Operator::Equal, QStringLiteral("x")));
        d->acnPesquisar->trigger();
        QCOMPARE(ultimoComando(*d), QStringLiteral("SELECT CODIGO,DESCRICAO,CONTROLETURNO FROM TTURNOMQ WHERE (DESCRICAO like 'd''%') and "
                                                   "(coalesce(CONTROLETURNO,0)=1)"));
        QCOMPARE(pesquisa->GetTotalRegistros(), 0);
        d->grpTab->setItemIndex(0);
        QVERIFY(d->edtPesquisa->isEnabled());
        // Esc cancels and leaves the source alone
        QTest::keyClick(d.get(), Qt::Key_Escape);
        QCOMPARE(d->result(), int(mrCancel));
        // Esc gives mrCancel, and the window's dataset, empty before, stays empty.
        QVERIFY(f->cdsCadastro->isEmpty());
    }

    void executaPesquisa()
    {
        ScriptedPresenter presenter;
        auto f = abrir();
        NoProximoModal modal;
        // one row matches the predicate: loaded, no dialog
        modal([](TFMPesquisaBasica& d) { d.reject(); });
        QVERIFY(TFMPesquisaBasica::ExecutaPesquisa(f.get(), f->cdsCadastro, f->Campos, QStringLiteral("CODIGO = 12"),
                                                   QStringLiteral("Turnos"), QString()));
        QCOMPARE(codigo(*f), 12);
        // The armed timer fires here with no modal dialog open, so vistos stays 0.
        QCoreApplication::processEvents();
        QCOMPARE(modal.vistos, 0);

        // none matches: the dialog opens empty; a double-click on a row... here Ok on a search
        QStringList comandos;
        // With no match the dialog opens. The action searches "manh", selects the first row and
        // double-clicks it, which must choose that row and close the dialog.
        modal([&](TFMPesquisaBasica& d) {
            comandos << ultimoComando(d);
            d.edtPesquisa->setText(QStringLiteral("manh"));
            d.acnPesquisar->trigger();
            d.grdPesquisaDBTableView->tableView()->setCurrentIndex(d.grdPesquisaDBTableView->tableView()->model()->index(0, 1));
            Q_EMIT d.grdPesquisaDBTableView->tableView()->doubleClicked(d.grdPesquisaDBTableView->tableView()->currentIndex());
        });
        QVERIFY(TFMPesquisaBasica::ExecutaPesquisa(f.get(), f->cdsCadastro, f->Campos, QStringLiteral("CODIGO = 99"),
                                                   QStringLiteral("Turnos"), QStringLiteral("Escolha")));
        QCOMPARE(modal.vistos, 1);
        QCOMPARE(codigo(*f), 3);

        // an empty predicate always shows the dialog; with rows found, it searched at creation
        modal([&](TFMPesquisaBasica& d) {
            // With an empty predicate the dialog searches at creation and already holds the 3 rows
            // in the filter.
            QCOMPARE(d.Pesquisa().GetTotalRegistros(), 3);
            QCOMPARE(d.windowTitle(), QStringLiteral("Turnos"));
            d.acnCancelar->trigger();
        });
        // Cancel makes ExecutaPesquisa return false and leaves the window on its record.
        QVERIFY(!TFMPesquisaBasica::ExecutaPesquisa(f.get(), f->cdsCadastro, f->Campos, QString(), QStringLiteral("Turnos"), QString()));
        QCOMPARE(modal.vistos, 2);
        QCOMPARE(codigo(*f), 3);
    }

    void executaPesquisaSemCampoCodigo()
    {
        auto f = abrir();
        NoProximoModal modal;
        QString comando;
        bool colunaVisivel = true;
        modal([&](TFMPesquisaBasica& d) {
            // The advanced tab with no criteria leaves the predicate given by the caller as the
            // only extra condition.
            d.grpTab->setItemIndex(1); // advanced, without criteria
            d.acnPesquisar->trigger();
            comando = ultimoComando(d);
            // The code column, column 0, is hidden in this variant.
            colunaVisivel = d.grdPesquisaDBTableView->column(0)->visible();
            d.acnOk->trigger();
        });
        QVERIFY(TFMPesquisaBasica::ExecutaPesquisaSemCampoCodigo(f.get(), f->cdsCadastro, f->Campos, QStringLiteral("CODIGO > 5"),
                                                                QStringLiteral("Turnos"), QString(), false));
        QCOMPARE(modal.vistos, 1);
        QCOMPARE(comando, QStringLiteral("SELECT CODIGO,DESCRICAO,CONTROLETURNO FROM TTURNOMQ WHERE (CODIGO > 5) and (coalesce(CONTROLETURNO,0)=1)"));
        QVERIFY(!colunaVisivel);
        // Two rows match CODIGO > 5 and the test does not pick one, so either of them is accepted.
        QVERIFY(codigo(*f) == 7 || codigo(*f) == 12);
    }

    void pesquisarNaJanela()
    {
        // This is the window variant whose creation handler turns off the code field.
        auto f = abrir<TFMTurnoSemCodigo>();
        NoProximoModal modal;
        bool codigoVisivel = true;
        modal([&](TFMPesquisaBasica& d) {
            d.edtPesquisa->setText(QStringLiteral("d'our"));
            d.acnPesquisar->trigger();
            // the window's creation handler hid the code column
            codigoVisivel = d.grdPesquisaDBTableView->column(0)->visible();
            d.acnOk->trigger();
        });
        f->acnPesquisar->trigger();
        QCOMPARE(modal.vistos, 1);
        QVERIFY(!codigoVisivel);
        QCOMPARE(codigo(*f), 7);
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Browse);
        // After Ok the window is back in Browse with the same action states it opened with.
        QCOMPARE(estadosAcoes(*f), QStringLiteral("EEEEddEEEEEE"));
    }

    void naMolduraPrincipal()
    {
        // the window inside a main frame: its tab merged before "Sistema"; ZM_SCREENSHOT names a
        // PNG file to write the frame to
        TestMainFrame frame;
        frame.resize(1100, 720);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        auto* f = AbrirFormulario<TFMTurnoTeste>();
        frame.Area->activeSubWindow()->showMaximized();
        f->Posterior();
        f->Posterior();
        QCOMPARE(frame.RibbonWidget->tabBar()->tabText(0), QStringLiteral("Principal"));
        // The merged tab sits between "Principal" and the last tab, "Sistema".
        QCOMPARE(frame.RibbonWidget->tabBar()->tabText(frame.RibbonWidget->tabBar()->count() - 1), QStringLiteral("Sistema"));
        for (const char* nome : {"barEdicao", "barNavegacao", "barPrincipal", "btnNovo", "btnPesquisar", "btnSair"})
            QVERIFY2(frame.RibbonWidget->findChild<QWidget*>(QString::fromLatin1(nome)), nome);
        // The short wait lets the maximized layout settle before the grab.
        QTest::qWait(50);
        const QImage imagem = frame.grab().toImage();
        QVERIFY(!imagem.isNull());
        if (const QString arquivo = qEnvironmentVariable("ZM_SCREENSHOT"); !arquivo.isEmpty())
            QVERIFY(imagem.save(arquivo));
        frame.Area->closeAllSubWindows();
    }

    void variacaoDeConfiguracao()
    {
        std::unique_ptr<TFMConfigTeste> f(mv::createForm<TFMConfigTeste>());
        // With delete-on-close off, only the unique_ptr deletes the window.
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->show();
        // on the (first) configuration row, with only the actions that make sense for it
        QCOMPARE(codigo(*f), 3);
        QVERIFY(!f->cdsCadastro->HabilitarClonagem());
        //                Nov Edi Exc Dup Gra Can Ant Pos Ult Atu Pes Sai
        QCOMPARE(estadosAcoes(*f), QStringLiteral("hEhhddhhhEhE"));
        f->Editar();
        QCOMPARE(estadosAcoes(*f), QStringLiteral("hdhhEEhhhdhd"));
        QString campos = QStringLiteral("x");
        // The configuration window clears the search fields it is given, so "x" comes back empty.
        f->CamposPesquisa(campos);
        QVERIFY(campos.isEmpty());
    }
};

// Runs the slots in declaration order, with init() and cleanup() around each one, so every test
// gets a fresh server.
QTEST_MAIN(TestFMDBMdiChild)
#include "tst_fmdbmdichild.moc"
