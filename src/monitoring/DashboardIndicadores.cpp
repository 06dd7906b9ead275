/*
 * Builds the dashboard's indicator pages (factory info, company performance, takt-time evolution,
 * OEE, machine load by group and by resource, and the stoppage Pareto) inside layout groups the
 * window already holds, and fills them from statements run through the window. The constructor
 * creates the datasets first, since every chart and combo built by CriarPaginas captures those
 * pointers. Each chart is a one-view grid over a dataset, and a combo beside it filters that
 * dataset to one code. The chart menus are shared between several charts: a right-click stores the
 * chart's grid in m_gradeDoMenu, and the menu actions read that grid. PreencherCombo leaves combos
 * unselected with signals blocked, so no filter is applied until SelecionarPrimeirosItens runs.
 */
#include "DashboardIndicadores.h"

#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "Field.h"
#include "FieldValue.h"
#include "Guard.h"
#include "IndicadoresConsultas.h"
#include "RelogioDashboard.h"
#include "LayoutControl.h"
#include "ProviderConnection.h"
#include "UFMDashboardProducao.h"
#include "Zarvik.Melvane.Chart.Helper.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.h"
#include "chart/GridDBChartView.h"
#include "chart/ParetoChart.h"

#include <QBarCategoryAxis>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTabWidget>
#include <QValueAxis>
#include <cmath>
#include <optional>

using mv::data::DataSet;
using mv::data::FieldType;

namespace {

// The first item of both stoppage combos, carrying data 0. btAtualizarClick treats index 0 as "no
// filter", so this entry never reaches a statement.
const QString kTodos = QStringLiteral("TODOS");

// the program's shared pictures; none before they are loaded
QIcon icone(int indice)
{
    const mv::ImageList* imagens = mv::ImageList::application16();
    return imagens ? imagens->icon(indice) : QIcon();
}

// Only the date part is kept and the editor's time of day is dropped, so the Pareto's DateFrom and
// DateTo parameters are whole days.
QDate dataDe(const QDateTimeEdit* e)
{
    return e->dateTime().date();
}

} // namespace

// The object is parented to the window, so it is destroyed with it. The two load datasets are
// local tables rather than queries: their charts and combos read these copies, which CopiarCarga
// refills after each query.
TDashboardIndicadores::TDashboardIndicadores(TFMDashboardProducao& pJanela) : QObject(&pJanela), w(pJanela)
{
    setObjectName(QStringLiteral("Indicadores"));
    cdsPerformance = Consulta("cdsPerformance", "dspPerformance");
    cdsInfoDDO_Qtdes = Consulta("cdsInfoDDO_Qtdes", "dspInfoDDO_Qtdes");
    cdsEvolucaoTempoTakt = Consulta("cdsEvolucaoTempoTakt", "dspPesquisa", true);
    cdsOEEMaquina = Consulta("cdsOEEMaquina", "dspOEEMaquina");
    cdsOEETipoServico = Consulta("cdsOEETipoServico", "dspOEETipoServico");
    cdsOEEEmpresa = Consulta("cdsOEEEmpresa", "dspOEEEmpresa");
    cdsCargaMaquina = Consulta("cdsCargaMaquina", "dspCargaMaquina");
    cdsCargaRecurso = Consulta("cdsCargaRecurso", "dspCargaRecurso");
    cdsParetoParadas = Consulta("cdsParetoParadas", "dspParetoParadas");
    cdsCargaMaquinaAux = DataSetCarga("cdsCargaMaquinaAux", QStringLiteral("COD_TP_SERVICO"), "Cód. do tipo de serviço");
    cdsCargaRecursoAux = DataSetCarga("cdsCargaRecursoAux", QStringLiteral("COD_MAQUINA"), "Cód. máquina");
    CriarPaginas();
}

// The dataset is owned by the window, and its provider is looked up by name. pSistema picks the
// dspPesquisa connection instead of dspDashboardProducao; here only cdsEvolucaoTempoTakt uses it.
DataSet* TDashboardIndicadores::Consulta(const char* pNome, const char* pProvedor, bool pSistema)
{
    auto* ds = new DataSet(&w);
    ds->setObjectName(QString::fromLatin1(pNome));
    mv::net::ProviderConnection* dsp = pSistema ? w.dspPesquisa : w.dspDashboardProducao;
    ds->setProvider(std::shared_ptr<mv::data::Provider>(dsp->provider(QString::fromLatin1(pProvedor))));
    return ds;
}

// An in-memory table with a key column, year, week, a year/week text of 20 characters, and five
// float columns for the load series. The index on key, then ANO, then SEMANA keeps one key's rows
// in week order, so the chart's categories run in time once a combo has filtered the table down to
// one key.
DataSet* TDashboardIndicadores::DataSetCarga(const char* pNome, const QString& pChave, const char* pLegendaChave)
{
    auto* ds = new DataSet(&w);
    ds->setObjectName(QString::fromLatin1(pNome));
    ds->addField(pChave, FieldType::Integer).setDisplayLabel(QString::fromUtf8(pLegendaChave));
    ds->addField(QStringLiteral("ANO"), FieldType::Integer).setDisplayLabel(QStringLiteral("Ano"));
    ds->addField(QStringLiteral("SEMANA"), FieldType::Integer).setDisplayLabel(QStringLiteral("Semana"));
    ds->addField(QStringLiteral("ANO_SEMANA"), FieldType::String, 20).setDisplayLabel(QStringLiteral("Ano/Semana"));
    const char* valores[][2] = {{"MINIMO", "Mínimo"}, {"MAXIMO", "Máximo"}, {"MEDIA", "Média"}, {"VALOR", "Valor"}, {"SALDO", "SALDO"}};
    for (const auto& v : valores)
        ds->addField(QString::fromLatin1(v[0]), FieldType::Float).setDisplayLabel(QString::fromUtf8(v[1]));
    ds->createDataSet();
    ds->setIndexFieldNames(pChave + QStringLiteral(";ANO;SEMANA"));
    return ds;
}

// Null when the grid has no chart view, or when its first chart view is not a GridDBChartView.
mv::GridDBChartView* TDashboardIndicadores::Grafico(const TMvGrid& pGrade)
{
    return qobject_cast<mv::GridDBChartView*>(pGrade.firstDBChartView());
}

// The grid holds a single chart view over a model on a DataSource of pDataSet. Each series is a
// (field, legend text) pair. The beginUpdate/endUpdate bracket lets the whole configuration apply
// at once. pColunas picks columns over lines. The category caption is stored as the dynamic
// property "legendaCategoria". The legend moves to the top only when a title is given.
TMvGrid* TDashboardIndicadores::CriarGrafico(mv::LayoutGroup* pPagina, const char* pNome, DataSet* pDataSet, bool pColunas,
                                             const QString& pCategoria, const QString& pLegendaCategoria,
                                             std::initializer_list<std::pair<const char*, const char*>> pSeries,
                                             const QString& pTitulo, QMenu* pMenu)
{
    auto* grade = new TMvGrid(pPagina);
    grade->setObjectName(QString::fromLatin1(pNome));
    auto* grafico = new mv::GridDBChartView;
    grafico->setObjectName(QString::fromLatin1(pNome) + QStringLiteral("DBChartView"));
    auto* modelo = new mv::data::DataSetModel(new mv::data::DataSource(pDataSet, grade), grade);
    grafico->setValueRole(mv::data::DataSetModel::ValueRole);
    grafico->beginUpdate();
    grafico->setModel(modelo);
    grafico->setCategoriesField(pCategoria);
    for (const auto& [campo, texto] : pSeries)
        grafico->addSeries(QString::fromUtf8(texto), QString::fromLatin1(campo));
    grafico->setDiagramType(pColunas ? mv::GridDBChartView::DiagramType::Column : mv::GridDBChartView::DiagramType::Line);
    grafico->setValueLabelsVisible(true);
    grafico->endUpdate();
    grafico->setProperty("legendaCategoria", pLegendaCategoria);
    if (!pTitulo.isEmpty()) {
        grafico->chart()->setTitle(pTitulo);
        grafico->chart()->legend()->setAlignment(Qt::AlignTop);
    }
    // three charts share the OEE page: each keeps a readable height, the page scrolls
    grade->setMinimumHeight(300);
    grade->addView(grafico, pLegendaCategoria);
    grade->setActiveView(grafico);
    grafico->chartView()->setContextMenuPolicy(Qt::CustomContextMenu);
    // Several charts share one menu, so the grid is recorded before the popup opens. The menu's
    // actions then act on the chart that was right-clicked, not on the last one built.
    connect(grafico->chartView(), &QWidget::customContextMenuRequested, this, [this, grade, grafico, pMenu](const QPoint& p) {
        m_gradeDoMenu = grade;
        pMenu->popup(grafico->chartView()->mapToGlobal(p));
    });
    // Stretch factor 1 lets the chart take the page's spare space beside the captions and combos.
    pPagina->addWidget(grade, 1);
    return grade;
}

// The combo is added to the page with its caption. Choosing an item filters pDataSet to pCampo
// equal to the item's data; for example, data 12 on COD_MAQUINA gives "(COD_MAQUINA = 12)", and an
// item with no data filters on 0. Nothing happens while the dataset is closed or when the index is
// -1, as after clear(). The scope guard re-enables controls even if setting the filter throws.
QComboBox* TDashboardIndicadores::CriarCombo(mv::LayoutGroup* pPagina, const char* pNome, const QString& pLegenda,
                                             DataSet* pDataSet, const QString& pCampo)
{
    auto* c = new QComboBox(pPagina);
    c->setObjectName(QString::fromLatin1(pNome));
    pPagina->addItem(pLegenda, c, QString::fromLatin1(pNome) + QStringLiteral("Item"));
    connect(c, &QComboBox::currentIndexChanged, this, [c, pDataSet, pCampo](int i) {
        mv::runGuarded([&] {
            if (!pDataSet->active() || i < 0)
                return;
            pDataSet->disableControls();
            const auto reabilitar = qScopeGuard([pDataSet] { pDataSet->enableControls(); });
            const QVariant v = c->itemData(i);
            pDataSet->setFilter(QStringLiteral("(%1 = %2)").arg(pCampo).arg(v.isValid() ? v.toInt() : 0));
            pDataSet->setFiltered(true);
        });
    });
    return c;
}

// Every action works on m_gradeDoMenu and does nothing before some chart has been right-clicked.
// The full-screen entry stays disabled while the full-screen view is open, and the guard
// re-enables it however that call ends. The PDF footer is pRodape followed by the combo's text,
// e.g. "Recurso: " and "Torno (12)"; without a combo the footer is empty.
QMenu* TDashboardIndicadores::CriarMenu(const char* pNome, QComboBox* pCombo, const QString& pRodape)
{
    auto* m = new QMenu(&w);
    m->setObjectName(QString::fromLatin1(pNome));
    QAction* telaCheia = m->addAction(icone(46), QStringLiteral("Abrir em tela cheia"));
    QAction* pdf = m->addAction(icone(55), QStringLiteral("Exportar para PDF"));
    QAction* imagem = m->addAction(icone(27), QStringLiteral("Salvar imagem"));
    mv::connectGuarded(telaCheia, &QAction::triggered, this, [this, telaCheia, pCombo] {
        if (!m_gradeDoMenu)
            return;
        telaCheia->setEnabled(false);
        const auto reabilitar = qScopeGuard([telaCheia] { telaCheia->setEnabled(true); });
        m_gradeDoMenu->ExibirEmTelaCheia(pCombo);
    });
    mv::connectGuarded(pdf, &QAction::triggered, this, [this, pCombo, pRodape] {
        if (m_gradeDoMenu)
            m_gradeDoMenu->ExportarChartParaPDF(QString(), pCombo ? pRodape + pCombo->currentText() : QString());
    });
    mv::connectGuarded(imagem, &QAction::triggered, this, [this] {
        if (m_gradeDoMenu)
            m_gradeDoMenu->ExportarChartParaImagem();
    });
    return m;
}

// Each page is found by object name among the window's children, and its contents are added here.
// The load pages bind their combos and charts to the local copies (the Aux datasets), not to the
// query datasets. The OEE machine and group charts get their own menus, so that their PDFs name
// the chosen combo entry.
void TDashboardIndicadores::CriarPaginas()
{
    auto pagina = [this](const char* nome) { return w.findChild<mv::LayoutGroup*>(QString::fromLatin1(nome)); };
    PopupMenuChart = CriarMenu("PopupMenuChart", nullptr, QString());

    mv::LayoutGroup* geral = pagina("grpGeral");
    mv::LayoutGroup* fabrica = geral->addGroup(mv::LayoutGroup::Direction::Horizontal, QStringLiteral("Informação da fábrica"),
                                               QStringLiteral("grpInformacaoFabrica"));
    // Takes the member pointer by reference so that each call stores the new label in that member;
    // the labels start at "0" until the factory info loads.
    auto rotulo = [fabrica](QLabel*& l, const char* nome, const char* legenda) {
        l = new QLabel(QStringLiteral("0"), fabrica);
        l->setObjectName(QString::fromLatin1(nome));
        fabrica->addItem(QString::fromUtf8(legenda), l, QString::fromLatin1(nome) + QStringLiteral("Item"));
    };
    rotulo(lblQtdeServico, "lblQtdeServico", "Qtde. de serviços:");
    rotulo(lblQtdeOrdemServico, "lblQtdeOrdemServico", "Qtde. de ordens de serviço:");
    rotulo(lblQtdeProcessoProdutivo, "lblQtdeProcessoProdutivo", "Qtde. de processos produtivos:");
    fabrica->addStretch();
    mv::LayoutGroup* performance = geral->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Performance da empresa"),
                                                   QStringLiteral("grpPerformance"));
    grdPerformance = CriarGrafico(performance, "grdPerformance", cdsPerformance, true, QStringLiteral("SEMANA"), QStringLiteral("Semana"),
                                  {{"QTDE_OP_INICIA", "Qtde. de processos iniciados"},
                                   {"QTDE_ORDEM_SERVICO_INICIA", "Qtde. de ordens de serviços iniciadas"},
                                   {"QTDE_SERVICOS_INICIA", "Qtde. de serviços iniciados"},
                                   {"QTDE_OP_CONCLU", "Qtde. de processos concluídos"},
                                   {"QTDE_ORDEM_SERVICO_CONCLU", "Qtde. de ordens de serviço concluídas"},
                                   {"QTDE_SERVICOS_CONCLU", "Qtde. de serviços concluídos"},
                                   {"PERC_SERV_CONC_DT_ENTREGA", "% de serviços concluídos no prazo"}},
                                  QString(), PopupMenuChart);

    mv::LayoutGroup* evolucao = pagina("grpEvolucaoTempo");
    cmbEvolucaoTempoTaktTipoServico = CriarCombo(evolucao, "cmbEvolucaoTempoTaktTipoServico", QStringLiteral("Grupo de recurso"),
                                                 cdsEvolucaoTempoTakt, QStringLiteral("COD_TP_SERVICO"));
    grdEvolucaoTempoTakt = CriarGrafico(evolucao, "grdEvolucaoTempoTakt", cdsEvolucaoTempoTakt, false, QStringLiteral("SEMANA"),
                                        QStringLiteral("Semana"),
                                        {{"DESVIO_PADRAO", "Desvio padrão do tempo de atravessamento"},
                                         {"DESVIO_PADRAO_DESPERDICIO", "Desvio padrão de desperdício"},
                                         {"TEMPO_DESPERDICIO", "Tempo de desperdício"},
                                         {"TEMPO_TAKT", "Tempo de atravessamento"}},
                                        QString(), PopupMenuChart);

    mv::LayoutGroup* oee = pagina("grpOEE");
    // The same four OEE series feed all three OEE charts, each over its own dataset with the same
    // column names.
    const std::initializer_list<std::pair<const char*, const char*>> seriesOEE{
        {"DISPONIBILIDADE", "Disponibilidade"}, {"PERFORMANCE", "Performance"}, {"QUALIDADE", "Qualidade"}, {"OEE", "OEE"}};
    mv::LayoutGroup* oeeMaquina = oee->addGroup(mv::LayoutGroup::Direction::Vertical, {}, QStringLiteral("grpOEEMaquina"));
    cmbOEEMaquina = CriarCombo(oeeMaquina, "cmbOEEMaquina", QStringLiteral("Recurso"), cdsOEEMaquina, QStringLiteral("COD_MAQUINA"));
    PopupMenuOEEServicos = CriarMenu("PopupMenuOEEServicos", cmbOEEMaquina, QStringLiteral("Recurso: "));
    grdOEEMaquina = CriarGrafico(oeeMaquina, "grdOEEMaquina", cdsOEEMaquina, true, QStringLiteral("SEMANA"), QStringLiteral("Semana"),
                                 seriesOEE, QStringLiteral("OEE DE RECURSOS"), PopupMenuOEEServicos);
    mv::LayoutGroup* oeeGrupo = oee->addGroup(mv::LayoutGroup::Direction::Vertical, {}, QStringLiteral("grpOEETipoServico"));
    cmbOEETipoServico = CriarCombo(oeeGrupo, "cmbOEETipoServico", QStringLiteral("Grupo de recurso"), cdsOEETipoServico,
                                   QStringLiteral("COD_TP_SERVICO"));
    PopupMenuOEEGrpRecursos = CriarMenu("PopupMenuOEEGrpRecursos", cmbOEETipoServico, QStringLiteral("Grupo recurso: "));
    grdOEETipoServico = CriarGrafico(oeeGrupo, "grdOEETipoServico", cdsOEETipoServico, true, QStringLiteral("SEMANA"),
                                     QStringLiteral("Semana"), seriesOEE, QStringLiteral("OEE DOS GRUPOS DE RECURSO"),
                                     PopupMenuOEEGrpRecursos);
    // The company chart has no combo, so it sits straight on the OEE page and uses the shared
    // menu, whose PDF has no footer.
    grdOEEEmpresa = CriarGrafico(oee, "grdOEEEmpresa", cdsOEEEmpresa, true, QStringLiteral("SEMANA"), QStringLiteral("Semana"),
                                 seriesOEE, QStringLiteral("OEE DA EMPRESA"), PopupMenuChart);

    // These field names must match the float columns that DataSetCarga creates in the Aux tables.
    const std::initializer_list<std::pair<const char*, const char*>> seriesCarga{
        {"MAXIMO", "Máximo"}, {"MEDIA", "Média"}, {"MINIMO", "Mínimo"}, {"VALOR", "Valor"}, {"SALDO", "Saldo"}};
    mv::LayoutGroup* cargaGrupo = pagina("grpCargaMaquinaGrupo");
    // The filter is set on the local copy, which CopiarCarga empties and refills without touching
    // the filter, so a chosen group keeps applying after a reload.
    cmbCargaMaquinaTipoServico = CriarCombo(cargaGrupo, "cmbCargaMaquinaTipoServico", QStringLiteral("Grupo de recurso"),
                                            cdsCargaMaquinaAux, QStringLiteral("COD_TP_SERVICO"));
    grdCargaMaquinaGrupo = CriarGrafico(cargaGrupo, "grdCargaMaquinaGrupo", cdsCargaMaquinaAux, false, QStringLiteral("ANO_SEMANA"),
                                        QStringLiteral("Ano/Semana"), seriesCarga, QStringLiteral("CARGA MÁQUINA POR GRUPO"),
                                        PopupMenuChart);
    mv::LayoutGroup* cargaRecurso = pagina("grpCargaMaquinaRecurso");
    cmbCargaMaquinaPorMaquina = CriarCombo(cargaRecurso, "cmbCargaMaquinaPorMaquina", QStringLiteral("Recurso"), cdsCargaRecursoAux,
                                           QStringLiteral("COD_MAQUINA"));
    grdCargaMaquinaRecurso = CriarGrafico(cargaRecurso, "grdCargaMaquinaRecurso", cdsCargaRecursoAux, false,
                                          QStringLiteral("ANO_SEMANA"), QStringLiteral("Ano/Semana"), seriesCarga,
                                          QStringLiteral("CARGA MÁQUINA POR RECURSO"), PopupMenuChart);

    CriarParadas(pagina("grpParadas"));

    // The OEE page's three charts need more height than the others: only the page shown sizes the
    // dashboard, so the Pareto fills the window instead of taking the OEE page's height.
    if (auto* abas = w.grpIndicadores->findChild<QTabWidget*>(QStringLiteral("tabs"), Qt::FindDirectChildrenOnly)) {
        // The page shown keeps Preferred vertical sizing and every other page gets Ignored. This
        // runs once now and again on every tab change.
        auto seguir = [abas] {
            for (int i = 0; i < abas->count(); ++i)
                if (QWidget* p = abas->widget(i))
                    p->setSizePolicy(p->sizePolicy().horizontalPolicy(),
                                     i == abas->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        };
        seguir();
        connect(abas, &QTabWidget::currentChanged, this, seguir);
    }
}

// A row holding the search group (refresh button, two date editors, group and resource combos) and
// the Pareto chart. Only the refresh button reloads the chart. The resource combo has no handler
// of its own and is read only at refresh time.
void TDashboardIndicadores::CriarParadas(mv::LayoutGroup* pPagina)
{
    // the filters beside the chart, so that the page stays as narrow as the lists
    mv::LayoutGroup* linha = pPagina->addGroup(mv::LayoutGroup::Direction::Horizontal, {}, QStringLiteral("grpParadasLinha"));
    mv::LayoutGroup* pesquisa = linha->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Pesquisa"),
                                                QStringLiteral("grpPesquisaParadas"));
    btAtualizar = new QPushButton(QStringLiteral("Atualizar(F5)"), pesquisa);
    btAtualizar->setObjectName(QStringLiteral("btAtualizar"));
    btAtualizar->setIcon(icone(9));
    pesquisa->addWidget(btAtualizar);
    mv::connectGuarded(btAtualizar, &QPushButton::clicked, this, [this] { btAtualizarClick(); });
    auto data = [pesquisa](QDateTimeEdit*& e, const char* nome, const char* legenda) {
        e = new QDateTimeEdit(pesquisa);
        e->setObjectName(QString::fromLatin1(nome));
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        pesquisa->addItem(QString::fromUtf8(legenda), e, QString::fromLatin1(nome) + QStringLiteral("Item"));
    };
    data(edtDataInicio, "edtDataInicio", "Data Inicial:");
    data(edtDataFinal, "edtDataFinal", "Data Final:");
    cbGrupoRecursos = new QComboBox(pesquisa);
    cbGrupoRecursos->setObjectName(QStringLiteral("cbGrupoRecursos"));
    pesquisa->addItem(QStringLiteral("Grupo de recursos:"), cbGrupoRecursos, QStringLiteral("cbGrupoRecursosItem"));
    // activated fires only on a user's choice, so the clear() and setCurrentIndex() in
    // CarregarCombo_GruposRecurso do not load resources.
    mv::connectGuarded(cbGrupoRecursos, &QComboBox::activated, this, [this] { cbGrupoRecursosPropertiesCloseUp(); });
    cbRecursos = new QComboBox(pesquisa);
    cbRecursos->setObjectName(QStringLiteral("cbRecursos"));
    pesquisa->addItem(QStringLiteral("Recursos:"), cbRecursos, QStringLiteral("cbRecursosItem"));
    pesquisa->addStretch();

    // Bars are the Horas of each TP_MAQUINA. Category labels are hidden, and animation and
    // rubber-band zoom are switched off.
    chartParadas = new mv::ParetoChart(linha);
    chartParadas->setObjectName(QStringLiteral("chartParadas"));
    chartParadas->setModel(new mv::data::DataSetModel(new mv::data::DataSource(cdsParetoParadas, chartParadas), chartParadas));
    chartParadas->setLabelField(QStringLiteral("TP_MAQUINA"));
    chartParadas->setValueField(QStringLiteral("Horas"));
    chartParadas->setBarTitle(QStringLiteral("Colunas"));
    chartParadas->setLineTitle(QStringLiteral("Frequência Cumulativa"));
    chartParadas->setLineInLegend(false);
    chartParadas->setLeftAxisTitle(QStringLiteral("Frequência (Horas)"));
    chartParadas->setRightAxisTitle(QStringLiteral("Frequência cumulativa (%)"));
    chartParadas->setCategoryLabelsVisible(false);
    chartParadas->chart()->legend()->setAlignment(Qt::AlignBottom);
    chartParadas->chart()->setAnimationOptions(QChart::NoAnimation);
    chartParadas->chartView()->setRubberBand(QChartView::NoRubberBand);
    chartParadas->setMinimumHeight(300);
    linha->addWidget(chartParadas, 1);
}

// ------------------------------------------------------------------ creation

void TDashboardIndicadores::PrepararDatas()
{
    // The start is 720 hours (30 days) before now and the end is now, e.g. 31/03 10:00 gives a
    // start of 01/03 10:00.
    const QDateTime agora = dashboard::Agora();
    edtDataInicio->setDateTime(agora.addSecs(-720 * 3600));
    edtDataFinal->setDateTime(agora);
}

void TDashboardIndicadores::CarregarCombo_GruposRecurso()
{
    DataSet& ds = *w.cdsParetoParadasNew;
    ds.open();
    cbGrupoRecursos->clear();
    cbGrupoRecursos->addItem(kTodos, 0);
    for (ds.first(); !ds.eof(); ds.next())
        if (const QString tipo = ds.fieldByName(u"TIPO").asString(); !tipo.isEmpty())
            cbGrupoRecursos->addItem(tipo, ds.fieldByName(u"CODIGO").asInteger());
    cbGrupoRecursos->setCurrentIndex(0);
    cbRecursos->clear();
    cbRecursos->setEnabled(false);
}

void TDashboardIndicadores::cbGrupoRecursosPropertiesCloseUp()
{
    DataSet& ds = *w.cdsParetoParadasNew;
    ds.close();
    ds.setCommandText(dashboard::SqlMaquinasDoGrupoPareto());
    mv::data::Param& p = ds.paramByName(QStringLiteral("TCodTPMaquina"));
    p.type = FieldType::Integer;
    p.value = cbGrupoRecursos->currentData().toInt();
    ds.open();
    cbRecursos->clear();
    cbRecursos->addItem(kTodos, 0);
    // the statement's names are lower case; fields are found whatever their case
    for (ds.first(); !ds.eof(); ds.next())
        cbRecursos->addItem(ds.fieldByName(u"NOME").asString(), ds.fieldByName(u"CODIGO").asInteger());
    cbRecursos->setCurrentIndex(0);
    cbRecursos->setEnabled(cbGrupoRecursos->currentIndex() > 0);
}

// Each loader reports through ExecutarLoader with its own message. The combos are refilled after
// the data and left with nothing selected, so no filter is applied until SelecionarPrimeirosItens
// runs.
void TDashboardIndicadores::CarregarIndicadores()
{
    CarregarInfoDDO_StatusFabrica();
    CarregarIndicadores_Geral();
    CarregarIndicadores_EvolucaoTempoTakt();
    CarregarIndicadores_OEEMaquina();
    CarregarIndicadores_OEETipoServico();
    CarregarIndicadores_OEEEmpresa();
    CarregarIndicadores_CargaMaquina();
    CarregarIndicadores_CargaRecurso();
    CarregarCombo_MaquinasOEE();
    CarregarCombo_Maquinas();
    CarregarCombo_TiposServico();
}

// Only the chart combos are covered here, not the stoppage ones. Empty combos are skipped. After
// PreencherCombo the index is -1, so setCurrentIndex(0) emits the change. When the index is
// already 0 it would emit nothing, which is why the signal is raised by hand.
void TDashboardIndicadores::SelecionarPrimeirosItens()
{
    for (QComboBox* c : {cmbOEEMaquina, cmbOEETipoServico, cmbEvolucaoTempoTaktTipoServico, cmbCargaMaquinaTipoServico,
                         cmbCargaMaquinaPorMaquina}) {
        if (c->count() == 0)
            continue;
        if (c->currentIndex() == 0) // the filter follows the selection, also when it already is the first
            Q_EMIT c->currentIndexChanged(0);
        else
            c->setCurrentIndex(0);
    }
}

// A base colour whose lightness is below 128 (on a 0–255 scale) selects the dark theme. The
// background, legend and axis colours are set afterwards because setTheme replaces them. A missing
// axis is skipped.
void TDashboardIndicadores::PrepararPareto()
{
    chartParadas->setTitle(QString());
    // the chart on the skin's colours, its axes' texts in the palette's text colour
    const QPalette paleta = chartParadas->palette();
    QChart* c = chartParadas->chart();
    if (paleta.color(QPalette::Base).lightness() < 128)
        c->setTheme(QChart::ChartThemeDark);
    c->setBackgroundBrush(paleta.base());
    c->legend()->setLabelColor(paleta.color(QPalette::Text));
    const QBrush texto = paleta.brush(QPalette::Text);
    for (QAbstractAxis* a : {static_cast<QAbstractAxis*>(chartParadas->valueAxis()),
                             static_cast<QAbstractAxis*>(chartParadas->percentAxis())}) {
        if (!a)
            continue;
        a->setLabelsBrush(texto);
        a->setTitleBrush(texto);
    }
}

// The Pareto is a ParetoChart, not a grid, so its full-screen, PDF and image entries come from
// these chart helpers rather than from the shared menus and m_gradeDoMenu.
void TDashboardIndicadores::ConfigurarMenuGraficoPareto()
{
    PrepararMenuGrafico(chartParadas);
    AdicionarMenuTelaCheia(chartParadas);
    AdicionarMenuExportarPDF(chartParadas);
    AdicionarMenuSalvarImagem(chartParadas);
}

// ------------------------------------------------------------------ loaders

void TDashboardIndicadores::CarregarInfoDDO_StatusFabrica()
{
    // Services and orders are counted as distinct codes, and processes as rows. For example, rows
    // (A, A-1), (A, A-2), (B, B-1) give 2 services, 3 orders and 3 processes.
    w.ExecutarLoader(QStringLiteral("Erro carregar dados da informação da fábrica.\r"), [this] {
        w.AbrirConsulta(*cdsInfoDDO_Qtdes, dashboard::SqlInfoDDOQtdes());
        QSet<QString> servicos, ordens;
        int processos = 0;
        DataSet& ds = *cdsInfoDDO_Qtdes;
        for (ds.first(); !ds.eof(); ds.next()) {
            servicos.insert(ds.fieldByName(u"COD_OS").asString());
            ordens.insert(ds.fieldByName(u"COD_OS_COMPLETO").asString());
            ++processos;
        }
        lblQtdeServico->setText(QString::number(servicos.size()));
        lblQtdeOrdemServico->setText(QString::number(ordens.size()));
        lblQtdeProcessoProdutivo->setText(QString::number(processos));
    });
}

void TDashboardIndicadores::CarregarIndicadores_Geral()
{
    // Like the loaders below, this builds its statement for today's date from dashboard::Agora and
    // runs it inside ExecutarLoader.
    w.ExecutarLoader(QStringLiteral("Erro carregar dados de performance da empresa.\r"),
                     [this] { w.AbrirConsulta(*cdsPerformance, dashboard::SqlIndicadoresGeral(dashboard::Agora().date())); });
}

void TDashboardIndicadores::CarregarIndicadores_EvolucaoTempoTakt()
{
    w.ExecutarLoader(QStringLiteral("Erro carregar dados da evolução do tempo takt.\r"), [this] {
        w.AbrirConsulta(*cdsEvolucaoTempoTakt, dashboard::SqlIndicadoresEvolucaoTempoTakt(dashboard::Agora().date()));
    });
}

void TDashboardIndicadores::CarregarIndicadores_OEEMaquina()
{
    w.ExecutarLoader(QStringLiteral("Erro carregar dados de OEE Máquina.\r"),
                     [this] { w.AbrirConsulta(*cdsOEEMaquina, dashboard::SqlIndicadoresOEEMaquina(dashboard::Agora().date())); });
}

void TDashboardIndicadores::CarregarIndicadores_OEETipoServico()
{
    w.ExecutarLoader(QStringLiteral("Erro carregar dados de OEE Tipo de Serviço.\r"),
                     [this] { w.AbrirConsulta(*cdsOEETipoServico, dashboard::SqlIndicadoresOEETipoServico(dashboard::Agora().date())); });
}

void TDashboardIndicadores::CarregarIndicadores_OEEEmpresa()
{
    w.ExecutarLoader(QStringLiteral("Erro carregar dados de OEE Empresa.\r"),
                     [this] { w.AbrirConsulta(*cdsOEEEmpresa, dashboard::SqlIndicadoresOEEEmpresa(dashboard::Agora().date())); });
}

void TDashboardIndicadores::CarregarIndicadores_CargaMaquina()
{
    // The chart reads cdsCargaMaquinaAux, so the rows are copied over as soon as the query has
    // opened.
    w.ExecutarLoader(QStringLiteral("Erro carregar dados de carga máquina.\r"), [this] {
        w.AbrirConsulta(*cdsCargaMaquina, dashboard::SqlIndicadoresCargaMaquina(dashboard::Agora().date()));
        CopiarCarga(*cdsCargaMaquina, *cdsCargaMaquinaAux, QStringLiteral("COD_TP_SERVICO"));
    });
}

void TDashboardIndicadores::CarregarIndicadores_CargaRecurso()
{
    w.ExecutarLoader(QStringLiteral("Erro carregar dados de Máquinas.\r"), [this] {
        w.AbrirConsulta(*cdsCargaRecurso, dashboard::SqlIndicadoresCargaRecurso(dashboard::Agora().date()));
        CopiarCarga(*cdsCargaRecurso, *cdsCargaRecursoAux, QStringLiteral("COD_MAQUINA"));
    });
}

// Controls stay disabled while rows are removed and appended, and the guard restores them if
// anything throws. Minimum, maximum and mean are taken from the first row of each run of equal
// keys and repeated on that run's rows, so the origin is expected to arrive grouped by key. VALOR
// and SALDO are rounded on every row.
void TDashboardIndicadores::CopiarCarga(DataSet& pOrigem, DataSet& pDestino, const QString& pChave)
{
    pDestino.disableControls();
    const auto reabilitar = qScopeGuard([&pDestino] { pDestino.enableControls(); });
    // the filter of the combo stays; the rows are replaced
    while (!pDestino.isEmpty()) {
        pDestino.first();
        pDestino.remove();
    }
    // half away from zero, as SQL round and the service editor round (10.5 is 11)
    auto inteiro = [](const mv::data::Field& f) { return std::round(f.asFloat()); };
    // Starts empty, so the first row always opens a run, even when its key is 0.
    std::optional<int> anterior;
    double minimo = 0, maximo = 0, media = 0;
    for (pOrigem.first(); !pOrigem.eof(); pOrigem.next()) {
        const int chave = pOrigem.fieldByName(pChave).asInteger();
        if (anterior != chave) {
            anterior = chave;
            minimo = inteiro(pOrigem.fieldByName(u"MINIMO"));
            maximo = inteiro(pOrigem.fieldByName(u"MAXIMO"));
            // The mean is the truncated midpoint: minimum 10.4 and maximum 15.5 round to 10 and
            // 16, giving trunc(13) = 13; 10 and 15 give trunc(12.5) = 12.
            media = std::trunc((maximo - minimo) / 2.0 + minimo);
        }
        pDestino.append();
        pDestino.fieldByName(pChave).setValue(chave);
        for (const char* c : {"ANO", "SEMANA", "ANO_SEMANA"})
            pDestino.fieldByName(QString::fromLatin1(c)).setValue(pOrigem.fieldByName(QString::fromLatin1(c)).value());
        pDestino.fieldByName(u"VALOR").setValue(inteiro(pOrigem.fieldByName(u"VALOR")));
        pDestino.fieldByName(u"SALDO").setValue(inteiro(pOrigem.fieldByName(u"SALDO")));
        pDestino.fieldByName(u"MINIMO").setValue(minimo);
        pDestino.fieldByName(u"MAXIMO").setValue(maximo);
        pDestino.fieldByName(u"MEDIA").setValue(media);
        pDestino.post();
    }
    pDestino.mergeChangeLog();
}

// Signals are blocked, so clearing, adding items and setting the index to -1 do not trigger the
// filter connected in CriarCombo. The window's shared cdsQuery is closed by the guard even if
// reading fails. Column 0 is the code and column 1 the name, so 12 and "Torno" become "Torno (12)"
// with data 12.
void TDashboardIndicadores::PreencherCombo(QComboBox& pCombo, const QString& pSql)
{
    const QSignalBlocker bloqueio(&pCombo);
    pCombo.clear();
    w.AbrirConsulta(*w.cdsQuery, pSql);
    const auto fechar = qScopeGuard([this] { w.cdsQuery->close(); });
    DataSet& ds = *w.cdsQuery;
    const QIcon imagem = icone(9);
    for (ds.first(); !ds.eof(); ds.next()) {
        const int codigo = ds.fields().at(0)->asInteger();
        pCombo.addItem(imagem, QStringLiteral("%1 (%2)").arg(ds.fields().at(1)->asString()).arg(codigo), codigo);
    }
    pCombo.setCurrentIndex(-1);
}

void TDashboardIndicadores::CarregarCombo_MaquinasOEE()
{
    PreencherCombo(*cmbOEEMaquina, dashboard::SqlComboMaquinasOEE());
}

void TDashboardIndicadores::CarregarCombo_Maquinas()
{
    PreencherCombo(*cmbCargaMaquinaPorMaquina, dashboard::SqlComboMaquinas());
}

// The same statement is run once for each of the three group combos.
void TDashboardIndicadores::CarregarCombo_TiposServico()
{
    for (QComboBox* c : {cmbOEETipoServico, cmbEvolucaoTempoTaktTipoServico, cmbCargaMaquinaTipoServico})
        PreencherCombo(*c, dashboard::SqlComboTiposServico());
}

// ------------------------------------------------------------------ the Pareto

void TDashboardIndicadores::CarregarParetoParadas()
{
    // The dataset is closed before its parameters change. While w.controle is 1, the start is 720
    // hours before now, ignoring the editor; controle then becomes 2, so later calls use the start
    // editor. The end always comes from the end editor.
    DataSet& ds = *cdsParetoParadas;
    ds.close();
    QDate de;
    if (w.controle == 1) {
        de = dashboard::Agora().addSecs(-720 * 3600).date();
        w.controle = 2;
    } else {
        de = dataDe(edtDataInicio);
    }
    mv::data::Param& inicio = ds.paramByName(QStringLiteral("DateFrom"));
    inicio.type = FieldType::Date;
    inicio.value = de;
    mv::data::Param& fim = ds.paramByName(QStringLiteral("DateTo"));
    fim.type = FieldType::Date;
    fim.value = dataDe(edtDataFinal);
    ds.open();
}

void TDashboardIndicadores::btAtualizarClick()
{
    if (edtDataFinal->dateTime() <= edtDataInicio->dateTime()) {
        ExibirInformacao(QStringLiteral("Data final não pode ser menor que a data inicial!"));
        edtDataFinal->setDateTime(dashboard::Agora());
    }
    CarregarParetoParadas();
    cdsParetoParadas->close();
    QStringList filtros;
    if (cbGrupoRecursos->currentIndex() > 0) {
        filtros << QStringLiteral("COD_TP_SERVICO=%1").arg(cbGrupoRecursos->currentData().toInt());
        if (cbRecursos->currentIndex() > 0)
            filtros << QStringLiteral("TCTRL_PH.COD_MAQUINA=%1").arg(cbRecursos->currentData().toInt());
    }
    // The dataset opened by CarregarParetoParadas is closed again, so that the statement carrying
    // the filters is the one shown in the chart.
    cdsParetoParadas->setCommandText(dashboard::GetSQLParetoParadas(filtros));
    cdsParetoParadas->open();
}
