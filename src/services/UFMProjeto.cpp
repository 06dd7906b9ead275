/*
 * Builds the service editor window and binds it to a TProjetoController. The constructor lays out
 * the header, the tabbed pages, the Gantt, the two grids and the panels. It points data sources at
 * the controller's datasets and hooks dataset events that keep three things in step: the quantity
 * editor, the burndown chart and the Gantt's predecessor links. The nested Tela is the screen side
 * the controller calls back into, for dialogs, locking, focus, page choice and batched repaints.
 * The record commands pass straight to the controller. The controller must exist before anything
 * that takes it, and the Gantt helper before the actions that use it.
 */
#include "UFMProjeto.h"

#include "DBEdit.h"
#include "DataSource.h"
#include "Field.h"
#include "Guard.h"
#include "LayoutControl.h"
#include "NumericInput.h"
#include "GanttTreeView.h"
#include "ProjetoAcoes.h"
#include "ProjetoAndamento.h"
#include "Ribbon.h"
#include "Skin.h"
#include "SkinController.h"
#include "ProjetoBurndown.h"
#include "ProjetoCabecalho.h"
#include "ProjetoDetalhes.h"
#include "ProjetoEtapas.h"
#include "ProjetoEtapasTela.h"
#include "ProjetoGantt.h"
#include "ProjetoComposicaoDesenho.h"
#include "ProjetoOperacoes.h"
#include "ProjetoPaineisComposicao.h"
#include "UFMDialogoRevisaoDesenhos.h"
#include "UFMDividirEtapa.h"
#include "UFMPesquisaProjeto.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Gantt.h"
#include "UDMClient.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridColumn.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTableView>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Entering or leaving the header's quantity editor empty puts "1" into it.
class QuantidadeMinima : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Both focus in and focus out are checked, so the editor is neither entered nor left
        // blank. The event is never consumed, because the base filter's result is returned.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            if (auto* e = qobject_cast<QLineEdit*>(watched); e && e->text().trimmed().isEmpty())
                e->setText(QStringLiteral("1"));
        return QObject::eventFilter(watched, event);
    }
};

/// Keeps a group's expand button on the right end of its caption line, out of its layout, so
/// that the button costs the page no height.
class BotaoNoTitulo : public QObject {
public:
    // The filter is parented to the group and dies with it. The button is held by reference, so it
    // must live at least as long as the group; here it is the group's own child.
    BotaoNoTitulo(QWidget& pGrupo, QWidget& pBotao) : QObject(&pGrupo), m_botao(pBotao) { pGrupo.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::FontChange) {
            auto* grupo = static_cast<QWidget*>(watched);
            // Worked example: a font height of 13 gives a 15-pixel square. In a 400-wide group the
            // button sits at x = 400 - 15 - 8 = 377, y = 0.
            const int lado = grupo->fontMetrics().height() + 2;
            m_botao.setGeometry(grupo->width() - lado - 8, 0, lado, lado);
            // Raising keeps the button painted above the group's caption and children, which are
            // not aware of it.
            m_botao.raise();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& m_botao;
};

} // namespace

// The window's answers to the controller.
class TFMProjeto::Tela : public TProjetoUI {
public:
    explicit Tela(TFMProjeto& janela) : m_janela(janela) {}

    int ExecutarModal(QDialog& pDialogo) override { return pDialogo.exec(); }
    bool InputBox(const QString& pTitulo, const QString& pTexto, QString& pValor) override
    {
        bool ok = false;
        // pValor is overwritten only on OK, so a cancelled prompt leaves the caller's default
        // untouched.
        const QString valor = QInputDialog::getText(&m_janela, pTitulo, pTexto, QLineEdit::Normal, pValor, &ok);
        if (ok)
            pValor = valor;
        return ok;
    }
    QString AbrirArquivo(const QString& pTitulo, const QString& pFiltro) override
    {
        return QFileDialog::getOpenFileName(&m_janela, pTitulo, QString(), pFiltro);
    }
    QString SalvarArquivo(const QString& pTitulo, const QString& pFiltro, const QString& pNome) override
    {
        return QFileDialog::getSaveFileName(&m_janela, pTitulo, pNome, pFiltro);
    }
    TResultadoRevisao EscolherRevisaoDesenho(const QString& pRevisoes, const QString& pDesenho, TEscolhaRevisao& pEscolha) override
    {
        TFMDialogoRevisaoDesenhos dialogo(&m_janela);
        // When ShowRevisions reports nothing to list, the dialog is never shown.
        if (!dialogo.ShowRevisions(pRevisoes))
            return TResultadoRevisao::NadaAEscolher;
        if (dialogo.ShowModal(pDesenho) != mrOk)
            return TResultadoRevisao::Cancelada;
        // pEscolha is filled only on the Escolhida path; on the other results it keeps what the
        // caller passed.
        pEscolha = {dialogo.Revisao(), dialogo.HorasRealizadasAsPrevistas(), dialogo.CodigoOSCompleto(), dialogo.QTDEPecas()};
        return TResultadoRevisao::Escolhida;
    }
    std::optional<int> QuantidadeNovaEtapa(TMvClientDataSet& pEtapa) override
    {
        TFMDividirEtapa dialogo(&pEtapa, &m_janela);
        // A cancelled dialog yields nullopt, so the controller gets no quantity rather than a
        // zero.
        if (dialogo.exec() != mrOk)
            return std::nullopt;
        return dialogo.NovaQtde();
    }
    void Bloquear(const QString& pMensagem) override
    {
        // The lock happens only if the form is not already locked, so a nested Bloquear keeps the
        // first message. A single Desbloquear unlocks whatever the nesting.
        if (!m_janela.Locked())
            m_janela.LockForm(pMensagem);
    }
    void Desbloquear() override { m_janela.UnlockForm(); }
    // Pending paints and timers run, but user input is left queued, so long work can refresh the
    // screen without the user acting mid-way.
    void ProcessarEventos() override { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }
    void ConfirmarEdicaoAtiva() override { m_janela.ConfirmarEdicaoAtiva(); }
    QString TextoQuantidade() const override { return m_janela.edtQuantidade->text(); }
    void DefinirTextoQuantidade(const QString& pTexto) override { m_janela.edtQuantidade->setText(pTexto); }
    bool QuantidadeComFoco() const override { return m_janela.edtQuantidade->hasFocus(); }
    void FocarTitulo() override { m_janela.Cabecalho->edtTitulo->setFocus(); }
    void SelecionarPagina(TPaginaProjeto pPagina) override
    {
        // Oss maps to tab 0 and Composicao to tab 1. Any other page lands on the burndown tab,
        // whose index is looked up.
        m_janela.PageControl1->setItemIndex(pPagina == TPaginaProjeto::Oss            ? 0
                                            : pPagina == TPaginaProjeto::Composicao ? 1
                                                                                    : m_janela.PaginaBurndown());
    }
    bool ComposicaoExpandida() const override
    {
        // True only while the Composição tab is current and its group is expanded.
        return m_janela.PageControl1->itemIndex() == 1 && m_janela.btnExpandirComposicao->isChecked();
    }
    // The flag is ignored. Only the time-log panel collapses, and only when it has been built.
    void RecolherGrupos(bool) override
    {
        if (m_janela.pnlAndamento)
            m_janela.pnlAndamento->Recolher();
    }
    void IniciarAtualizacao() override
    {
        // Calls must come in pairs with FinalizarAtualizacao, which undoes these two steps in
        // reverse order.
        if (m_janela.m_gantt)
            m_janela.m_gantt->dbsEtapas().beginUpdate();
        for (QWidget* w : telasAtualizadas())
            w->setUpdatesEnabled(false);
    }
    void FinalizarAtualizacao() override
    {
        for (QWidget* w : telasAtualizadas())
            w->setUpdatesEnabled(true);
        if (m_janela.m_gantt)
            m_janela.m_gantt->dbsEtapas().endUpdate();
    }
    void FocarLinhaGantt(int pLinha) override
    {
        mv::gantt::GanttTreeView* arvore = m_janela.ganttEtapas->GetTreeList();
        QAbstractItemModel* modelo = arvore ? arvore->model() : nullptr;
        // A missing tree or model, or a row outside 0..rowCount-1, is ignored silently.
        if (!modelo || pLinha < 0 || pLinha >= modelo->rowCount())
            return;
        // Rows 0 to 4 are only scrolled into view if needed; row 5 and beyond is pinned to the
        // top.
        const QModelIndex indice = modelo->index(pLinha, 0);
        arvore->setCurrentIndex(indice);
        // Far down, the order comes to the top; the chart's rows follow the tree.
        arvore->scrollTo(indice, pLinha > 4 ? QAbstractItemView::PositionAtTop : QAbstractItemView::EnsureVisible);
    }
    void PermitirEditarSequencia(bool pPermitir) override
    {
        TMvGridDBTableView* view = m_janela.grdProcessos->activeTableView();
        // Nothing happens when there is no active view or no SEQ column.
        mv::GridColumn* seq = view ? view->findColumnByFieldName(QStringLiteral("SEQ")) : nullptr;
        if (!seq)
            return;
        // Both the read-only flag and the editing option are set, so the column obeys whichever
        // one the grid checks.
        seq->setReadOnly(!pPermitir);
        mv::GridColumn::Options opcoes = seq->options();
        opcoes.editing = pPermitir;
        seq->setOptions(opcoes);
    }
    void AvancarColunaSequencia() override
    {
        TMvGridDBTableView* view = m_janela.grdProcessos->activeTableView();
        // A Right key press is posted, so it is handled after the current event finishes and moves
        // the cursor off SEQ. Nothing is posted while the table is hidden.
        if (QTableView* tabela = view ? view->tableView() : nullptr; tabela && tabela->isVisible())
            QCoreApplication::postEvent(tabela, new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier));
    }

private:
    // These three widgets have their repaint suspended during a batched update.
    QList<QWidget*> telasAtualizadas() const
    {
        return {m_janela.ganttEtapas, m_janela.grdEtapas, m_janela.grdProcessos};
    }
    TFMProjeto& m_janela;
};

// m_tela is built in the initialiser list, and it is declared before m_controller, so it already
// exists when the controller is given *m_tela below.
TFMProjeto::TFMProjeto(QWidget* AOwner) : TFMDBMdiChild(AOwner), m_tela(std::make_unique<Tela>(*this))
{
    setObjectName(QStringLiteral("FMProjeto"));
    setWindowTitle(QStringLiteral("Serviços"));
    m_controller = std::make_unique<TProjetoController>(*cdsCadastro, *dspPrincipal, *m_tela);
    TProjetoController& c = *m_controller;

    edtQuantidade = new QLineEdit;
    edtQuantidade->setObjectName(QStringLiteral("edtQuantidade"));
    mv::installNumericInput(edtQuantidade, false, [] { return QStringLiteral("Quantidade"); });
    // The filter is parented to the editor, so it is deleted along with it.
    edtQuantidade->installEventFilter(new QuantidadeMinima(edtQuantidade));

    mv::LayoutGroup* cabecalho = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Horizontal,
                                                                   QStringLiteral("Serviço"), QStringLiteral("grpServico"));
    // The header needs the controller, the service's data source and the quantity editor. It
    // builds its widgets into the "Serviço" group.
    Cabecalho = new TProjetoCabecalho(c, *dscCadastro, *edtQuantidade, *cabecalho, *this);

    PageControl1 = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Tabbed, QString(), QStringLiteral("PageControl1"));
    PageControl1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    tabOss = PageControl1->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Os's"), QStringLiteral("tabOss"));
    tabComposicao = PageControl1->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Composição"),
                                           QStringLiteral("tabComposicao"));
    tabDetalhes = PageControl1->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Detalhes"),
                                         QStringLiteral("tabDetalhes"));
    Detalhes = new TProjetoDetalhes(*dscCadastro, *c.cdsProduto, *tabDetalhes);
    // This group is parented to the window but never added to PageControl1. The tabs are therefore
    // 0 Os's, 1 Composição, 2 Detalhes and 3 BurnDown.
    tabResumoServico = new mv::LayoutGroup(mv::LayoutGroup::Direction::Vertical, this);
    tabResumoServico->setObjectName(QStringLiteral("tabResumoServico"));
    tabResumoServico->setCaption(QStringLiteral("Resumo Serviço"));
    tabResumoServico->hide();
    tabBurndown = PageControl1->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("BurnDown"),
                                         QStringLiteral("tabBurndown"));

    auto* pnlGantt = new QWidget;
    pnlGantt->setObjectName(QStringLiteral("pnlGantt"));
    lytGantt = new QVBoxLayout(pnlGantt);
    lytGantt->setContentsMargins(0, 0, 0, 0);
    tabOss->addWidget(pnlGantt, 1);
    ganttEtapas = new TMvGantt;
    ganttEtapas->setObjectName(QStringLiteral("ganttEtapas"));
    lytGantt->addWidget(ganttEtapas);
    // The Gantt helper is created after its widget, and only then are its callbacks and the
    // controller's hooks wired to it.
    m_gantt = std::make_unique<ProjetoGantt>(c, *ganttEtapas);
    // If the controller has no Etapas object, the reload does nothing.
    m_gantt->OnRecarregarAndamento = [this] {
        if (m_controller->Etapas)
            m_controller->Etapas->CarregarAndamento();
    };
    m_gantt->OnDividirEtapa = [this] { m_controller->Operacoes->DividirEtapaSelecionada(); };
    m_gantt->OnImportarComposicaoDesenho = [this] { m_controller->ComposicaoDesenho->ImportarComposicaoDesenho(); };
    // These lambdas capture the window, so the controller's operations call back into it while it
    // lives.
    c.Operacoes->OnLocalizarTarefaSelecionada = [this] { return ganttEtapas->LocateSelectedTaskIndex(); };
    c.Operacoes->OnAplicarPredecessoras = [this] { m_gantt->AplicarPredecessoras(); };
    frmBurndown = new TFrameBurndown(*c.mtbBurndownSerieIdeal);
    tabBurndown->addWidget(frmBurndown, 1);
    // On every tab change the Gantt is told the index and whether it is Composição (index 1). The
    // burndown is loaded with a flag saying whether its tab is now current.
    connect(PageControl1, &mv::LayoutGroup::tabChanged, this, [this](int index) {
        mv::runGuarded([&] {
            m_gantt->PageControl1Change(index, index == 1);
            CarregarBurndown(*m_controller->mtbBurndownSerieIdeal, *cdsCadastro, index == PaginaBurndown());
        });
    });
    // The burndown follows the service while its page is shown.
    AdicionarEvento(cdsCadastro->events.afterScroll, [this](mv::data::DataSet&) {
        // The reload is skipped unless the burndown tab is current, so scrolling on other pages
        // costs nothing.
        if (PageControl1->itemIndex() == PaginaBurndown())
            CarregarBurndown(*m_controller->mtbBurndownSerieIdeal, *cdsCadastro, true);
    });

    // The data sources are children of the window. The destructor detaches them from their
    // datasets.
    dsEtapa = new mv::data::DataSource(c.cdsEtapa, this);
    dsEtapa->setObjectName(QStringLiteral("dsEtapa"));
    dsProcesso = new mv::data::DataSource(c.cdsProcesso, this);
    dsProcesso->setObjectName(QStringLiteral("dsProcesso"));
    dsEtapasMem = new mv::data::DataSource(c.MemTbEtapas, this);
    dsEtapasMem->setObjectName(QStringLiteral("dsEtapasMem"));

    grpComposicao = tabComposicao->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Composição"),
                                            QStringLiteral("grpComposicao"));
    grpComposicao->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    btnExpandirComposicao = new QToolButton(grpComposicao);
    btnExpandirComposicao->setObjectName(QStringLiteral("btnExpandirComposicao"));
    btnExpandirComposicao->setCheckable(true);
    // The button starts checked, matching the inner group being visible. ExpandirComposicao
    // compares its argument against this state.
    btnExpandirComposicao->setChecked(true);
    btnExpandirComposicao->setAutoRaise(true);
    btnExpandirComposicao->setAutoFillBackground(true);
    btnExpandirComposicao->setArrowType(Qt::DownArrow);
    // The helper is owned by the group, so no pointer to it is kept.
    new BotaoNoTitulo(*grpComposicao, *btnExpandirComposicao);
    // The grids and panels live in an inner group, so that collapsing hides them whatever each shows.
    grpComposicaoItens = grpComposicao->addGroup(mv::LayoutGroup::Direction::Vertical, QString(), QStringLiteral("grpComposicaoItens"));
    grpComposicaoItens->setShowBorder(false);
    grpComposicaoItens->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    connect(btnExpandirComposicao, &QToolButton::toggled, this, [this](bool expandido) { ExpandirComposicao(expandido); });
    // The grids show their columns in this order; the other fields stay out of sight.
    auto grade = [](const char* nome, mv::data::DataSource* fonte, std::initializer_list<std::pair<const char*, const char*>> colunas) {
        auto* g = new TMvGrid;
        g->setObjectName(QString::fromLatin1(nome));
        TMvGridDBTableView* v = g->addTableView();
        // Automatic columns are off, so only the listed fields appear, in list order.
        v->DataController()->AutoCreateColumns = false;
        for (const auto& [campo, titulo] : colunas) {
            mv::GridColumn* col = v->createColumn(QString::fromLatin1(campo));
            // Column names drop the first three letters of the grid name: "grdProcessos" with
            // "SEQ" gives "ProcessosSEQ".
            col->setObjectName(QString::fromLatin1(nome).mid(3) + QString::fromLatin1(campo));
            // A null title leaves the caption as createColumn set it.
            if (titulo)
                col->setCaption(QString::fromUtf8(titulo));
        }
        // The data source is bound only after every column exists.
        v->setDataSource(fonte);
        return g;
    };
    grdEtapas = grade("grdEtapas", dsEtapa,
                      {{"COD_OS_COMPLETO", nullptr}, {"SUBTITULO", nullptr}, {"QTDE_UN", "Qtde. Uni."}, {"QTDE_PECAS", "Qtde. Total"},
                       {"N_DESENHO", "Nº desenho"}, {"POSICAO_DESENHO", "Posição"}, {"REVISAO_DESENHO", "Revisão"},
                       {"DT_INICIO_PRESVISTO", "Início previsto"}, {"DT_PREV_CON_OS", "Término previsto"},
                       {"DT_PREVISTA", "Dt. Entrega"}, {"TOTAL_HRS_PREVISTAS", nullptr}, {"OS_PERCENTUAL", "% Concluído"},
                       {"PREDECESSORAS", "Predecessoras"}});
    // SEQ comes first; PermitirEditarSequencia later finds it by field name.
    grdProcessos = grade("grdProcessos", dsProcesso,
                         {{"SEQ", nullptr}, {"CODIGO", nullptr}, {"TAREFA_TITULO", nullptr}, {"COD_TP_SERVICO", nullptr},
                          {"COD_MAQUINA", nullptr}, {"TEMPO_SETUP", nullptr}, {"HR_ESTIMADAS_UNI", "Tempo unitário"},
                          {"TRAVAR_HR_TOTAL", "Tempo por lote"}, {"HR_ESTIMADAS", nullptr}, {"HS_REALIZADAS", nullptr},
                          {"FINALIZADO", nullptr}});
    // Each grid has its row: the order's details beside the orders, the instructions beside the processes.
    grpEtapas = grpComposicaoItens->addGroup(mv::LayoutGroup::Direction::Horizontal, QString(), QStringLiteral("grpEtapas"));
    grpEtapas->setShowBorder(false);
    // Captions sit above each grid, and both grids expand in both directions.
    auto* itemEtapas = grpEtapas->addItem(QStringLiteral("OS's"), grdEtapas, QStringLiteral("lyiEtapas"));
    itemEtapas->setCaptionPosition(mv::LayoutItem::CaptionPosition::Top);
    itemEtapas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grpProcessos = grpComposicaoItens->addGroup(mv::LayoutGroup::Direction::Horizontal, QString(), QStringLiteral("grpProcessos"));
    grpProcessos->setShowBorder(false);
    auto* itemProcessos = grpProcessos->addItem(QStringLiteral("Processos"), grdProcessos, QStringLiteral("lyiProcessos"));
    itemProcessos->setCaptionPosition(mv::LayoutItem::CaptionPosition::Top);
    itemProcessos->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The panels are placed beside the grids in these two rows.
    Paineis = new TPaineisComposicao(*this, *grpEtapas, *grpProcessos);
    // A predecessor text typed in the order grid reaches the Gantt's links when its order is
    // posted (the mirror holds the text by then); the user stays on the order typed into.
    AdicionarEvento(c.cdsEtapa->events.afterPost, [this](mv::data::DataSet& etapa) {
        // The link step is skipped when there is no PREDECESSORAS field, when the text equals what
        // the Gantt last had, when there is no Gantt, or while a previous application is still
        // running. For example, posting "3;4" over "3" applies the links; posting "3;4" again does
        // not.
        const mv::data::Field* pred = etapa.findField(u"PREDECESSORAS");
        const QString texto = pred ? pred->asString() : QString();
        if (!pred || texto == m_predecessorasMostradas || !m_gantt || m_aplicandoPredecessoras)
            return;
        m_predecessorasMostradas = texto;
        // CODIGO is remembered because applying the links may move the cursor. The user is put
        // back on the same order afterwards.
        const QVariant codigo = etapa.fieldByName(u"CODIGO").value();
        m_aplicandoPredecessoras = true;
        // The guard clears the re-entry flag even if AplicarPredecessoras throws.
        auto fim = qScopeGuard([this] { m_aplicandoPredecessoras = false; });
        m_gantt->AplicarPredecessoras();
        if (etapa.fieldByName(u"CODIGO").value() != codigo)
            etapa.locate(QStringLiteral("CODIGO"), codigo);
    });
    AdicionarEvento(c.cdsEtapa->events.afterScroll, [this](mv::data::DataSet& etapa) {
        // Moving to another order resets the remembered text to that order's, so a later post
        // compares against it. An inactive or empty dataset gives an empty text.
        const mv::data::Field* pred = etapa.active() && !etapa.isEmpty() ? etapa.findField(u"PREDECESSORAS") : nullptr;
        m_predecessorasMostradas = pred ? pred->asString() : QString();
    });
    // The quantity editor follows the service loaded, moved to or cancelled.
    for (auto* evento : {&cdsCadastro->events.afterOpen, &cdsCadastro->events.afterScroll, &cdsCadastro->events.afterCancel})
        AdicionarEvento(*evento, [this](mv::data::DataSet&) { dscCadastroDataChange(); });
    // Added after grpComposicao, so the progress group sits below it on the same page.
    grpAndamento = tabComposicao->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Andamento"),
                                           QStringLiteral("grpAndamento"));
    // Both calls run last: they need the groups, the grids, the Gantt widget and its helper built
    // above.
    MontarComposicaoEtapas(*this);
    CriarAcoesGantt();
}

TFMProjeto::~TFMProjeto()
{
    // The actions are deleted first, while the Gantt helper and the controller they were built
    // over still exist.
    delete m_acoes;
    m_acoes = nullptr;
    // The focus leaving the partner box while the window goes must start no search.
    Cabecalho->edtCliente->blockSignals(true);
    // The Gantt helper is released before the controller member is destroyed after this body.
    m_gantt.reset();
    // The views go before the datasets they show.
    for (mv::data::DataSource* ds : {dsEtapa, dsProcesso, dsEtapasMem})
        ds->setDataSet(nullptr);
}

void TFMProjeto::ExpandirComposicao(bool pExpandido)
{
    // A call that disagrees with the button only sets the button. Its toggled signal re-enters
    // here with a matching state, and the layout changes once. For example, passing false while
    // the button is checked leads to setChecked(false), then toggled(false), then the collapse.
    if (btnExpandirComposicao->isChecked() != pExpandido) {
        btnExpandirComposicao->setChecked(pExpandido); // comes back here through toggled
        return;
    }
    btnExpandirComposicao->setArrowType(pExpandido ? Qt::DownArrow : Qt::RightArrow);
    grpComposicaoItens->setVisible(pExpandido);
    // Collapsed, the group keeps only its button and no caption, and gives its room away.
    grpComposicao->setCaption(pExpandido ? QStringLiteral("Composição") : QString());
    grpComposicao->setSizePolicy(QSizePolicy::Preferred, pExpandido ? QSizePolicy::Expanding : QSizePolicy::Maximum);
    // When collapsed, the minimum height is the button's height plus 4: a 15-pixel button gives
    // 19.
    grpComposicao->setMinimumHeight(pExpandido ? 0 : btnExpandirComposicao->height() + 4);
}

void TFMProjeto::CriarAcoesGantt()
{
    // The window owns m_acoes; the destructor deletes it.
    m_acoes = new TProjetoAcoes(*this);

    // The order grid's delete goes through the Gantt page's rules.
    if (TMvGridDBTableView* view = grdEtapas->activeTableView())
        view->OnClickButtonsEvent = [this](QObject*, const QString& caption, bool& done) {
        // Only these two captions are handled and marked done. Any other button is left to the
        // grid's own handling.
        if (caption == QLatin1String("Excluir")) {
            m_gantt->ExcluirEtapa();
            done = true;
        } else if (caption == QLatin1String("ImportaComposicaoDesenho")) {
            m_gantt->NavegadorGanttClick(ProjetoGantt::BotaoImportarComposicao);
            done = true;
        }
        };
    // The tree's shortcuts work only while the record can be saved.
    connect(acnGravar, &QAction::changed, this, [this] { ganttEtapas->CanExecTreeListBrowserKeyDown = acnGravar->isEnabled(); });
    // The initial value is set here because changed fires only on later changes to the action.
    ganttEtapas->CanExecTreeListBrowserKeyDown = acnGravar->isEnabled();
}

void TFMProjeto::FormCreate()
{
    // The current skin is applied once, then on each change. The connection ends with the frame.
    frmBurndown->aplicarSkin(mv::Skin::current());
    if (mv::SkinController* skins = mv::SkinController::application())
        connect(skins, &mv::SkinController::skinChanged, frmBurndown, [this] { frmBurndown->aplicarSkin(mv::Skin::current()); });
    // The controller is prepared first, then the process popup, then the actions.
    m_controller->FormCreate();
    AdicionarItensPopupProcessos(*this);
    m_acoes->FormCreate();
}

void TFMProjeto::AtualizarEstadoAcoes()
{
    TFMDBMdiChild::AtualizarEstadoAcoes();
    // m_acoes is checked because it is null before CriarAcoesGantt and after the destructor has
    // deleted it.
    if (m_acoes)
        m_acoes->AtualizarEstadoAcoes();
}

void TFMProjeto::showEvent(QShowEvent* event)
{
    TFMDBMdiChild::showEvent(event);
    // The controller's show step runs only on the first show; later shows only run the base
    // handler.
    if (m_mostrado)
        return;
    m_mostrado = true;
    const TParametroAbertura& p = ParametroAbertura();
    // The opening text is passed only when the opening parameter is marked pending.
    m_controller->FormShow(p.Pendente ? std::optional<QString>(p.Texto) : std::nullopt);
    ConfigurarCamposAdicionais();
}

void TFMProjeto::closeEvent(QCloseEvent* event)
{
    TFMDBMdiChild::closeEvent(event);
    // The controller is told only when the base accepted the close.
    if (event->isAccepted())
        m_controller->FormClose();
}

void TFMProjeto::dscCadastroDataChange()
{
    // The quantity editor shows the service's quantity unless the user is typing in it.
    if (edtQuantidade->hasFocus() || !cdsCadastro->active())
        return;
    const mv::data::Field* qtde = cdsCadastro->findField(u"QTDE");
    // An empty dataset or a missing QTDE field clears the editor.
    edtQuantidade->setText(qtde && !cdsCadastro->isEmpty() ? qtde->displayText() : QString());
}

void TFMProjeto::Duplicar()
{
    m_controller->Operacoes->Duplicar();
}

void TFMProjeto::Novo()
{
    m_controller->Novo();
}

void TFMProjeto::Editar()
{
    m_controller->Editar();
}

void TFMProjeto::Excluir(const QString&)
{
    m_controller->acnExcluirExecute();
}

void TFMProjeto::Gravar()
{
    // FGravacaoFalhou records a false return from the controller's save.
    FGravacaoFalhou = !m_controller->acnGravarExecute();
}

void TFMProjeto::Cancelar()
{
    m_controller->Cancelar();
    // After a cancel, no failed save is pending.
    FGravacaoFalhou = false;
}

void TFMProjeto::Anterior()
{
    m_controller->Anterior();
}

void TFMProjeto::Posterior()
{
    m_controller->Posterior();
}

void TFMProjeto::Ultimo()
{
    m_controller->Ultimo();
}

void TFMProjeto::Atualizar()
{
    m_controller->Atualizar();
}

void TFMProjeto::Pesquisar()
{
    // The chosen service's orders go into the mirror at once: the Gantt shows them.
    m_acoes->AbrirPesquisaProjeto(TCfgPesquisa());
}

void TFMProjeto::CamposPesquisa(QString& pCampos)
{
    // The search fields depend on the additional fields the controller collected.
    pCampos = CamposPesquisaProjeto(m_controller->XCamposAdd);
}

void TFMProjeto::ConfigurarCamposAdicionais()
{
    TProjetoController& c = *m_controller;
    // The dataset is opened only if it is closed, so repeated calls do not reopen it.
    if (!c.cdsCamposAdicionais->active())
        c.cdsCamposAdicionais->open();
    Detalhes->AplicarCamposAdicionais(
        ::ConfigurarCamposAdicionais(*c.cdsCamposAdicionais, c.cdsReferencia, cdsCadastro, c.XCamposAdd));
}

int TFMProjeto::PaginaBurndown() const
{
    // QTabWidget::indexOf returns -1 if the page is not a tab. Here it finds tabBurndown at index
    // 3.
    return PageControl1->tabWidget()->indexOf(tabBurndown);
}

void TFMProjeto::TituloPesquisa(QString& pTitulo)
{
    pTitulo = QStringLiteral("Serviços");
}
