/*
 * Builds the project editor's actions in the window's action list, with their handlers into the
 * controller's operations and the Gantt. It places them on the ribbon bars, the import sub-menu
 * and the Gantt tree's context menu. Their enabled states are worked out again by AtualizarAcoes.
 * A 100 ms timer calls it while the window is visible, the data source signals of the order,
 * service and process sources call it, and AtualizarEstadoAcoes ends with it. The class also opens
 * the project search dialog over the controller's service, order and process datasets, either as
 * configured or by the current order's drawing number.
 */
#include "ProjetoAcoes.h"

#include "ActionList.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"
#include "GanttNavigator.h"
#include "GanttTreeView.h"
#include "Guard.h"
#include "LayoutControl.h"
#include "ProjetoAndamento.h"
#include "ProjetoBurndown.h"
#include "ProjetoPaineisComposicao.h"
#include "ProjetoEtapas.h"
#include "ProjetoGantt.h"
#include "ProjetoOperacoes.h"
#include "Ribbon.h"
#include "UFMPesquisaProjeto.h"
#include "UFMProjeto.h"
#include "UPesquisa.h"
#include "Zarvik.Melvane.Gantt.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridNavigator.h"

#include <QAction>
#include <QDate>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <functional>

using mv::data::DataSet;

namespace {

QString Quoted(QString texto)
{
    // Each single quote is doubled and the result is wrapped in quotes, so A'1 becomes 'A''1'.
    return QLatin1Char('\'') + texto.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// A custom button of a grid's navigator, told apart by its hint.
mv::NavigatorButton* botaoGrade(TMvGrid* grade, const QString& hint)
{
    // Any missing link (no grid, no active view or no navigator) yields nullptr. Otherwise the
    // first custom button whose hint matches is returned.
    TMvGridDBTableView* view = grade ? grade->activeTableView() : nullptr;
    mv::GridNavigator* navegador = view ? view->navigator() : nullptr;
    for (int i = 0; navegador && i < navegador->customButtonCount(); ++i)
        if (navegador->customButton(i)->hint() == hint)
            return navegador->customButton(i);
    return nullptr;
}

// The three search objects of the service search, over the editor's own datasets.
struct Pesquisas {
    // The service search uses the editor's own search fields and title. The other two searches use
    // fixed field lists over the order and process datasets.
    IPesquisaPtr servicos, oss, processos;
    QString titulo;
};

Pesquisas criarPesquisas(TFMProjeto& j)
{
    TProjetoController& c = *j.Controller();
    QString campos;
    Pesquisas p;
    j.CamposPesquisa(campos);
    j.TituloPesquisa(p.titulo);
    p.servicos = std::make_shared<TPesquisa>(c.cdsCadastro, campos, true, true, c.dspSistema);
    p.oss = std::make_shared<TPesquisa>(
        c.cdsEtapa, QStringLiteral("COD_OS,SUBTITULO,N_DESENHO,POSICAO_DESENHO,REVISAO_DESENHO,QTDE_PECAS"), true, true,
        c.dspSistema);
    p.processos =
        std::make_shared<TPesquisa>(c.cdsProcesso, QStringLiteral("COD_OS,COD_TP_SERVICO,COD_MAQUINA"), true, true, c.dspSistema);
    return p;
}

void habilitar(mv::NavigatorButton* botao, bool habilitado)
{
    // A null button is ignored, and the state is set only when it differs from the current one.
    if (botao && botao->enabled() != habilitado)
        botao->setEnabled(habilitado);
}

} // namespace

// The window's Controller, Gantt, ActionList, edit bar, main tab and Gantt tree must already
// exist, since this constructor uses them all.
TProjetoAcoes::TProjetoAcoes(TFMProjeto& pJanela) : QObject(&pJanela), m_janela(pJanela)
{
    setObjectName(QStringLiteral("ProjetoAcoes"));
    TFMProjeto& j = m_janela;
    TProjetoController& c = *j.Controller();
    ProjetoGantt& g = *j.Gantt();
    const QString edicao = QStringLiteral("Edição");
    const QString dados = QStringLiteral("Dados");

    // "Importar" of the edit group: the ribbon's items carry their own captions.
    acnImportarProjeto = criar("acnImportarProjeto", "Importar de projetos...", 49, edicao);
    acnImportarProjeto->setIconText(QStringLiteral("Importar OS..."));
    acnImportarOrdensArquivo = criar("acnImportarOrdensArquivo", "Importar ordens de arquivos...", 49, edicao);
    acnImportarOrdensArquivo->setIconText(QStringLiteral("Importar OS de arquivos..."));
    acnImportarProdutoArquivo = criar("acnImportarProdutoArquivo", "Importar produtos de arquivos...", 49, edicao);
    acnImportarProdutoArquivo->setIconText(acnImportarProdutoArquivo->text());
    acnImportarProdutoArquivo->setVisible(false);
    acnImportarServicoArquivo = criar("acnImportarServicoArquivo", "Importar serviços de arquivos...", 49, edicao);
    acnImportarServicoArquivo->setIconText(acnImportarServicoArquivo->text());
    mnuImportar = new QMenu(&j);
    mnuImportar->setObjectName(QStringLiteral("mnuImportar"));
    // Each menu item mirrors its action. Enabled and visible are copied now and again on every
    // QAction::changed, and triggering the item runs the action through the ActionList so its
    // registered handler is used.
    for (QAction* a : {acnImportarProjeto, acnImportarOrdensArquivo, acnImportarProdutoArquivo, acnImportarServicoArquivo}) {
        // The menu shows the ribbon item's caption; the action keeps its own.
        auto* item = mnuImportar->addAction(a->icon(), a->iconText());
        // The name drops the three-letter action prefix, so acnImportarProjeto gets the menu item
        // mniImportarProjeto.
        item->setObjectName(QStringLiteral("mni") + a->objectName().mid(3));
        item->setVisible(a->isVisible());
        item->setEnabled(a->isEnabled());
        connect(a, &QAction::changed, item, [a, item] {
            item->setEnabled(a->isEnabled());
            item->setVisible(a->isVisible());
        });
        connect(item, &QAction::triggered, a, [this, a] { m_janela.ActionList->execute(a); });
    }
    acnImportar = criar("acnImportar", "Importar", 49, edicao);
    acnImportar->setMenu(mnuImportar);
    j.barEdicao->addButton(acnImportar, true, QStringLiteral("btnImportar"));

    // The handlers capture the controller by reference, so they rely on it outliving these
    // actions.
    j.ActionList->setHandler(acnImportarProjeto, [&c] { c.Operacoes->ImportarProjeto(); });
    j.ActionList->setHandler(acnImportarOrdensArquivo, [&c] { c.Operacoes->ImportarOrdensArquivo(); });
    j.ActionList->setHandler(acnImportarServicoArquivo, [&c] { c.Operacoes->ImportarServicoArquivo(); });

    // The order actions, shared by the Gantt's popup and its navigator.
    acnImportarComposicaoDesenho = criar("acnImportarComposicaoDesenho", "Importar Composicao Desenho", 49, edicao);
    j.ActionList->setHandler(acnImportarComposicaoDesenho, [&g] { g.NavegadorGanttClick(ProjetoGantt::BotaoImportarComposicao); });
    acnDividirEtapa = criar("acnDividirEtapa", "Dividir Etapa", 30, edicao);
    j.ActionList->setHandler(acnDividirEtapa, [&g] { g.NavegadorGanttClick(ProjetoGantt::BotaoDividirEtapa); });
    acnAddEtapa = criar("acnAddEtapa", "Nova Etapa", 37, edicao);
    j.ActionList->setHandler(acnAddEtapa, [&g] { g.gantt().InsertNewEvent(); });
    acnDelEtapa = criar("acnDelEtapa", "Remover Etapa", 38, edicao);
    j.ActionList->setHandler(acnDelEtapa, [&g] { g.gantt().DeleteSelectedEvent(); });
    acnFiltroAvancado = criar("acnFiltroAvancado", "Filtro Avancado", 26, edicao);

    // "Dados": the allocation first, then the scales, the zoom and the range.
    mv::RibbonBar* barDados = j.tabPrincipal->addBar(QStringLiteral("barDados"), dados);
    acnAlocarProjeto = criar("acnAlocarProjeto", "Alocar projeto", 43, dados);
    // Two lines under its picture: the editor's ribbon fits a 1600-pixel screen.
    acnAlocarProjeto->setIconText(QStringLiteral("Alocar\nprojeto"));
    j.ActionList->setHandler(acnAlocarProjeto, [&c] { c.Operacoes->AlocarProjeto(); });
    barDados->addButton(acnAlocarProjeto, true, QStringLiteral("btnAlocarProjeto"));

    // The four scales share one handler that reads the action's tag; the one of tag 3 is the
    // week scale, so its button says "Semana" in caption and hint.
    const struct {
        QAction** acao;
        const char* nome;
        const char* caption;
        const char* botao;
        int tag;
    } escalas[] = {{&Action1, "Action1", "Hora", "Hora", ProjetoGantt::EscalaHora},
                   {&Action2, "Action2", "Dia", "Dia", ProjetoGantt::EscalaDia},
                   {&Action4, "Action4", "Ano", "Semana", ProjetoGantt::EscalaSemana},
                   {&Action3, "Action3", "Mês", "Mês", ProjetoGantt::EscalaMes}};
    // The tag is stored in the action's data and read when the action fires, so one lambda form
    // serves all four scales. Buttons are named "btn" plus the action name, as in btnAction1.
    for (const auto& e : escalas) {
        QAction* a = criar(e.nome, e.caption, 53, dados);
        a->setData(e.tag);
        a->setIconText(QString::fromUtf8(e.botao));
        a->setToolTip(QString::fromUtf8(e.botao));
        j.ActionList->setHandler(a, [&g, a] { g.AlterarEscala(a->data().toInt()); });
        barDados->addButton(a, false, QStringLiteral("btn") + QString::fromLatin1(e.nome));
        *e.acao = a;
    }
    const struct {
        QAction** acao;
        const char* nome;
        const char* caption;
        int imagem;
        std::function<void()> executar;
    } outras[] = {{&acnZoomOut, "acnZoomOut", "Reduzir", 47, [&g] { g.Reduzir(); }},
                  {&acnZoomIn, "acnZoomIn", "Ampliar", 45, [&g] { g.Ampliar(); }},
                  {&acnVisaoInicial, "acnVisaoInicial", "Visão inicial", 14, [&g] { g.VisaoInicial(); }},
                  {&acnDataAtual, "acnDataAtual", "Data atual", 39, [&g] { g.DataAtual(); }}};
    for (const auto& o : outras) {
        QAction* a = criar(o.nome, o.caption, o.imagem, dados);
        j.ActionList->setHandler(a, o.executar);
        // Here the button name drops the "acn" prefix, so acnZoomOut gets btnZoomOut.
        barDados->addButton(a, false, QStringLiteral("btn") + QString::fromLatin1(o.nome).mid(3));
        *o.acao = a;
    }
    actDisableRangeCtrl = criar("actDisableRangeCtrl", "Desabilitar RangeControl", 51, dados);
    actDisableRangeCtrl->setIconText(QStringLiteral("Ocultar"));
    // The Gantt toggles its range control and returns the caption and image index the button
    // should show next.
    j.ActionList->setHandler(actDisableRangeCtrl, [this, &g] {
        const ProjetoGantt::EstadoBotaoRange estado = g.AlternarRangeControl();
        actDisableRangeCtrl->setIconText(estado.caption);
        actDisableRangeCtrl->setProperty("imageIndex", estado.imageIndex);
    });
    barDados->addButton(actDisableRangeCtrl, false, QStringLiteral("btnDisableRangeCtrl"));

    actGridEtapaPesqDesenho = criar("actGridEtapaPesqDesenho", "Pesquisar desenho", 10, edicao);
    j.ActionList->setHandler(actGridEtapaPesqDesenho, [this] { PesquisarDesenho(); });
    const struct {
        QAction** acao;
        const char* nome;
        const char* caption;
        int imagem;
    } grade[] = {{&actGridEtapaAdd, "actGridEtapaAdd", "Adicionar", 37},
                 {&actGridEtapaDel, "actGridEtapaDel", "Excluir", 38},
                 {&actGridEtapaLocalizar, "actGridEtapaLocalizar", "Localizar", 10},
                 {&actGridEtapaExportar, "actGridEtapaExportar", "Exportar", 24}};
    for (const auto& g : grade) {
        QAction* a = criar(g.nome, g.caption, g.imagem, edicao);
        // The action forwards its caption, and AcaoGradeEtapa triggers the order grid view's own
        // action with that same text.
        j.ActionList->setHandler(a, [this, a] { AcaoGradeEtapa(a->text()); });
        *g.acao = a;
    }

    // The Gantt tree's popup.
    mv::gantt::GanttTreeView* arvore = j.ganttEtapas->GetTreeList();
    // With ActionsContextMenu, the actions added below, separator included, become the tree's
    // right-click menu in this order.
    arvore->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* separador = new QAction(arvore);
    separador->setSeparator(true);
    for (QAction* a : std::initializer_list<QAction*>{acnFiltroAvancado, acnAddEtapa, acnDelEtapa, separador, acnDividirEtapa, acnImportarComposicaoDesenho})
        arvore->addAction(a);

    // The idle handler: the states follow the data without a signal for every change.
    m_ocioso = new QTimer(this);
    // Polling every 100 ms covers changes that emit none of the signals connected below. The check
    // is skipped while the window is hidden.
    m_ocioso->setInterval(100);
    connect(m_ocioso, &QTimer::timeout, this, [this] {
        if (m_janela.isVisible())
            mv::runGuarded([this] { AtualizarAcoes(); });
    });
    m_ocioso->start();
    // Orders added or removed and the service's values change the states at once.
    const auto atualizar = [this] { mv::runGuarded([this] { AtualizarAcoes(); }); };
    // These six signals of each of the three sources trigger the same guarded refresh right away.
    for (mv::data::DataSource* fonte : {j.dsEtapa, j.dscCadastro, j.dsProcesso}) {
        connect(fonte, &mv::data::DataSource::activeChanged, this, atualizar);
        connect(fonte, &mv::data::DataSource::scrolled, this, atualizar);
        connect(fonte, &mv::data::DataSource::stateChanged, this, atualizar);
        connect(fonte, &mv::data::DataSource::rowsInserted, this, atualizar);
        connect(fonte, &mv::data::DataSource::rowsRemoved, this, atualizar);
        connect(fonte, &mv::data::DataSource::recordChanged, this, atualizar);
    }
}

QAction* TProjetoAcoes::criar(const char* nome, const char* caption, int imagem, const QString& categoria)
{
    QAction* a = m_janela.ActionList->addAction(QString::fromLatin1(nome), QString::fromUtf8(caption), imagem, {}, categoria);
    // Adding the action to the window as well lets its shortcut work inside that window.
    m_janela.addAction(a);
    return a;
}

void TProjetoAcoes::FormCreate()
{
    TMvGridDBTableView* view = m_janela.grdEtapas->activeTableView();
    // The view's own popup menu is preferred, with its internal popup as the fallback. With no
    // view, nothing is added.
    QMenu* popup = view ? (view->PopupMenu() ? view->PopupMenu() : view->InternalPopup()) : nullptr;
    if (popup)
        popup->addAction(actGridEtapaPesqDesenho);
    // Sets the first states before any timer tick or data signal has come.
    AtualizarAcoes();
}

void TProjetoAcoes::AcaoGradeEtapa(const QString& pCaption)
{
    TMvGridDBTableView* view = m_janela.grdEtapas->activeTableView();
    if (!view)
        return;
    // The first view action whose text equals the caption is triggered. With no match, nothing
    // happens.
    for (QAction* a : view->ListaAcoes())
        if (a->text() == pCaption) {
            a->trigger();
            return;
        }
}

void TProjetoAcoes::AtualizarEstadoAcoes()
{
    TFMProjeto& j = m_janela;
    const DataSet& os = *j.cdsCadastro;
    const bool editando = os.active() && mv::data::isEditing(os.state());
    // The sub-menu opens on an open service: its items follow the save action themselves, and
    // two of them are meant for a service being edited.
    acnImportar->setEnabled(os.active());
    // Project allocation is available exactly when the window's search action is.
    acnAlocarProjeto->setEnabled(j.acnPesquisar->isEnabled());
    actGridEtapaAdd->setEnabled(editando);
    actGridEtapaDel->setEnabled(editando);
    // The grids add and delete rows while the service, not the row, is being edited.
    for (TMvGrid* grade : {j.grdEtapas, j.grdProcessos})
        if (TMvGridDBTableView* view = grade->activeTableView())
            view->RefreshActionsState(j.cdsCadastro);
    if (j.Paineis)
        j.Paineis->AtualizarEstadoAcoes(editando);
    // Finishes with the full data-based refresh, so this method also does everything
    // AtualizarAcoes does.
    AtualizarAcoes();
}

void TProjetoAcoes::AtualizarAcoes()
{
    TFMProjeto& j = m_janela;
    TProjetoController& c = *j.Controller();
    const DataSet& etapa = *c.cdsEtapa;
    // While the order dataset is closed nothing is updated, and every action keeps its last state.
    if (!etapa.active())
        return;
    const DataSet& os = *j.cdsCadastro;
    const bool E = os.active() && mv::data::isEditing(os.state());
    const bool G = j.acnGravar->isEnabled();
    bool H = false;
    // The service header counts as complete only with a non-blank title and client, a quantity
    // whose whole value is above zero, and an expected date later than 1980-01-01 00:00.
    if (os.active() && !os.isEmpty()) {
        const mv::data::Field* titulo = os.findField(u"TITULO");
        const mv::data::Field* cliente = os.findField(u"CLIENTE");
        const mv::data::Field* qtde = os.findField(u"QTDE");
        const mv::data::Field* previsto = os.findField(u"DT_PREVISTA");
        H = titulo && !titulo->asString().trimmed().isEmpty() && cliente && !cliente->asString().trimmed().isEmpty() && qtde
            && !qtde->isNull() && QuantidadeInteira(qtde->asFloat()) > 0 && previsto && !previsto->isNull()
            && previsto->asDateTime() > QDateTime(QDate(1980, 1, 1), QTime(0, 0));
    }
    const bool N = !etapa.isEmpty();
    const DataSet* andamento = c.cdsAndamento;
    const bool A = andamento && andamento->active() && !andamento->isEmpty();

    // Project and order-file imports need the save action enabled, while the service-file import
    // needs it disabled.
    acnImportarProjeto->setEnabled(G);
    acnImportarOrdensArquivo->setEnabled(G);
    acnImportarServicoArquivo->setEnabled(!G);
    // Dividing, filtering and removing orders need a savable service, a complete header and at
    // least one order.
    const bool GHN = G && H && N;
    for (QAction* a : {acnDividirEtapa, acnFiltroAvancado, acnDelEtapa})
        a->setEnabled(GHN);
    acnAddEtapa->setEnabled(E);
    acnImportarComposicaoDesenho->setEnabled(E);

    if (mv::gantt::GanttNavigator* navegador = j.ganttEtapas->ListBrowserNavigator()) {
        // The divide button copies acnDividirEtapa's state, which was just set to GHN above.
        const std::pair<int, bool> botoes[] = {{ProjetoGantt::BotaoImportarComposicao, GHN},
                                               {ProjetoGantt::BotaoDividirEtapa, acnDividirEtapa->isEnabled()},
                                               {ProjetoGantt::AdicionarEtapa, E},
                                               {ProjetoGantt::RemoverEtapa, GHN}};
        for (const auto& [indice, habilitado] : botoes)
            if (QToolButton* b = navegador->button(indice))
                b->setEnabled(habilitado);
    }

    if (j.pnlAndamento) {
        j.pnlAndamento->acnAlterarAndamento->setEnabled(A && E);
        // The progress grid's navigator button is matched by a hint equal to the change action's
        // text, so both share one state: progress rows present while the service is being edited.
        habilitar(botaoGrade(j.pnlAndamento->grdAndamento, j.pnlAndamento->acnAlterarAndamento->text()), A && E);
    }
    // The process grid's move buttons and the window's move actions, when they exist, follow
    // editing only.
    for (const char* hint : {"MoverCima", "MoverBaixo"})
        habilitar(botaoGrade(j.grdProcessos, QString::fromLatin1(hint)), E);
    habilitar(botaoGrade(j.grdEtapas, QStringLiteral("ImportaComposicaoDesenho")), E);
    for (const char* nome : {"acnMoverCima", "acnMoverBaixo"})
        if (QAction* a = j.findChild<QAction*>(QString::fromLatin1(nome)))
            a->setEnabled(E);

    actGridEtapaAdd->setEnabled(E);
    actGridEtapaDel->setEnabled(E);
    // The order grid's standard add and delete actions and buttons are held to editing too,
    // whatever the view set on its own.
    if (TMvGridDBTableView* view = j.grdEtapas->activeTableView()) {
        if (TAcoesPadrao* p = view->AcoesPadrao()) {
            p->FActionAdicionar->setEnabled(E);
            p->FActionExcluir->setEnabled(E);
        }
        habilitar(view->BotaoAdicionar(), E);
        habilitar(view->BotaoExcluir(), E);
    }

    // The idle handler's part: the order's panels only for a service with orders, the
    // instructions only for an order with processes.
    j.grpProcessos->setEnabled(N);
    // Both panels are optional and are checked before use. The instructions panel also needs the
    // process dataset open and non-empty.
    if (j.grpProcesso)
        j.grpProcesso->setEnabled(N);
    if (j.Paineis) {
        const DataSet& processo = *c.cdsProcesso;
        j.Paineis->AtualizarPaineis(N, N && processo.active() && !processo.isEmpty());
    }
}

bool TProjetoAcoes::AbrirPesquisaProjeto(const TCfgPesquisa& pCfg)
{
    TProjetoController& c = *m_janela.Controller();
    const Pesquisas p = criarPesquisas(m_janela);
    bool escolhido = false;
    // The dialog runs inside the controller's PesquisarServico, and its result leaves through the
    // flag captured by reference.
    c.PesquisarServico([&] {
        std::unique_ptr<TFMPesquisaProjeto> dialogo(
            mv::createForm<TFMPesquisaProjeto>(&m_janela, p.servicos, p.oss, p.processos, p.titulo));
        dialogo->ConfiguraPesquisa(pCfg);
        escolhido = dialogo->exec() == mrOk;
    });
    // After the search, the burndown is reloaded from the service record only when its page is the
    // current one.
    if (m_janela.PageControl1->itemIndex() == m_janela.PaginaBurndown())
        CarregarBurndown(*c.mtbBurndownSerieIdeal, *c.cdsCadastro, true);
    return escolhido;
}

void TProjetoAcoes::PesquisarDesenho()
{
    TProjetoController& c = *m_janela.Controller();
    // Without a current order there is no drawing number to search, so the method returns quietly.
    if (!c.cdsEtapa->active() || c.cdsEtapa->isEmpty())
        return;
    const QString desenho = c.cdsEtapa->fieldByName(u"N_DESENHO").asString();
    const Pesquisas p = criarPesquisas(m_janela);
    TCfgPesquisa cfg;
    cfg.AbaAtiva = TFMPesquisaProjeto::abaOS;
    cfg.TermoPesquisa = desenho;
    // The drawing number is quoted into the predicate. For example, A'1 gives N_DESENHO='A''1',
    // searched exactly on the order tab.
    cfg.Predicado = QStringLiteral("N_DESENHO=") + Quoted(desenho);
    cfg.CampoPesquisa = QStringLiteral("Nº do desenho");
    cfg.MetodoPesquisa = TMetodoPesquisa::Exato;
    c.PesquisarServico([&] {
        TFMPesquisaProjeto::ExecutarPesquisa(&m_janela, p.servicos, p.oss, p.processos, p.titulo, cfg);
    });
}
