/*
 * Builds and drives the "Serviço de terceiros" tab. It has a read-only list joined with a group
 * lookup, and two client datasets for the request table (TSERV_TE) and the process table
 * (TPRO_PRO). The search bar's service number and four radio options become a local filter on the
 * list. The grid's navigator buttons and the popup menu both lead to the two undos. Each undo
 * re-reads the focused row's request and process by key, checks their flags, edits and posts them,
 * then Aplicar sends the request before the process and refreshes the list.
 */
#include "DashboardTerceiros.h"

#include "AplicacaoSemErros.h"
#include "DataSet.h"
#include "DataSetRefresh.h"
#include "DataSource.h"
#include "Field.h"
#include "Guard.h"
#include "LayoutControl.h"
#include "ProviderConnection.h"
#include "TerceirosFiltros.h"
#include "UFMDashboardProducao.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridColumn.h"
#include "grid/GridNavigator.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

using mv::data::DataSet;

namespace {
// Semicolon-separated key fields of a list row, handed to refreshDataSet; LerPedidoEProcesso reads
// the same three fields.
const QString kChave = QStringLiteral("COD_OS;COD_OS_AUX;AUT_");
// These captions also identify the navigator buttons in OnClickButtonsEvent, so caption and
// handler stay in step only through these constants.
const QString kRemoverEnvio = QStringLiteral("Remover envio");
const QString kRemoverRecebimento = QStringLiteral("Remover recebimento");
} // namespace

// Every dataset, action and widget is parented to this object or to the window, so none is freed
// by hand.
TDashboardTerceiros::TDashboardTerceiros(TFMDashboardProducao* pJanela) : QObject(pJanela), FJanela(pJanela)
{
    setObjectName(QStringLiteral("DashboardTerceiros"));
    mv::net::ProviderConnection* dsp = pJanela->dspDashboardProducao;
    // A read-only DataSet owned by this object, fed by the named provider of the window's
    // connection.
    auto consulta = [this, dsp](const char* nome, const char* provedor) {
        auto* ds = new DataSet(this);
        ds->setObjectName(QString::fromLatin1(nome));
        ds->setProvider(std::shared_ptr<mv::data::Provider>(dsp->provider(QString::fromLatin1(provedor))));
        return ds;
    };
    // An editable client dataset that writes to the table `tabela` through the named provider,
    // with `chave` set as its NomeCampoInc field and cloning disabled.
    auto cliente = [this, dsp](const char* nome, const char* provedor, const char* tabela, const char* chave) {
        auto* ds = new TMvClientDataSet(this);
        ds->setObjectName(QString::fromLatin1(nome));
        ds->setRemoteServer(dsp);
        ds->setProviderName(QString::fromLatin1(provedor));
        ds->setNomeTabela(QString::fromLatin1(tabela));
        ds->setNomeCampoInc(QString::fromLatin1(chave));
        ds->setHabilitarClonagem(false);
        return ds;
    };
    cdsTerceiros = consulta("cdsTerceiros", "dspJoinTerceiros");
    cdsGrupoTerceiro = consulta("cdsGrupoTerceiro", "dspGrupoTerceiro");
    // the group column shows the request's sub-group through the group list
    cdsTerceiros->addLookupField(QStringLiteral("GRUPO_TERCEIRO"), mv::data::FieldType::String, QStringLiteral("COD_SUB_GRU_SERV_TER"),
                                 cdsGrupoTerceiro, QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"), 100);
    // Both are only configured here; AbrirTerceiros opens them empty and LerPedidoEProcesso loads
    // them per key.
    cdsTSERV_TE = cliente("cdsTSERV_TE", "dspTSERV_TE", "TSERV_TE", "AUT_");
    cdsTPRO_PRO = cliente("cdsTPRO_PRO", "dspTPRO_PRO", "TPRO_PRO", "CODIGO");

    // Precondition: the window must contain a LayoutGroup named grpServicoTerceiros, since the
    // result is used without a check.
    auto* pagina = pJanela->findChild<mv::LayoutGroup*>(QStringLiteral("grpServicoTerceiros"));
    mv::LayoutGroup* pesquisa = pagina->addGroup(mv::LayoutGroup::Direction::Horizontal, QStringLiteral("Pesquisa"),
                                                 QStringLiteral("grpPesquisaTerceiros"));
    edtNServico = new QLineEdit(pesquisa);
    edtNServico->setObjectName(QStringLiteral("edtNServico"));
    // The ellipsis sits at the trailing edge of edtNServico, and its handler runs through
    // runGuarded like every other action here.
    acnPesquisarServicoTerceiros = new QAction(QStringLiteral("..."), edtNServico);
    acnPesquisarServicoTerceiros->setObjectName(QStringLiteral("acnPesquisarServicoTerceiros"));
    acnPesquisarServicoTerceiros->setIcon(IconeReticencias());
    connect(acnPesquisarServicoTerceiros, &QAction::triggered, this,
            [this] { mv::runGuarded([this] { edtNServicoPropertiesButtonClick(); }); });
    edtNServico->addAction(acnPesquisarServicoTerceiros, QLineEdit::TrailingPosition);
    pesquisa->addItem(QStringLiteral("Nº do serviço"), edtNServico);
    auto* caixa = new QGroupBox(pesquisa);
    caixa->setObjectName(QStringLiteral("grpRdPendentes"));
    auto* linha = new QHBoxLayout(caixa);
    rdPendentes = new QButtonGroup(caixa);
    rdPendentes->setObjectName(QStringLiteral("rdPendentes"));
    // Button ids 0 to 3 follow this order, and checkedId() is passed as-is to FiltroTerceiros,
    // which compares it with the terceiros::ot constants.
    const char* opcoes[] = {"Pendentes para envio", "Pendentes para retorno", "Itens retornados", "Todos"};
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(QString::fromUtf8(opcoes[i]), caixa);
        r->setObjectName(QStringLiteral("rdPendentes%1").arg(i));
        rdPendentes->addButton(r, i);
        linha->addWidget(r);
    }
    // Starts on the button whose id is terceiros::otTodos; any id that FiltroTerceiros does not
    // match adds no state condition.
    rdPendentes->button(terceiros::otTodos)->setChecked(true);
    pesquisa->addWidget(caixa);
    auto* pesquisar = new QPushButton(QStringLiteral("Pesquisar"), pesquisa);
    pesquisar->setObjectName(QStringLiteral("btnPesquisarTerceiros"));
    pesquisa->addWidget(pesquisar);
    pesquisa->addStretch();

    grdServicoTerceiros = new TMvGrid(pagina);
    grdServicoTerceiros->setObjectName(QStringLiteral("grdServicoTerceiros"));
    TMvGridDBTableView* vista = grdServicoTerceirosDBTableView = grdServicoTerceiros->addTableView();
    vista->setObjectName(QStringLiteral("grdServicoTerceirosDBTableView"));
    vista->SetReadOnly(true);
    THabilitarBotoes botoes;
    botoes.AdicionarExcluir = botoes.Gravar = botoes.Cancelar = false;
    vista->SetHabilitarBotoes(botoes);
    // With auto-creation off, the view shows only the columns created below, in this order.
    vista->DataController()->AutoCreateColumns = false; // only the columns below
    vista->setDataSource(new mv::data::DataSource(cdsTerceiros, this));
    const char* colunas[][2] = {{"N_SERVICO", "Nº do serviço"},
                                {"TITULO_OS", "Título do serviço"},
                                {"COD_OS_COMPLETO", "Cód. OS completo"},
                                {"TITULO_OS_AUX", "Descrição da OS"},
                                {"CODIGO", "Nº do processo produtivo"},
                                {"GRUPO_TERCEIRO", "Grupo de serviço de terceiros"},
                                {"CODIGO_PRODUTO", "Cód. Produto"},
                                {"DT_INCIO_PREVISTO", "Envio previsto"},
                                {"DT_ENVIO", "Envio efetivo"},
                                {"DT_PREVISTA_ENTREGA", "Retorno previsto"},
                                {"DT_RECEBIMENTO", "Retorno efetivo"},
                                {"ENVIADO", "Enviado"},
                                {"RECEBIDO", "Recebido"},
                                {"NF_ENVIO", "Nº NF envio"},
                                {"NF_RECEBIMENTO", "Nº NF retorno"}};
    for (const auto& c : colunas)
        vista->createColumn(QString::fromLatin1(c[0]))->setCaption(QString::fromUtf8(c[1]));
    // The key fields are created but hidden, so they stay in the view without being shown.
    for (const char* chave : {"COD_OS", "COD_OS_AUX", "AUT_"})
        vista->createColumn(QString::fromLatin1(chave))->setVisible(false);
    grdServicoTerceiros->loaded();
    vista->setNavigatorVisible(true);
    vista->navigator()->addCustomButton(kRemoverEnvio, 57);
    vista->navigator()->addCustomButton(kRemoverRecebimento, 58);
    // Sets `feito` only for the two undo captions; any other navigator button is left unhandled
    // for the grid's own logic.
    vista->OnClickButtonsEvent = [this](QObject*, const QString& texto, bool& feito) {
        if (texto == kRemoverEnvio) {
            feito = true;
            RemoverEnvio();
        } else if (texto == kRemoverRecebimento) {
            feito = true;
            RemoverRecebimento();
        }
    };
    pagina->addWidget(grdServicoTerceiros, 1);

    acnremoverEnvio = new QAction(kRemoverEnvio, this);
    acnremoverEnvio->setObjectName(QStringLiteral("acnremoverEnvio"));
    connect(acnremoverEnvio, &QAction::triggered, this, [this] { mv::runGuarded([this] { RemoverEnvio(); }); });
    acnRemoverRecebimento = new QAction(kRemoverRecebimento, this);
    acnRemoverRecebimento->setObjectName(QStringLiteral("acnRemoverRecebimento"));
    connect(acnRemoverRecebimento, &QAction::triggered, this, [this] { mv::runGuarded([this] { RemoverRecebimento(); }); });
    acnPesquisarTerceiros = new QAction(QStringLiteral("Pesquisar"), this);
    acnPesquisarTerceiros->setObjectName(QStringLiteral("acnPesquisarTerceiros"));
    connect(acnPesquisarTerceiros, &QAction::triggered, this, [this] { mv::runGuarded([this] { CarregarLista_Terceiros(); }); });
    // The button and the action share one path, so every search goes through
    // CarregarLista_Terceiros.
    connect(pesquisar, &QPushButton::clicked, acnPesquisarTerceiros, &QAction::trigger);
    popupTerceiros = new QMenu(pJanela);
    popupTerceiros->setObjectName(QStringLiteral("popupTerceiros"));
    popupTerceiros->addAction(acnremoverEnvio);
    popupTerceiros->addAction(acnRemoverRecebimento);
    vista->SetPopupMenu(popupTerceiros);

    // The datasets are opened on each switch to tabTerceiros rather than at construction, so the
    // window is built without server reads.
    connect(pJanela->grpListagens, &mv::LayoutGroup::tabChanged, this, [this](int i) {
        if (i == TFMDashboardProducao::tabTerceiros)
            mv::runGuarded([this] { AbrirTerceiros(); });
    });
}

void TDashboardTerceiros::AbrirTerceiros()
{
    // the request and process are read by key at each undo, never kept from here
    for (TMvClientDataSet* ds : {cdsTSERV_TE, cdsTPRO_PRO})
        if (!ds->active())
            ds->OpenEmpty();
    // the group list first: the list's group column is looked up in it
    if (!cdsGrupoTerceiro->active())
        cdsGrupoTerceiro->open();
    // Opening happens only when inactive, so returning to the tab keeps loaded rows and just
    // reapplies the filter.
    if (!cdsTerceiros->active())
        cdsTerceiros->open();
    CarregarLista_Terceiros();
}

void TDashboardTerceiros::edtNServicoPropertiesButtonClick()
{
    if (!PesquisarServico)
        return;
    // A null result means nothing was chosen and the edit keeps its text; a non-null empty text
    // would still clear it.
    const QString codigo = PesquisarServico();
    if (!codigo.isNull())
        edtNServico->setText(codigo);
}

void TDashboardTerceiros::CarregarLista_Terceiros()
{
    // Before the tab is first entered the list is closed, and a search does nothing.
    if (!cdsTerceiros->active())
        return;
    const QString filtro = terceiros::FiltroTerceiros(rdPendentes->checkedId(), edtNServico->text().trimmed(), terceiros::Agora());
    // The filter is switched off, replaced and switched on again with controls disabled, so the
    // grid sees only the final filter.
    cdsTerceiros->disableControls();
    cdsTerceiros->setFiltered(false);
    cdsTerceiros->setFilter(filtro);
    cdsTerceiros->setFiltered(true);
    cdsTerceiros->enableControls();
    mv::data::refreshDataSet(*cdsTerceiros, kChave);
}

void TDashboardTerceiros::AtualizarLista()
{
    mv::data::refreshDataSet(*cdsTerceiros, kChave);
}

bool TDashboardTerceiros::LerPedidoEProcesso()
{
    // The key of the list's current row; callers ensure the list is active and not empty before
    // this runs.
    const terceiros::TChaveServico chave{cdsTerceiros->fieldByName(u"COD_OS").asInteger(),
                                         cdsTerceiros->fieldByName(u"COD_OS_AUX").asInteger(),
                                         cdsTerceiros->fieldByName(u"AUT_").asInteger()};
    // Any pending edit and cached change from an earlier undo is thrown away, and packetRecords -1
    // makes the reopen fetch all matching rows at once.
    for (TMvClientDataSet* ds : {cdsTSERV_TE, cdsTPRO_PRO}) {
        if (mv::data::isEditing(ds->state()))
            ds->cancel();
        ds->cancelUpdates();
        ds->close();
        ds->setPacketRecords(-1);
    }
    // Each query gets a one-key list, so it returns at most the rows of that request and its
    // processes.
    cdsTSERV_TE->setCommandText(terceiros::SqlServicosPorChave({chave}));
    cdsTSERV_TE->open();
    cdsTPRO_PRO->setCommandText(terceiros::SqlProcessosPorChave({chave}));
    cdsTPRO_PRO->open();
    // An empty process is allowed; callers check cdsTPRO_PRO->isEmpty() before editing it.
    if (!cdsTSERV_TE->isEmpty())
        return true;
    ExibirErro(MensagemNaoEncontrado);
    AtualizarLista();
    return false;
}

void TDashboardTerceiros::Aplicar()
{
    QString erro;
    // The request is applied first; if it is refused, the process's pending changes are dropped so
    // it is never applied alone.
    if (!AplicarSemErros(*cdsTSERV_TE, erro)) {
        if (mv::data::isEditing(cdsTPRO_PRO->state()))
            cdsTPRO_PRO->cancel();
        cdsTPRO_PRO->cancelUpdates();
        ExibirErro(erro);
    } else if (!AplicarSemErros(*cdsTPRO_PRO, erro)) {
        // Here the request is already on the server, so the message says only the process failed.
        ExibirErro(QStringLiteral("O serviço de terceiro foi atualizado, mas o processo não: ") + erro);
    }
    // The list is refreshed whether the apply succeeded or not.
    AtualizarLista();
}

void TDashboardTerceiros::RemoverEnvio()
{
    if (!cdsTerceiros->active() || cdsTerceiros->isEmpty() || !LerPedidoEProcesso())
        return;
    // the state the server holds now decides, not the list's copy
    if (cdsTSERV_TE->fieldByName(u"RECEBIDO").asInteger() == 1) {
        ExibirErro(QStringLiteral("O item seleciona já possui recebimento, remova primeiro o recebimento para liberar a remoção do envio."));
        return;
    }
    if (cdsTSERV_TE->fieldByName(u"ENVIADO").asInteger() == 0) {
        ExibirErro(QStringLiteral("O item selecionado não possui registro de envio."));
        return;
    }
    if (!Confirmar(QStringLiteral("Deseja realmente remover o envio?")))
        return;
    // Undoing the dispatch sets the supplier code to -1, empties the supplier name and clears the
    // dispatch invoice, the sent flag, the dispatch date and the expected return date.
    cdsTSERV_TE->edit();
    cdsTSERV_TE->fieldByName(u"COD_FORNECEDOR").setAsInteger(-1);
    cdsTSERV_TE->fieldByName(u"FORNECEDOR").setAsString(QString());
    cdsTSERV_TE->fieldByName(u"NF_ENVIO").clear();
    cdsTSERV_TE->fieldByName(u"ENVIADO").setAsInteger(0);
    cdsTSERV_TE->fieldByName(u"DT_ENVIO").clear();
    cdsTSERV_TE->fieldByName(u"DT_PREVISTA_ENTREGA").clear();
    cdsTSERV_TE->post();
    // The process's dispatch date is cleared only if a process row came back for this key.
    if (!cdsTPRO_PRO->isEmpty()) {
        cdsTPRO_PRO->edit();
        cdsTPRO_PRO->fieldByName(u"DT_ENVIO_SERV_TER").clear();
        cdsTPRO_PRO->post();
    }
    Aplicar();
}

void TDashboardTerceiros::RemoverRecebimento()
{
    if (!cdsTerceiros->active() || cdsTerceiros->isEmpty() || !LerPedidoEProcesso())
        return;
    // Only RECEBIDO is checked here; ENVIADO is left as it is.
    if (cdsTSERV_TE->fieldByName(u"RECEBIDO").asInteger() == 0) {
        ExibirErro(QStringLiteral("O item selecionado não possui registro de recebimento."));
        return;
    }
    if (!Confirmar(QStringLiteral("Deseja realmente remover o recebimento?")))
        return;
    // Undoing the return clears the return date and invoice, resets RECEBIDO to 0 and sets
    // QTDE_RECEBIDA to 0.
    cdsTSERV_TE->edit();
    cdsTSERV_TE->fieldByName(u"DT_RECEBIMENTO").clear();
    cdsTSERV_TE->fieldByName(u"NF_RECEBIMENTO").clear();
    cdsTSERV_TE->fieldByName(u"RECEBIDO").setAsInteger(0);
    cdsTSERV_TE->fieldByName(u"QTDE_RECEBIDA").setValue(0.0);
    cdsTSERV_TE->post();
    if (!cdsTPRO_PRO->isEmpty()) {
        cdsTPRO_PRO->edit();
        // The process is marked unfinished again and its finish date is cleared.
        cdsTPRO_PRO->fieldByName(u"FINALIZADO").setAsInteger(0);
        cdsTPRO_PRO->fieldByName(u"DT_FINALIZACAO").clear();
        cdsTPRO_PRO->post();
    }
    Aplicar();
}
