/*
 * Maintains resource groups, which are the TTP_MAQU rows whose MOTIVO_PARADA is 0 or null, and
 * shows the resources of the current group in a read-only list below. Each scroll, open, save or
 * cancel of the group reloads that list through AtualizarRecursos, and the delete checks and the
 * down-arrow shortcut rely on the list being current. The list's Novo and Excluir buttons go
 * through ExecutarBotaoRecursos, which needs the group in edit and refuses the outsourced-service
 * group; adding may first save a group that is being inserted. Deleting a group asks the server
 * how many processes use it, refuses when any do or when resources remain, and after a successful
 * delete also removes the group's alternative machines on the server.
 */
#include "UFMGrupoRecurso.h"

#include "Exceptions.h"
#include "Field.h"
#include "Guard.h"
#include "UFMRecursoNovo.h"
#include "Zarvik.Melvane.Cadastro.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridColumn.h"
#include "grid/GridNavigator.h"

#include <QKeyEvent>
#include <QScopeGuard>

using mv::data::FieldType;

TFMGrupoRecurso::TFMGrupoRecurso(QWidget* AOwner) : TFMDBMdiChild(AOwner)
{
    setObjectName(QStringLiteral("FMGrupoRecurso"));
    setWindowTitle(QStringLiteral("Grupos de Recurso"));
    DeclararCadastro(*this, QStringLiteral("TSMGrupoRecurso"), QStringLiteral("TTP_MAQU"), QStringLiteral("select * from TTP_MAQU"));
    cdsCadastro->setFilterText(QStringLiteral("(coalesce(MOTIVO_PARADA,0)=0)"));
    DeclararCampo(*cdsCadastro, QStringLiteral("TIPO"), FieldType::String, QStringLiteral("Nome*"), 50, true);
    setMenssagemExcluir(MensagemExcluirPadrao);
    // Groups created here start with both DDO flags at 1, so both checkboxes show checked on a new
    // record.
    cdsCadastro->events.onNewRecord = [](mv::data::DataSet& ds) {
        ds.fieldByName(u"DDO_GERAR_FATO_RELEVANTE").setAsInteger(1);
        ds.fieldByName(u"DDO_APONTAMENTO_POR_PECA").setAsInteger(1);
    };
    // One handler serves four events so the resource list does not stay on a group that is no
    // longer current. For example, after scrolling from group 3 to group 4 the list is reopened
    // with CODIGO 4.
    auto recarregar = [this](mv::data::DataSet&) { AtualizarRecursos(); };
    cdsCadastro->events.afterScroll = recarregar;
    cdsCadastro->events.afterOpen = recarregar;
    cdsCadastro->events.afterPost = recarregar;
    cdsCadastro->events.afterCancel = recarregar;

    cdsRecurso = new TMvClientDataSet(this);
    cdsRecurso->setObjectName(QStringLiteral("cdsRecurso"));
    cdsRecurso->setRemoteServer(dspPrincipal);
    cdsRecurso->setProviderName(QStringLiteral("dspRecurso"));
    cdsRecurso->setNomeTabela(QStringLiteral("TMAQUINA"));
    dscRecurso = new mv::data::DataSource(cdsRecurso, this);

    mv::LayoutGroup* dados = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Vertical, QString(), QStringLiteral("grpDados"));
    mv::LayoutGroup* linha = dados->addGroup(mv::LayoutGroup::Direction::Horizontal, QString(), QStringLiteral("grpLinha"));
    edtCodigo = AdicionarCodigo(linha, dscCadastro);
    edtTipo = AdicionarEditor<mv::DBEdit>(linha, dscCadastro, QStringLiteral("TIPO"), QStringLiteral("Nome*"), QStringLiteral("edtTipo"));
    edtCodIntegracao = AdicionarEditor<mv::DBEdit>(linha, dscCadastro, QStringLiteral("COD_INTEGRACAO"), QStringLiteral("Código Integração"),
                                                   QStringLiteral("edtCodIntegracao"));
    mv::LayoutGroup* caixas = dados->addGroup(mv::LayoutGroup::Direction::Horizontal, QString(), QStringLiteral("grpCaixas"));
    auto caixa = [&](const char* campo, const char* texto, const char* nome) {
        auto* c = AdicionarEditor<mv::DBCheckBox>(caixas, dscCadastro, QString::fromLatin1(campo), QString(), QString::fromLatin1(nome));
        c->setText(QString::fromUtf8(texto));
        return c;
    };
    chkInativo = caixa("INATIVO", "Inativo", "chkInativo");
    chkFatoRelevante = caixa("DDO_GERAR_FATO_RELEVANTE", "Gera Fato Relevante", "chkFatoRelevante");
    chkApontamentoPorPeca = caixa("DDO_APONTAMENTO_POR_PECA", "Apontamento Por Peça", "chkApontamentoPorPeca");

    grdRecurso = new TMvGrid;
    grdRecurso->setObjectName(QStringLiteral("grdRecurso"));
    TMvGridDBTableView* view = grdRecurso->addTableView();
    view->setObjectName(QStringLiteral("grdRecursoTableView"));
    view->HabilitarBotoes() = THabilitarBotoes{false, true, false, false, false, false, false, false};
    view->DataController()->AutoCreateColumns = false;
    view->createColumn(QStringLiteral("NOME"))->setCaption(QStringLiteral("Recurso"));
    view->SetReadOnly(true);
    view->setNavigatorVisible(true);
    view->ShowButtonsEdit(false);
    // The two custom buttons are found again by their hint text, both in the click handler and in
    // AtualizarEstadoAcoes, so the captions must stay "Novo" and "Excluir".
    view->navigator()->addCustomButton(QStringLiteral("Novo"), 37);
    view->navigator()->addCustomButton(QStringLiteral("Excluir"), 38);
    view->setDataSource(dscRecurso);
    // Only the two custom hints are marked done and handled here; any other button leaves ADone
    // untouched.
    view->OnClickButtonsEvent = [this](QObject*, const QString& pHint, bool& ADone) {
        if (pHint == QLatin1String("Novo") || pHint == QLatin1String("Excluir")) {
            ADone = true;
            ExecutarBotaoRecursos(pHint);
        }
    };
    AdicionarGrade(LayoutControlGroup_Root, QStringLiteral("Recursos"), grdRecurso, QStringLiteral("lyiRecurso"));
}

void TFMGrupoRecurso::AtualizarRecursos()
{
    // The list is closed first, so a closed or empty register leaves it closed instead of showing
    // the previous group's resources. Otherwise the list reopens for company 1 and the current
    // group's CODIGO.
    cdsRecurso->close();
    if (!cdsCadastro->active() || cdsCadastro->isEmpty())
        return;
    cdsRecurso->paramByName(QStringLiteral("COD_EMPRESA")).value = 1;
    cdsRecurso->paramByName(QStringLiteral("CODIGO")).value = cdsCadastro->fieldByName(u"CODIGO").asInteger();
    cdsRecurso->open();
}

void TFMGrupoRecurso::AtualizarEstadoAcoes()
{
    TFMDBMdiChild::AtualizarEstadoAcoes();
    if (!grdRecurso)
        return;
    // The list's buttons are enabled only while the register is open and in an edit state, which
    // matches the check ExecutarBotaoRecursos repeats before acting.
    const bool editando = cdsCadastro->active() && EmEdicao(cdsCadastro->state());
    mv::GridNavigator* nav = grdRecurso->activeTableView()->navigator();
    for (int i = 0; i < nav->customButtonCount(); ++i)
        if (mv::NavigatorButton* b = nav->customButton(i); b && (b->hint() == QLatin1String("Novo") || b->hint() == QLatin1String("Excluir")))
            b->setEnabled(editando);
}

bool TFMGrupoRecurso::VerificarServicoTerceiros()
{
    // The name is trimmed and compared without regard to case, so " serviço de terceiros " is
    // refused as well as the exact constant.
    if (cdsCadastro->fieldByName(u"TIPO").asString().trimmed().compare(NomeTerceiros, Qt::CaseInsensitive) == 0) {
        ExibirAviso(QStringLiteral("Não é possivel alterar SERVIÇO DE TERCEIROS"));
        return false;
    }
    return true;
}

void TFMGrupoRecurso::ExecutarBotaoRecursos(const QString& pHint)
{
    // Both conditions are checked again here because the down-arrow shortcut calls this method
    // without going through the button state.
    if (!EmEdicao(cdsCadastro->state()) || !VerificarServicoTerceiros())
        return;
    if (pHint == QLatin1String("Novo"))
        NovoRecurso();
    else if (pHint == QLatin1String("Excluir"))
        ExcluirRecurso();
}

void TFMGrupoRecurso::NovoRecurso()
{
    // a group being inserted exists on the server before resources point at it
    if (cdsCadastro->state() == mv::data::DataSetState::Insert) {
        // After a successful save, Editar puts the group back in edit, so the window is still in
        // edit when the dialog returns.
        Gravar();
        if (GravacaoFalhou())
            return;
        Editar();
    }
    // The code and name are read after the possible save, so a group inserted just now passes the
    // code it holds after saving.
    const int codigo = cdsCadastro->fieldByName(u"CODIGO").asInteger();
    const QString nome = cdsCadastro->fieldByName(u"TIPO").asString();
    bool ok = false;
    if (AbrirRecursoNovo) {
        ok = AbrirRecursoNovo(codigo, nome);
    } else {
        TFMRecursoNovo dialogo;
        dialogo.setGrupoCodigo(codigo);
        dialogo.setGrupoNome(nome);
        ok = dialogo.exec() == mrOk;
    }
    // The group is saved only when the add was confirmed. The list is reloaded in either case so
    // it shows whatever the dialog or the callback stored.
    if (ok)
        Gravar();
    AtualizarRecursos();
}

void TFMGrupoRecurso::ExcluirRecurso()
{
    if (!cdsRecurso->active() || cdsRecurso->isEmpty())
        return;
    if (!Confirmar(QStringLiteral("Deseja realmente excluir o recurso selecionado? Este processo é irreversível.")))
        return;
    try {
        // Both codes come from the selected resource row, not from the group register, so the
        // group sent is the one that row belongs to.
        ChamarMetodo(*this, QStringLiteral("TSMGrupoRecurso.RecursoExcluir"),
                     {{"ACodGrupo", cdsRecurso->fieldByName(u"COD_TP_MAQUINA").asInteger()},
                      {"ACodRecurso", cdsRecurso->fieldByName(u"CODIGO").asInteger()}});
    } catch (const std::exception& e) {
        // A server failure is shown as information with its remote-error prefix replaced, and the
        // list is still reloaded afterwards.
        ExibirInformacao(QString::fromUtf8(e.what()).replace(QStringLiteral("Remote error: "), QStringLiteral("Erro")));
    }
    AtualizarRecursos();
}

std::optional<qint64> TFMGrupoRecurso::ContarRecursosAssociados()
{
    return ContarUso(*this, QStringLiteral("TSMGrupoRecurso.CountRecursosAssociados"),
                     {{"AIDGrupoRecurso", cdsCadastro->fieldByName(u"CODIGO").asInteger()}}, QStringLiteral("ACountRecursos"));
}

void TFMGrupoRecurso::Excluir(const QString& pMensagem)
{
    if (cdsCadastro->isEmpty())
        return;
    // An empty optional stops the delete without a message here. A count above zero means
    // processes still use the group.
    const std::optional<qint64> uso = ContarRecursosAssociados();
    if (!uso)
        return;
    const QString tipo = cdsCadastro->fieldByName(u"TIPO").asString();
    if (*uso > 0) {
        ExibirInformacao(QStringLiteral("O Grupo de Recursos \"") + tipo
                         + QStringLiteral("\" não pode ser excluído, pois está vinculado a processos produtivos."));
        return;
    }
    // This check relies on the resource list being on the current group, which the afterScroll and
    // afterOpen handlers keep true.
    if (cdsRecurso->active() && !cdsRecurso->isEmpty()) {
        ExibirInformacao(QStringLiteral("O Grupo de Recursos \"") + tipo
                         + QStringLiteral("\" não pode ser excluído pois possui recursos vinculado a ele."));
        return;
    }
    // A blank or whitespace-only message falls back to MensagemExcluirPadrao.
    if (!Confirmar(pMensagem.trimmed().isEmpty() ? MensagemExcluirPadrao : pMensagem))
        return;
    // The company and code are read before remove, because after it the current row is a different
    // one or none, and both values are needed for the cleanup call at the end.
    const int empresa = cdsCadastro->fieldByName(u"COD_EMPRESA").asInteger();
    const int codigo = cdsCadastro->fieldByName(u"CODIGO").asInteger();
    HabilitarControles(false);
    auto reabilitar = qScopeGuard([this] { HabilitarControles(true); });
    cdsCadastro->remove();
    try {
        // Any non-zero result from applyUpdates(0) is treated as failure: cancelUpdates brings the
        // row back and nothing more is sent. An exception does the same and is then rethrown.
        if (cdsCadastro->applyUpdates(0) != 0) {
            cdsCadastro->cancelUpdates();
            return;
        }
    } catch (...) {
        cdsCadastro->cancelUpdates();
        throw;
    }
    // The reopen and the server removal of alternative machines run only after the group delete
    // was applied, so that call is never made for a group that is still present.
    cdsCadastro->close();
    cdsCadastro->open();
    ChamarMetodo(*this, QStringLiteral("TSMGrupoRecurso.ExcluirMaquinaAlternativa"), {{"cod_empresa", empresa}, {"cod_tp_servico", codigo}});
}

void TFMGrupoRecurso::keyPressEvent(QKeyEvent* event)
{
    // the down arrow past the last resource adds another
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier && cdsRecurso->active() && !cdsRecurso->isEmpty()
        && cdsRecurso->recNo() == cdsRecurso->recordCount()) {
        // The condition holds only on the last row, for example row 5 of 5. Edit is entered before
        // the add and checked again afterwards because NovoRecurso may save the group, which can
        // leave it browsing.
        mv::runGuarded([this] {
            if (!EmEdicao(cdsCadastro->state()))
                Editar();
            ExecutarBotaoRecursos(QStringLiteral("Novo"));
            AtualizarRecursos();
            if (!EmEdicao(cdsCadastro->state()))
                Editar();
        });
        // Accepting the event and returning keeps the base handler from also acting on this key
        // press.
        event->accept();
        return;
    }
    TFMDBMdiChild::keyPressEvent(event);
}
