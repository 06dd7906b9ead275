/*
 * Builds the panels beside the order and process grids and the service summary chart. The order's
 * details become a tabbed group of five pages: sketch, drawings, attachments, notes and summary
 * chart. The instruction files go into the process row, and a second chart goes into the window's
 * service summary page. The sketch buttons mirror two ActionList actions, so enabling goes only
 * through AtualizarEstadoAcoes, and the panels as a whole follow AtualizarPaineis. Both charts are
 * GraficoResumo views sharing one "Salvar em JPG" action, which saves whichever chart is in sight.
 */
#include "ProjetoPaineisComposicao.h"

#include "ActionList.h"
#include "DBImage.h"
#include "DBMemo.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "Guard.h"
#include "LayoutControl.h"
#include "ProjetoController.h"
#include "UFMProjeto.h"
#include "Zarvik.Melvane.Anexo.h"
#include "grid/GridColumn.h"
#include "grid/GridTableView.h"

#include <QAbstractBarSeries>
#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QMouseEvent>
#include <QXYSeries>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// Puts the order record into edit only when it is not already editing, so the sketch field can be
// written whatever state the record was in.
void editarEtapa(mv::data::DataSet& pEtapa)
{
    if (!mv::data::isEditing(pEtapa.state()))
        pEtapa.edit();
}

// Both sketch functions use this to do nothing when the order data set is closed or has no rows.
bool temEtapa(const TProjetoController& c)
{
    return c.cdsEtapa->active() && !c.cdsEtapa->isEmpty();
}

/// A summary chart: a click on a series shows the series' marks, a click on the background
/// hides them.
class GraficoResumo : public QChartView {
public:
    explicit GraficoResumo(QChart* pChart) : QChartView(pChart)
    {
        // Never filled by the program: one empty series, ready for the marks.
        auto* serie = new QBarSeries;
        serie->setObjectName(QStringLiteral("serResumo"));
        pChart->addSeries(serie);
        Conectar(*serie);
    }

    // Only bar and XY series get handlers; other series types are left alone. The view is the
    // context of every connection, so the handlers end with it.
    void Conectar(QAbstractSeries& pSerie)
    {
        if (auto* barras = qobject_cast<QAbstractBarSeries*>(&pSerie)) {
            connect(barras, &QAbstractBarSeries::pressed, this, [this] { m_serieClicada = true; });
            connect(barras, &QAbstractBarSeries::clicked, this, [this, barras] {
                m_serieClicada = true;
                barras->setLabelsVisible(true);
            });
        } else if (auto* xy = qobject_cast<QXYSeries*>(&pSerie)) {
            connect(xy, &QXYSeries::pressed, this, [this] { m_serieClicada = true; });
            connect(xy, &QXYSeries::clicked, this, [this, xy] {
                m_serieClicada = true;
                xy->setPointLabelsVisible(true);
            });
        }
    }

protected:
    // The flag is cleared before the base class handles the press, so only a series press during
    // this same click sets it again.
    void mousePressEvent(QMouseEvent* pEvento) override
    {
        m_serieClicada = false;
        QChartView::mousePressEvent(pEvento);
    }
    // The base class runs first so a series' clicked signal can set the flag before the check. A
    // left click that reached no series hides the marks, and the flag is cleared for the next
    // click.
    void mouseReleaseEvent(QMouseEvent* pEvento) override
    {
        QChartView::mouseReleaseEvent(pEvento);
        if (pEvento->button() == Qt::LeftButton && !m_serieClicada)
            OcultarMarcas();
        m_serieClicada = false;
    }

private:
    // Hides the marks of every bar and XY series of the chart, not only the series last clicked.
    void OcultarMarcas()
    {
        for (QAbstractSeries* s : chart()->series()) {
            if (auto* barras = qobject_cast<QAbstractBarSeries*>(s))
                barras->setLabelsVisible(false);
            else if (auto* xy = qobject_cast<QXYSeries*>(s))
                xy->setPointLabelsVisible(false);
        }
    }
    // True between a press and its release when the press landed on a series.
    bool m_serieClicada = false;
};

} // namespace

// Returns false with no order or a cancelled dialog, and then the record is not put into edit. The
// record is put into edit before the picture is loaded, so the load writes into an editing record.
bool CarregarCroqui(TProjetoController& pController, mv::DBImage& pImagem)
{
    if (!temEtapa(pController))
        return false;
    const QString arquivo = pController.UI().AbrirArquivo(
        QStringLiteral("Carregar"), QStringLiteral("Todas (*.jpg *.jpeg);;JPEG (*.jpg);;JPEG (*.jpeg)"));
    if (arquivo.isEmpty())
        return false;
    editarEtapa(*pController.cdsEtapa);
    pImagem.loadFromFile(arquivo);
    return true;
}

// Without an order or a picture nothing is asked. A No answer leaves the record as it was.
void LimparCroqui(TProjetoController& pController, mv::DBImage& pImagem)
{
    if (!temEtapa(pController) || !pImagem.hasImage())
        return;
    if (!pController.UI().Confirmar(QStringLiteral("Deseja realmente excluir este croqui?")))
        return;
    editarEtapa(*pController.cdsEtapa);
    pImagem.clearImage();
}

// Returns false on a cancelled dialog and throws mv::Exception when the write fails. ".jpg" is
// added only when the name has no dot at all: "resumo" becomes "resumo.jpg", while "resumo.png" is
// kept and still written as JPEG data.
bool SalvarGraficoJPG(TProjetoController& pController, QWidget& pGrafico)
{
    QString nome = pController.UI().SalvarArquivo(QStringLiteral("Salvar em JPG"), QStringLiteral("*.jpg (*.jpg)"), QString());
    if (nome.isEmpty())
        return false;
    if (!nome.contains(QLatin1Char('.')))
        nome += QStringLiteral(".jpg");
    if (!pGrafico.grab().save(nome, "JPG"))
        throw mv::Exception(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(nome));
    return true;
}

// Parented to the window, so it lives as long as the window does. The tabs are created in the
// order they appear.
TPaineisComposicao::TPaineisComposicao(TFMProjeto& pJanela, mv::LayoutGroup& pEtapas, mv::LayoutGroup& pProcessos)
    : QObject(&pJanela), m_janela(pJanela), m_controller(*pJanela.Controller())
{
    setObjectName(QStringLiteral("PaineisComposicao"));
    TProjetoController& c = m_controller;
    const QString composicao = QStringLiteral("Composição");

    pgcDetalhesEtapa = pEtapas.addGroup(mv::LayoutGroup::Direction::Tabbed, QString(), QStringLiteral("pgcDetalhesEtapa"));
    pgcDetalhesEtapa->setMinimumWidth(360);
    // Each tab is a borderless vertical group under the tabbed group, with the caption as its
    // title.
    auto aba = [this](const char* caption, const char* nome) {
        mv::LayoutGroup* g = pgcDetalhesEtapa->addGroup(mv::LayoutGroup::Direction::Vertical, QString::fromUtf8(caption),
                                                        QString::fromLatin1(nome));
        g->setShowBorder(false);
        return g;
    };
    tabCroqui = aba("Croqui", "tabCroqui");
    tabDesenhos = aba("Desenhos", "tabDesenhos");
    tabAnexos = aba("Anexos", "tabAnexos");
    tabObservacao = aba("Observações", "tabObservacao");
    tabResumoEtapa = aba("Resumo", "tabResumoEtapa");

    // The sketch: the picture with its two buttons under it.
    imgCroqui = new mv::DBImage;
    imgCroqui->setObjectName(QStringLiteral("imgCroqui"));
    imgCroqui->setDataSource(m_janela.dsEtapa);
    imgCroqui->setDataField(QStringLiteral("CROQUI"));
    imgCroqui->setMinimumHeight(120);
    tabCroqui->addWidget(imgCroqui, 1);
    acnCroquiCarregar = m_janela.ActionList->addAction(QStringLiteral("acnCroquiCarregar"), QStringLiteral("Carregar"), 49, {}, composicao);
    acnCroquiLimpar = m_janela.ActionList->addAction(QStringLiteral("acnCroquiLimpar"), QStringLiteral("Limpar"), 38, {}, composicao);
    m_janela.ActionList->setHandler(acnCroquiCarregar, [this] { CarregarCroqui(m_controller, *imgCroqui); });
    m_janela.ActionList->setHandler(acnCroquiLimpar, [this] { LimparCroqui(m_controller, *imgCroqui); });
    auto* botoes = new QWidget;
    auto* linha = new QHBoxLayout(botoes);
    linha->setContentsMargins(0, 0, 0, 0);
    // Each button is named after its action without the "acn" prefix, so acnCroquiCarregar gives
    // btnCroquiCarregar. It copies the action's enabled state and follows it through
    // QAction::changed. A click runs the action through the ActionList, so turning the action off
    // also blocks the button.
    for (QAction* a : {acnCroquiCarregar, acnCroquiLimpar}) {
        auto* b = new QPushButton(a->text());
        b->setObjectName(QStringLiteral("btn") + a->objectName().mid(3));
        b->setEnabled(a->isEnabled());
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        connect(b, &QPushButton::clicked, a, [this, a] { m_janela.ActionList->execute(a); });
        linha->addWidget(b);
    }
    linha->addStretch();
    tabCroqui->addWidget(botoes);

    // The drawings accept only PDF files and have no shop floor column. The attachments have no
    // file filter and do show that column.
    pnlDesenhos = anexo("pnlDesenhos", QStringLiteral("Arquivo PDF | *.pdf"), false);
    pnlDesenhos->set_TBAnexo(c.cdsDesenhos);
    pnlDesenhos->Loaded();
    tabDesenhos->addWidget(pnlDesenhos, 1);
    pnlAnexos = anexo("pnlAnexos", QString(), true);
    pnlAnexos->set_TBAnexo(c.cdsAnexos);
    pnlAnexos->Loaded();
    tabAnexos->addWidget(pnlAnexos, 1);
    // Only these two panels get the full-screen and PDF popup; the instruction panel does not.
    for (TMvAnexo* painel : {pnlDesenhos, pnlAnexos})
        menuArquivos(*painel);

    memObservacao = new mv::DBMemo;
    memObservacao->setObjectName(QStringLiteral("memObservacao"));
    memObservacao->setDataSource(m_janela.dsEtapa);
    memObservacao->setDataField(QStringLiteral("OBS"));
    tabObservacao->addWidget(memObservacao, 1);

    // This action must exist before grafico() runs, because each chart view adds it to its popup.
    acnSalvarJPG = new QAction(QStringLiteral("Salvar em JPG"), this);
    acnSalvarJPG->setObjectName(QStringLiteral("acnSalvarJPG"));
    chtResumoEtapa = grafico("chtResumoEtapa");
    tabResumoEtapa->addWidget(chtResumoEtapa, 1);
    chtResumoServico = grafico("chtResumoServico");
    m_janela.tabResumoServico->addWidget(chtResumoServico, 1);
    // The chart saved is the one in sight.
    mv::connectGuarded(acnSalvarJPG, &QAction::triggered, this, [this] {
        // The order chart wins when its tab is current. Otherwise the service chart is saved only
        // if its page is visible; in any other case nothing is saved.
        if (pgcDetalhesEtapa->itemIndex() == pgcDetalhesEtapa->tabWidget()->indexOf(tabResumoEtapa))
            SalvarGraficoJPG(m_controller, *chtResumoEtapa);
        else if (m_janela.tabResumoServico->isVisible())
            SalvarGraficoJPG(m_controller, *chtResumoServico);
    });

    // The instruction files of the process, beside the process grid.
    grpInstrucao = pProcessos.addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Instruções"), QStringLiteral("grpInstrucao"));
    grpInstrucao->setMinimumWidth(360);
    pnlInstrucao = anexo("pnlInstrucao", QStringLiteral("*.pdf|*.pdf"), false);
    pnlInstrucao->set_TBAnexo(c.cdsInstrucao);
    pnlInstrucao->Loaded();
    grpInstrucao->addWidget(pnlInstrucao, 1);

    // Sketch actions start off and both panels start disabled until the window reports its real
    // state.
    AtualizarEstadoAcoes(false);
    AtualizarPaineis(false, false);
}

// The grid shows NOME_ARQUIVO and DESCRICAO at width 200. VISIVEL_LUMBRA is added at width 100
// only when asked for, and it is the only column made editable.
TMvAnexo* TPaineisComposicao::anexo(const char* pNome, const QString& pFiltro, bool pVisivelLumbra)
{
    auto* painel = new TMvAnexo;
    painel->setObjectName(QString::fromLatin1(pNome));
    painel->set_Filtro(pFiltro);
    TMvAnexoGridColumnCollection colunas;
    colunas.Add(QStringLiteral("NOME_ARQUIVO"), 200);
    colunas.Add(QStringLiteral("DESCRICAO"), 200);
    if (pVisivelLumbra)
        colunas.Add(QStringLiteral("VISIVEL_LUMBRA"), 100);
    painel->OnDrawGridColumn = [](const QString& pCampo, mv::GridColumn* pColuna) {
        if (pCampo == QLatin1String("NOME_ARQUIVO"))
            pColuna->setCaption(QStringLiteral("Arquivo"));
        // The shop floor's flag is the one thing the user turns here, and it sticks at once.
        if (pCampo == QLatin1String("VISIVEL_LUMBRA")) {
            mv::GridColumn::CheckBoxProperties p;
            p.alignment = Qt::AlignRight | Qt::AlignVCenter;
            p.immediatePost = true;
            pColuna->setCheckBoxProperties(p);
            pColuna->setReadOnly(false);
        }
    };
    painel->set_GridColumns(colunas);
    return painel;
}

// Both actions belong to the panel, so they are destroyed with it.
void TPaineisComposicao::menuArquivos(TMvAnexo& pPainel)
{
    auto* telaCheia = new QAction(QStringLiteral("Exibir em tela cheia"), &pPainel);
    telaCheia->setObjectName(QStringLiteral("acnTelaCheia"));
    mv::connectGuarded(telaCheia, &QAction::triggered, &pPainel, [telaCheia, painel = &pPainel] {
        // The full-screen action stays disabled while the call runs, so a second trigger during it
        // does nothing. The scope guard turns it back on even when the call throws.
        telaCheia->setEnabled(false);
        auto reabilitar = qScopeGuard([telaCheia] { telaCheia->setEnabled(true); });
        painel->ExibirEmTelaCheia();
    });
    auto* pdf = new QAction(QStringLiteral("Exportar para PDF"), &pPainel);
    pdf->setObjectName(QStringLiteral("acnExportarPDF"));
    mv::connectGuarded(pdf, &QAction::triggered, &pPainel, [painel = &pPainel] { painel->ExportarParaPDF(QString()); });
    pPainel.setContextMenuPolicy(Qt::ActionsContextMenu);
    pPainel.addActions({telaCheia, pdf});
}

// The chart has no title and no legend, and its background takes the window's palette so it blends
// with the page.
QChartView* TPaineisComposicao::grafico(const char* pNome)
{
    auto* chart = new QChart;
    chart->setTitle(QString());
    chart->legend()->hide();
    chart->setBackgroundBrush(m_janela.palette().window());
    auto* view = new GraficoResumo(chart);
    view->setObjectName(QString::fromLatin1(pNome));
    view->setRenderHint(QPainter::Antialiasing);
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    view->addAction(acnSalvarJPG);
    view->setMinimumHeight(120);
    return view;
}

void TPaineisComposicao::AtualizarEstadoAcoes(bool pEditando)
{
    acnCroquiCarregar->setEnabled(pEditando);
    acnCroquiLimpar->setEnabled(pEditando);
}

// WA_ForceDisabled reflects only the panel's own setEnabled, not a disabled parent, so a window
// lock does not change this test. setEnabled is called only when the wanted state differs: a panel
// not forced off with pTemEtapas true gives false == true, and the call is skipped.
void TPaineisComposicao::AtualizarPaineis(bool pTemEtapas, bool pTemProcessos)
{
    // Their own state, whatever the window's (a lock disables it meanwhile).
    if (pgcDetalhesEtapa->testAttribute(Qt::WA_ForceDisabled) == pTemEtapas)
        pgcDetalhesEtapa->setEnabled(pTemEtapas);
    if (grpInstrucao->testAttribute(Qt::WA_ForceDisabled) == pTemProcessos)
        grpInstrucao->setEnabled(pTemProcessos);
}
