/*
 * Builds and runs the service search dialog, with tabs for services, orders and processes. Each
 * tab has a list of field names, a method group and a view of the one grid, bound to its own data
 * source. A search joins the tab's field, method and search text into a condition for that tab's
 * search object. Ok always ends on the services search: the services tab selects its current row,
 * and the other tabs look up the service whose CODIGO equals the selected row's COD_OS.
 * ExecutarPesquisa skips the dialog when the configured predicate finds exactly one service.
 */
#include "UFMPesquisaProjeto.h"

#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "LayoutControl.h"
#include "UPesquisa.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Makes a group box with three radio buttons whose ids 0, 1 and 2 follow TMetodoPesquisa (Contem,
// Inicia, Exato), checks the first and returns the button group through botoes; the box owns the
// group.
QGroupBox* metodos(const QString& nome, QButtonGroup*& botoes)
{
    auto* box = new QGroupBox(QStringLiteral("Métodos de pesquisa"));
    box->setObjectName(nome);
    botoes = new QButtonGroup(box);
    auto* coluna = new QVBoxLayout(box);
    const QStringList itens{QStringLiteral("Contendo"), QStringLiteral("Iniciando"), QStringLiteral("Exato")};
    for (int i = 0; i < itens.size(); ++i) {
        auto* r = new QRadioButton(itens[i], box);
        botoes->addButton(r, i);
        coluna->addWidget(r);
    }
    botoes->button(0)->setChecked(true);
    return box;
}

// These two fields are searched by date comparison instead of like, whatever their case.
bool campoData(const QString& campo)
{
    return campo.compare(QLatin1String("DT_ENTRADA"), Qt::CaseInsensitive) == 0
        || campo.compare(QLatin1String("DT_PREVISTA"), Qt::CaseInsensitive) == 0;
}

// Raised by Confirmar when an order or process row gives no whole COD_OS or no service matches it;
// acnOkExecute shows its text.
class EServicoNaoEncontrado : public mv::Exception {
public:
    EServicoNaoEncontrado() : mv::Exception(QStringLiteral("Serviço não encontrado")) {}
};

} // namespace

TFMPesquisaProjeto::TFMPesquisaProjeto(QWidget* AOwner, IPesquisaPtr AServico, IPesquisaPtr AOs, IPesquisaPtr AProcesso,
                                       const QString& ANome)
    : TFMPesquisaProjeto(AOwner, std::move(AServico), std::move(AOs), std::move(AProcesso))
{
    lblAppTitle->setText(ANome);
}

TFMPesquisaProjeto::TFMPesquisaProjeto(QWidget* AOwner, IPesquisaPtr AServico, IPesquisaPtr AOs, IPesquisaPtr AProcesso)
    : TFMPesquisa(AOwner), dscServicos(new mv::data::DataSource(this)), dscOS(new mv::data::DataSource(this)),
      dscProcesso(new mv::data::DataSource(this)), FServico(std::move(AServico)), FOs(std::move(AOs)),
      FProcesso(std::move(AProcesso))
{
    dscServicos->setObjectName(QStringLiteral("dscServicos"));
    dscOS->setObjectName(QStringLiteral("dscOS"));
    dscProcesso->setObjectName(QStringLiteral("dscProcesso"));

    // Each call adds a tab to grpTab holding a field list and a method group, and both of them
    // send clicks to SelecionarValor; aba() expects the tabs in this order, matching TAba.
    auto montarAba = [this](const QString& titulo, const QString& nome, QListWidget*& lista, QGroupBox*& grupo,
                            QButtonGroup*& botoes) {
        mv::LayoutGroup* g = grpTab->addGroup(mv::LayoutGroup::Direction::Horizontal, titulo, QStringLiteral("grp") + nome);
        lista = new QListWidget;
        lista->setObjectName(QStringLiteral("lbx") + nome);
        g->addItem({}, lista, QStringLiteral("lyi") + nome);
        grupo = metodos(QStringLiteral("rgpMetodosPesquisa") + nome, botoes);
        g->addItem({}, grupo, QStringLiteral("lyiMetodos") + nome);
        connect(lista, &QListWidget::itemClicked, this, [this] { SelecionarValor(); });
        connect(botoes, &QButtonGroup::idClicked, this, [this] { SelecionarValor(); });
    };
    montarAba(QStringLiteral("Serviço"), QStringLiteral("Servicos"), lbxServicos, rgpMetodosPesquisaServico, MetodosServico);
    montarAba(QStringLiteral("OS"), QStringLiteral("OS"), lbxOS, rgpMetodosPesquisaOS, MetodosOS);
    montarAba(QStringLiteral("Processo"), QStringLiteral("Processo"), lbxProcesso, rgpMetodosPesquisaProcesso, MetodosProcesso);
    // metodos named it from "Servicos", giving "rgpMetodosPesquisaServicos"; this sets the
    // singular name.
    rgpMetodosPesquisaServico->setObjectName(QStringLiteral("rgpMetodosPesquisaServico"));

    // The grid's existing view serves the services tab, and two more views are added for orders
    // and processes.
    grdPesquisaServicoView = grdPesquisaDBTableView;
    grdPesquisaServicoView->setObjectName(QStringLiteral("grdPesquisaServicoView"));
    grdPesquisaOSView = grdPesquisa->addTableView();
    grdPesquisaOSView->setObjectName(QStringLiteral("grdPesquisaOSView"));
    grdPesquisaProcessoView = grdPesquisa->addTableView();
    grdPesquisaProcessoView->setObjectName(QStringLiteral("grdPesquisaProcessoView"));
    // the tabs above switch the views: the grid's own level tabs stay hidden
    if (auto* niveis = grdPesquisa->findChild<QTabBar*>(QStringLiteral("levelTabs")))
        niveis->hide();

    // Every view is read-only with all toolbar buttons and the group-by box off; a double-click on
    // any view confirms like Ok.
    const QList<QPair<TMvGridDBTableView*, mv::data::DataSource*>> visoes{
        {grdPesquisaServicoView, dscServicos}, {grdPesquisaOSView, dscOS}, {grdPesquisaProcessoView, dscProcesso}};
    for (const auto& [visao, dsc] : visoes) {
        visao->SetReadOnly(true);
        THabilitarBotoes nenhum;
        nenhum.AdicionarExcluir = nenhum.Localizar = nenhum.Exportar = nenhum.Agrupar = false;
        nenhum.Gravar = nenhum.Cancelar = nenhum.Imprimir = nenhum.ExibirEmTelaCheia = false;
        visao->SetHabilitarBotoes(nenhum);
        auto opcoes = visao->optionsView();
        opcoes.groupByBox = false;
        visao->setOptionsView(opcoes);
        visao->setDataSource(dsc);
        visao->tableView()->installEventFilter(this);
        connect(visao->tableView(), &QTableView::doubleClicked, this, [this] { acnOk->trigger(); });
    }

    // Switching tabs shows that tab's view; indexes outside the three tabs are ignored.
    connect(grpTab, &mv::LayoutGroup::tabChanged, this, [this](int i) {
        if (i >= 0 && i < kNumeroAbas)
            grdPesquisa->setActiveView(aba(i).visao);
    });

    // A tab without a search object keeps an empty list; the others connect their search to the
    // view's data source and start with the first field selected.
    for (int i = 0; i < kNumeroAbas; ++i) {
        const Aba a = aba(i);
        if (!a.pesquisa)
            continue;
        a.pesquisa->ConectarDSC(a.visao->dataSource());
        for (const TCampo& c : a.pesquisa->GetCamposPesquisa())
            a.lista->addItem(c.Display);
        if (a.lista->count() > 0)
            a.lista->setCurrentRow(0);
    }
    AtualizarMetodos();
}

// Any index other than abaOS or abaProcesso, such as -1, yields the services tab.
TFMPesquisaProjeto::Aba TFMPesquisaProjeto::aba(int AAba) const
{
    switch (AAba) {
    case abaOS: return {FOs, lbxOS, MetodosOS, grdPesquisaOSView};
    case abaProcesso: return {FProcesso, lbxProcesso, MetodosProcesso, grdPesquisaProcessoView};
    default: return {FServico, lbxServicos, MetodosServico, grdPesquisaServicoView};
    }
}

// abas may be null, and then no tab is hidden, though the configuration is still kept for
// FormShow.
void TFMPesquisaProjeto::ConfiguraPesquisa(const TCfgPesquisa& ACfgPesquisa)
{
    FConfiguraPesquisa = ACfgPesquisa;
    QTabWidget* abas = grpTab->tabWidget();
    for (qint8 i : ACfgPesquisa.DesabilitarAbas)
        if (i >= 0 && i < kNumeroAbas && abas)
            abas->setTabVisible(i, false);
}

// Returns an empty name when the tab has no search object or no fields.
QString TFMPesquisaProjeto::CampoSelecionado(int AAba) const
{
    const Aba a = aba(AAba);
    if (!a.pesquisa)
        return {};
    const QList<TCampo> campos = a.pesquisa->GetCamposPesquisa();
    const QListWidgetItem* item = a.lista->currentItem();
    if (!item)
        return campos.isEmpty() ? QString() : campos.first().Campo;
    for (const TCampo& c : campos)
        if (c.Display == item->text())
            return c.Campo;
    // only the program fills the lists: an unknown entry falls back on the first field
    return campos.isEmpty() ? QString() : campos.first().Campo;
}

// Empty text gives no condition, except with Exato, which compares with an empty literal. For
// example, field NOME, text "ab" and Iniciando give NOME like Literal("ab%"). For a date field the
// method picks the operator: DT_ENTRADA with method 1 gives " CAST( DT_ENTRADA as date) > " plus
// the literal. With no button checked (-1), qBound makes a date field use "<", and other fields
// fall to the default "contains" case.
QString TFMPesquisaProjeto::MontarCondicao(int AAba) const
{
    const Aba a = aba(AAba);
    const QString texto = edtPesquisa->text();
    const int metodo = a.metodos->checkedId();
    if (texto.isEmpty() && metodo != int(TMetodoPesquisa::Exato))
        return {};
    const QString campo = CampoSelecionado(AAba);
    if (campo.isEmpty())
        return {};
    if (campoData(campo)) {
        static const char* const operadores[] = {" as date) < ", " as date) > ", " as date) = "};
        return QStringLiteral(" CAST( ") + campo + QLatin1String(operadores[qBound(0, metodo, 2)]) + TPesquisa::Literal(texto);
    }
    switch (TMetodoPesquisa(metodo)) {
    case TMetodoPesquisa::Inicia: return campo + QStringLiteral(" like ") + TPesquisa::Literal(texto + QLatin1Char('%'));
    case TMetodoPesquisa::Exato: return campo + QStringLiteral(" = ") + TPesquisa::Literal(texto);
    default: return campo + QStringLiteral(" like ") + TPesquisa::Literal(QLatin1Char('%') + texto + QLatin1Char('%'));
    }
}

// A negative tab index counts as the services tab; the grid takes focus only when the search
// returned rows.
void TFMPesquisaProjeto::acnPesquisarExecute()
{
    const int i = qMax(0, grpTab->itemIndex());
    const Aba a = aba(i);
    if (!a.pesquisa)
        return;
    a.pesquisa->Executar(MontarCondicao(i));
    ConfigurarColunas(a.visao, false);
    if (a.pesquisa->GetTotalRegistros() > 0)
        a.visao->tableView()->setFocus();
}

// On the order and process tabs, the last non-null COD_OS in the selected row is used as the
// service's CODIGO, and the services search is positioned by running it again with that condition.
void TFMPesquisaProjeto::Confirmar()
{
    const int i = qMax(0, grpTab->itemIndex());
    if (i == abaServico) {
        FServico->Select();
        return;
    }
    bool inteiro = false;
    qint64 codigo = 0;
    for (mv::data::Field* f : aba(i).pesquisa->GetRegistroSelecionado())
        if (f->fieldName().compare(QLatin1String("COD_OS"), Qt::CaseInsensitive) == 0 && !f->isNull())
            codigo = f->value().toLongLong(&inteiro);
    // the value comes from a result row; only a whole number becomes part of the condition
    if (!inteiro || !FServico->ExecutarSelect(QStringLiteral("CODIGO=") + QString::number(codigo)))
        throw EServicoNaoEncontrado();
}

// Any error from Confirmar is shown and the dialog stays open; only a successful Confirmar closes
// it with mrOk.
void TFMPesquisaProjeto::acnOkExecute()
{
    try {
        Confirmar();
    } catch (const std::exception& e) {
        ExibirInformacao(QString::fromUtf8(e.what()));
        return;
    }
    setModalResult(mrOk);
}

void TFMPesquisaProjeto::AtualizarMetodos()
{
    // the services tab compares dates as earlier or later, by the selected entry's field name
    const bool data = campoData(CampoSelecionado(abaServico));
    // Only the labels change, so the ids stay the same: on a date field, button 0 means "<" and
    // button 1 means ">" in MontarCondicao.
    MetodosServico->button(0)->setText(data ? QStringLiteral("Menor") : QStringLiteral("Contendo"));
    MetodosServico->button(1)->setText(data ? QStringLiteral("Maior") : QStringLiteral("Iniciando"));
}

void TFMPesquisaProjeto::SelecionarValor()
{
    AtualizarMetodos();
    edtPesquisa->setFocus();
    edtPesquisa->selectAll();
}

// An empty configuration keeps the defaults set by the constructor. Otherwise AbaAtiva is clamped
// (7 becomes 2, the processes tab). The search text, the method and the field are then restored,
// the field matched by display text in any case, and the search runs at once.
void TFMPesquisaProjeto::FormShow()
{
    TFMPesquisa::FormShow();
    if (FConfiguraPesquisa.IsEmpty())
        return;
    const int i = qBound(0, int(FConfiguraPesquisa.AbaAtiva), kNumeroAbas - 1);
    grpTab->setItemIndex(i);
    grdPesquisa->setActiveView(aba(i).visao);
    edtPesquisa->setText(FConfiguraPesquisa.TermoPesquisa);
    const Aba a = aba(i);
    // A method value with no matching button leaves the checked one as it was.
    if (QAbstractButton* b = a.metodos->button(int(FConfiguraPesquisa.MetodoPesquisa)))
        b->setChecked(true);
    for (int r = 0; r < a.lista->count(); ++r)
        if (a.lista->item(r)->text().compare(FConfiguraPesquisa.CampoPesquisa, Qt::CaseInsensitive) == 0) {
            a.lista->setCurrentRow(r);
            break;
        }
    AtualizarMetodos();
    acnPesquisar->trigger();
}

// Enter confirms only on the services view; keys on the other two views go on to the base filter.
bool TFMPesquisaProjeto::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grdPesquisaServicoView->tableView() && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            acnOk->trigger();
            return true;
        }
    }
    return TFMPesquisa::eventFilter(watched, event);
}

// The services search runs with Predicado before any dialog. Exactly one row is selected at once
// and returns true. Zero or several rows open the configured dialog, which a non-empty
// configuration makes search again when shown.
bool TFMPesquisaProjeto::ExecutarPesquisa(QWidget* AOwner, IPesquisaPtr AServico, IPesquisaPtr AOs, IPesquisaPtr AProcesso,
                                          const QString& ANome, const TCfgPesquisa& ACfgPesquisa)
{
    AServico->Executar(ACfgPesquisa.Predicado);
    if (AServico->GetTotalRegistros() == 1) {
        AServico->Select();
        return true;
    }
    std::unique_ptr<TFMPesquisaProjeto> dialogo(
        mv::createForm<TFMPesquisaProjeto>(AOwner, std::move(AServico), std::move(AOs), std::move(AProcesso), ANome));
    dialogo->ConfiguraPesquisa(ACfgPesquisa);
    return dialogo->exec() == mrOk;
}
