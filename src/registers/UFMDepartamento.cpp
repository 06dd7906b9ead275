/*
 * Builds the department list as one grid over a data set, data source and provider connection that
 * this window builds itself, with its own ribbon actions. The record operations act on cdsCadastro
 * directly: rows are appended or edited in the grid and held in the set's change log until Gravar
 * applies them, or Cancelar drops them. Excluir applies at once. AtualizarEstadoAcoes runs after
 * the operations and on every data source state change while the window is visible. It enables
 * Gravar and Cancelar only while a row is in edit or changes are pending. FormCloseQuery asks to
 * save pending changes before closing.
 */
#include "UFMDepartamento.h"

#include "Exceptions.h"
#include "Field.h"
#include "Guard.h"
#include "Ribbon.h"
#include "SqlConnection.h"
#include "UDMClient.h"
#include "Zarvik.Melvane.Cadastro.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.h"

#include <QApplication>
#include <QScopeGuard>

using mv::data::FieldType;

TFMDepartamento::TFMDepartamento(QWidget* AOwner)
    : TFMMdiChild(AOwner), cdsCadastro(new TMvClientDataSet(this)), dscCadastro(new mv::data::DataSource(cdsCadastro, this)),
      dspPrincipal(new mv::net::ProviderConnection(this))
{
    setObjectName(QStringLiteral("FMDepartamento"));
    setWindowTitle(QStringLiteral("Departamentos"));
    cdsCadastro->setObjectName(QStringLiteral("cdsCadastro"));
    dspPrincipal->setObjectName(QStringLiteral("dspPrincipal"));
    // Without DMClient the connection stays unset; FormCreate and Atualizar test it for null.
    if (DMClient)
        dspPrincipal->setConnection(DMClient->DSConnection);
    dspPrincipal->setServerClassName(QStringLiteral("TSMDEPARTAMENTO"));
    cdsCadastro->setRemoteServer(dspPrincipal);
    cdsCadastro->setProviderName(QStringLiteral("dspCadastro"));
    cdsCadastro->setCommandText(QStringLiteral("SELECT * FROM TDEPARTAMENTO"));
    cdsCadastro->setNomeTabela(QStringLiteral("TDEPARTAMENTO"));
    cdsCadastro->setNomeCampoInc(QStringLiteral("CODIGO"));
    DeclararCampo(*cdsCadastro, QStringLiteral("NOME"), FieldType::String, QStringLiteral("Nome"), 50);
    // Each new department gets COD_EMPRESA "1", a column the grid does not show.
    cdsCadastro->events.onNewRecord = [](mv::data::DataSet& ds) { ds.fieldByName(u"COD_EMPRESA").setAsString(QStringLiteral("1")); };
    // Every edit-state change refreshes the actions, but only while the window is visible; the
    // refresh runs through runGuarded.
    connect(dscCadastro, &mv::data::DataSource::stateChanged, this, [this] {
        if (isVisible())
            mv::runGuarded([this] { AtualizarEstadoAcoes(); });
    });

    const QString edicao = QStringLiteral("Edição");
    acnNovo = CriarAcao(QStringLiteral("acnNovo"), QStringLiteral("Novo-F2"), 1, QKeySequence(Qt::Key_F2), edicao, [this] { Novo(); });
    acnEditar = CriarAcao(QStringLiteral("acnEditar"), QStringLiteral("Editar-F11"), 2, QKeySequence(Qt::Key_F11), edicao, [this] { Editar(); });
    acnExcluir = CriarAcao(QStringLiteral("acnExcluir"), QStringLiteral("Excluir-F4"), 3, QKeySequence(Qt::Key_F4), edicao, [this] { Excluir(); });
    acnGravar = CriarAcao(QStringLiteral("acnGravar"), QStringLiteral("Gravar-F3"), 4, QKeySequence(Qt::Key_F3), edicao, [this] { Gravar(); });
    acnCancelar = CriarAcao(QStringLiteral("acnCancelar"), QStringLiteral("Cancelar-F12"), 5, QKeySequence(Qt::Key_F12), edicao,
                            [this] { Cancelar(); });
    acnAtualizar = CriarAcao(QStringLiteral("acnAtualizar"), QStringLiteral("Atualizar"), 9, {}, QStringLiteral("Navegação"),
                             [this] { Atualizar(); });
    // Novo and Excluir keep their keys without a button
    barEdicao = tabPrincipal->addBar(QStringLiteral("barEdicao"), edicao, 0);
    AdicionarBotao(barEdicao, acnEditar, QStringLiteral("btnEditar"));
    AdicionarBotao(barEdicao, acnGravar, QStringLiteral("btnGravar"));
    AdicionarBotao(barEdicao, acnCancelar, QStringLiteral("btnCancelar"));
    barNavegacao = tabPrincipal->addBar(QStringLiteral("barNavegacao"), QStringLiteral("Navegação"), 1);
    AdicionarBotao(barNavegacao, acnAtualizar, QStringLiteral("btnAtualizar"));

    grdDepartamento = CriarGradeDetalhe(dscCadastro, QStringLiteral("grdDepartamento"),
                                        {{QStringLiteral("CODIGO"), QStringLiteral("Código"), 80, false},
                                         {QStringLiteral("NOME"), QStringLiteral("Nome"), 400, true},
                                         {QStringLiteral("COD_EMPRESA"), QString(), 0, false, false}});
    AdicionarNoFim(grdDepartamento);
    AdicionarGrade(LayoutControlGroup_Root, QStringLiteral("Departamentos"), grdDepartamento, QStringLiteral("lyiDepartamento"));
}

void TFMDepartamento::FormCreate()
{
    // -1 fetches the whole table rather than in packets, since the grid shows every department.
    cdsCadastro->setPacketRecords(-1);
    // The connection is opened only if it is closed, before the set fetches through it.
    if (mv::net::SqlConnection* c = dspPrincipal->connection(); c && !c->connected())
        c->open();
    cdsCadastro->open();
    AtualizarEstadoAcoes();
}

bool TFMDepartamento::Editando() const
{
    // An inactive set never counts as editing.
    return cdsCadastro->active() && EmEdicao(cdsCadastro->state());
}

void TFMDepartamento::HabilitarControles(bool pHabilitar)
{
    pHabilitar ? cdsCadastro->enableControls() : cdsCadastro->disableControls();
}

// Called before posting, so a value still being typed in a grid cell is not lost.
void TFMDepartamento::ConfirmarEdicaoAtiva()
{
    // the grid's open cell goes into its field
    if (QWidget* foco = QApplication::focusWidget(); foco && grdDepartamento->isAncestorOf(foco))
        grdDepartamento->setFocus();
}

void TFMDepartamento::Novo()
{
    // Ignored while a row is already in insert or edit.
    if (!Editando())
        cdsCadastro->append();
}

void TFMDepartamento::Editar()
{
    if (!Editando() && !cdsCadastro->isEmpty())
        cdsCadastro->edit();
}

void TFMDepartamento::Excluir()
{
    // Deletion needs a set that is not editing and not empty, and a yes from the user.
    if (Editando() || cdsCadastro->isEmpty() || !Confirmar(QStringLiteral("Deseja realmente excluir o registro selecionado?")))
        return;
    HabilitarControles(false);
    // Controls and actions come back on every exit, including the error return below.
    auto reabilitar = qScopeGuard([this] {
        HabilitarControles(true);
        AtualizarEstadoAcoes();
    });
    cdsCadastro->remove();
    try {
        // The deletion is sent at once, with no errors tolerated.
        cdsCadastro->applyUpdates(0);
    } catch (const std::exception& e) {
        // the refused row comes back
        cdsCadastro->cancelUpdates();
        ExibirInformacao(QString::fromUtf8(e.what()).remove(QStringLiteral("Remote error: ")));
        return;
    }
    // Closing and reopening refetches the list as the server now holds it.
    cdsCadastro->close();
    cdsCadastro->open();
}

bool TFMDepartamento::Gravar()
{
    // Focus leaves the grid cell first, so the typed value reaches the field before post.
    ConfirmarEdicaoAtiva();
    HabilitarControles(false);
    bool gravou = true;
    try {
        if (Editando())
            cdsCadastro->post();
        // A non-zero result is the number of rows refused. They stay in the change log, and the
        // set goes back to edit with what was typed.
        if (cdsCadastro->applyUpdates(0) != 0) {
            gravou = false;
            cdsCadastro->edit();
        }
    } catch (const std::exception& e) {
        gravou = false;
        const QString msg = QString::fromUtf8(e.what());
        // A message equal to "Operation aborted" is not shown; any other is.
        if (msg != QLatin1String("Operation aborted"))
            mv::runGuarded([&] { ExibirInformacao(msg); });
        // After a failure the set goes back to edit where possible, so the user can correct and
        // save again.
        if (cdsCadastro->active() && !Editando() && !cdsCadastro->isEmpty())
            mv::runGuarded([this] { cdsCadastro->edit(); });
    }
    HabilitarControles(true);
    AtualizarEstadoAcoes();
    return gravou;
}

void TFMDepartamento::Cancelar()
{
    if (Editando())
        cdsCadastro->cancel();
    // cancelUpdates also drops rows that were posted but not sent, so the grid returns to the
    // server's data.
    cdsCadastro->cancelUpdates();
    AtualizarEstadoAcoes();
}

void TFMDepartamento::Atualizar()
{
    mv::net::SqlConnection* c = dspPrincipal->connection();
    // A closed connection is opened and the set closed, so the set refetches through it below.
    if (c && !c->connected()) {
        c->open();
        cdsCadastro->close();
    }
    // With no connection, or one still not connected, nothing is refreshed.
    if (!c || !c->connected())
        return;
    HabilitarControles(false);
    auto reabilitar = qScopeGuard([this] { HabilitarControles(true); });
    if (cdsCadastro->active())
        cdsCadastro->close();
    cdsCadastro->open();
}

void TFMDepartamento::AtualizarEstadoAcoes()
{
    // Pending changes count as editing. For example, a posted new row that has not been applied
    // gives changeCount 1, which keeps Gravar and Cancelar on and Sair, Novo, Editar and Excluir
    // off.
    const bool editando = Editando() || (cdsCadastro->active() && cdsCadastro->changeCount() > 0);
    acnSair->setEnabled(!editando);
    acnGravar->setEnabled(editando);
    acnCancelar->setEnabled(editando);
    acnNovo->setEnabled(!editando);
    acnEditar->setEnabled(!editando);
    acnExcluir->setEnabled(!editando);
    // The grid's own table actions follow the set's state too.
    grdDepartamento->activeTableView()->RefreshActionsState(cdsCadastro);
}

bool TFMDepartamento::FormCloseQuery()
{
    if (!TFMMdiChild::FormCloseQuery())
        return false;
    // A closed set, or one with nothing in edit and nothing pending, closes without asking.
    if (!cdsCadastro->active() || (!Editando() && cdsCadastro->changeCount() == 0))
        return true;
    bool podeFechar = true;
    // A yes closes only if Gravar succeeds, and a no discards the changes and closes. If
    // runGuarded returns false, the window stays open.
    if (!mv::runGuarded([&] {
            if (Confirmar(QStringLiteral("Deseja salvar as alterações realizadas?")))
                podeFechar = Gravar();
            else
                Cancelar();
        }))
        podeFechar = false;
    return podeFechar;
}
