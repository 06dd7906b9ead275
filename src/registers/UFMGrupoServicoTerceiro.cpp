/*
 * Edits the sub-groups of outsourced-service group 1 in one grid, while the master register holds
 * every group in code order. The sub-group detail is filtered in memory to rows of group 1. The
 * window keeps its own edit flag, FEditando: Editar sets it and Gravar and Cancelar clear it, so
 * AtualizarAcoesEdicao can apply the edit-state actions again after data changes. A sub-group's
 * suggested supplier is picked from active suppliers, either through the action or by
 * double-clicking its cell, and is written into the row's code and name fields. Saving stamps
 * company 1, reloads the whole table and returns to the group that was current.
 */
#include "UFMGrupoServicoTerceiro.h"

#include "DataSetModel.h"
#include "Field.h"
#include "Guard.h"
#include "UFMPesquisaBasica.h"
#include "Zarvik.Melvane.Cadastro.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridColumn.h"
#include "grid/GridNavigator.h"

#include <QScopeGuard>
#include <QTableView>

using mv::data::FieldType;

TFMGrupoServicoTerceiro::TFMGrupoServicoTerceiro(QWidget* AOwner) : TFMDBMdiChild(AOwner)
{
    setObjectName(QStringLiteral("FMGrupoServicoTerceiro"));
    setWindowTitle(QStringLiteral("Grupo serviço de teiceiro"));
    DeclararCadastro(*this, QStringLiteral("TSMGrupoServicoTerceiro"), QStringLiteral("TGRUPO_SERV_TERCEIRO"), ComandoGrupos);
    cdsCadastro->setHabilitarClonagem(false);
    DeclararCampo(*cdsCadastro, QStringLiteral("DESCRICAO"), FieldType::String, QStringLiteral("Descrição"), 100);
    // whatever the key navigation composes, every group is loaded, group 1 first
    cdsCadastro->events.beforeOpen = [](mv::data::DataSet& ds) { ds.setCommandText(ComandoGrupos); };
    // New groups are stamped with company 1, which Gravar writes again before every save made in
    // edit.
    cdsCadastro->events.onNewRecord = [](mv::data::DataSet& ds) { ds.fieldByName(u"COD_EMPRESA").setAsInteger(1); };
    setMenssagemExcluir(MensagemExcluirPadrao);

    cdsSubGrupo = DeclararDetalhe(*this, QStringLiteral("cdsSubGrupo"), QStringLiteral("qryTSub_Grupo_Serv_Ter"), QStringLiteral("TSUB_GRUPO_SERV_TER"));
    DeclararCampo(*cdsSubGrupo, QStringLiteral("DESCRICAO"), FieldType::String, QStringLiteral("Descrição"), 100);
    DeclararCampo(*cdsSubGrupo, QStringLiteral("FORNECEDOR_PADRAO"), FieldType::String, QStringLiteral("PN sugerido"), 60);
    PreencherChavePai(*cdsSubGrupo, QStringLiteral("COD_GRUPO_SERV_TER"));
    // The filter accepts only rows whose COD_GRUPO_SERV_TER equals CodigoGrupo, whichever group
    // the master stands on, and setFiltered(true) turns it on right after.
    cdsSubGrupo->events.onFilterRecord = [](mv::data::DataSet& ds, bool& aceito) {
        aceito = ds.fieldByName(u"COD_GRUPO_SERV_TER").asInteger() == CodigoGrupo;
    };
    cdsSubGrupo->setFiltered(true);
    dscSubGrupo = new mv::data::DataSource(cdsSubGrupo, this);

    // The search is limited to active supplier partners, both here and again in the filter handed
    // to the search dialog.
    cdsPesquisaPN = DeclararPesquisa(*this, QStringLiteral("cdsPesquisaPN"), QStringLiteral("dspParceiroNegocio"),
                                     QStringLiteral("SELECT * FROM TCLIENTE"), QStringLiteral("TCLIENTE"),
                                     QStringLiteral("PARCEIRO_FORNECEDOR = 1 and INATIVO = 0"));
    acnPesquisaPN = CriarAcao(QStringLiteral("acnPesquisaPN"), QStringLiteral("..."), -1, {}, QString(), [this] { PesquisarParceiroSugerido(); });

    grdSubGrupo = CriarGradeDetalhe(dscSubGrupo, QStringLiteral("grdSubGrupo"),
                                    {{QStringLiteral("CODIGO"), QStringLiteral("Código"), 80, false},
                                     {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 300, true},
                                     {QStringLiteral("FORNECEDOR_PADRAO"), QStringLiteral("PN sugerido"), 250, false},
                                     {QStringLiteral("COD_GRUPO_SERV_TER"), QString(), 0, false, false},
                                     {QStringLiteral("COD_FORNECEDOR_PADRAO"), QString(), 0, false, false},
                                     {QStringLiteral("COD_EMPRESA"), QString(), 0, false, false}});
    AdicionarNoFim(grdSubGrupo);
    AdicionarGrade(LayoutControlGroup_Root, QStringLiteral("Grupo serviço de terceiro"), grdSubGrupo, QStringLiteral("lyiSubGrupo"));
}

void TFMGrupoServicoTerceiro::afterConstruction()
{
    TFMDBMdiChild::afterConstruction();
    // the supplier is chosen from its list, never typed: a double click on its cell opens it
    QTableView* tabela = grdSubGrupo->activeTableView()->tableView();
    // The column is recognised by the field name the model reports for its header, not by its
    // position.
    connect(tabela, &QTableView::doubleClicked, this, [this, tabela](const QModelIndex& i) {
        if (tabela->model()->headerData(i.column(), Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString()
            == QLatin1String("FORNECEDOR_PADRAO"))
            mv::runGuarded([this] { PesquisarParceiroSugerido(); });
    });
    // The register is reloaded whole and placed on CodigoGrupo before the actions are computed,
    // because NoGrupo decides from that position whether adding is allowed.
    cdsCadastro->close();
    cdsCadastro->setPacketRecords(-1);
    cdsCadastro->open();
    cdsCadastro->locate(QStringLiteral("CODIGO"), CodigoGrupo);
    AtualizarEstadoAcoes();
}

bool TFMGrupoServicoTerceiro::NoGrupo() const
{
    // This returns false on a closed or empty register, so adding stays blocked until group 1 is
    // actually current.
    return cdsCadastro->active() && !cdsCadastro->isEmpty() && cdsCadastro->fieldByName(u"CODIGO").asInteger() == CodigoGrupo;
}

bool TFMGrupoServicoTerceiro::PesquisarParceiroSugerido()
{
    // Nothing happens without a current sub-group, because the choice is written into that row.
    if (!cdsSubGrupo->active() || cdsSubGrupo->isEmpty())
        return false;
    if (!cdsPesquisaPN->active())
        cdsPesquisaPN->OpenEmpty();
    if (!TFMPesquisaBasica::ExecutaPesquisa(this, cdsPesquisaPN, QStringLiteral("CODIGO, NOME"), QStringLiteral("PARCEIRO_FORNECEDOR = 1 and INATIVO = 0"),
                                            QStringLiteral("Parceiro de negócio"), QStringLiteral("Pesquisa parceiro de negócio")))
        return false;
    // The window and then the sub-group row are put in edit, each only when it is not already
    // editing, so a second search on a row already in edit just overwrites the two fields.
    if (!EmEdicao(cdsCadastro->state()))
        Editar();
    if (!EmEdicao(cdsSubGrupo->state()))
        cdsSubGrupo->edit();
    cdsSubGrupo->fieldByName(u"COD_FORNECEDOR_PADRAO").setValue(cdsPesquisaPN->fieldByName(u"CODIGO").value());
    cdsSubGrupo->fieldByName(u"FORNECEDOR_PADRAO").setValue(cdsPesquisaPN->fieldByName(u"NOME").value());
    return true;
}

void TFMGrupoServicoTerceiro::AtualizarAcoesEdicao(bool a)
{
    // Exit is offered only outside edit, and save and cancel only inside it. Editar and Atualizar
    // are set to the opposite of save's new state.
    acnSair->setEnabled(!a);
    acnGravar->setEnabled(a);
    acnCancelar->setEnabled(a);
    for (QAction* acao : {acnEditar, acnAtualizar})
        acao->setEnabled(!acnGravar->isEnabled());
    for (QAction* acao : {acnNovo, acnExcluir, acnDuplicar, acnAnterior, acnPosterior, acnUltimo, acnPesquisar}) {
        acao->setVisible(false);
        acao->setEnabled(false);
    }
    if (!grdSubGrupo)
        return;
    TMvGridDBTableView* view = grdSubGrupo->activeTableView();
    view->RefreshActionsState(cdsCadastro);
    // rows added to another group would vanish from the grid and be saved under it
    if (!NoGrupo()) {
        view->AcoesPadrao()->FActionAdicionar->setEnabled(false);
        if (view->BotaoAdicionar())
            view->BotaoAdicionar()->setEnabled(false);
    }
}

void TFMGrupoServicoTerceiro::AtualizarEstadoAcoes()
{
    TFMDBMdiChild::AtualizarEstadoAcoes();
    AtualizarAcoesEdicao(cdsCadastro->active() && EmEdicao(cdsCadastro->state()));
}

void TFMGrupoServicoTerceiro::dscCadastroDataChange()
{
    // The edit-state actions are applied again after a data change only while the window's own
    // edit flag is set; outside edit nothing is done here.
    if (FEditando)
        AtualizarAcoesEdicao(true);
}

void TFMGrupoServicoTerceiro::Editar()
{
    TFMDBMdiChild::Editar();
    FEditando = true;
    AtualizarAcoesEdicao(true);
}

void TFMGrupoServicoTerceiro::Gravar()
{
    ConfirmarEdicaoAtiva();
    // Company 1 is written only when the register is still in edit after ConfirmarEdicaoAtiva, so
    // a record that is browsing is not modified here.
    if (EmEdicao(cdsCadastro->state()))
        cdsCadastro->fieldByName(u"COD_EMPRESA").setAsInteger(1);
    TFMDBMdiChild::Gravar();
    // On failure FEditando stays set and the window keeps its edit layout.
    if (GravacaoFalhou())
        return;
    // The current CODIGO is kept across the reload so the window returns to the group that was
    // saved; for example, a save on group 2 stays on group 2. Atualizar, by contrast, always goes
    // back to CodigoGrupo.
    const QVariant atual = cdsCadastro->fieldByName(u"CODIGO").value();
    cdsCadastro->close();
    cdsCadastro->open();
    cdsCadastro->locate(QStringLiteral("CODIGO"), atual);
    FEditando = false;
    AtualizarAcoesEdicao(false);
}

void TFMGrupoServicoTerceiro::Cancelar()
{
    TFMDBMdiChild::Cancelar();
    // Cancelling clears the flag, so later data changes stop applying the edit layout again.
    FEditando = false;
    AtualizarAcoesEdicao(false);
}

void TFMGrupoServicoTerceiro::Atualizar()
{
    HabilitarControles(false);
    auto reabilitar = qScopeGuard([this] { HabilitarControles(true); });
    cdsCadastro->close();
    cdsCadastro->open();
    cdsCadastro->locate(QStringLiteral("CODIGO"), CodigoGrupo);
    AtualizarAcoesEdicao(false);
}
