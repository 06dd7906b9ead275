/*
 * Builds and drives the production dashboard window. The constructor creates the server
 * connections and datasets, the actions, and the tabbed pages with their filter strips and grids,
 * plus a machine board with its task queue. It then hands the indicators, hours/events and
 * outsourced tabs to helper objects. Each list loader builds its SQL from the filter controls and
 * reopens its dataset through AbrirConsulta inside ExecutarLoader, which prefixes error messages.
 * The board is a local table rebuilt from cdsListaMaquinas, and moving on it reloads the queue.
 * Queue commands call server methods through ChamarFila, then reload the queue and relocate the
 * task by its sequence.
 */
#include "UFMDashboardProducao.h"

#include "DashboardGrade.h"
#include "DashboardTerceiros.h"
#include "DashboardHorasFatos.h"
#include "DashboardIndicadores.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "FieldValue.h"
#include "Guard.h"
#include "ImageList.h"
#include "LayoutControl.h"
#include "ProviderConnection.h"
#include "StatusFabrica.h"
#include "UDMClient.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Grid.h"
#include "Zarvik.Melvane.ServerMethod.h"
#include "grid/GridColumn.h"
#include "grid/GridFindPanel.h"
#include "grid/GridNavigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QHeaderView>
#include <QSplitter>
#include <QTableView>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using mv::data::DataSet;
using mv::data::FieldType;

namespace {

// The navigator buttons are identified by their caption: OnClickButtonsEvent handlers compare the
// clicked text against these constants. Each caption must therefore be the same string where the
// button is added and where it is handled.
const QString kAtualizar = QStringLiteral("Atualizar");
const QString kIrParaServicos = QStringLiteral("Ir para Serviços");
const QString kAgrupar = QStringLiteral("Agrupar");
const QString kAtualizarInformacoes = QStringLiteral("Atualizar informações");
const QString kIrParaServico = QStringLiteral("Ir para serviço");
const QString kSemTarefaAtual = QStringLiteral("Sem tarefa atual");

// Captions of the lists' columns. The company (always 1) is not shown.
const QHash<QString, QString>& legendas()
{
    // Keys are upper-case field names, matched against the upper-cased column field name in
    // AjustarColunas. Several fields share a caption, for example CODIGO, OPERACAO and
    // COD_OPERACAO all show "Nº Processo". The table is built once on first use.
    static const QHash<QString, QString> l{
        {QStringLiteral("COD_OS"), QStringLiteral("Cód. do serviço")},
        {QStringLiteral("N_OS"), QStringLiteral("Serviço Nº")},
        {QStringLiteral("TITULO"), QStringLiteral("Título do serviço")},
        {QStringLiteral("CLIENTE"), QStringLiteral("Cliente")},
        {QStringLiteral("COD_CLIENTE"), QStringLiteral("Cód. do cliente")},
        {QStringLiteral("COD_STATUS"), QStringLiteral("Cód. do status")},
        {QStringLiteral("DT_PREVISTA"), QStringLiteral("Dt. Entrega")},
        {QStringLiteral("DT_PREVISTA_SERV"), QStringLiteral("Dt. Entrega do serviço")},
        {QStringLiteral("DT_PREVISTA_OS"), QStringLiteral("Dt. Entrega da OS")},
        {QStringLiteral("DT_ENTREGA"), QStringLiteral("Dt. Conclusão prevista da OS")},
        {QStringLiteral("DT_APROVACAO"), QStringLiteral("Dt. Aprovação")},
        {QStringLiteral("PRIORIDADE"), QStringLiteral("Prioridade")},
        {QStringLiteral("COD_OS_AUX"), QStringLiteral("Cód. da OS")},
        {QStringLiteral("COD_OS_COMPLETO"), QStringLiteral("OS")},
        {QStringLiteral("SUBTITULO"), QStringLiteral("Título da OS")},
        {QStringLiteral("N_DESENHO"), QStringLiteral("Nº Desenho")},
        {QStringLiteral("POSICAO_DESENHO"), QStringLiteral("Posição do desenho")},
        {QStringLiteral("REVISAO_DESENHO"), QStringLiteral("Revisão do desenho")},
        {QStringLiteral("COD_PECAS"), QStringLiteral("Cód. das peças")},
        {QStringLiteral("QTDE_PECAS"), QStringLiteral("Qtde. de peças")},
        {QStringLiteral("CODIGO"), QStringLiteral("Nº Processo")},
        {QStringLiteral("OPERACAO"), QStringLiteral("Nº Processo")},
        {QStringLiteral("SEQ"), QStringLiteral("Sequência")},
        {QStringLiteral("COD_TP_SERVICO"), QStringLiteral("Cód. do grupo de recurso")},
        {QStringLiteral("TP_SERVICO"), QStringLiteral("Grupo de recurso")},
        {QStringLiteral("TIPOSERVICO"), QStringLiteral("Grupo de recurso")},
        {QStringLiteral("TIPO_SERVICO"), QStringLiteral("Grupo de recurso")},
        {QStringLiteral("COD_MAQUINA"), QStringLiteral("Cód. do recurso")},
        {QStringLiteral("NOME_MAQUINA"), QStringLiteral("Recurso")},
        {QStringLiteral("COD_FUNCIONARIO"), QStringLiteral("Cód. do funcionário")},
        {QStringLiteral("APELIDO_FUNCIONARIO"), QStringLiteral("Apelido do funcionário")},
        {QStringLiteral("NOME_FUNCIONARIO"), QStringLiteral("Funcionário")},
        {QStringLiteral("OBS"), QStringLiteral("Observação")},
        {QStringLiteral("SETUP"), QStringLiteral("Setup")},
        {QStringLiteral("TEMPO_UNITARIO"), QStringLiteral("Tempo unitário")},
        {QStringLiteral("TEMPO_UNITARIO_DEC"), QStringLiteral("Tempo unitário (h)")},
        {QStringLiteral("TOTAL"), QStringLiteral("Tempo total")},
        {QStringLiteral("TOTAL_DEC"), QStringLiteral("Tempo total (h)")},
        {QStringLiteral("TOTAL_OPERACAO"), QStringLiteral("Total da operação")},
        {QStringLiteral("TOTAL_OPERACAO_DEC"), QStringLiteral("Total da operação (h)")},
        {QStringLiteral("DT_INICIO_PREVISTO"), QStringLiteral("Início previsto")},
        {QStringLiteral("DT_TERMINO_PREVISTO"), QStringLiteral("Término previsto")},
        {QStringLiteral("HS_REALIZADAS"), QStringLiteral("Horas realizadas")},
        {QStringLiteral("HS_REALIZADAS_TIME"), QStringLiteral("Tempo realizado")},
        {QStringLiteral("ESTIMATIVA_TIME_UNI"), QStringLiteral("Tempo unitário")},
        {QStringLiteral("HR_ESTIMADAS_UNI"), QStringLiteral("Horas estimadas")},
        {QStringLiteral("HRS_RESTANTES"), QStringLiteral("Horas restantes")},
        {QStringLiteral("SEQUENCIA"), QStringLiteral("Sequência na fila")},
        {QStringLiteral("COD_OPERACAO"), QStringLiteral("Nº Processo")},
        {QStringLiteral("SEQ_OPERACAO"), QStringLiteral("Operação")},
        {QStringLiteral("NOME_OPERACAO"), QStringLiteral("Nome da operação")},
        {QStringLiteral("OBS_OPERACAO"), QStringLiteral("Observação da operação")},
        {QStringLiteral("NIVEL_URGENCIA"), QStringLiteral("Nível de urgência")},
        {QStringLiteral("SERVICO_ATRASADO"), QStringLiteral("Atrasado?")},
        {QStringLiteral("QTDE_DIAS_ATRASO"), QStringLiteral("Dias de atraso")},
        {QStringLiteral("STATUS_SERVICO"), QStringLiteral("Status do serviço")},
        {QStringLiteral("PCP_OS_COM_PROBLEMA"), QStringLiteral("Etapa com problema?")},
        {QStringLiteral("TRAVAR_MAQUINA"), QStringLiteral("Máquina travada")},
        {QStringLiteral("MAQ_TRAVADA_PELO_DDO"), QStringLiteral("Travada pelo planejamento")},
        {QStringLiteral("INFO_PROCESSO_ANTERIOR"), QStringLiteral("Processo anterior")},
        {QStringLiteral("TEMPO_PARADO"), QStringLiteral("Tempo parado")},
        // the planning figures
        {QStringLiteral("PCP_SERV_PERCENTUAL"), QStringLiteral("% Realizado")},
        {QStringLiteral("PCP_OS_PERCENTUAL"), QStringLiteral("% Realizado")},
        {QStringLiteral("PCP_SERV_HR_PREVISTA"), QStringLiteral("Horas previstas")},
        {QStringLiteral("PCP_OS_HR_PREVISTA"), QStringLiteral("Horas previstas")},
        {QStringLiteral("PCP_SERV_HR_REALIZADA"), QStringLiteral("Horas realizadas")},
        {QStringLiteral("PCP_OS_HR_REALIZADA"), QStringLiteral("Horas realizadas")},
        {QStringLiteral("PCP_SERV_HR_RESTANTES"), QStringLiteral("Horas restantes")},
        {QStringLiteral("PCP_OS_HR_RESTANTES"), QStringLiteral("Horas restantes")},
        {QStringLiteral("PCP_TEMPO_ESPERA"), QStringLiteral("Tempo de espera")},
        {QStringLiteral("PCP_DT_PREVIS_ENTREGA_DDO"), QStringLiteral("Previsão de entrega")},
        {QStringLiteral("PCP_DT_PREVIS_ENT_PP_REST"), QStringLiteral("Previsão de entrega dos processos restantes")},
        {QStringLiteral("PCP_OS_DT_PRIMEIRO_APONT"), QStringLiteral("Primeiro apontamento")},
        {QStringLiteral("PCP_DT_PRIMEIRO_APONT"), QStringLiteral("Primeiro apontamento")},
        {QStringLiteral("PCP_OS_DT_ULTIMO_APONT"), QStringLiteral("Último apontamento")},
        {QStringLiteral("PCP_DT_ULTIMO_APONT"), QStringLiteral("Último apontamento")},
        {QStringLiteral("PCP_DT_INICIO_MINIMO"), QStringLiteral("Início mínimo")},
        {QStringLiteral("PCP_DT_INI_MINIMO_PP_REST"), QStringLiteral("Início mínimo dos processos restantes")},
        {QStringLiteral("PCP_TOTAL_HRS_SETUP"), QStringLiteral("Horas de setup")},
        {QStringLiteral("PCP_TOTAL_HRS_PRODUCAO"), QStringLiteral("Horas de produção")},
        {QStringLiteral("PCP_TOTAL_HRS_MP"), QStringLiteral("Horas de matéria-prima")},
        {QStringLiteral("PCP_PERC_VL_AGREGADO"), QStringLiteral("% Valor agregado")},
        {QStringLiteral("PCP_TEMPO_TOT_ACUMULADO"), QStringLiteral("Tempo total acumulado")},
        {QStringLiteral("PCP_INFORMACOES_DDO"), QStringLiteral("Informações do planejamento")},
    };
    return l;
}

QComboBox* comboPrazo(QWidget* parent, const char* nome, bool singular)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(nome));
    c->addItems({QStringLiteral("Todos"), singular ? QStringLiteral("Atrasado") : QStringLiteral("Atrasados"),
                 QStringLiteral("Risco de atraso"), QStringLiteral("No prazo")});
    return c;
}

QCheckBox* caixa(QWidget* parent, const char* nome, const QString& texto, bool marcada)
{
    auto* c = new QCheckBox(texto, parent);
    c->setObjectName(QString::fromLatin1(nome));
    c->setChecked(marcada);
    return c;
}

} // namespace

// Uses DMClient's connection when DMClient exists, otherwise a null connection, and delegates all
// building to the other constructor.
TFMDashboardProducao::TFMDashboardProducao(QWidget* AOwner)
    : TFMDashboardProducao(DMClient ? DMClient->DSConnection : nullptr, AOwner)
{
}

TFMDashboardProducao::TFMDashboardProducao(mv::net::SqlConnection* pConexao, QWidget* AOwner) : TFMMdiChild(AOwner)
{
    setObjectName(QStringLiteral("FMDashboardProducao"));
    setWindowTitle(QStringLiteral("Dashboard da produção"));
    // The status pictures are 29x29 and read from a resource table; the board's status column
    // draws from this list.
    imlStatusFabrica_ListaMaquinas = new mv::ImageList(
        QSize(29, 29), mv::ImageList::readTable(QStringLiteral(":/images/imageliststatus.txt")), this);
    imlStatusFabrica_ListaMaquinas->setObjectName(QStringLiteral("imlStatusFabrica_ListaMaquinas"));
    imlTarefaFixada = new mv::ImageList(QSize(16, 16), {QStringLiteral("zm-tarefa-fixada")}, this);
    // Order matters here. Datasets come first, actions next, then pages, because CriarPaginas
    // binds the grids to these datasets and the buttons and menus to these actions.
    CriarConexoesEDataSets(pConexao);
    CriarAcoes();
    CriarPaginas();
    // Only a local pointer is kept to the outsourced tab object. It stays alive as a child of the
    // window, and the lambda below is its only link back to the dashboard.
    auto* terceiros = new TDashboardTerceiros(this);
    Indicadores = new TDashboardIndicadores(*this);
    HorasFatos = new TDashboardHorasFatos(*this);
    // the outsourced tab's ellipsis runs the dashboard's one service search
    terceiros->PesquisarServico = [this]() -> QString {
        // Reuses the hours helper's service search, then reads its result dataset. An empty string
        // means the search left nothing (dataset inactive or empty); otherwise it returns the
        // chosen service's CODIGO.
        HorasFatos->PesquisarServico();
        TMvClientDataSet* ds = HorasFatos->cdsPesquisaServico;
        if (!ds->active() || ds->isEmpty())
            return QStringLiteral("");
        return ds->fieldByName(u"CODIGO").asString();
    };
    // a window narrower than the dashboard scrolls it rather than cutting its right side off
    auto* rolagem = new QScrollArea(this);
    rolagem->setObjectName(QStringLiteral("sclDashboard"));
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    // replaceWidget hands back the layout item that held LayoutControl. Deleting that item frees
    // only the item, so LayoutControl can then be moved into the scroll area.
    delete layout()->replaceWidget(LayoutControl, rolagem);
    rolagem->setWidget(LayoutControl);
}

TFMDashboardProducao::~TFMDashboardProducao()
{
    // the grids let go of their datasets before the datasets go
    for (DataSet* ds : findChildren<DataSet*>(Qt::FindDirectChildrenOnly))
        ds->events = {};
}

void TFMDashboardProducao::CriarConexoesEDataSets(mv::net::SqlConnection* conexao)
{
    // Gives one provider connection per server class, all sharing the same SQL connection, which
    // may be null when no client module exists.
    auto conexaoDe = [this, conexao](const char* nome, const char* classe) {
        auto* dsp = new mv::net::ProviderConnection(this);
        dsp->setObjectName(QString::fromLatin1(nome));
        dsp->setServerClassName(QString::fromLatin1(classe));
        dsp->setConnection(conexao);
        return dsp;
    };
    dspDashboardProducao = conexaoDe("dspDashboardProducao", "TSMDashboardProducao");
    dspPesquisa = conexaoDe("dspPesquisa", "TSMSistema");
    dspConfiguracao = conexaoDe("dspConfiguracao", "TSMConfiguracao");

    // Gives a dataset that fetches through the named provider of the given connection; its command
    // text is set later by each loader.
    auto consulta = [this](const char* nome, mv::net::ProviderConnection* dsp, const char* provider) {
        auto* ds = new DataSet(this);
        ds->setObjectName(QString::fromLatin1(nome));
        ds->setProvider(std::shared_ptr<mv::data::Provider>(dsp->provider(QString::fromLatin1(provider))));
        return ds;
    };
    cdsListaDDOProjetos = consulta("cdsListaDDOProjetos", dspDashboardProducao, "dspListaDDOProjetos");
    cdsListaDDOEtapas = consulta("cdsListaDDOEtapas", dspDashboardProducao, "dspListaDDOEtapas");
    cdsListaDDOProcesso = consulta("cdsListaDDOProcesso", dspDashboardProducao, "dspListaDDOProcesso");
    cdsListaDDOTarefas = consulta("cdsListaDDOTarefas", dspDashboardProducao, "dspListaDDOTarefas");
    cdsListaDDOMaioresEsperas = consulta("cdsListaDDOMaioresEsperas", dspDashboardProducao, "dspListaDDOMaioresEsperas");
    cdsListaMaquinas = consulta("cdsListaMaquinas", dspDashboardProducao, "dspListaMaquinas");
    cdsParetoParadasNew = consulta("cdsParetoParadasNew", dspDashboardProducao, "dspParetoParadasNew");
    cdsQuery = consulta("cdsQuery", dspPesquisa, "dspPesquisa");
    cdsCamposAdc = consulta("cdsCamposAdc", dspConfiguracao, "dspCadastro");
    // A first command text is set here; ConfigurarCamposAdicionais sets the same SQL again when it
    // opens the dataset.
    cdsCamposAdc->setCommandText(dashboard::SqlCamposAdicionais());

    // The board is a client-side table with no provider. It is defined field by field here and
    // refilled by CarregarLista_Maquinas.
    cdsStatusFabrica_ListaMaquinas = new DataSet(this);
    cdsStatusFabrica_ListaMaquinas->setObjectName(QStringLiteral("cdsStatusFabrica_ListaMaquinas"));
    auto campo = [](DataSet* ds, const char* nome, FieldType tipo, int tamanho, const char* rotulo) {
        ds->addField(QString::fromLatin1(nome), tipo, tamanho).setDisplayLabel(QString::fromUtf8(rotulo));
    };
    DataSet* m = cdsStatusFabrica_ListaMaquinas;
    campo(m, "COD_EMPRESA", FieldType::Integer, 0, "Cód. da empresa");
    campo(m, "COD_MAQUINA", FieldType::Integer, 0, "Cód. da máquina");
    campo(m, "NOME_MAQUINA", FieldType::String, 40, "Nome da máquina");
    // a code, " - " and a name of 40 characters: never cut
    campo(m, "MAQUINA", FieldType::String, 53, "Máquina");
    campo(m, "STATUS_SENSOR", FieldType::String, 255, "Status do sensor");
    campo(m, "STATUS_PROCESSO", FieldType::String, 50, "Status do processo");
    campo(m, "STATUS_IMAGE_INDEX", FieldType::Integer, 0, "Índice da imagem");
    // createDataSet opens the empty in-memory table, so the grid has its fields before the first
    // load.
    m->createDataSet();
    // Each move on the board reloads the queue for the machine now current. The move is skipped
    // while FCarregandoMaquinas is set: during a rebuild every appended row would otherwise fire a
    // queue load. CarregarLista_Maquinas loads the queue once at its end instead.
    m->events.afterScroll = [this](DataSet&) {
        if (!FCarregandoMaquinas)
            mv::runGuarded([this] { CarregarLista_StatusTarefas(); });
    };

    // The queue is also client-side, refilled whole from packets in CarregarLista_StatusTarefas.
    cdsStatusFabrica_ListaTarefas = new DataSet(this);
    cdsStatusFabrica_ListaTarefas->setObjectName(QStringLiteral("cdsStatusFabrica_ListaTarefas"));
    DataSet* t = cdsStatusFabrica_ListaTarefas;
    campo(t, "COD_EMPRESA", FieldType::Integer, 0, "Cód. da empresa");
    campo(t, "COD_OS", FieldType::Integer, 0, "Cód. do serviço");
    campo(t, "COD_OS_AUX", FieldType::Integer, 0, "Cód. da ordem de serviço");
    campo(t, "COD_OPERACAO", FieldType::String, 20, "Cód. operação");
    campo(t, "COD_TAREFA", FieldType::Integer, 0, "Cód. da tarefa");
    campo(t, "SEQ", FieldType::Integer, 0, "Sequência");
    campo(t, "COD_MAQUINA", FieldType::Integer, 0, "Cód. da máquina");
    campo(t, "COD_TP_SERVICO", FieldType::Integer, 0, "Cód. do tipo de serviço");
    campo(t, "MAQUINA_TRAVADA", FieldType::Integer, 0, "Máquina travada");
    campo(t, "TAREFA_TRAVADA", FieldType::Integer, 0, "Tarefa fixada");
    campo(t, "DESCRITIVO", FieldType::String, 5000, "Descritivo da tarefa");
    // the lines of a task, kept apart by carriage returns, show as lines
    t->fieldByName(u"DESCRITIVO").onGetText = [](mv::data::Field&, QString& texto, bool exibir) {
        // Only the displayed text is changed; the stored value keeps its carriage returns.
        if (exibir)
            texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    };
    t->createDataSet();
    // The field definitions are snapshotted right after creation. Every queue reload builds its
    // packet with this structure, so the field list above and the packet columns always agree.
    m_estruturaFila = t->toPacket().def;
    // The SEQ index makes rows come out in sequence order. Subir/Descer rely on this when they
    // treat recNo 1 as the top of the queue and the last record as its bottom.
    t->setIndexFieldNames(QStringLiteral("SEQ"));
}

void TFMDashboardProducao::CriarAcoes()
{
    const QString cat = QStringLiteral("Dashboard");
    // CriarAcao takes name, caption, picture index, shortcut, category and handler; F5 reloads
    // whatever the front tab shows.
    actAtualizar = CriarAcao(QStringLiteral("actAtualizar"), QStringLiteral("Atualizar(F5)"), 9, QKeySequence(Qt::Key_F5), cat,
                             [this] { actAtualizarExecute(); });
    acnServicos = CriarAcao(QStringLiteral("acnServicos"), kIrParaServicos, 40, {}, cat, [this] {
        // Only the services, orders and processes tabs have a service to open; on any other tab
        // the action does nothing.
        switch (grpListagens->itemIndex()) {
        case tabServicos: IrParaServico_Projeto(); break;
        case tabOS: IrParaServico_Etapa(); break;
        case tabProcessos: IrParaServico_Processo(); break;
        default: break;
        }
    });
    acnServicos->setToolTip(QStringLiteral("Vai para a tela com todos os serviços"));
    acnExibirEmTelaCheia = CriarAcao(QStringLiteral("acnExibirEmTelaCheia"), QStringLiteral("Exibir em tela cheia"), 46, {}, cat, [this] {
        // VistaDoPopup returns null outside the orders and processes tabs, and then the popup
        // commands do nothing.
        if (TMvGridDBTableView* v = VistaDoPopup())
            v->AcoesPadrao()->FActionExibirEmTelacheia->trigger();
    });
    // Toggles only the services list's group-by box, whichever tab is in front.
    AcnAgrupar = CriarAcao(QStringLiteral("AcnAgrupar"), kAgrupar, 35, {}, cat, [this] {
        auto o = grdListaDDOProjetosGridDBTableView->optionsView();
        o.groupByBox = !o.groupByBox;
        grdListaDDOProjetosGridDBTableView->setOptionsView(o);
    });
    acnExportar = CriarAcao(QStringLiteral("acnExportar"), QStringLiteral("Exportar"), 48, {}, cat, [this] {
        if (TMvGridDBTableView* v = VistaDoPopup())
            v->Exportar();
    });
    acnPesquisar = CriarAcao(QStringLiteral("acnPesquisar"), QStringLiteral("Localizar"), 24, {}, cat, [this] {
        if (TMvGridDBTableView* v = VistaDoPopup()) {
            v->showFindPanel();
            v->findPanel()->editor()->setFocus();
        }
    });

    // the queue's command pictures: the record actions' indexes of the list would mislead here
    acnSubirTarefa = CriarAcao(QStringLiteral("acnSubirTarefa"), QString(), 20, {}, cat, [this] { acnSubirTarefaExecute(); });
    acnSubirTarefa->setToolTip(QStringLiteral("Subir tarefa"));
    acnDescerTarefa = CriarAcao(QStringLiteral("acnDescerTarefa"), QString(), 21, {}, cat, [this] { acnDescerTarefaExecute(); });
    acnDescerTarefa->setToolTip(QStringLiteral("Descer tarefa"));
    acnFinalizarTarefa = CriarAcao(QStringLiteral("acnFinalizarTarefa"), QStringLiteral("Finalizar tarefa"), 43, {}, cat,
                                   [this] { acnFinalizarTarefaExecute(); });
    acnFixarTarefa = CriarAcao(QStringLiteral("acnFixarTarefa"), QStringLiteral("Fixar tarefa"), 44, {}, cat,
                               [this] { acnFixarTarefaExecute(); });
    acnLiberarTarefa = CriarAcao(QStringLiteral("acnLiberarTarefa"), QStringLiteral("Liberar tarefa"), 25, {}, cat,
                                 [this] { acnLiberarTarefaExecute(); });
    acnTravarMaquina = CriarAcao(QStringLiteral("acnTravarMaquina"), QStringLiteral("Travar máquina"), 41, {}, cat,
                                 [this] { acnTravarMaquinaExecute(); });
    acnDestravarMaquina = CriarAcao(QStringLiteral("acnDestravarMaquina"), QStringLiteral("Destravar máquina"), 42, {}, cat,
                                    [this] { acnDestravarMaquinaExecute(); });
    // the queue's own buttons: the board and the queue read again; the editor on the task's service
    acnAtualizarFila = CriarAcao(QStringLiteral("acnAtualizarFila"), kAtualizarInformacoes, 17, {}, cat, [this] {
        // The current machine's code is kept before the rebuild, which leaves the board on its
        // first row. If that machine is still on the board, it is located and its queue reloaded.
        // Example: with machine 7 selected, the rebuild lands on the first machine, then locate
        // finds 7 and its queue is loaded. If 7 is gone, the board and queue stay on the first
        // machine.
        const QVariant maquina = cdsStatusFabrica_ListaMaquinas->isEmpty()
            ? QVariant() : cdsStatusFabrica_ListaMaquinas->fieldByName(u"COD_MAQUINA").value();
        CarregarLista_Maquinas();
        if (maquina.isValid() && cdsStatusFabrica_ListaMaquinas->locate(QStringLiteral("COD_MAQUINA"), maquina))
            CarregarLista_StatusTarefas();
    });
    acnIrParaServicoFila = CriarAcao(QStringLiteral("acnIrParaServicoFila"), kIrParaServico, 33, {}, cat, [this] {
        // The record id carries only COD_OS with two empty parts, for example "123||". The source
        // is the factory-status tab, telling the editor where the request came from.
        if (FilaVazia())
            return;
        xRecordId = QString::number(cdsStatusFabrica_ListaTarefas->fieldByName(u"COD_OS").asInteger()) + QStringLiteral("||");
        xSource = tabStatusFabrica;
        AbrirServicos();
    });

    // One popup is shared by the orders and processes lists; its commands act on the view
    // VistaDoPopup picks from the front tab.
    ppMServicos = new QMenu(this);
    ppMServicos->setObjectName(QStringLiteral("ppMServicos"));
    ppMServicos->addAction(actAtualizar);
    ppMServicos->addAction(acnExportar);
    ppMServicos->addAction(acnServicos);
    ppMServicos->addAction(acnPesquisar);
    ppMServicos->addAction(acnExibirEmTelaCheia);
}

TMvGridDBTableView* TFMDashboardProducao::VistaDoPopup() const
{
    // the popup belongs to the orders and the processes lists, one tab each: the tab in front
    // is the list it was opened over
    switch (grpListagens->itemIndex()) {
    case tabOS: return grdListaDDOEtapasGridTableView;
    case tabProcessos: return grdListaDDOProcessoGridDBTableView;
    // Callers must check for null, which any tab other than orders or processes gives.
    default: return nullptr;
    }
}

void TFMDashboardProducao::CriarPaginas()
{
    // The order of addGroup fixes tab indexes: "Serviços" is 0 and "Indicadores" is 1, the value
    // actAtualizarExecute tests for.
    grpDashboard = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Tabbed, {}, QStringLiteral("grpDashboard"));
    grpListagens = grpDashboard->addGroup(mv::LayoutGroup::Direction::Tabbed, QStringLiteral("Serviços"), QStringLiteral("grpListagens"));
    grpIndicadores = grpDashboard->addGroup(mv::LayoutGroup::Direction::Tabbed, QStringLiteral("Indicadores"),
                                            QStringLiteral("grpIndicadores"));
    // Tabs are appended in call order: the five lists, then the factory status, then the three
    // pages below. The tab* values compared in the switches follow this order.
    CriarListas();
    CriarStatusFabrica();
    // The three extra pages are added as empty vertical groups with a Latin-1 object name and a
    // UTF-8 caption.
    const char* outras[][2] = {{"grpFatosRelevantes", "Fatos Relevantes"},
                               {"grpHorasTrabalhadas", "Horas trabalhadas"},
                               {"grpServicoTerceiros", "Serviço de terceiros"}};
    for (const auto& o : outras)
        grpListagens->addGroup(mv::LayoutGroup::Direction::Vertical, QString::fromUtf8(o[1]), QString::fromLatin1(o[0]));
    const char* indicadores[][2] = {{"grpGeral", "Geral"},
                                    {"grpEvolucaoTempo", "Evolução do tempo de atravessamento"},
                                    {"grpOEE", "OEE"},
                                    {"grpCargaMaquinaGrupo", "Carga máquina por Grupo"},
                                    {"grpCargaMaquinaRecurso", "Carga máquina por Recurso"},
                                    {"grpParadas", "Paradas"}};
    for (const auto& o : indicadores)
        grpIndicadores->addGroup(mv::LayoutGroup::Direction::Vertical, QString::fromUtf8(o[1]), QString::fromLatin1(o[0]));
    // A tab change may start a load. Wrapping it in runGuarded keeps a failure from leaving the
    // signal handler as an exception.
    connect(grpListagens, &mv::LayoutGroup::tabChanged, this, [this](int i) { mv::runGuarded([&] { grpListagensTabChanged(i); }); });
    connect(grpIndicadores, &mv::LayoutGroup::tabChanged, this, [this](int i) { mv::runGuarded([&] { grpIndicadoresTabChanged(i); }); });
}

// Every list grid is read-only, with add/delete, save and cancel hidden. Its data source is
// parented to the grid, and a navigator gets "Atualizar" and, when asked, "Ir para Serviços". The
// view is written back through the reference parameter.
TMvGrid* TFMDashboardProducao::CriarLista(mv::LayoutGroup* pagina, const QString& nome, const QString& nomeVista, DataSet* ds,
                                          bool botoesServicos, TMvGridDBTableView*& vista)
{
    auto* grade = new TMvGrid(pagina);
    grade->setObjectName(nome);
    vista = grade->addTableView();
    vista->setObjectName(nomeVista);
    vista->SetReadOnly(true);
    THabilitarBotoes botoes;
    botoes.AdicionarExcluir = false;
    botoes.Gravar = false;
    botoes.Cancelar = false;
    vista->SetHabilitarBotoes(botoes);
    auto* fonte = new mv::data::DataSource(ds, grade);
    vista->setDataSource(fonte);
    TMvGridDBTableView* v = vista;
    // Columns are recreated from the dataset's fields when it opens, so captions and visibility
    // must be applied again each time. The view pointer is copied into the lambda because the
    // reference parameter does not outlive this call.
    vista->DataController()->OnAfterAutoCreateColumns = [this, v](QObject*) { AjustarColunas(*v); };
    grade->loaded();
    vista->navigator()->setImages(mv::ImageList::application16());
    vista->navigator()->addCustomButton(kAtualizar, 9);
    if (botoesServicos)
        vista->navigator()->addCustomButton(kIrParaServicos, 40);
    pagina->addWidget(grade, 1);
    return grade;
}

void TFMDashboardProducao::AjustarColunas(TMvGridDBTableView& vista)
{
    // the task list's CODIGO is the task's own code
    const bool tarefas = &vista == grdListaDDOTarefasDBTableView;
    for (mv::GridColumn* c : vista.columns()) {
        // The object name joins view and field, so each column's name is unique across the
        // dashboard.
        c->setObjectName(vista.objectName() + c->fieldName());
        const QString campo = c->fieldName().toUpper();
        // A caption already set on the column wins over the table. On the tasks list CODIGO reads
        // "Cód. da tarefa"; on the other lists it reads "Nº Processo".
        const QString legenda = tarefas && campo == QLatin1String("CODIGO") ? QStringLiteral("Cód. da tarefa") : legendas().value(campo);
        if (!legenda.isEmpty() && c->caption().isEmpty())
            c->setCaption(legenda);
        // The company code is always hidden.
        if (campo == QLatin1String("COD_EMPRESA"))
            c->setVisible(false);
        // The fifteen-character prefix "CAMPO_ADICIONAL" is cut off to get the field's number. For
        // example, CAMPO_ADICIONAL3 looks up entry 3. A column with no configured text stays
        // hidden, and one with text shows that text as its caption.
        if (c->fieldName().startsWith(QLatin1String("CAMPO_ADICIONAL"), Qt::CaseInsensitive)) {
            const QString texto = m_camposAdicionais.value(c->fieldName().mid(15).toInt());
            c->setVisible(!texto.isEmpty());
            if (!texto.isEmpty())
                c->setCaption(texto);
        }
    }
    // These four flag fields are drawn as check boxes on every list that has them.
    for (const char* f : {"SERVICO_ATRASADO", "PCP_OS_COM_PROBLEMA", "TRAVAR_MAQUINA", "MAQ_TRAVADA_PELO_DDO"})
        dashboardgrade::ColunaCheckBox(vista, QString::fromLatin1(f));
    // Changes made above take effect only once the columns are applied.
    vista.applyColumns();
}

void TFMDashboardProducao::CriarListas()
{
    auto pagina = [this](const char* nome, const char* texto) {
        return grpListagens->addGroup(mv::LayoutGroup::Direction::Vertical, QString::fromUtf8(texto), QString::fromLatin1(nome));
    };
    // A tab's filters may be wider than the window: they scroll sideways in their own strip, and
    // the list below always fits.
    auto painel = [](mv::LayoutGroup* p) {
        auto* faixa = new QScrollArea(p);
        faixa->setObjectName(p->objectName() + QStringLiteral("_Pesquisa"));
        faixa->setFrameShape(QFrame::NoFrame);
        faixa->setWidgetResizable(true);
        faixa->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // With no vertical bar and a fixed height, the strip never takes height from the list
        // below it.
        faixa->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto* g = new mv::LayoutGroup(mv::LayoutGroup::Direction::Horizontal);
        g->setCaption(QStringLiteral("Pesquisa"));
        faixa->setWidget(g);
        p->addWidget(faixa);
        return g;
    };
    // the panel's last control; then its strip is as tall as the panel and its scroll bar
    auto botaoAtualizar = [this](mv::LayoutGroup* g) {
        auto* b = new QToolButton(g);
        b->setDefaultAction(actAtualizar);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        g->addWidget(b);
        g->addStretch(1);
        // The scroll area puts the group inside its viewport, so the group's parent is the
        // viewport and the viewport's parent is the strip. The strip's height is the group's hint
        // plus the horizontal bar, so the bar never covers the controls. It must run after every
        // control is added, which is why this is the panel's last step.
        if (auto* faixa = qobject_cast<QScrollArea*>(g->parentWidget() ? g->parentWidget()->parentWidget() : nullptr))
            faixa->setFixedHeight(g->sizeHint().height() + faixa->horizontalScrollBar()->sizeHint().height());
    };
    // The four status boxes go in the order open, in production, concluded, cancelled. The
    // returned group also receives the deadline combo.
    auto statusBoxes = [](mv::LayoutGroup* g, QCheckBox* a, QCheckBox* p, QCheckBox* c, QCheckBox* x) {
        auto* s = g->addGroup(mv::LayoutGroup::Direction::Horizontal, QStringLiteral("Filtros do Serviço"));
        for (QCheckBox* b : {a, p, c, x})
            s->addWidget(b);
        return s;
    };

    // 0 services
    mv::LayoutGroup* p0 = pagina("grpPorServicos", "Por serviços");
    mv::LayoutGroup* f0 = painel(p0);
    // By default only "Em produção" is checked. The Filtro* methods read the boxes in the order
    // they are created here.
    cbEmAbertoServicos = caixa(f0, "cbEmAbertoServicos", QStringLiteral("Em aberto"), false);
    cbProducaoServicos = caixa(f0, "cbProducaoServicos", QStringLiteral("Em produção"), true);
    cbConcluidoServicos = caixa(f0, "cbConcluidoServicos", QStringLiteral("Concluido"), false);
    cbCanceladoServicos = caixa(f0, "cbCanceladoServicos", QStringLiteral("Cancelado"), false);
    mv::LayoutGroup* s0 = statusBoxes(f0, cbEmAbertoServicos, cbProducaoServicos, cbConcluidoServicos, cbCanceladoServicos);
    cbxFiltroTempoServico = comboPrazo(f0, "cbxFiltroTempoServico", false);
    s0->addItem(QStringLiteral("Filtros"), cbxFiltroTempoServico);
    botaoAtualizar(f0);
    grdListaDDOProjetos = CriarLista(p0, QStringLiteral("grdListaDDOProjetos"), QStringLiteral("grdListaDDOProjetosGridDBTableView"),
                                     cdsListaDDOProjetos, true, grdListaDDOProjetosGridDBTableView);
    // InternalPopup may be null, and then the services list simply has no "Ir para Serviços" menu
    // item.
    if (QMenu* menu = grdListaDDOProjetosGridDBTableView->InternalPopup())
        menu->addAction(acnServicos);

    // 1 orders
    mv::LayoutGroup* p1 = pagina("grpPorOS", "Por OS");
    mv::LayoutGroup* f1 = painel(p1);
    cbEmAbertoOrdemServicos = caixa(f1, "cbEmAbertoOrdemServicos", QStringLiteral("Em aberto"), false);
    cbAprovadoOrdemServicos = caixa(f1, "cbAprovadoOrdemServicos", QStringLiteral("Em produção"), true);
    cbConcluidoOrdemServicos = caixa(f1, "cbConcluidoOrdemServicos", QStringLiteral("Concluido"), false);
    cbCancelarOrdemServicos = caixa(f1, "cbCancelarOrdemServicos", QStringLiteral("Cancelado"), false);
    mv::LayoutGroup* s1 = statusBoxes(f1, cbEmAbertoOrdemServicos, cbAprovadoOrdemServicos, cbConcluidoOrdemServicos,
                                      cbCancelarOrdemServicos);
    cbxFiltroTempoServicoOS = comboPrazo(f1, "cbxFiltroTempoServicoOS", false);
    s1->addItem(QStringLiteral("Filtros"), cbxFiltroTempoServicoOS);
    cbxFiltroTempoOS = comboPrazo(f1, "cbxFiltroTempoOS", false);
    f1->addGroup(mv::LayoutGroup::Direction::Horizontal, QStringLiteral("Filtros de OS"))->addItem(QStringLiteral("Por OS"), cbxFiltroTempoOS);
    cbAgruparServicosServicos = caixa(f1, "cbAgruparServicosServicos", QStringLiteral("Agrupar Serviços"), false);
    f1->addWidget(cbAgruparServicosServicos);
    botaoAtualizar(f1);
    grdListaDDOEtapas = CriarLista(p1, QStringLiteral("grdListaDDOEtapas"), QStringLiteral("grdListaDDOEtapasGridTableView"),
                                   cdsListaDDOEtapas, true, grdListaDDOEtapasGridTableView);
    grdListaDDOEtapasGridTableView->SetPopupMenu(ppMServicos);

    // 2 processes
    mv::LayoutGroup* p2 = pagina("grpPorProcessos", "Por processos");
    mv::LayoutGroup* f2 = painel(p2);
    cbEmAbertoProcessos = caixa(f2, "cbEmAbertoProcessos", QStringLiteral("Em aberto"), false);
    cbAprovadoProcessos = caixa(f2, "cbAprovadoProcessos", QStringLiteral("Em produção"), true);
    cbConcluidoProcessos = caixa(f2, "cbConcluidoProcessos", QStringLiteral("Concluido"), false);
    cbCanceladoProcessos = caixa(f2, "cbCanceladoProcessos", QStringLiteral("Cancelado"), false);
    mv::LayoutGroup* s2 = statusBoxes(f2, cbEmAbertoProcessos, cbAprovadoProcessos, cbConcluidoProcessos, cbCanceladoProcessos);
    cbxFiltroTempoPorServicoProcesso = comboPrazo(f2, "cbxFiltroTempoPorServicoProcesso", false);
    s2->addItem(QStringLiteral("Filtros"), cbxFiltroTempoPorServicoProcesso);
    cbxFiltroTempoOSProcessos = comboPrazo(f2, "cbxFiltroTempoOSProcessos", true);
    f2->addGroup(mv::LayoutGroup::Direction::Horizontal, QStringLiteral("Filtros de OS"))
        ->addItem(QStringLiteral("Por OS"), cbxFiltroTempoOSProcessos);
    cbxFiltroTempoProcessos = comboPrazo(f2, "cbxFiltroTempoProcessos", true);
    f2->addGroup(mv::LayoutGroup::Direction::Horizontal, QStringLiteral("Filtros de Processos"))
        ->addItem(QStringLiteral("Por Processo"), cbxFiltroTempoProcessos);
    // The group is made before its boxes. The boxes are created with f2 as parent and then moved
    // into the group by addWidget.
    mv::LayoutGroup* ap = f2->addGroup(mv::LayoutGroup::Direction::Horizontal, QStringLiteral("Apontamentos"));
    cbEmAbertoApontamentoProcessos = caixa(f2, "cbEmAbertoApontamentoProcessos", QStringLiteral("Em Aberto"), true);
    cbFinalizadosProcessos = caixa(f2, "cbFinalizadosProcessos", QStringLiteral("Finalizados"), false);
    ap->addWidget(cbEmAbertoApontamentoProcessos);
    ap->addWidget(cbFinalizadosProcessos);
    cbAgruparProcessoProdutivo = caixa(f2, "cbAgruparProcessoProdutivo", QStringLiteral("Agrupar Processo Produtivo"), false);
    f2->addWidget(cbAgruparProcessoProdutivo);
    botaoAtualizar(f2);
    grdListaDDOProcesso = CriarLista(p2, QStringLiteral("grdListaDDOProcesso"), QStringLiteral("grdListaDDOProcessoGridDBTableView"),
                                     cdsListaDDOProcesso, true, grdListaDDOProcessoGridDBTableView);
    grdListaDDOProcessoGridDBTableView->SetPopupMenu(ppMServicos);

    // 3 and 4
    grdListaDDOTarefas = CriarLista(pagina("grpListaTarefas", "Lista de tarefas"), QStringLiteral("grdListaDDOTarefas"),
                                    QStringLiteral("grdListaDDOTarefasDBTableView"), cdsListaDDOTarefas, false,
                                    grdListaDDOTarefasDBTableView);
    grdListaDDOMaioresEsperas = CriarLista(pagina("grpMaioresEsperas", "Maiores esperas"), QStringLiteral("grdListaDDOMaioresEsperas"),
                                           QStringLiteral("grdListaDDOMaioresEsperasDBTableView"), cdsListaDDOMaioresEsperas, false,
                                           grdListaDDOMaioresEsperasDBTableView);

    // Atualizar reloads that list's dataset and then reapplies the groupings. "Ir para Serviços"
    // is handled only when an irPara function is given. The tasks and longest-waits lists pass
    // none, so that button is left unhandled with feito still false.
    auto ligar = [this](TMvGridDBTableView* v, std::function<void()> carregar, std::function<void()> irPara) {
        v->OnClickButtonsEvent = [this, carregar, irPara](QObject*, const QString& texto, bool& feito) {
            if (texto == kAtualizar) {
                feito = true;
                carregar();
                AplicarAgrupamentos();
            } else if (texto == kIrParaServicos && irPara) {
                feito = true;
                irPara();
            }
        };
    };
    ligar(grdListaDDOProjetosGridDBTableView, [this] { CarregarLista_Projetos(); }, [this] { IrParaServico_Projeto(); });
    // the services list's "Agrupar", button and popup item, is the window's own action
    grdListaDDOProjetosGridDBTableView->OnClickButtonsEvent =
        [this, servicos = grdListaDDOProjetosGridDBTableView->OnClickButtonsEvent](QObject* s, const QString& texto, bool& feito) {
            if (texto == kAgrupar) {
                feito = true;
                AcnAgrupar->trigger();
                return;
            }
            servicos(s, texto, feito);
        };
    ligar(grdListaDDOEtapasGridTableView, [this] { CarregarLista_Etapas(); }, [this] { IrParaServico_Etapa(); });
    ligar(grdListaDDOProcessoGridDBTableView, [this] { CarregarLista_Processo(); }, [this] { IrParaServico_Processo(); });
    ligar(grdListaDDOTarefasDBTableView, [this] { CarregarLista_Tarefas(); }, {});
    ligar(grdListaDDOMaioresEsperasDBTableView, [this] { CarregarLista_MaioresEsperas(); }, {});
}

void TFMDashboardProducao::CriarStatusFabrica()
{
    mv::LayoutGroup* p = grpListagens->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Status da fábrica"),
                                                QStringLiteral("grpStatusFabrica"));
    auto* divisor = new QSplitter(Qt::Horizontal, p);
    divisor->setObjectName(QStringLiteral("splStatusFabrica"));
    p->addWidget(divisor, 1);

    // Board and queue grids get their columns built by hand (AutoCreateColumns off). They show a
    // find panel at all times, and the group button is also hidden.
    auto grade = [this](QWidget* pai, const char* nome, const char* nomeVista, DataSet* ds, TMvGridDBTableView*& vista) {
        auto* g = new TMvGrid(pai);
        g->setObjectName(QString::fromLatin1(nome));
        vista = g->addTableView();
        vista->setObjectName(QString::fromLatin1(nomeVista));
        vista->DataController()->AutoCreateColumns = false;
        vista->SetReadOnly(true);
        THabilitarBotoes botoes;
        botoes.AdicionarExcluir = false;
        botoes.Gravar = false;
        botoes.Cancelar = false;
        botoes.Agrupar = false;
        vista->SetHabilitarBotoes(botoes);
        vista->setFindPanelDisplayMode(mv::GridTableView::FindPanelDisplayMode::Always);
        vista->setDataSource(new mv::data::DataSource(ds, g));
        return g;
    };
    grdFabrica_ListaMaquinas = grade(divisor, "grdFabrica_ListaMaquinas", "grdFabrica_ListaMaquinasDBTableView",
                                     cdsStatusFabrica_ListaMaquinas, grdFabrica_ListaMaquinasDBTableView);
    TMvGridDBTableView* vm = grdFabrica_ListaMaquinasDBTableView;
    vm->createColumn(QStringLiteral("STATUS_IMAGE_INDEX"))->setCaption(QStringLiteral("Status"));
    vm->findColumnByFieldName(QStringLiteral("STATUS_IMAGE_INDEX"))->setWidth(48);
    vm->createColumn(QStringLiteral("MAQUINA"))->setCaption(QStringLiteral("Máquina"));
    vm->findColumnByFieldName(QStringLiteral("MAQUINA"))->setWidth(370);
    // The status column draws the picture for the row's STATUS_IMAGE_INDEX from the status image
    // list.
    dashboardgrade::ColunaImagem(*vm, QStringLiteral("STATUS_IMAGE_INDEX"), imlStatusFabrica_ListaMaquinas,
                                 {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0);
    grdFabrica_ListaMaquinas->loaded();
    vm->applyColumns();

    // The right side stacks, top to bottom: the current-task label, the queue grid, and the
    // command strip.
    auto* direita = new QWidget(divisor);
    auto* coluna = new QVBoxLayout(direita);
    coluna->setContentsMargins(0, 0, 0, 0);
    auto* grpTarefaAtual = new QGroupBox(QStringLiteral("Tarefa Atual"), direita);
    grpTarefaAtual->setObjectName(QStringLiteral("grpTarefaAtual"));
    auto* caixaAtual = new QVBoxLayout(grpTarefaAtual);
    lblTarefaAtual = new QLabel(kSemTarefaAtual, grpTarefaAtual);
    lblTarefaAtual->setObjectName(QStringLiteral("lblTarefaAtual"));
    // Plain text keeps a task description from being read as rich text.
    lblTarefaAtual->setTextFormat(Qt::PlainText);
    // the four lines of a task, always
    lblTarefaAtual->setMinimumHeight(lblTarefaAtual->fontMetrics().lineSpacing() * 4 + 4);
    lblTarefaAtual->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    caixaAtual->addWidget(lblTarefaAtual);
    coluna->addWidget(grpTarefaAtual);

    grdFabrica_ListaTarefas = grade(direita, "grdFabrica_ListaTarefas", "grdFabrica_ListaTarefasDBTableView",
                                    cdsStatusFabrica_ListaTarefas, grdFabrica_ListaTarefasDBTableView);
    TMvGridDBTableView* vt = grdFabrica_ListaTarefasDBTableView;
    // A fixed column keeps its width out of automatic sizing. With columnAutoWidth on, the rest of
    // the width goes to DESCRITIVO.
    auto fixa = [](mv::GridColumn* c, int largura) {
        c->setWidth(largura);
        mv::GridColumn::Options o = c->options();
        o.autoWidthSizeable = false;
        c->setOptions(o);
    };
    vt->createColumn(QStringLiteral("TAREFA_TRAVADA"))->setCaption(QStringLiteral("Fixada"));
    fixa(vt->findColumnByFieldName(QStringLiteral("TAREFA_TRAVADA")), 52);
    vt->createColumn(QStringLiteral("SEQ"))->setCaption(QStringLiteral("Sequência"));
    fixa(vt->findColumnByFieldName(QStringLiteral("SEQ")), 80);
    vt->createColumn(QStringLiteral("DESCRITIVO"))->setCaption(QStringLiteral("Descritivo da tarefa"));
    // every task is four lines: a fixed height measures no row, and the grid keeps it when the
    // queue's columns are laid out again at a reload
    QTableView* tabela = vt->tableView();
    auto o = vt->optionsView();
    o.columnAutoWidth = true;
    // Four text lines plus 8 pixels per row: with a 16-pixel line spacing a row is 72 pixels.
    o.dataRowHeight = tabela->fontMetrics().lineSpacing() * 4 + 8;
    vt->setOptionsView(o);
    tabela->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // the lines are broken by the text itself: nothing to wrap, and a board step paints them
    tabela->setWordWrap(false);
    // pinned: the pin for 1, nothing for 0
    dashboardgrade::ColunaImagem(*vt, QStringLiteral("TAREFA_TRAVADA"), imlTarefaFixada, {1}, -1);
    // DragOver decides where a row may land; the drop itself runs guarded, so a failing server
    // call is caught rather than escaping the grid.
    dashboardgrade::ArrastarLinhas(
        *vt, [this](int linha, bool& aceitar) { grdFabrica_ListaTarefasDBTableViewDragOver(linha, aceitar); },
        [this](int linha) { mv::runGuarded([&] { grdFabrica_ListaTarefasDBTableViewDragDrop(linha); }); });
    grdFabrica_ListaTarefas->loaded();
    vt->applyColumns();
    // ColunaLinhas is set after applyColumns, on the columns as they now stand.
    dashboardgrade::ColunaLinhas(*vt, QStringLiteral("DESCRITIVO"));
    vt->navigator()->setImages(mv::ImageList::application16());
    vt->navigator()->addCustomButton(kAtualizarInformacoes, 17);
    vt->navigator()->addCustomButton(kIrParaServico, 33);
    // Both buttons trigger the actions, so a button click and the action share one code path.
    vt->OnClickButtonsEvent = [this](QObject*, const QString& texto, bool& feito) {
        if (texto == kAtualizarInformacoes) {
            feito = true;
            acnAtualizarFila->trigger();
        } else if (texto == kIrParaServico) {
            feito = true;
            acnIrParaServicoFila->trigger();
        }
    };
    coluna->addWidget(grdFabrica_ListaTarefas, 1);

    // the seven commands, in a strip of their own that scrolls sideways when the window is narrow
    auto* faixa = new QScrollArea(direita);
    faixa->setObjectName(QStringLiteral("sclComandosFila"));
    faixa->setFrameShape(QFrame::NoFrame);
    faixa->setWidgetResizable(true);
    faixa->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* linha = new QWidget;
    auto* botoes = new QHBoxLayout(linha);
    botoes->setContentsMargins(0, 0, 0, 0);
    for (QAction* a : {acnSubirTarefa, acnDescerTarefa, acnFinalizarTarefa, acnFixarTarefa, acnLiberarTarefa, acnTravarMaquina,
                       acnDestravarMaquina}) {
        auto* b = new QToolButton(linha);
        // The button name is "btn" plus the action name without its "acn" prefix: acnSubirTarefa
        // becomes btnSubirTarefa.
        b->setObjectName(QStringLiteral("btn") + a->objectName().mid(3));
        b->setDefaultAction(a);
        // Subir and Descer have no caption, so their buttons show only the picture; the others
        // also show their text.
        b->setToolButtonStyle(a->text().isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        botoes->addWidget(b);
    }
    botoes->addStretch(1);
    faixa->setWidget(linha);
    // As in the filter strips, the height is the row of buttons plus the horizontal bar, so the
    // bar never covers them.
    faixa->setFixedHeight(linha->sizeHint().height() + faixa->horizontalScrollBar()->sizeHint().height());
    coluna->addWidget(faixa);
    // The right pane takes three parts of any extra width, starting at 420 px for the board and
    // 900 px for the queue side.
    divisor->setStretchFactor(1, 3);
    divisor->setSizes({420, 900});
}

// ------------------------------------------------------------------ creation and refresh

void TFMDashboardProducao::FormCreate()
{
    controle = 1;
    // The Pareto command and the resource-group combo run in a guard of their own, so a failure
    // there does not stop the lists below from loading.
    mv::runGuarded([this] {
        cdsParetoParadasNew->close();
        cdsParetoParadasNew->setCommandText(dashboard::SqlGruposRecursoPareto());
        CarregarCombo_GruposRecurso();
    });
    // The flag is cleared before any load, so the board's afterScroll reloads the queue once
    // loading is done.
    FCarregandoMaquinas = false;
    // a loader that fails stops the sequence there; the window opens all the same
    const bool carregou = mv::runGuarded([this] {
        CarregarLista_Projetos();
        CarregarLista_Etapas();
        CarregarLista_Processo();
        CarregarLista_Tarefas();
        CarregarLista_MaioresEsperas();
        CarregarFatosRelevantes();
        CarregarIndicadores();
        CarregarLista_Maquinas();
        SelecionarPrimeirosItens();
        PrepararEventosEPareto();
        // The extra-field captions come after the list loads, so AjustarColunas acts on columns
        // that already exist.
        ConfigurarCamposAdicionais();
        CarregarHorasTrabalhadas();
        ConfigurarMenuGraficoPareto();
    });
    // The outcome is not used; a failure has already been caught by runGuarded, and the window
    // opens anyway.
    Q_UNUSED(carregou);
}

bool TFMDashboardProducao::FormCloseQuery()
{
    // Every TIDAux anywhere below the window is deleted before the base class decides about
    // closing, even if it then refuses.
    for (TIDAux* item : findChildren<TIDAux*>())
        delete item;
    return TFMMdiChild::FormCloseQuery();
}

void TFMDashboardProducao::actAtualizarExecute()
{
    // With the Indicadores page in front and its Paradas tab selected, the Pareto refresh runs
    // instead. With any other indicator tab, the reload below runs for whichever list tab was last
    // selected.
    if (grpDashboard->itemIndex() == 1 && grpIndicadores->itemIndex() == tabParadas) {
        Indicadores->btAtualizarClick();
        return;
    }
    // The factory-status and outsourced tabs reload nothing here; only the groupings are applied
    // again.
    switch (grpListagens->itemIndex()) {
    case tabServicos: CarregarLista_Projetos(); break;
    case tabOS: CarregarLista_Etapas(); break;
    case tabProcessos: CarregarLista_Processo(); break;
    case tabTarefas: CarregarLista_Tarefas(); break;
    case tabMaioresEsperas: CarregarLista_MaioresEsperas(); break;
    case tabFatosRelevantes: CarregarFatosRelevantes(); break;
    case tabHorasTrabalhadas: CarregarHorasTrabalhadas(); break;
    default: break;
    }
    AplicarAgrupamentos();
}

void TFMDashboardProducao::AplicarAgrupamentos()
{
    // Orders are grouped by TITULO and processes by CODIGO, each only while its check box is set.
    // Unchecking a box ungroups the list on the next refresh.
    dashboardgrade::Agrupar(*grdListaDDOEtapasGridTableView, QStringLiteral("TITULO"), cbAgruparServicosServicos->isChecked());
    dashboardgrade::Agrupar(*grdListaDDOProcessoGridDBTableView, QStringLiteral("CODIGO"), cbAgruparProcessoProdutivo->isChecked());
}

void TFMDashboardProducao::grpListagensTabChanged(int pIndex)
{
    // The events tab loads its machine combo, and the outsourced tab opens its lists, each time
    // the tab is entered.
    if (pIndex == tabFatosRelevantes)
        CarregarComboMaquinasFatos();
    else if (pIndex == tabTerceiros)
        AbrirTerceiros();
}

void TFMDashboardProducao::grpIndicadoresTabChanged(int pIndex)
{
    if (pIndex == tabParadas)
        CarregarParetoParadas();
}

void TFMDashboardProducao::AbrirConsulta(DataSet& pDataSet, const QString& pSql)
{
    // Controls are frozen during the reopen; the scope guard re-enables them even when open
    // raises.
    pDataSet.disableControls();
    const auto reabilitar = qScopeGuard([&pDataSet] { pDataSet.enableControls(); });
    // The dataset is closed first so that open runs the new command text.
    if (pDataSet.active())
        pDataSet.close();
    pDataSet.setCommandText(pSql);
    pDataSet.open();
}

// Catch clauses are tried in order. A remote error is rethrown with the server's own message, any
// other mv::Exception or std::exception with its message, always after the prefix. Exceptions of
// other types pass through unchanged. The prefixes end in "\r", so the cause starts on a new line.
void TFMDashboardProducao::ExecutarLoader(const QString& pPrefixo, const std::function<void()>& pLoader)
{
    try {
        pLoader();
    } catch (const mv::ERemoteError& e) {
        throw mv::Exception(pPrefixo + e.serverMessage());
    } catch (const mv::Exception& e) {
        throw mv::Exception(pPrefixo + e.message());
    } catch (const std::exception& e) {
        throw mv::Exception(pPrefixo + QString::fromUtf8(e.what()));
    }
}

void TFMDashboardProducao::ConfigurarCamposAdicionais()
{
    AbrirConsulta(*cdsCamposAdc, dashboard::SqlCamposAdicionais());
    // The dataset is closed when this method leaves, even on an exception.
    const auto fechar = qScopeGuard([this] { cdsCamposAdc->close(); });
    m_camposAdicionais.clear();
    // Up to ten extra fields are read from the first row. A missing column (null field), an empty
    // dataset or blank text leaves no entry, and that field's columns stay hidden.
    for (int i = 1; i <= 10; ++i) {
        mv::data::Field* f = cdsCamposAdc->isEmpty() ? nullptr : cdsCamposAdc->findField(QStringLiteral("CAMPO_ADICIONAL%1").arg(i));
        const QString texto = f ? f->asString() : QString();
        if (!texto.isEmpty())
            m_camposAdicionais.insert(i, texto);
    }
    // Only the services, orders and processes lists show extra fields, so only they are adjusted
    // again.
    for (TMvGridDBTableView* v : {grdListaDDOProjetosGridDBTableView, grdListaDDOEtapasGridTableView, grdListaDDOProcessoGridDBTableView})
        AjustarColunas(*v);
}

// ------------------------------------------------------------------ lists

dashboard::TFiltroProjetos TFMDashboardProducao::FiltroProjetos() const
{
    // Fields go in the order the filter struct declares: the four status flags (open, production,
    // concluded, cancelled), then the deadline index 0–3.
    return {{cbEmAbertoServicos->isChecked(), cbProducaoServicos->isChecked(), cbConcluidoServicos->isChecked(),
             cbCanceladoServicos->isChecked()},
            cbxFiltroTempoServico->currentIndex()};
}

dashboard::TFiltroEtapas TFMDashboardProducao::FiltroEtapas() const
{
    return {{cbEmAbertoOrdemServicos->isChecked(), cbAprovadoOrdemServicos->isChecked(), cbConcluidoOrdemServicos->isChecked(),
             cbCancelarOrdemServicos->isChecked()},
            cbxFiltroTempoServicoOS->currentIndex(),
            cbxFiltroTempoOS->currentIndex()};
}

// The processes filter adds the order and process deadline indexes and the two report-state flags
// (open, finished).
dashboard::TFiltroProcessos TFMDashboardProducao::FiltroProcessos() const
{
    dashboard::TFiltroProcessos f;
    f.Status = {cbEmAbertoProcessos->isChecked(), cbAprovadoProcessos->isChecked(), cbConcluidoProcessos->isChecked(),
                cbCanceladoProcessos->isChecked()};
    f.PrazoServico = cbxFiltroTempoPorServicoProcesso->currentIndex();
    f.PrazoOS = cbxFiltroTempoOSProcessos->currentIndex();
    f.PrazoProcesso = cbxFiltroTempoProcessos->currentIndex();
    f.EmAberto = cbEmAbertoApontamentoProcessos->isChecked();
    f.Finalizados = cbFinalizadosProcessos->isChecked();
    return f;
}

void TFMDashboardProducao::CarregarLista_Projetos()
{
    // Each list loader builds its SQL from the current filter controls at the moment of the call
    // and reopens its dataset.
    ExecutarLoader(QStringLiteral("Erro carregar dados da listagem de projetos.\r"),
                   [this] { AbrirConsulta(*cdsListaDDOProjetos, dashboard::SqlListaProjetos(FiltroProjetos())); });
}

void TFMDashboardProducao::CarregarLista_Etapas()
{
    ExecutarLoader(QStringLiteral("Erro carregar dados da listagem de etapas.\r"),
                   [this] { AbrirConsulta(*cdsListaDDOEtapas, dashboard::SqlListaEtapas(FiltroEtapas())); });
}

void TFMDashboardProducao::CarregarLista_Processo()
{
    ExecutarLoader(QStringLiteral("Erro carregar dados da listagem de processos.\r"),
                   [this] { AbrirConsulta(*cdsListaDDOProcesso, dashboard::SqlListaProcesso(FiltroProcessos())); });
}

void TFMDashboardProducao::CarregarLista_Tarefas()
{
    ExecutarLoader(QStringLiteral("Erro carregar dados da listagem de tarefas.\r"),
                   [this] { AbrirConsulta(*cdsListaDDOTarefas, dashboard::SqlListaTarefas()); });
}

void TFMDashboardProducao::CarregarLista_MaioresEsperas()
{
    ExecutarLoader(QStringLiteral("Erro carregar dados da listagem de maiores esperas.\r"),
                   [this] { AbrirConsulta(*cdsListaDDOMaioresEsperas, dashboard::SqlListaMaioresEsperas()); });
}

// ------------------------------------------------------------------ machine board and queue

void TFMDashboardProducao::CarregarLista_Maquinas()
{
    // The flag keeps afterScroll quiet while the board is rebuilt. The scope guard clears it when
    // the block ends, even if the loader raised. In that case the exception leaves before the
    // queue reload below.
    FCarregandoMaquinas = true;
    {
        const auto fim = qScopeGuard([this] { FCarregandoMaquinas = false; });
        ExecutarLoader(QStringLiteral("Erro carregar dados do status das máquinas.\r"), [this] {
            AbrirConsulta(*cdsListaMaquinas, dashboard::SqlListaMaquinas());
            DataSet& b = *cdsStatusFabrica_ListaMaquinas;
            b.disableControls();
            const auto reabilitar = qScopeGuard([&b] { b.enableControls(); });
            // Closing and recreating empties the board while keeping its field definitions.
            b.close();
            b.createDataSet();
            for (cdsListaMaquinas->first(); !cdsListaMaquinas->eof(); cdsListaMaquinas->next()) {
                const QString sensor = cdsListaMaquinas->fieldByName(u"STATUS_SENSOR").asString();
                const QString processo = cdsListaMaquinas->fieldByName(u"STATUS_PROCESSO").asString();
                b.append();
                b.fieldByName(u"COD_EMPRESA").setValue(cdsListaMaquinas->fieldByName(u"COD_EMPRESA").value());
                b.fieldByName(u"COD_MAQUINA").setValue(cdsListaMaquinas->fieldByName(u"COD_MAQUINA").value());
                b.fieldByName(u"NOME_MAQUINA").setValue(cdsListaMaquinas->fieldByName(u"NOME_MAQUINA").value());
                b.fieldByName(u"MAQUINA").setValue(cdsListaMaquinas->fieldByName(u"MAQUINA").value());
                b.fieldByName(u"STATUS_SENSOR").setValue(sensor);
                b.fieldByName(u"STATUS_PROCESSO").setValue(processo);
                // The picture index comes from whether the machine has a sensor
                // (MAQUINA_SENSORIZADA = 1) and the parsed sensor and process status texts.
                b.fieldByName(u"STATUS_IMAGE_INDEX")
                    .setValue(IndiceImagemStatus(cdsListaMaquinas->fieldByName(u"MAQUINA_SENSORIZADA").asInteger() == 1,
                                                 TStatusSensorHelper::FromString(sensor),
                                                 TStatusProcessoHelper::FromString(processo)));
                b.post();
            }
            // The board ends on its first machine, whose queue is loaded next.
            b.first();
        });
    }
    // The queue is loaded once for the board's current machine, now that the flag is clear.
    CarregarLista_StatusTarefas();
}

void TFMDashboardProducao::CarregarLista_StatusTarefas()
{
    // The label is written once however the load ends, not emptied first and written again.
    QString atual = kSemTarefaAtual;
    // The guard writes the label on every exit, including an exception. The label stays "Sem
    // tarefa atual" unless a row with sequence 0 was read.
    const auto mostrar = qScopeGuard([this, &atual] { lblTarefaAtual->setText(atual); });
    // An empty board asks for machine 0.
    const int maquina = cdsStatusFabrica_ListaMaquinas->isEmpty()
        ? 0 : cdsStatusFabrica_ListaMaquinas->fieldByName(u"COD_MAQUINA").asInteger();
    ExecutarLoader(QStringLiteral("Erro carregar dados da fila de tarefas.\r"), [this, maquina, &atual] {
        AbrirConsulta(*cdsQuery, dashboard::SqlFila(maquina));
        DataSet& f = *cdsStatusFabrica_ListaTarefas;
        f.disableControls();
        const auto reabilitar = qScopeGuard([&f] { f.enableControls(); });
        // Fields are looked up once: a board step copies every row of the queue.
        using mv::data::Field;
        DataSet& q = *cdsQuery;
        // References to the query's fields, looked up by name once, before the loop.
        struct Origem {
            Field &empresa, &osCompleto, &subtitulo, &qtde, &operacao, &desenho, &revisao, &posicao, &tipo, &codigo,
                &fimAnterior, &maquinaAnterior, &travada, &maquinaNome, &setup, &estimativa, &totalHrs, &sequencia,
                &os, &osAux, &tarefa, &maquina, &tpServico, &tarefaTravada;
        } o{q.fieldByName(u"COD_EMPRESA"), q.fieldByName(u"COD_OS_COMPLETO"), q.fieldByName(u"SUBTITULO"),
            q.fieldByName(u"QTDE_PECAS"), q.fieldByName(u"OPERACAO_CODIGO"), q.fieldByName(u"N_DESENHO"),
            q.fieldByName(u"REVISAO_DESENHO"), q.fieldByName(u"POSICAO_DESENHO"), q.fieldByName(u"TIPOSERVICO"),
            q.fieldByName(u"CODIGO"), q.fieldByName(u"TAPONTAMENTO_FIM_DATA"), q.fieldByName(u"NOME_MAQUINA_PP_ANTERIOR"),
            q.fieldByName(u"MAQUINA_TRAVADA"), q.fieldByName(u"MAQUINA_NOME"), q.fieldByName(u"TEMPO_SETUP_TIME"),
            q.fieldByName(u"ESTIMATIVA_TIME_UNI"), q.fieldByName(u"TOTAL_HRS_TIME"), q.fieldByName(u"TAREFA_SEQUENCIA"),
            q.fieldByName(u"COD_OS"), q.fieldByName(u"COD_OS_AUX"), q.fieldByName(u"TAREFA_CODIGO"),
            q.fieldByName(u"COD_MAQUINA"), q.fieldByName(u"COD_TP_SERVICO"), q.fieldByName(u"TAREFA_TRAVADA")};
        // The queue is loaded as one packet of the queue's own structure: row by row, every
        // append would keep an edit buffer and a change log that a view of the server's rows
        // never needs, and that was most of a board step.
        mv::data::DataPacket pacote;
        pacote.def = m_estruturaFila;
        const mv::data::PacketDef& e = pacote.def;
        // Column positions in the packet are found by name, so the order of the field definitions
        // above does not matter here.
        const int nEmpresa = e.indexOf(u"COD_EMPRESA"), nOs = e.indexOf(u"COD_OS"), nOsAux = e.indexOf(u"COD_OS_AUX"),
                  nOperacao = e.indexOf(u"COD_OPERACAO"), nTarefa = e.indexOf(u"COD_TAREFA"), nSeq = e.indexOf(u"SEQ"),
                  nMaquina = e.indexOf(u"COD_MAQUINA"), nTpServico = e.indexOf(u"COD_TP_SERVICO"),
                  nMaquinaTravada = e.indexOf(u"MAQUINA_TRAVADA"), nTarefaTravada = e.indexOf(u"TAREFA_TRAVADA"),
                  nDescritivo = e.indexOf(u"DESCRITIVO");
        // the queue's values as its fields keep them; a text over its size is refused, as a post would
        auto valor = [&e](int coluna, const QVariant& v) {
            const mv::data::FieldDef& d = e.fields[coluna];
            QVariant c = mv::data::fieldvalue::coerce(v, d.type, d.name);
            // Only text fields with a positive size are checked. For example, a 5001-character
            // description for the 5000-character DESCRITIVO raises EDatabaseError naming the field
            // and both lengths.
            if (d.size > 0 && c.typeId() == QMetaType::QString && c.toString().size() > d.size)
                throw mv::EDatabaseError(QStringLiteral("O campo '%1' aceita no máximo %2 caracteres (o valor tem %3)")
                                             .arg(d.name).arg(d.size).arg(c.toString().size()));
            return c;
        };
        // Reserving the query's row count is enough, since rows are only dropped, never added, per
        // source row.
        pacote.rows.reserve(std::size_t(q.recordCount()));
        for (q.first(); !q.eof(); q.next()) {
            TDadosTarefa t;
            t.CodEmpresa = o.empresa.value();
            t.CodOsCompleto = o.osCompleto.asString();
            t.Subtitulo = o.subtitulo.asString();
            t.QtdePecas = o.qtde.asFloat();
            t.OperacaoCodigo = o.operacao.asFloat();
            t.NDesenho = o.desenho.asString();
            t.RevisaoDesenho = o.revisao.asString();
            t.PosicaoDesenho = o.posicao.asString();
            t.TipoServico = o.tipo.asString();
            t.Codigo = o.codigo.asString();
            t.FimAnterior = o.fimAnterior.isNull() ? QDateTime() : o.fimAnterior.asDateTime();
            t.NomeMaquinaAnterior = o.maquinaAnterior.asString();
            t.MaquinaTravada = o.travada.asInteger();
            t.MaquinaNome = o.maquinaNome.asString();
            t.TempoSetup = o.setup.isNull() ? QTime() : o.setup.asDateTime().time();
            t.EstimativaUni = o.estimativa.asString();
            t.TotalHrs = o.totalHrs.asString();
            const QString descritivo = DescritivoTarefa(t);
            // A row with sequence 0 goes to the label and is left out of the queue. If several
            // such rows come, the last one read is shown.
            if (o.sequencia.asInteger() == 0) {
                // the current task is not a queue row
                atual = QString(descritivo).replace(QLatin1Char('\r'), QLatin1Char('\n'));
                continue;
            }
            mv::data::PacketRow& r = pacote.rows.emplace_back();
            r.values.resize(std::size_t(e.fields.size()));
            r.values[std::size_t(nEmpresa)] = valor(nEmpresa, t.CodEmpresa);
            r.values[std::size_t(nOs)] = valor(nOs, o.os.value());
            r.values[std::size_t(nOsAux)] = valor(nOsAux, o.osAux.value());
            // COD_OPERACAO takes the query's CODIGO; the queue commands later send it as the
            // process code.
            r.values[std::size_t(nOperacao)] = valor(nOperacao, t.Codigo);
            r.values[std::size_t(nTarefa)] = valor(nTarefa, o.tarefa.value());
            r.values[std::size_t(nSeq)] = valor(nSeq, o.sequencia.value());
            r.values[std::size_t(nMaquina)] = valor(nMaquina, o.maquina.value());
            r.values[std::size_t(nTpServico)] = valor(nTpServico, o.tpServico.value());
            r.values[std::size_t(nMaquinaTravada)] = valor(nMaquinaTravada, t.MaquinaTravada);
            r.values[std::size_t(nTarefaTravada)] = valor(nTarefaTravada, o.tarefaTravada.asInteger());
            r.values[std::size_t(nDescritivo)] = valor(nDescritivo, descritivo);
        }
        // The packet replaces the queue's contents at once.
        f.loadFromPacket(std::move(pacote)); // ordered by its index on SEQ as it opens
        f.first();
    });
}

bool TFMDashboardProducao::FilaVazia() const
{
    // Every queue command returns early on this, so none of them reads fields of an inactive or
    // empty queue.
    return !cdsStatusFabrica_ListaTarefas->active() || cdsStatusFabrica_ListaTarefas->isEmpty();
}

void TFMDashboardProducao::ChamarFila(const QString& pMetodo, std::initializer_list<std::pair<const char*, QVariant>> pParametros)
{
    // Server methods go through the search provider's connection. With no connection a database
    // error is raised before anything is sent.
    mv::net::SqlConnection* conexao = dspPesquisa->connection();
    if (!conexao)
        throw mv::EDatabaseError(QStringLiteral("Sem conexão com o servidor."));
    TMvServerMethod metodo;
    metodo.setConnection(conexao);
    metodo.setMethodName(pMetodo);
    // Parameters are set by name in list order; the names must match the server method's
    // parameters.
    for (const auto& [nome, valor] : pParametros)
        metodo.paramByName(QString::fromLatin1(nome)).setValue(valor);
    try {
        metodo.execute();
    } catch (const mv::ERemoteError& e) {
        // the server's own words
        throw mv::Exception(e.serverMessage());
    }
}

void TFMDashboardProducao::ExecutarServicoRecalculo()
{
    // Asks the supervisor service to recalculate the plan. Travar, Destravar and Finalizar call it
    // after their own change, before the queue is reloaded.
    ChamarFila(QStringLiteral("TSMConfiguracao.ExecutarServico"),
               {{"pTipo", QStringLiteral("supervisor.servicos")}, {"pAcao", QStringLiteral("ddo.recalcular")}});
}

void TFMDashboardProducao::RecarregarEFocar(int pSeq)
{
    CarregarLista_StatusTarefas();
    // After the reload the cursor is on the first row. If the requested sequence is gone, locate
    // fails and the cursor stays there.
    LocalizarTarefa(pSeq);
}

void TFMDashboardProducao::acnSubirTarefaExecute()
{
    DataSet& f = *cdsStatusFabrica_ListaTarefas;
    // The first record is already the top, so there is nothing to move.
    if (FilaVazia() || f.recNo() <= 1)
        return;
    // Moving up asks the server for the sequence one lower. For example, a task at SEQ 5 goes to
    // 4, and the reload then focuses 4, where it should now be.
    const int seq = f.fieldByName(u"SEQ").asInteger() - 1;
    ChamarFila(QStringLiteral("TSMDashboardProducao.ListaTarefa_AlterarSequencia"),
               {{"pCodEmpresa", 1}, {"pCodMaquina", f.fieldByName(u"COD_MAQUINA").asInteger()},
                {"pCodTarefaOrigem", f.fieldByName(u"COD_TAREFA").asInteger()}, {"pSeqTarefaDestino", seq}});
    RecarregarEFocar(seq);
}

void TFMDashboardProducao::acnDescerTarefaExecute()
{
    DataSet& f = *cdsStatusFabrica_ListaTarefas;
    // The last record cannot move further down; the target is the current sequence plus one.
    if (FilaVazia() || f.recNo() >= f.recordCount())
        return;
    const int seq = f.fieldByName(u"SEQ").asInteger() + 1;
    ChamarFila(QStringLiteral("TSMDashboardProducao.ListaTarefa_AlterarSequencia"),
               {{"pCodEmpresa", 1}, {"pCodMaquina", f.fieldByName(u"COD_MAQUINA").asInteger()},
                {"pCodTarefaOrigem", f.fieldByName(u"COD_TAREFA").asInteger()}, {"pSeqTarefaDestino", seq}});
    RecarregarEFocar(seq);
}

void TFMDashboardProducao::acnFixarTarefaExecute()
{
    if (FilaVazia())
        return;
    DataSet& f = *cdsStatusFabrica_ListaTarefas;
    // Pinning does not move the task, so the focus returns to the same sequence.
    const int seq = f.fieldByName(u"SEQ").asInteger();
    ChamarFila(QStringLiteral("TSMDashboardProducao.ListaTarefa_FixarTarefa"),
               {{"pCodEmpresa", 1}, {"pCodOs", f.fieldByName(u"COD_OS").asInteger()}, {"pCodOsAux", f.fieldByName(u"COD_OS_AUX").asInteger()},
                {"pCodMaquina", f.fieldByName(u"COD_MAQUINA").asInteger()}, {"pSeq", seq},
                {"pCodOperacao", f.fieldByName(u"COD_OPERACAO").asString()}});
    RecarregarEFocar(seq);
}

void TFMDashboardProducao::acnLiberarTarefaExecute()
{
    if (FilaVazia())
        return;
    DataSet& f = *cdsStatusFabrica_ListaTarefas;
    // Releasing a pin also leaves the task at its sequence.
    const int seq = f.fieldByName(u"SEQ").asInteger();
    ChamarFila(QStringLiteral("TSMDashboardProducao.ListaTarefa_LiberarTarefa"),
               {{"pCodEmpresa", 1}, {"pCodOs", f.fieldByName(u"COD_OS").asInteger()}, {"pCodOsAux", f.fieldByName(u"COD_OS_AUX").asInteger()},
                {"pCodMaquina", f.fieldByName(u"COD_MAQUINA").asInteger()}, {"pSeq", seq},
                {"pCodOperacao", f.fieldByName(u"COD_OPERACAO").asString()}});
    RecarregarEFocar(seq);
}

void TFMDashboardProducao::acnTravarMaquinaExecute()
{
    if (FilaVazia())
        return;
    DataSet& f = *cdsStatusFabrica_ListaTarefas;
    const int seq = f.fieldByName(u"SEQ").asInteger();
    // the machine whose queue is shown, never a look-up that may give another, an inactive or none
    ChamarFila(QStringLiteral("TSMDashboardProducao.ListaTarefa_TravarMaquina"),
               {{"pCodEmpresa", 1}, {"pCodProcesso", f.fieldByName(u"COD_OPERACAO").asString()},
                {"pCodMaquina", f.fieldByName(u"COD_MAQUINA").asInteger()}});
    ExecutarServicoRecalculo();
    RecarregarEFocar(seq);
}

void TFMDashboardProducao::acnDestravarMaquinaExecute()
{
    if (FilaVazia())
        return;
    DataSet& f = *cdsStatusFabrica_ListaTarefas;
    const int seq = f.fieldByName(u"SEQ").asInteger();
    ChamarFila(QStringLiteral("TSMDashboardProducao.ListaTarefa_DestravarMaquina"),
               {{"pCodEmpresa", 1}, {"pCodProcesso", f.fieldByName(u"COD_OPERACAO").asString()}});
    ExecutarServicoRecalculo();
    RecarregarEFocar(seq);
}

void TFMDashboardProducao::acnFinalizarTarefaExecute()
{
    if (FilaVazia())
        return;
    DataSet& f = *cdsStatusFabrica_ListaTarefas;
    const int seq = f.fieldByName(u"SEQ").asInteger();
    ChamarFila(QStringLiteral("TSMDashboardProducao.ListaTarefa_FinalizarExecute"),
               {{"pCodEmpresa", 1}, {"pCodUsuario", DMClient ? DMClient->CodUsuario() : 0},
                {"pCodMaquina", f.fieldByName(u"COD_MAQUINA").asInteger()}, {"pUsuario", DMClient ? DMClient->Usuario() : QString()},
                {"pCodProcesso", f.fieldByName(u"COD_OPERACAO").asString()}, {"pOrigemHistorico", OrigemHistorico}});
    ExecutarServicoRecalculo();
    RecarregarEFocar(seq);
}

void TFMDashboardProducao::grdFabrica_ListaTarefasDBTableViewDragOver(int pDataRow, bool& pAccept)
{
    const DataSet& f = *cdsStatusFabrica_ListaTarefas;
    // Rows are 0-based and recNo is 1-based, so the dragged row is recNo − 1. With the cursor on
    // record 3, dropping on row 2 is refused, while rows 0, 1 and 3 onward are accepted.
    pAccept = !FilaVazia() && pDataRow >= 0 && pDataRow < f.recordCount() && pDataRow != f.recNo() - 1;
}

void TFMDashboardProducao::grdFabrica_ListaTarefasDBTableViewDragDrop(int pDataRow)
{
    bool aceita = false;
    // The drop checks the same rule again, since a drop may arrive without a matching DragOver.
    grdFabrica_ListaTarefasDBTableViewDragOver(pDataRow, aceita);
    if (!aceita)
        return;
    // The target sequence is read from the grid row under the drop, and the task code from the
    // dataset's current row.
    const QVariant destino = grdFabrica_ListaTarefasDBTableView->valueAt(pDataRow, QStringLiteral("SEQ"));
    const int origem = cdsStatusFabrica_ListaTarefas->fieldByName(u"COD_TAREFA").asInteger();
    // The machine comes from the board's current row, and 0 when the board is empty.
    const int maquina = cdsStatusFabrica_ListaMaquinas->isEmpty()
        ? 0 : cdsStatusFabrica_ListaMaquinas->fieldByName(u"COD_MAQUINA").asInteger();
    ChamarFila(QStringLiteral("TSMDashboardProducao.ListaTarefa_AlterarSequencia"),
               {{"pCodEmpresa", 1}, {"pCodMaquina", maquina}, {"pCodTarefaOrigem", origem}, {"pSeqTarefaDestino", destino.toInt()}});
    // Unlike the toolbar commands, a drop reloads without relocating, so the cursor ends on the
    // first task.
    CarregarLista_StatusTarefas();
}

void TFMDashboardProducao::LocalizarTarefa(int pSeq)
{
    mv::data::LocateOptions o;
    o.caseInsensitive = true;
    // The result of locate is ignored; when the sequence is not found the cursor does not move.
    cdsStatusFabrica_ListaTarefas->locate(QStringLiteral("SEQ"), pSeq, o);
}

// ------------------------------------------------------------------ the service editor

QString TFMDashboardProducao::ParteOS(const DataSet& ds) const
{
    // the suffix after the last "/" of the complete order code
    const QString completo = ds.fieldByName(u"COD_OS_COMPLETO").asString();
    // Example: "123/4" gives "4" and "12/3/4" gives "4"; a code with no slash gives an empty
    // suffix.
    const qsizetype barra = completo.lastIndexOf(QLatin1Char('/'));
    return barra < 0 ? QString() : completo.mid(barra + 1);
}

void TFMDashboardProducao::IrParaServico_Projeto()
{
    const DataSet& ds = *cdsListaDDOProjetos;
    if (!ds.active() || ds.isEmpty())
        return;
    // The services list identifies only the service: "COD_OS||", for example "123||".
    xRecordId = QString::number(ds.fieldByName(u"COD_OS").asInteger()) + QStringLiteral("||");
    // The source is the index of the list tab in front when the editor was opened.
    xSource = grpListagens->itemIndex();
    AbrirServicos();
}

void TFMDashboardProducao::IrParaServico_Etapa()
{
    const DataSet& ds = *cdsListaDDOEtapas;
    if (!ds.active() || ds.isEmpty())
        return;
    // Orders add the order suffix: "123|4|". An order code with no slash still gives "123||".
    xRecordId = QString::number(ds.fieldByName(u"COD_OS").asInteger()) + QLatin1Char('|') + ParteOS(ds) + QLatin1Char('|');
    xSource = grpListagens->itemIndex();
    AbrirServicos();
}

void TFMDashboardProducao::IrParaServico_Processo()
{
    const DataSet& ds = *cdsListaDDOProcesso;
    if (!ds.active() || ds.isEmpty())
        return;
    // Processes add the process code as the third part: "123|4|" followed by CODIGO.
    xRecordId = QString::number(ds.fieldByName(u"COD_OS").asInteger()) + QLatin1Char('|') + ParteOS(ds) + QLatin1Char('|')
        + ds.fieldByName(u"CODIGO").asString();
    xSource = grpListagens->itemIndex();
    AbrirServicos();
}

void TFMDashboardProducao::IrParaServico_HorasTrabalhadas()
{
    const DataSet* ds = cdsHorasTrabalhadas;
    // This dataset may be null, so it is checked before use.
    if (!ds || !ds->active() || ds->isEmpty())
        return;
    xRecordId = QString::number(ds->fieldByName(u"COD_OS").asInteger()) + QLatin1Char('|') + ParteOS(*ds) + QLatin1Char('|');
    xSource = grpListagens->itemIndex();
    AbrirServicos();
}

// ------------------------------------------------------------------ indicators, events and hours

void TFMDashboardProducao::CarregarCombo_GruposRecurso()
{
    // Both helpers set up their dates before the resource-group combo is loaded.
    Indicadores->PrepararDatas();
    HorasFatos->PrepararDatas();
    Indicadores->CarregarCombo_GruposRecurso();
}

void TFMDashboardProducao::CarregarFatosRelevantes()
{
    HorasFatos->CarregarLista_FatosRelevantes();
}

void TFMDashboardProducao::CarregarIndicadores()
{
    Indicadores->CarregarIndicadores();
}

void TFMDashboardProducao::SelecionarPrimeirosItens()
{
    Indicadores->SelecionarPrimeirosItens();
}

void TFMDashboardProducao::PrepararEventosEPareto()
{
    HorasFatos->PrepararEventos();
    Indicadores->PrepararPareto();
}

void TFMDashboardProducao::CarregarHorasTrabalhadas()
{
    HorasFatos->CarregaHorasTrabalhadas();
}

void TFMDashboardProducao::ConfigurarMenuGraficoPareto()
{
    Indicadores->ConfigurarMenuGraficoPareto();
}

void TFMDashboardProducao::CarregarParetoParadas()
{
    Indicadores->CarregarParetoParadas();
}

void TFMDashboardProducao::CarregarComboMaquinasFatos()
{
    HorasFatos->CarregarComboMaquinasFatos();
}

void TFMDashboardProducao::AbrirServicos()
{
    // Opens the service editor with the id and source written just before by the caller.
    AbrirFormularioComParametro(QStringLiteral("TFMProjeto"), xRecordId, xSource);
}
