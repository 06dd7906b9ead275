/*
 * Moves outsourced-service rows (TSERV_TE) through two steps, sending to a supplier and receiving
 * back, over the server class TSMGerenciamentoST. Both tabs share one pending list (cdsPendentes,
 * filtered by the ENVIADO/RECEBIDO flags) and one local selection list (cdsSelecionados). Moving a
 * checked row to the selection copies it and sets the current tab's flag to 1 only in the local
 * data, so the filter hides it; moving it back sets the flag to 0. Send and Receive take values
 * from a dialog bound to the one-row cdsTServe_TeEnviar, reread the selected services and their
 * processes by key, write them and apply both. A failed step cancels the local changes, and the
 * selection is cleared only when both applies succeed.
 */
#include "UFMGerenciamentoST.h"

#include "AplicacaoSemErros.h"
#include "DataSet.h"
#include "DataSetRefresh.h"
#include "DateTimeValue.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "Guard.h"
#include "LayoutControl.h"
#include "UFMConfirmaEnvio.h"
#include "UFMConfirmaRecebimento.h"
#include "UFMPesquisaBasica.h"
#include "UFMPesquisaProjeto.h"
#include "UPesquisa.h"
#include "Zarvik.Melvane.Cadastro.h"
#include "Zarvik.Melvane.Consts.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridColumn.h"
#include "grid/GridRowChecks.h"

#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

using mv::data::DataSet;
using mv::data::FieldType;

namespace {

// The key of a service row, in the order ChaveDe and ChaveNaLinha build their value lists; locate
// and refreshDataSet take it as a semicolon list.
const QString kChave = QStringLiteral("COD_OS;COD_OS_AUX;AUT_");
// The key of the service's process row: the same three values as kChave are matched here, so a
// service's AUT_ is looked up in the process's COD_SERV_TERCEIRO.
const QString kChaveProcesso = QStringLiteral("COD_OS;COD_OS_AUX;COD_SERV_TERCEIRO");

// The key of the current row as three values, in kChave's order, for locate on cdsCadastro and
// cdsProPro.
QVariantList ChaveDe(const DataSet& ds)
{
    return {ds.fieldByName(u"COD_OS").value(), ds.fieldByName(u"COD_OS_AUX").value(), ds.fieldByName(u"AUT_").value()};
}

/// Runs `fn` with the controls of `ds` off, on again whatever happens.
template <class F>
void SemControles(DataSet& ds, F fn)
{
    ds.disableControls();
    const auto volta = qScopeGuard([&ds] { ds.enableControls(); });
    fn();
}

// Clears the combo and adds an empty first item, then one item per row of the dataset, so index n
// > 0 is row n. The dataset's cursor ends on its first row.
void PreencherCombo(QComboBox* pCombo, DataSet& ds, const char* pCampo)
{
    pCombo->clear();
    pCombo->addItem(QString());
    SemControles(ds, [&] {
        for (ds.first(); !ds.eof(); ds.next())
            pCombo->addItem(ds.fieldByName(QString::fromLatin1(pCampo)).asString());
        ds.first();
    });
}

} // namespace

TFMGerenciamentoST::TFMGerenciamentoST(QWidget* AOwner) : TFMDBMdiChild(AOwner)
{
    setObjectName(QStringLiteral("FMGerenciamentoST"));
    setWindowTitle(QStringLiteral("Gerenciamento de ST"));
    // cdsCadastro is the TSERV_TE table on this server class; it is only read and written through
    // LerPorChave and the send and receive actions, never browsed.
    dspPrincipal->setServerClassName(QStringLiteral("TSMGerenciamentoST"));
    cdsCadastro->setProviderName(QStringLiteral("dspCadastro"));
    cdsCadastro->setNomeTabela(QStringLiteral("TSERV_TE"));
    cdsCadastro->setNomeCampoInc(QStringLiteral("AUT_"));
    cdsCadastro->setHabilitarClonagem(false);
    cdsCadastro->setCommandText(QStringLiteral("SELECT * FROM TSERV_TE"));

    // not a record editor: no record action, no key of theirs
    for (QAction* a : {acnNovo, acnEditar, acnExcluir, acnDuplicar, acnGravar, acnCancelar, acnAnterior, acnPosterior, acnUltimo,
                       acnAtualizar, acnPesquisar}) {
        a->setShortcut({});
        a->setVisible(false);
        a->setEnabled(false);
    }
    // With the record actions hidden, the edit and navigation bars would show only empty or
    // unusable buttons.
    barEdicao->setVisible(false);
    barNavegacao->setVisible(false);

    // A client dataset on dspPrincipal's provider with its own table and increment field, with
    // cloning off, as cdsCadastro is set up above.
    auto clienteDataSet = [this](const char* nome, const char* provedor, const char* tabela, const char* chave) {
        auto* ds = new TMvClientDataSet(this);
        ds->setObjectName(QString::fromLatin1(nome));
        ds->setRemoteServer(dspPrincipal);
        ds->setProviderName(QString::fromLatin1(provedor));
        ds->setNomeTabela(QString::fromLatin1(tabela));
        ds->setNomeCampoInc(QString::fromLatin1(chave));
        ds->setHabilitarClonagem(false);
        return ds;
    };
    // A read-only query dataset whose provider is taken by name from dspPrincipal; it has no table
    // of its own to apply to.
    auto consulta = [this](const char* nome, const char* provedor) {
        auto* ds = new DataSet(this);
        ds->setObjectName(QString::fromLatin1(nome));
        ds->setProvider(std::shared_ptr<mv::data::Provider>(dspPrincipal->provider(QString::fromLatin1(provedor))));
        return ds;
    };
    cdsProPro = clienteDataSet("cdsProPro", "dspPro_Pro", "TPRO_PRO", "CODIGO");
    cdsOs = clienteDataSet("cdsOs", "dspOS", "TOS", "CODIGO");
    cdsOs->setCommandText(QStringLiteral("SELECT * FROM TOS"));
    cdsOs->setPacketRecords(0);
    cdsOsAux = clienteDataSet("cdsOsAux", "dspOSAUX", "TOS_AUX", "CODIGO");
    cdsOsAux->setCommandText(QStringLiteral("SELECT * FROM TOS_AUX"));
    cdsOsAux->setPacketRecords(0);
    // A second provider connection on the same connection, for the TSMSistema class; the service
    // search dialog's three searches run through it.
    dspSistema = new mv::net::ProviderConnection(this);
    dspSistema->setObjectName(QStringLiteral("dspSistema"));
    dspSistema->setConnection(dspPrincipal->connection());
    dspSistema->setServerClassName(QStringLiteral("TSMSistema"));
    cdsProPro->setCommandText(QStringLiteral("SELECT * FROM TPRO_PRO"));
    cdsPendentes = consulta("cdsPendentes", "dspPendentes");
    // the flags come computed (null as 0); the local marks write them all the same
    cdsPendentes->events.afterOpen = [](DataSet& ds) {
        // findField skips a flag the result does not contain, instead of failing on open.
        for (const char16_t* campo : {u"ENVIADO", u"RECEBIDO"})
            if (mv::data::Field* f = ds.findField(campo))
                f->setReadOnly(false);
    };
    cdsGrupoTerceiro = consulta("cdsGrupoTerceiro", "dspGrupoTerceiro");
    // the send tab shows the request's group through the group list
    cdsPendentes->addLookupField(QStringLiteral("GRUPO_TERCEIRO"), FieldType::String, QStringLiteral("COD_SUB_GRU_SERV_TER"),
                                 cdsGrupoTerceiro, QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"), 100);
    // Active and inactive supplier partners, by name. They fill both partner combos and are
    // scanned by ResolverFornecedor, which ignores the inactive ones.
    cdsParceiros = consulta("cdsParceiros", "dspParceiroNegocio");
    cdsParceiros->setCommandText(QStringLiteral("SELECT CODIGO, NOME, INATIVO FROM TCLIENTE WHERE PARCEIRO_FORNECEDOR = 1 ORDER BY NOME"));
    // The dataset behind the partner search dialog of PesquisarParceiro.
    cdsParceiroNegocio = DeclararPesquisa(*this, QStringLiteral("cdsParceiroNegocio"), QStringLiteral("dspParceiroNegocio"),
                                          QStringLiteral("SELECT * FROM TCLIENTE"), QStringLiteral("TCLIENTE"),
                                          QStringLiteral("PARCEIRO_FORNECEDOR = 1"));

    // The selection list is local: it is created here, never opened from the server and never
    // applied. Its rows are copies of pending rows, and the three key fields tie each one back to
    // its TSERV_TE row.
    cdsSelecionados = new DataSet(this);
    cdsSelecionados->setObjectName(QStringLiteral("cdsSelecionados"));
    const std::tuple<const char*, FieldType, int> selecionados[] = {
        {"N_SERVICO", FieldType::String, 11},       {"DESCRICAO", FieldType::String, 100},
        {"COD_OS_COMPLETO", FieldType::String, 13}, {"DESCRICAO_OS", FieldType::String, 100},
        {"GRUPO_SERV_TER", FieldType::String, 100}, {"FORNECEDOR", FieldType::String, 60},
        {"CODIGO_PRODUTO", FieldType::String, 25},  {"DT_INICIO_PREVISTO", FieldType::DateTime, 0},
        {"DT_TERMINO_PREVISTO", FieldType::DateTime, 0}, {"AUT_", FieldType::Integer, 0},
        {"ENVIADO", FieldType::Integer, 0},         {"RECEBIDO", FieldType::Integer, 0},
        {"COD_OS", FieldType::Integer, 0},          {"COD_OS_AUX", FieldType::Integer, 0},
        {"OBSERVACAO", FieldType::Memo, 0}};
    // Fifteen fields, a length of 0 given for those types that take none.
    for (const auto& [nome, tipo, tamanho] : selecionados)
        cdsSelecionados->addField(QString::fromLatin1(nome), tipo, tamanho);
    cdsSelecionados->createDataSet();

    // A single local row holding what the send and receive dialogs edit: supplier, dates and
    // invoice numbers. acnEnviarExecute copies its values into each selected service.
    cdsTServe_TeEnviar = new DataSet(this);
    cdsTServe_TeEnviar->setObjectName(QStringLiteral("cdsTServe_TeEnviar"));
    cdsTServe_TeEnviar->addField(QStringLiteral("FORNECEDOR"), FieldType::String, 60);
    cdsTServe_TeEnviar->addField(QStringLiteral("DT_ENVIO"), FieldType::DateTime);
    cdsTServe_TeEnviar->addField(QStringLiteral("DT_PREVISTA_ENTREGA"), FieldType::DateTime);
    cdsTServe_TeEnviar->addField(QStringLiteral("NF_ENVIO"), FieldType::String, 9);
    cdsTServe_TeEnviar->addField(QStringLiteral("COD_FORNECEDOR"), FieldType::Integer);
    cdsTServe_TeEnviar->addField(QStringLiteral("NF_RECEBIMENTO"), FieldType::String, 9);
    cdsTServe_TeEnviar->addField(QStringLiteral("DT_RECEBIMENTO"), FieldType::DateTime);
    cdsTServe_TeEnviar->createDataSet();
    // The row is appended and posted once and then left in edit, so the dialogs bound through
    // dscTServe_TeEnviar can type into it at once; the actions put it back into edit if it has
    // left that state.
    cdsTServe_TeEnviar->append();
    cdsTServe_TeEnviar->post();
    cdsTServe_TeEnviar->edit();

    // Each grid of both tabs binds to one of these two sources, so both tabs show the same two
    // datasets under different filters.
    dscPendentes = new mv::data::DataSource(cdsPendentes, this);
    dscSelecionados = new mv::data::DataSource(cdsSelecionados, this);
    dscTServe_TeEnviar = new mv::data::DataSource(cdsTServe_TeEnviar, this);

    const QString principal = QStringLiteral("Principal");
    // The pictures are indexes into the form's image list; -1 is passed to the arrow and ellipsis
    // actions.
    acnEnviar = CriarAcao(QStringLiteral("acnEnviar"), QStringLiteral("Enviar"), 57, {}, principal, [this] { acnEnviarExecute(); });
    acnReceber = CriarAcao(QStringLiteral("acnReceber"), QStringLiteral("Receber"), 58, {}, principal, [this] { acnReceberExecute(); });
    acnCancela = CriarAcao(QStringLiteral("acnCancela"), QStringLiteral("Cancelar"), 5, {}, principal, [this] { CancelarSelecao(); });
    // The arrows act on the checked rows of the current tab's grids, as returned by GradePendentes
    // and GradeSelecionados.
    acnSelecionar = CriarAcao(QStringLiteral("acnSelecionar"), QStringLiteral(">"), -1, {}, principal,
                              [this] { MoverParaSelecionados(GradePendentes()); });
    acnVoltar = CriarAcao(QStringLiteral("acnVoltar"), QStringLiteral("<"), -1, {}, principal,
                          [this] { DevolverAosPendentes(GradeSelecionados()); });
    acnPesquisa = CriarAcao(QStringLiteral("acnPesquisa"), QStringLiteral("Pesquisar"), 10, {}, principal,
                            [this] { acnPesquisaExecute(); });
    // The partner search offers only partners with INATIVO = 0; PesquisarParceiro still rejects an
    // inactive pick.
    acnClientePesquisa = CriarAcao(QStringLiteral("acnClientePesquisa"), QStringLiteral("..."), -1, {}, principal,
                                   [this] { PesquisarParceiro(QStringLiteral("INATIVO = 0")); });
    acnPesquisarServico = CriarAcao(QStringLiteral("acnPesquisarServico"), QStringLiteral("..."), -1, {}, principal,
                                    [this] { PesquisarServico(); });
    AdicionarBotao(barPrincipal, acnEnviar, QStringLiteral("btnEnviar"));
    AdicionarBotao(barPrincipal, acnReceber, QStringLiteral("btnReceber"));
    AdicionarBotao(barPrincipal, acnCancela, QStringLiteral("btnCancela"));

    // The two tabs are created in the order of terceiros::abEnvio and abRecebimento, which the tab
    // index passed to dxLayoutGroup2TabChanged is compared with.
    dxLayoutGroup2 = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Tabbed, {}, QStringLiteral("dxLayoutGroup2"));
    CriarAba(terceiros::abEnvio);
    CriarAba(terceiros::abRecebimento);
    // The handler runs through mv::runGuarded rather than being called straight from the signal.
    connect(dxLayoutGroup2, &mv::LayoutGroup::tabChanged, this, [this](int i) { mv::runGuarded([&] { dxLayoutGroup2TabChanged(i); }); });
}

// Builds a read-only grid on the source with only the given columns in order, titled as given,
// plus the hidden key columns, and adds row check marks. All its edit, search, export and grouping
// buttons are off.
TMvGrid* TFMGerenciamentoST::CriarGrade(mv::LayoutGroup* pGrupo, const QString& pNome, mv::data::DataSource* pFonte,
                                        const QList<QPair<QString, QString>>& pColunas)
{
    auto* grade = new TMvGrid(pGrupo);
    grade->setObjectName(pNome);
    TMvGridDBTableView* vista = grade->addTableView();
    vista->setObjectName(pNome + QStringLiteral("DBTableView"));
    vista->SetReadOnly(true);
    THabilitarBotoes botoes;
    botoes.AdicionarExcluir = botoes.Localizar = botoes.Exportar = botoes.Agrupar = false;
    botoes.Gravar = botoes.Cancelar = botoes.Imprimir = botoes.ExibirEmTelaCheia = false;
    vista->SetHabilitarBotoes(botoes);
    vista->DataController()->AutoCreateColumns = false; // only the columns below, also after a reopen
    vista->setDataSource(pFonte);
    vista->clearColumns(); // an open dataset gave it a column per field
    for (const auto& [campo, titulo] : pColunas)
        vista->createColumn(campo)->setCaption(titulo);
    // The three key columns are in the view but hidden; they are the fields of kChave.
    for (const char* chave : {"COD_OS", "COD_OS_AUX", "AUT_"})
        vista->createColumn(QString::fromLatin1(chave))->setVisible(false);
    mv::GridTableView::OptionsBehavior comportamento = vista->optionsBehavior();
    comportamento.incSearch = true;
    vista->setOptionsBehavior(comportamento);
    mv::GridTableView::OptionsView exibicao = vista->optionsView();
    exibicao.groupByBox = false;
    vista->setOptionsView(exibicao);
    grade->loaded();
    vista->setNavigatorVisible(true);
    // The check marks are a child of the view; Marcas finds them there with findChild, so each
    // grid made here has exactly one.
    new mv::GridRowChecks(vista);
    pGrupo->addWidget(grade, 1);
    return grade;
}

// Builds one tab: search panel, pending grid, the two arrow buttons, selected grid. Both tabs use
// the same datasets and actions; only captions, object names, two pending columns and the member
// fields they are stored in differ.
void TFMGerenciamentoST::CriarAba(int pAba)
{
    const bool envio = pAba == terceiros::abEnvio;
    mv::LayoutGroup* aba = dxLayoutGroup2->addGroup(mv::LayoutGroup::Direction::Horizontal,
                                                    envio ? QStringLiteral("Pendentes para envio") : QStringLiteral("Pendentes para recebimento"),
                                                    envio ? QStringLiteral("envio") : QStringLiteral("recebimento"));
    mv::LayoutGroup* pesquisa = aba->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Pesquisar"),
                                              envio ? QStringLiteral("grpPesquisarEnvio") : QStringLiteral("grpPesquisarRecebimento"));
    auto* parceiros = new QComboBox(pesquisa);
    parceiros->setObjectName(envio ? QStringLiteral("cbParceiros") : QStringLiteral("cbPNegocio"));
    pesquisa->addItem(QStringLiteral("Parceiro de negócio"), parceiros);
    auto* grupos = new QComboBox(pesquisa);
    grupos->setObjectName(envio ? QStringLiteral("cbGrupos") : QStringLiteral("cbGrupoTerceiro"));
    pesquisa->addItem(envio ? QStringLiteral("Grupo de serviço de terceiros") : QStringLiteral("Grupo serviço de terceiros"), grupos);
    auto* servico = new QLineEdit(pesquisa);
    servico->setObjectName(envio ? QStringLiteral("edtBtnPesquisarEnv") : QStringLiteral("edtBtnPesquisarRec"));
    // the box's own ellipsis (the form's actions take their pictures from its image list)
    auto* reticencias = new QAction(IconeReticencias(), QStringLiteral("..."), servico);
    reticencias->setObjectName(servico->objectName() + QStringLiteral("Botao"));
    // The ellipsis inside the line edit fires acnPesquisarServico, which writes the chosen
    // service's code back into the current tab's edit.
    connect(reticencias, &QAction::triggered, acnPesquisarServico, &QAction::trigger);
    servico->addAction(reticencias, QLineEdit::TrailingPosition);
    pesquisa->addItem(QStringLiteral("Pesquisa por serviço"), servico);
    auto* pesquisar = new QPushButton(QStringLiteral("Pesquisar"), pesquisa);
    pesquisar->setObjectName(envio ? QStringLiteral("btnPesquisarEnv") : QStringLiteral("btnPesquisarRec"));
    connect(pesquisar, &QPushButton::clicked, acnPesquisa, &QAction::trigger);
    pesquisa->addWidget(pesquisar);
    pesquisa->addStretch();

    const QString grupo = envio ? QStringLiteral("Grupo serviço de terceiros") : QStringLiteral("Grupo serviço de terceiro");
    // The send tab shows the OS description from TITULO_OS_AUX and the group through the
    // GRUPO_TERCEIRO lookup; the receive tab uses DESCRICAO_OS and GRUPO_SERV_TER.
    TMvGrid* pendentes = CriarGrade(
        aba, envio ? QStringLiteral("gridPendEnvio") : QStringLiteral("gridRecPendentes"), dscPendentes,
        {{QStringLiteral("N_SERVICO"), QStringLiteral("Número do serviço")},
         {QStringLiteral("TITULO_OS"), envio ? QStringLiteral("Titulo do serviço") : QStringLiteral("Titulo do Serviço")},
         {QStringLiteral("COD_OS_COMPLETO"), QStringLiteral("Código OS")},
         {QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("Código do produto")},
         {envio ? QStringLiteral("TITULO_OS_AUX") : QStringLiteral("DESCRICAO_OS"), QStringLiteral("Descrição da OS")},
         {envio ? QStringLiteral("GRUPO_TERCEIRO") : QStringLiteral("GRUPO_SERV_TER"), grupo},
         {QStringLiteral("DT_INCIO_PREVISTO"), QStringLiteral("Inicio previsto")},
         {QStringLiteral("DT_TERMINO_PREVISTO"), QStringLiteral("Termino previsto")},
         {QStringLiteral("FORNECEDOR"), envio ? QStringLiteral("Parceiro de negócio sugerido") : QStringLiteral("Parceiro de negócio sugerido ")},
         {QStringLiteral("OBSERVACAO"), QStringLiteral("Observações")}});

    auto* botoes = new QWidget(aba);
    auto* coluna = new QVBoxLayout(botoes);
    coluna->addStretch();
    auto* mover = new QPushButton(QStringLiteral(">"), botoes);
    mover->setObjectName(envio ? QStringLiteral("btnSelecionarEnv") : QStringLiteral("btnSelecionarRec"));
    connect(mover, &QPushButton::clicked, acnSelecionar, &QAction::trigger);
    auto* voltar = new QPushButton(QStringLiteral("<"), botoes);
    voltar->setObjectName(envio ? QStringLiteral("btnVoltarEnv") : QStringLiteral("btnVoltarRec"));
    connect(voltar, &QPushButton::clicked, acnVoltar, &QAction::trigger);
    coluna->addWidget(mover);
    coluna->addWidget(voltar);
    coluna->addStretch();
    aba->addWidget(botoes);

    // The selected grid's columns are the fields MoverParaSelecionados fills, under the names of
    // cdsSelecionados.
    TMvGrid* selecionados = CriarGrade(
        aba, envio ? QStringLiteral("gridSelEnvio") : QStringLiteral("gridRecSelecionado"), dscSelecionados,
        {{QStringLiteral("N_SERVICO"), QStringLiteral("Número do serviço")},
         {QStringLiteral("DESCRICAO"), QStringLiteral("Titulo do serviço")},
         {QStringLiteral("COD_OS_COMPLETO"), QStringLiteral("Código OS")},
         {QStringLiteral("CODIGO_PRODUTO"), envio ? QStringLiteral("Código do produto") : QStringLiteral("Código do Produto")},
         {QStringLiteral("DESCRICAO_OS"), QStringLiteral("Descrição da OS")},
         {QStringLiteral("GRUPO_SERV_TER"), grupo},
         {QStringLiteral("DT_INICIO_PREVISTO"), QStringLiteral("Inicio previsto")},
         {QStringLiteral("DT_TERMINO_PREVISTO"), QStringLiteral("Término previsto")},
         {QStringLiteral("FORNECEDOR"), QStringLiteral("Parceiro de negócio sugerido")},
         {QStringLiteral("OBSERVACAO"), QStringLiteral("Observações")}});

    // Each tab's widgets go to their own members; code that picks a tab's widget chooses by fTab.
    if (envio) {
        cbParceiros = parceiros;
        cbGrupos = grupos;
        edtBtnPesquisarEnv = servico;
        gridPendEnvio = pendentes;
        gridSelEnvio = selecionados;
    } else {
        cbPNegocio = parceiros;
        cbGrupoTerceiro = grupos;
        edtBtnPesquisarRec = servico;
        gridRecPendentes = pendentes;
        gridRecSelecionado = selecionados;
    }
}

// The check marks of the grid's active view, as attached by CriarGrade.
mv::GridRowChecks* TFMGerenciamentoST::Marcas(TMvGrid* pGrade) const
{
    return pGrade->activeTableView()->findChild<mv::GridRowChecks*>();
}

// The columns offered by the process search in PesquisarServico.
void TFMGerenciamentoST::CamposPesquisa(QString& pCampos)
{
    pCampos = QStringLiteral("COD_OS, COD_OS_AUX, COD_OS_COMPLETO, DT_INCIO_PREVISTO, DT_TERMINO_PREVISTO, COD_TP_SERVICO");
}

// Runs after the base update and hides and disables the record actions again, so they stay off
// whatever the base set; only the exit action is forced on.
void TFMGerenciamentoST::AtualizarEstadoAcoes()
{
    TFMDBMdiChild::AtualizarEstadoAcoes();
    for (QAction* a : {acnNovo, acnEditar, acnExcluir, acnDuplicar, acnGravar, acnCancelar, acnAnterior, acnPosterior, acnUltimo,
                       acnAtualizar, acnPesquisar}) {
        a->setVisible(false);
        a->setEnabled(false);
    }
    acnSair->setEnabled(true);
}

// Starts on the send tab: Receive off, the send filter on the pending list, fTab set to match. The
// process dataset opens empty so the service search can use it.
void TFMGerenciamentoST::FormCreate()
{
    acnReceber->setEnabled(false);
    cdsProPro->OpenEmpty();
    cdsParceiros->setFilter(QStringLiteral("PARCEIRO_FORNECEDOR = 1"));
    cdsParceiros->open();
    // Both tabs' combos fill from the same partner and group lists; each fill leaves the list's
    // cursor on its first row.
    PreencherCombo(cbParceiros, *cdsParceiros, "NOME");
    PreencherCombo(cbPNegocio, *cdsParceiros, "NOME");
    cdsGrupoTerceiro->open();
    PreencherCombo(cbGrupos, *cdsGrupoTerceiro, "DESCRICAO");
    PreencherCombo(cbGrupoTerceiro, *cdsGrupoTerceiro, "DESCRICAO");
    cdsPendentes->setFilter(QStringLiteral("ENVIADO <> 1"));
    cdsPendentes->setFiltered(true);
    cdsPendentes->open();
    cdsPendentes->first();
    fTab = terceiros::abEnvio;
    AtualizarEstadoAcoes();
}

// Filtering is switched off before the new text is set and then on again, so the new condition is
// the one in force.
void TFMGerenciamentoST::AplicarFiltroPendentes(const QString& pFiltro)
{
    cdsPendentes->setFiltered(false);
    cdsPendentes->setFilter(pFiltro);
    cdsPendentes->setFiltered(true);
}

// A tab change throws away any local moves: it cancels the selection, switches which action is
// enabled, sets fTab, applies the tab's filter and refreshes the pending rows from the server by
// key.
void TFMGerenciamentoST::dxLayoutGroup2TabChanged(int pIndex)
{
    // The tab group can report a change before FormCreate opens the pending list; nothing is done
    // until it is open.
    if (!cdsPendentes->active())
        return;
    CancelarSelecao();
    const bool recebimento = pIndex == terceiros::abRecebimento;
    acnEnviar->setEnabled(!recebimento);
    acnReceber->setEnabled(recebimento);
    fTab = recebimento ? terceiros::abRecebimento : terceiros::abEnvio;
    // A row with ENVIADO = 1 and RECEBIDO = 0 shows only on the receive tab; a row with ENVIADO =
    // 0 shows only on the send tab.
    AplicarFiltroPendentes(recebimento ? QStringLiteral("ENVIADO = 1 and RECEBIDO <> 1") : QStringLiteral("ENVIADO <> 1 "));
    mv::data::refreshDataSet(*cdsPendentes, kChave);
    LimparSelecionados();
}

// Empties the local selection and clears the checks of both selected grids, so no check survives
// on a row that is gone.
void TFMGerenciamentoST::LimparSelecionados()
{
    SemControles(*cdsSelecionados, [this] {
        cdsSelecionados->first();
        // Each remove deletes the current row and the next one takes its place, so the loop runs
        // until the list is empty.
        while (!cdsSelecionados->isEmpty())
            cdsSelecionados->remove();
    });
    for (TMvGrid* g : {gridSelEnvio, gridRecSelecionado})
        Marcas(g)->clear();
}

// Undoes every local flag change on the pending list and rereads it by key, then clears the
// selection. Afterwards each moved row shows again as pending.
void TFMGerenciamentoST::CancelarSelecao()
{
    if (isEditing(cdsPendentes->state()))
        cdsPendentes->cancel();
    // The flags written by MarcarPendente are local updates of the pending list; cancelling them
    // is what brings moved rows back.
    cdsPendentes->cancelUpdates();
    mv::data::refreshDataSet(*cdsPendentes, kChave);
    if (cdsGrupoTerceiro->active())
        cdsGrupoTerceiro->first();
    LimparSelecionados();
}

namespace {
// The key as one text, for hashing; for COD_OS 12, COD_OS_AUX 3 and AUT_ 45 it gives "12/3/45",
// and a missing value gives an empty part.
QString TextoChave(const QVariantList& pChave)
{
    return pChave.value(0).toString() + QLatin1Char('/') + pChave.value(1).toString() + QLatin1Char('/') + pChave.value(2).toString();
}

// The key of a display row, read without moving the cursor.
QVariantList ChaveNaLinha(const DataSet& ds, int pLinha)
{
    return {ds.valueAt(pLinha, ds.fieldByName(u"COD_OS")), ds.valueAt(pLinha, ds.fieldByName(u"COD_OS_AUX")),
            ds.valueAt(pLinha, ds.fieldByName(u"AUT_"))};
}

// The display row of each row, by bookmark or by key, read once: a move of thousands of rows
// then goes straight to each of them instead of searching the list for every one.
QHash<QByteArray, int> LinhasPorMarca(const DataSet& ds)
{
    QHash<QByteArray, int> linhas;
    const int n = ds.displayRowCount();
    linhas.reserve(n);
    for (int i = 0; i < n; ++i)
        linhas.insert(ds.bookmarkAt(i), i);
    return linhas;
}

// If two rows give the same key text, QHash::insert keeps the later row, so only that one is
// found.
QHash<QString, int> LinhasPorChave(const DataSet& ds)
{
    QHash<QString, int> linhas;
    const int n = ds.displayRowCount();
    linhas.reserve(n);
    for (int i = 0; i < n; ++i)
        linhas.insert(TextoChave(ChaveNaLinha(ds, i)), i);
    return linhas;
}
} // namespace

// Writes a local flag of the current tab into one pending row: 1 hides it under the tab's filter,
// 0 shows it again. The change is never applied to the server.
void TFMGerenciamentoST::MarcarPendente(int pLinha, int pValor)
{
    // recNo counts from 1 while display rows count from 0, so row 0 is recNo 1.
    cdsPendentes->setRecNo(pLinha + 1);
    cdsPendentes->edit();
    cdsPendentes->fieldByName(fTab == terceiros::abRecebimento ? u"RECEBIDO" : u"ENVIADO").setAsInteger(pValor);
    cdsPendentes->post();
}

// Copies each checked pending row into the selection and marks it 1 for the current tab. The
// checks are read and cleared first, and the bookmark map is built once on the unfiltered list, so
// each row is found directly.
void TFMGerenciamentoST::MoverParaSelecionados(TMvGrid* pGrade)
{
    mv::GridRowChecks* marcas = Marcas(pGrade);
    const QList<QByteArray> marcadas = marcas->checkedBookmarks();
    marcas->clear();
    SemControles(*cdsPendentes, [&] {
        SemControles(*cdsSelecionados, [&] {
            // unfiltered, a marked row keeps its place while the others are marked
            cdsPendentes->setFiltered(false);
            // The guard is declared inside the inner lambda, so the filter is restored before
            // either dataset's controls come back on.
            const auto filtro = qScopeGuard([this] { cdsPendentes->setFiltered(true); });
            const QHash<QByteArray, int> linhas = LinhasPorMarca(*cdsPendentes);
            for (auto i = marcadas.crbegin(); i != marcadas.crend(); ++i) {
                // only a row still pending is taken, so nothing is listed twice
                const auto linha = linhas.constFind(*i);
                // A bookmark with no row in the unfiltered list is skipped.
                if (linha == linhas.cend())
                    continue;
                cdsPendentes->setRecNo(*linha + 1);
                const DataSet& p = *cdsPendentes;
                // A row already flagged 1 for this tab is already in the selection.
                if (p.fieldByName(fTab == terceiros::abRecebimento ? u"RECEBIDO" : u"ENVIADO").asInteger() == 1)
                    continue;
                // Titles map across names: TITULO_OS goes to DESCRICAO and TITULO_OS_AUX to
                // DESCRICAO_OS; the key and both flags are copied as they are.
                cdsSelecionados->append();
                auto copia = [&](const char16_t* destino, const char16_t* origem) {
                    cdsSelecionados->fieldByName(destino).setValue(p.fieldByName(origem).value());
                };
                copia(u"N_SERVICO", u"N_SERVICO");
                copia(u"DESCRICAO", u"TITULO_OS");
                copia(u"COD_OS_COMPLETO", u"COD_OS_COMPLETO");
                copia(u"CODIGO_PRODUTO", u"CODIGO_PRODUTO");
                copia(u"DESCRICAO_OS", u"TITULO_OS_AUX");
                copia(u"GRUPO_SERV_TER", u"GRUPO_SERV_TER");
                copia(u"DT_INICIO_PREVISTO", u"DT_INCIO_PREVISTO");
                copia(u"DT_TERMINO_PREVISTO", u"DT_TERMINO_PREVISTO");
                copia(u"FORNECEDOR", u"FORNECEDOR");
                copia(u"OBSERVACAO", u"OBSERVACAO");
                copia(u"AUT_", u"AUT_");
                copia(u"COD_OS", u"COD_OS");
                copia(u"COD_OS_AUX", u"COD_OS_AUX");
                copia(u"ENVIADO", u"ENVIADO");
                copia(u"RECEBIDO", u"RECEBIDO");
                cdsSelecionados->post();
                // Flagging the row after its copy is posted hides it from the pending grid once
                // the filter returns.
                MarcarPendente(*linha, 1);
            }
        });
    });
    // With controls back on, both grids start at their first rows.
    cdsPendentes->first();
    cdsSelecionados->first();
}

// Removes the checked rows from the selection and resets their pending rows to 0, which shows them
// again under the current tab's filter.
void TFMGerenciamentoST::DevolverAosPendentes(TMvGrid* pGrade)
{
    mv::GridRowChecks* marcas = Marcas(pGrade);
    const QList<QByteArray> marcadas = marcas->checkedBookmarks();
    marcas->clear();
    SemControles(*cdsPendentes, [&] {
        SemControles(*cdsSelecionados, [&] {
            QList<QVariantList> chaves;
            // Keys are read before any removal, because removing rows shifts the display rows the
            // bookmark map points to.
            const QHash<QByteArray, int> selecionadas = LinhasPorMarca(*cdsSelecionados);
            for (auto i = marcadas.crbegin(); i != marcadas.crend(); ++i)
                if (const auto linha = selecionadas.constFind(*i); linha != selecionadas.cend())
                    chaves << ChaveNaLinha(*cdsSelecionados, *linha);
            // Bookmarks that are no longer valid are skipped.
            for (const QByteArray& b : marcadas)
                if (cdsSelecionados->bookmarkValid(b)) {
                    cdsSelecionados->gotoBookmark(b);
                    cdsSelecionados->remove();
                }
            // Pending rows are found by key, since the selection's bookmarks mean nothing in the
            // pending list.
            MarcarPendentes(chaves, 0);
        });
    });
    cdsPendentes->first();
    cdsSelecionados->first();
}

// Flags again, with 1, every pending row still in the selection, after a refresh has reread their
// flags from the server; rows not in the new result are skipped.
void TFMGerenciamentoST::RemarcarSelecionados()
{
    QList<QVariantList> chaves;
    for (int i = 0; i < cdsSelecionados->displayRowCount(); ++i)
        chaves << ChaveNaLinha(*cdsSelecionados, i);
    SemControles(*cdsPendentes, [&] { MarcarPendentes(chaves, 1); });
}

// Sets the flag on each pending row whose key is in the list. Keys with no row in the unfiltered
// list are ignored.
void TFMGerenciamentoST::MarcarPendentes(const QList<QVariantList>& pChaves, int pValor)
{
    // unfiltered, so that the marked rows are found
    cdsPendentes->setFiltered(false);
    const auto filtro = qScopeGuard([this] { cdsPendentes->setFiltered(true); });
    const QHash<QString, int> linhas = LinhasPorChave(*cdsPendentes);
    for (const QVariantList& chave : pChaves)
        if (const auto linha = linhas.constFind(TextoChave(chave)); linha != linhas.cend())
            MarcarPendente(*linha, pValor);
}

// Builds the pending filter from the current tab's service edit, partner combo and group combo
// through terceiros::FiltroPendentes, and rereads the list with it.
void TFMGerenciamentoST::acnPesquisaExecute()
{
    const bool envio = fTab == terceiros::abEnvio;
    const QString filtro = terceiros::FiltroPendentes(fTab, (envio ? edtBtnPesquisarEnv : edtBtnPesquisarRec)->text(),
                                                      (envio ? cbParceiros : cbPNegocio)->currentText(),
                                                      (envio ? cbGrupos : cbGrupoTerceiro)->currentText());
    // Local flags are dropped before the filter changes; RemarcarSelecionados then sets them again
    // for the rows still selected.
    if (isEditing(cdsPendentes->state()))
        cdsPendentes->cancel();
    cdsPendentes->cancelUpdates();
    AplicarFiltroPendentes(filtro);
    mv::data::refreshDataSet(*cdsPendentes, kChave);
    // the rows already selected stay out of the pending list
    RemarcarSelecionados();
    cdsPendentes->first();
}

// Opens the service, order and process search dialog on cdsOs, cdsOsAux and cdsProPro, then puts
// the code of the service current in cdsOs into the current tab's service edit.
void TFMGerenciamentoST::PesquisarServico()
{
    // The dialog needs the three datasets open; those not yet open open empty.
    for (TMvClientDataSet* ds : {cdsOs, cdsOsAux, cdsProPro})
        if (!ds->active())
            ds->OpenEmpty();
    QString campos;
    CamposPesquisa(campos);
    auto servicos = std::make_shared<TPesquisa>(
        cdsOs, QStringLiteral("N_OS,TITULO,DT_ENTRADA,DT_PREVISTA,PRIORIDADE,COD_CLIENTE,CLIENTE,STATUS_SERVICO,QTDE"), true, true, dspSistema);
    auto ordens = std::make_shared<TPesquisa>(
        cdsOsAux, QStringLiteral("COD_OS,SUBTITULO,N_DESENHO,POSICAO_DESENHO,REVISAO_DESENHO,QTDE_PECAS"), true, true, dspSistema);
    auto processos = std::make_shared<TPesquisa>(cdsProPro, campos, true, true, dspSistema);
    std::unique_ptr<TFMPesquisaProjeto> dialogo(mv::createForm<TFMPesquisaProjeto>(this, servicos, ordens, processos));
    dialogo->ConfiguraPesquisa(TCfgPesquisa());
    dialogo->exec();
    // If cdsOs is closed or has no row, the edit is cleared.
    const QString codigo = cdsOs->active() && !cdsOs->isEmpty() ? cdsOs->fieldByName(u"CODIGO").asString() : QString();
    (fTab == terceiros::abEnvio ? edtBtnPesquisarEnv : edtBtnPesquisarRec)->setText(codigo);
}

// Lets the user pick a partner and writes its code and name into the send row. It returns false
// when the search dialog returns false.
bool TFMGerenciamentoST::PesquisarParceiro(const QString& APredicado)
{
    if (!cdsParceiroNegocio->active())
        cdsParceiroNegocio->OpenEmpty();
    if (!TFMPesquisaBasica::ExecutaPesquisaSemCampoCodigo(this, cdsParceiroNegocio, QStringLiteral(" NOME, RAZAO_SOCIAL, RG_CGC, IE_CPF "),
                                                         APredicado, QStringLiteral("Parceiros de negócio"), QString(), false))
        return false;
    // An inactive pick throws before anything is written, so the send row keeps its previous
    // supplier.
    if (cdsParceiroNegocio->fieldByName(u"INATIVO").asInteger() != 0)
        throw mv::Exception(QStringLiteral("Parceiro de Negócio Inativo!"));
    if (!isEditing(cdsTServe_TeEnviar->state()))
        cdsTServe_TeEnviar->edit();
    // The picked code and name are kept so ResolverFornecedor can reuse the code while the name in
    // the send row is unchanged.
    FCodFornecedorPesquisa = cdsParceiroNegocio->fieldByName(u"CODIGO").asInteger();
    FFornecedorPesquisa = cdsParceiroNegocio->fieldByName(u"NOME").asString();
    cdsTServe_TeEnviar->fieldByName(u"COD_FORNECEDOR").setAsInteger(int(FCodFornecedorPesquisa));
    cdsTServe_TeEnviar->fieldByName(u"FORNECEDOR").setAsString(FFornecedorPesquisa);
    return true;
}

// Sets COD_FORNECEDOR in the send row from its FORNECEDOR text. When the trimmed name equals the
// last searched name and that search left a code of 0 or more, that code is used; otherwise the
// active partners are scanned by name.
void TFMGerenciamentoST::ResolverFornecedor()
{
    const QString nome = cdsTServe_TeEnviar->fieldByName(u"FORNECEDOR").asString().trimmed();
    // The name from the search is compared as stored, without trimming; a trailing space in it
    // sends the case to the scan below.
    if (FCodFornecedorPesquisa >= 0 && nome == FFornecedorPesquisa) {
        cdsTServe_TeEnviar->fieldByName(u"COD_FORNECEDOR").setAsInteger(int(FCodFornecedorPesquisa));
        return;
    }
    // a typed or suggested name: the code of the one active supplier of that name
    int achados = 0;
    int codigo = -1;
    SemControles(*cdsParceiros, [&] {
        for (cdsParceiros->first(); !cdsParceiros->eof(); cdsParceiros->next())
            if (cdsParceiros->fieldByName(u"INATIVO").asInteger() == 0
                && cdsParceiros->fieldByName(u"NOME").asString().compare(nome, Qt::CaseInsensitive) == 0) {
                ++achados;
                codigo = cdsParceiros->fieldByName(u"CODIGO").asInteger();
            }
        cdsParceiros->first();
    });
    // The name must fit exactly one active partner, ignoring case. No match, or two active
    // partners named "ACME", throws and leaves the code as it was.
    if (achados != 1)
        throw EInformationException(MensagemFornecedorNaoIdentificado);
    cdsTServe_TeEnviar->fieldByName(u"COD_FORNECEDOR").setAsInteger(codigo);
}

// The key of each selected row, in the selection's order; the cursor ends on its first row.
QList<terceiros::TChaveServico> TFMGerenciamentoST::ChavesSelecionadas() const
{
    QList<terceiros::TChaveServico> chaves;
    SemControles(*cdsSelecionados, [&] {
        for (cdsSelecionados->first(); !cdsSelecionados->eof(); cdsSelecionados->next())
            chaves << terceiros::TChaveServico{cdsSelecionados->fieldByName(u"COD_OS").asInteger(),
                                               cdsSelecionados->fieldByName(u"COD_OS_AUX").asInteger(),
                                               cdsSelecionados->fieldByName(u"AUT_").asInteger()};
        cdsSelecionados->first();
    });
    return chaves;
}

// Rereads cdsCadastro and cdsProPro for exactly these keys, dropping any unapplied change first,
// so the writes that follow start from the server's current rows.
void TFMGerenciamentoST::LerPorChave(const QList<terceiros::TChaveServico>& pChaves)
{
    for (TMvClientDataSet* ds : {cdsCadastro, cdsProPro}) {
        if (isEditing(ds->state()))
            ds->cancel();
        ds->cancelUpdates();
        ds->close();
        ds->setPacketRecords(-1);
    }
    // The two statements come from terceiros::SqlServicosPorChave and SqlProcessosPorChave with
    // the same keys.
    cdsCadastro->setCommandText(terceiros::SqlServicosPorChave(pChaves));
    cdsCadastro->open();
    cdsProPro->setCommandText(terceiros::SqlProcessosPorChave(pChaves));
    cdsProPro->open();
}

// Cancels an open edit and every unapplied change on the service and process datasets that are
// open; closed ones are skipped.
void TFMGerenciamentoST::DescartarPendencias()
{
    for (TMvClientDataSet* ds : {cdsCadastro, cdsProPro}) {
        if (!ds->active())
            continue;
        if (isEditing(ds->state()))
            ds->cancel();
        ds->cancelUpdates();
    }
}

// Applies services first, then processes. If either fails, both datasets' pending changes are
// dropped, the error is shown and false is returned. When only the processes fail, the message
// says the services were already updated.
bool TFMGerenciamentoST::AplicarServicosEProcessos()
{
    QString erro;
    if (!AplicarSemErros(*cdsCadastro, erro)) {
        DescartarPendencias();
        ExibirErro(erro);
        return false;
    }
    // This point is reached only after the services were applied, so the services may already hold
    // changes whose processes did not.
    if (!AplicarSemErros(*cdsProPro, erro)) {
        DescartarPendencias();
        ExibirErro(QStringLiteral("Os serviços de terceiros foram atualizados, mas os processos não: ") + erro);
        return false;
    }
    return true;
}

// Prepares the send row, asks for supplier, dates and invoice, then writes them into each selected
// service and its process and applies both. On success the selection is emptied; after a cancelled
// dialog or a failure it is kept.
void TFMGerenciamentoST::acnEnviarExecute()
{
    TFMConfirmarEnvio dialogo(this, dscTServe_TeEnviar, acnClientePesquisa);
    DataSet& envio = *cdsTServe_TeEnviar;
    if (!isEditing(envio.state()))
        envio.edit();
    envio.fieldByName(u"FORNECEDOR").clear();
    // With nothing selected the supplier is already cleared, but no dialog opens and nothing is
    // sent.
    if (cdsSelecionados->isEmpty()) {
        ExibirInformacao(QStringLiteral("Não existe registro selecionado para envio!"));
        return;
    }
    QString candidato;
    bool diferentes = false;
    // Checks whether the selected rows suggest one supplier.
    SemControles(*cdsSelecionados, [&] {
        for (cdsSelecionados->first(); !cdsSelecionados->eof(); cdsSelecionados->next()) {
            const QString f = cdsSelecionados->fieldByName(u"FORNECEDOR").asString();
            if (candidato.isEmpty())
                candidato = f;
            if (f != candidato)
                diferentes = true;
        }
        cdsSelecionados->first();
    });
    // For suggested suppliers "A" and "A" the dialog starts with "A"; for "A" and "B" it starts
    // with no supplier.
    if (diferentes) {
        envio.fieldByName(u"COD_FORNECEDOR").clear();
        envio.fieldByName(u"FORNECEDOR").clear();
    } else {
        envio.fieldByName(u"FORNECEDOR").setAsString(candidato);
    }
    envio.fieldByName(u"NF_ENVIO").clear();
    envio.fieldByName(u"DT_PREVISTA_ENTREGA").clear();
    // The send date starts at today's date, at midnight.
    envio.fieldByName(u"DT_ENVIO").setValue(mv::data::naiveDateTime(terceiros::Agora().date(), QTime(0, 0)));
    // The dialog is given ResolverFornecedor as OnValidar, so a supplier name that fits no active
    // partner, or more than one, raises an error instead of being taken.
    dialogo.OnValidar = [this] { ResolverFornecedor(); };
    if (dialogo.exec() != mrOk)
        return;

    // Keys come from the selection, so a service that left the pending list meanwhile is still
    // read.
    LerPorChave(ChavesSelecionadas());
    try {
        SemControles(*cdsSelecionados, [&] {
            for (cdsSelecionados->first(); !cdsSelecionados->eof(); cdsSelecionados->next()) {
                const QVariantList chave = ChaveDe(*cdsSelecionados);
                // A selected service the reread did not return is skipped; its process is not
                // touched either.
                if (!cdsCadastro->locate(kChave, chave))
                    continue;
                cdsCadastro->edit();
                for (const char16_t* campo : {u"COD_FORNECEDOR", u"FORNECEDOR", u"DT_PREVISTA_ENTREGA", u"NF_ENVIO", u"DT_ENVIO"})
                    cdsCadastro->fieldByName(campo).setValue(envio.fieldByName(campo).value());
                cdsCadastro->fieldByName(u"ENVIADO").setAsInteger(1);
                cdsCadastro->fieldByName(u"RECEBIDO").setAsInteger(0);
                cdsCadastro->post();
                // The service's key values are looked up as the process's COD_OS, COD_OS_AUX and
                // COD_SERV_TERCEIRO; a service without such a process is still sent.
                if (cdsProPro->locate(kChaveProcesso, chave)) {
                    cdsProPro->edit();
                    cdsProPro->fieldByName(u"DT_ENVIO_SERV_TER").setValue(cdsCadastro->fieldByName(u"DT_ENVIO").value());
                    cdsProPro->post();
                }
            }
        });
    } catch (...) {
        // Any error while writing drops both datasets' local changes and passes the error on, so
        // nothing half-written is left for a later apply.
        DescartarPendencias();
        throw;
    }
    // The selection is cleared only when both applies succeed.
    if (AplicarServicosEProcessos())
        LimparSelecionados();
}

// Asks for the receipt date and invoice, then marks each selected service received with a quantity
// of 1 and finishes its process on the same date. It applies both and empties the selection on
// success.
void TFMGerenciamentoST::acnReceberExecute()
{
    TFMConfirmaRecebimento dialogo(this, dscTServe_TeEnviar);
    DataSet& recebimento = *cdsTServe_TeEnviar;
    if (!isEditing(recebimento.state()))
        recebimento.edit();
    recebimento.fieldByName(u"DT_RECEBIMENTO").clear();
    if (cdsSelecionados->isEmpty()) {
        ExibirInformacao(QStringLiteral("Não existe registro selecionado para recebimento!"));
        return;
    }
    if (dialogo.exec() != mrOk)
        return;

    LerPorChave(ChavesSelecionadas());
    // The dialog's values are read once, before the loop, so every selected service gets the same
    // date and invoice.
    const QString nf = recebimento.fieldByName(u"NF_RECEBIMENTO").asString().trimmed();
    const QVariant dataRecebimento = recebimento.fieldByName(u"DT_RECEBIMENTO").value();
    try {
        SemControles(*cdsSelecionados, [&] {
            for (cdsSelecionados->first(); !cdsSelecionados->eof(); cdsSelecionados->next()) {
                const QVariantList chave = ChaveDe(*cdsSelecionados);
                if (!cdsCadastro->locate(kChave, chave))
                    continue;
                cdsCadastro->edit();
                cdsCadastro->fieldByName(u"RECEBIDO").setAsInteger(1);
                cdsCadastro->fieldByName(u"QTDE_RECEBIDA").setValue(1.0);
                cdsCadastro->fieldByName(u"DT_RECEBIMENTO").setValue(dataRecebimento);
                // An empty invoice clears the field; otherwise the text is stored as a number, so
                // "00123" becomes 123 and a non-numeric text becomes 0.
                if (nf.isEmpty())
                    cdsCadastro->fieldByName(u"NF_RECEBIMENTO").clear();
                else
                    cdsCadastro->fieldByName(u"NF_RECEBIMENTO").setAsInteger(nf.toInt());
                cdsCadastro->post();
                // As in sending, the process is found by the service's key through kChaveProcesso,
                // and a service without one is still received.
                if (cdsProPro->locate(kChaveProcesso, chave)) {
                    cdsProPro->edit();
                    cdsProPro->fieldByName(u"FINALIZADO").setAsInteger(1);
                    cdsProPro->fieldByName(u"DT_FINALIZACAO").setValue(dataRecebimento);
                    cdsProPro->post();
                }
            }
        });
    } catch (...) {
        DescartarPendencias();
        throw;
    }
    // As in sending, the selection stays when an apply fails, so the user can try again.
    if (AplicarServicosEProcessos())
        LimparSelecionados();
}
