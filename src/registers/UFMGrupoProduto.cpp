/*
 * Edits the groups of product family 1 in a grid beneath that family's code and name. The master
 * register reads the family table through a fixed command and is fetched in full once the window
 * is built. The group detail is bound to the grid through its own data source, and new group rows
 * are stamped with family 1 and the description flag off. The action state is rebuilt so that only
 * save, cancel, edit, exit and refresh remain, and the grid's buttons follow the master's state.
 */
#include "UFMGrupoProduto.h"

#include "Field.h"
#include "Zarvik.Melvane.Cadastro.h"
#include "Zarvik.Melvane.Grid.h"

#include <QScopeGuard>

using mv::data::FieldType;

TFMGrupoProduto::TFMGrupoProduto(QWidget* AOwner) : TFMDBMdiChild(AOwner)
{
    setObjectName(QStringLiteral("FMGrupoProduto"));
    setWindowTitle(QStringLiteral("Grupos de produto"));
    DeclararCadastro(*this, QStringLiteral("TSMGrupoProduto"), QStringLiteral("TFAMILIA"), ComandoFamilias);
    cdsCadastro->setHabilitarClonagem(false);
    DeclararCampo(*cdsCadastro, QStringLiteral("NOME"), FieldType::String, QStringLiteral("Nome"), 100);
    // whatever the key navigation composes, the whole family table is loaded, family 1 first
    cdsCadastro->events.beforeOpen = [](mv::data::DataSet& ds) { ds.setCommandText(ComandoFamilias); };
    setMenssagemExcluir(MensagemExcluirPadrao);

    cdsGrupoFamilia = DeclararDetalhe(*this, QStringLiteral("cdsGrupoFamilia"), QStringLiteral("qryGrupo_Familia"), QStringLiteral("TFAMGRP"));
    DeclararCampo(*cdsGrupoFamilia, QStringLiteral("NOME"), FieldType::String, QStringLiteral("Nome"), 100);
    DeclararCampo(*cdsGrupoFamilia, QStringLiteral("ABREVIACAO"), FieldType::String, QStringLiteral("Abreviação"), 40);
    DeclararCampo(*cdsGrupoFamilia, QStringLiteral("USAR_MONTA_DESC"), FieldType::Integer, QStringLiteral("Usar abreviação na descrição"));
    // New groups start with USAR_MONTA_DESC at 0 and COD_FAMILIA set to CodigoFamilia (1).
    cdsGrupoFamilia->events.onNewRecord = [](mv::data::DataSet& ds) {
        ds.fieldByName(u"USAR_MONTA_DESC").setAsInteger(0);
        ds.fieldByName(u"COD_FAMILIA").setAsInteger(CodigoFamilia);
    };
    dscGrupoFamilia = new mv::data::DataSource(cdsGrupoFamilia, this);

    mv::LayoutGroup* dados = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Vertical, QString(), QStringLiteral("grpDados"));
    edtCodigo = AdicionarCodigo(dados, dscCadastro);
    edtNome = AdicionarEditor<mv::DBEdit>(dados, dscCadastro, QStringLiteral("NOME"), QStringLiteral("Nome"), QStringLiteral("edtNome"));
    grdGrupo = CriarGradeDetalhe(dscGrupoFamilia, QStringLiteral("grdGrupo"),
                                 {{QStringLiteral("CODIGO"), QStringLiteral("Código"), 80, false},
                                  {QStringLiteral("NOME"), QStringLiteral("Nome"), 400, true},
                                  {QStringLiteral("ABREVIACAO"), QStringLiteral("Abreviação"), 0, true, false},
                                  {QStringLiteral("USAR_MONTA_DESC"), QStringLiteral("Usar abreviação na descrição"), 0, true, false},
                                  {QStringLiteral("COD_FAMILIA"), QString(), 0, false, false},
                                  {QStringLiteral("COD_EMPRESA"), QString(), 0, false, false}});
    AdicionarGrade(LayoutControlGroup_Root, QStringLiteral("Grupo de produtos"), grdGrupo, QStringLiteral("lyiGrupo"));
}

void TFMGrupoProduto::afterConstruction()
{
    TFMDBMdiChild::afterConstruction();
    cdsCadastro->close();
    // The register is closed and reopened with a packet size of -1, so the reopen runs with both
    // the fixed command from beforeOpen and the new packet setting. AtualizarEstadoAcoes runs last
    // so the actions match the opened, positioned data.
    cdsCadastro->setPacketRecords(-1);
    cdsCadastro->open();
    Posterior();
    AtualizarEstadoAcoes();
}

void TFMGrupoProduto::Atualizar()
{
    HabilitarControles(false);
    // The guard turns the controls back on when the method leaves, also when close or open throws,
    // so a failed refresh does not leave the window disabled.
    auto reabilitar = qScopeGuard([this] { HabilitarControles(true); });
    cdsCadastro->close();
    cdsCadastro->open();
}

void TFMGrupoProduto::AtualizarEstadoAcoes()
{
    TFMDBMdiChild::AtualizarEstadoAcoes();
    const bool aberto = cdsCadastro->active();
    acnGravar->setEnabled(FCdsAtivoEEditando);
    acnCancelar->setEnabled(FCdsAtivoEEditando);
    acnEditar->setEnabled(FCdsAtivoENavegando);
    acnSair->setEnabled(FCdsAtivoENavegando);
    // Refresh is offered when the register is closed, so it can be opened again, or when it is
    // browsing.
    acnAtualizar->setEnabled(!aberto || FCdsAtivoENavegando);
    for (QAction* a : {acnNovo, acnExcluir, acnAnterior, acnPosterior, acnUltimo, acnPesquisar}) {
        a->setVisible(false);
        a->setEnabled(false);
    }
    // The grid's buttons take their state from the master register, not from the group detail the
    // grid shows.
    grdGrupo->activeTableView()->RefreshActionsState(cdsCadastro);
}
