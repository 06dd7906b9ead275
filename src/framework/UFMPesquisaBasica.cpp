/*
 * A search dialog driven by an IPesquisa object. The "Por campo" tab holds the field list plus two
 * radio groups for the search method and the active/inactive state; the "Avançada" tab holds a
 * FilterControl. A search joins the fixed predicate with the current tab's criteria into one
 * condition string for FPesquisa, which fills the read-only grid through dscPesquisa. Ok asks
 * FPesquisa to select the current row. The two static entry points build a TPesquisa and run its
 * select; the second one sets PredicadoFixo before the window's second construction phase, so the
 * first search already includes it.
 */
#include "UFMPesquisaBasica.h"

#include "DataSet.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "FilterControl.h"
#include "Guard.h"
#include "UPesquisa.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Each radio's id is its item index, so checkedId compares directly with mpContendo or trAtivos.
// padrao must be a valid index, or button() returns null.
QGroupBox* grupoDeOpcoes(const QString& nome, const QString& titulo, const QStringList& itens, int padrao, QButtonGroup*& botoes)
{
    auto* box = new QGroupBox(titulo);
    box->setObjectName(nome);
    botoes = new QButtonGroup(box);
    auto* coluna = new QVBoxLayout(box);
    for (int i = 0; i < itens.size(); ++i) {
        auto* r = new QRadioButton(itens[i], box);
        botoes->addButton(r, i);
        coluna->addWidget(r);
    }
    botoes->button(padrao)->setChecked(true);
    return box;
}

} // namespace

// Delegates the whole construction, then applies the caller's caption, title and code-column
// choice.
TFMPesquisaBasica::TFMPesquisaBasica(QWidget* AOwner, IPesquisaPtr APesquisa, const QString& ANome,
                                     const QString& ATituloTela, bool AExibirColunaCodigo)
    : TFMPesquisaBasica(AOwner, std::move(APesquisa))
{
    FTituloTela = ATituloTela;
    FExibiColunaCodigo = AExibirColunaCodigo;
    lblAppTitle->setText(ANome);
}

TFMPesquisaBasica::TFMPesquisaBasica(QWidget* AOwner, IPesquisaPtr APesquisa)
    : TFMPesquisa(AOwner), dscPesquisa(new mv::data::DataSource(this)), FPesquisa(std::move(APesquisa))
{
    dscPesquisa->setObjectName(QStringLiteral("dscPesquisa"));
    mv::LayoutGroup* porCampo = grpTab->addGroup(mv::LayoutGroup::Direction::Horizontal, QStringLiteral("Por campo"),
                                                 QStringLiteral("grpPorCampo"));
    lbxCamposPesquisa = new QListWidget;
    lbxCamposPesquisa->setObjectName(QStringLiteral("lbxCamposPesquisa"));
    porCampo->addItem({}, lbxCamposPesquisa, QStringLiteral("lyiCamposPesquisa"));
    rgpMetodoPesquisa = grupoDeOpcoes(QStringLiteral("rgpMetodoPesquisa"), QStringLiteral("Métodos de pesquisa"),
                                      {QStringLiteral("Contendo"), QStringLiteral("Iniciando"), QStringLiteral("Exato")}, mpContendo,
                                      MetodoPesquisa);
    porCampo->addItem({}, rgpMetodoPesquisa, QStringLiteral("lyiMetodoPesquisa"));
    rgpTrazerRegistros = grupoDeOpcoes(QStringLiteral("rgpTrazerRegistros"), QStringLiteral("Trazer registros"),
                                       {QStringLiteral("Todos"), QStringLiteral("Ativos"), QStringLiteral("Inativos")}, trAtivos,
                                       TrazerRegistros);
    // The state group's layout item is kept so it can be hidden when there is no INATIVO column;
    // PredicadoPorCampo then leaves the state clause out.
    grpEstadoRegistros = porCampo->addItem({}, rgpTrazerRegistros, QStringLiteral("grpEstadoRegistros"));
    mv::LayoutGroup* avancada = grpTab->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Avançada"),
                                                 QStringLiteral("grpAvancada"));
    FilterControl = new mv::FilterControl;
    FilterControl->setObjectName(QStringLiteral("FilterControl"));
    avancada->addItem({}, FilterControl, QStringLiteral("lyiFilterControl"));

    // read-only result rows: none of the grid's standard actions is offered on them
    grdPesquisaDBTableView->SetReadOnly(true);
    THabilitarBotoes nenhum;
    nenhum.AdicionarExcluir = nenhum.Localizar = nenhum.Exportar = nenhum.Agrupar = false;
    nenhum.Gravar = nenhum.Cancelar = nenhum.Imprimir = nenhum.ExibirEmTelaCheia = false;
    grdPesquisaDBTableView->SetHabilitarBotoes(nenhum);
    auto vista = grdPesquisaDBTableView->optionsView();
    vista.groupByBox = false;
    grdPesquisaDBTableView->setOptionsView(vista);
    grdPesquisaDBTableView->setDataSource(dscPesquisa);
    // The grid's own view is filtered so that Tab and Enter are caught before the grid handles
    // them.
    grdPesquisaDBTableView->tableView()->installEventFilter(this);
    connect(grdPesquisaDBTableView->tableView(), &QTableView::doubleClicked, this, [this] { acnOk->trigger(); });
    connect(lbxCamposPesquisa, &QListWidget::itemClicked, this, [this] { SelecionarValor(); });
    connect(MetodoPesquisa, &QButtonGroup::idClicked, this, [this] { SelecionarValor(); });
    connect(TrazerRegistros, &QButtonGroup::idClicked, this, [this] { SelecionarValor(); });
    connect(grpTab, &mv::LayoutGroup::tabChanged, this, [this](int i) { mv::runGuarded([&] { grpTabTabChanged(i); }); });

    FPesquisa->ConectarDSC(dscPesquisa);
    // The list and the FilterControl get the same fields in the same order, each by its display
    // text.
    for (const TCampo& c : FPesquisa->GetCamposPesquisa()) {
        lbxCamposPesquisa->addItem(c.Display);
        FilterControl->addField(c.Display, c.Campo);
    }
    if (lbxCamposPesquisa->count() > 0)
        lbxCamposPesquisa->setCurrentRow(0);
    if (!FPesquisa->ColunaExiste(QStringLiteral("INATIVO")))
        grpEstadoRegistros->hide();
}

void TFMPesquisaBasica::afterConstruction()
{
    TFMPesquisa::afterConstruction();
    // the search of the constructor runs once the caller's settings are in place
    if (FPesquisa->GetTotalRegistros() > 0) {
        // The flag is cleared on both the normal path and the exception path. While it is set,
        // acnPesquisarExecute never moves the focus.
        PesquisarOnCreate = true;
        try {
            acnPesquisarExecute();
        } catch (...) {
            PesquisarOnCreate = false;
            throw;
        }
        PesquisarOnCreate = false;
    }
}

QString TFMPesquisaBasica::PredicadoPorCampo() const
{
    // Every clause starts with " and ", so the result can be appended directly after the fixed
    // group.
    QString p;
    const QString v = edtPesquisa->text().trimmed();
    // A blank value or no current field adds no field clause, only the state clause.
    if (!v.isEmpty() && lbxCamposPesquisa->currentItem()) {
        const QString entrada = lbxCamposPesquisa->currentItem()->text();
        QString campo = entrada;
        for (const TCampo& c : FPesquisa->GetCamposPesquisa())
            if (c.Display == entrada) {
                campo = c.Campo;
                break;
            }
        // the entry's text serves as a name only when it is one of the offered fields
        switch (MetodoPesquisa->checkedId()) {
        // Example: value "ana", field "Nome" mapped to NOME, method Iniciando, state Ativos gives
        // " and NOME like " + Literal("ana%") + " and INATIVO=0".
        case mpIniciando: p += QStringLiteral(" and ") + campo + QStringLiteral(" like ") + TPesquisa::Literal(v + QLatin1Char('%')); break;
        case mpExato: p += QStringLiteral(" and ") + campo + QStringLiteral(" = ") + TPesquisa::Literal(v); break;
        // Contendo and any other id wrap the value in % on both sides.
        default:
            p += QStringLiteral(" and ") + campo + QStringLiteral(" like ") + TPesquisa::Literal(QLatin1Char('%') + v + QLatin1Char('%'));
            break;
        }
    }
    if (!grpEstadoRegistros->isHidden()) {
        if (TrazerRegistros->checkedId() == trAtivos)
            p += QStringLiteral(" and INATIVO=0");
        else if (TrazerRegistros->checkedId() == trInativos)
            p += QStringLiteral(" and INATIVO=1");
    }
    return p;
}

QString TFMPesquisaBasica::PredicadoAvancado() const
{
    return FilterControl->filterText().trimmed();
}

void TFMPesquisaBasica::acnPesquisarExecute()
{
    // The fixed condition and the user's criteria each stay one group: no "or" escapes the other.
    const QString fixo = TPesquisa::Grupo(PredicadoFixo);
    QString condicao;
    // Tab index 0 or below uses the by-field criteria; any later tab uses the advanced filter.
    if (grpTab->itemIndex() <= 0) {
        condicao = fixo + PredicadoPorCampo();
    } else {
        const QString avancado = TPesquisa::Grupo(PredicadoAvancado());
        // If the fixed group is empty, the condition is the advanced group alone. Otherwise the
        // advanced group, when present, is joined with " and ".
        condicao = fixo.isEmpty() ? avancado : fixo + (avancado.isEmpty() ? QString() : QStringLiteral(" and ") + avancado);
    }
    // A call that never reached the server is said, not shown as an empty list; the last
    // result stays (the global handler would close the connection without a word).
    try {
        FPesquisa->Executar(condicao);
    } catch (const mv::ENetworkError& e) {
        ExibirErro(e.message());
        return;
    }
    // Columns are reconfigured after every successful search, since each result may bring new
    // fields.
    ConfigurarColunas(grdPesquisaDBTableView, FExibiColunaCodigo);
    // The focus moves to the grid only for a user's search with rows; the first search leaves that
    // to FormShow.
    if (FPesquisa->GetTotalRegistros() > 0 && !PesquisarOnCreate)
        grdPesquisaDBTableView->tableView()->setFocus();
}

void TFMPesquisaBasica::acnOkExecute()
{
    try {
        FPesquisa->Select();
    } catch (const std::exception& e) {
        ExibirInformacao(QString::fromUtf8(e.what()));
        return;
    }
    setModalResult(mrOk);
}

void TFMPesquisaBasica::SelecionarValor()
{
    edtPesquisa->setFocus();
    edtPesquisa->selectAll();
}

void TFMPesquisaBasica::grpTabTabChanged(int index)
{
    // The value edit is usable only on the by-field tab, the only place its text is read.
    edtPesquisa->setEnabled(index == 0);
}

void TFMPesquisaBasica::FormShow()
{
    TFMPesquisa::FormShow();
    if (FPesquisa->GetTotalRegistros() > 0)
        grdPesquisaDBTableView->tableView()->setFocus();
}

bool TFMPesquisaBasica::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grdPesquisaDBTableView->tableView() && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Tab from the grid returns to the value edit with its text selected; both keys are
        // consumed here.
        if (k->key() == Qt::Key_Tab) {
            SelecionarValor();
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            acnOk->trigger();
            return true;
        }
    }
    return TFMPesquisa::eventFilter(watched, event);
}

bool TFMPesquisaBasica::ExecutaPesquisa(QWidget* AOwner, TMvClientDataSet* ADataSet, const QString& ACamposPesquisa,
                                        const QString& APredicado, const QString& ANome, const QString& ATituloTela)
{
    auto pesquisa = std::make_shared<TPesquisa>(ADataSet, ACamposPesquisa, true, true);
    // The select runs with the given predicate before any window exists.
    const bool um = pesquisa->ExecutarSelect(APredicado);
    // A non-blank predicate, an active dataset and a true result from ExecutarSelect skip the
    // dialog and count as a successful search.
    if (!APredicado.trimmed().isEmpty() && ADataSet->active() && um)
        return true;
    std::unique_ptr<TFMPesquisaBasica> dialogo(mv::createForm<TFMPesquisaBasica>(AOwner, pesquisa, ANome, ATituloTela, true));
    // The dialog is owned here, always shows the code column and is destroyed on return; only Ok
    // counts as success.
    return dialogo->exec() == mrOk;
}

bool TFMPesquisaBasica::ExecutaPesquisaSemCampoCodigo(QWidget* AOwner, TMvClientDataSet* ADataSet,
                                                      const QString& ACamposPesquisa, const QString& APredicado,
                                                      const QString& ANome, const QString& ATituloTela, bool AExibirColunaCodigo)
{
    auto pesquisa = std::make_shared<TPesquisa>(ADataSet, ACamposPesquisa, true, true);
    // The result of this select is ignored, so the dialog is always shown.
    pesquisa->ExecutarSelect(APredicado);
    auto dialogo = std::make_unique<TFMPesquisaBasica>(AOwner, pesquisa, ANome, ATituloTela, AExibirColunaCodigo);
    // before the second phase: the search it may run already keeps the condition
    dialogo->PredicadoFixo = APredicado;
    dialogo->construct();
    return dialogo->exec() == mrOk;
}
