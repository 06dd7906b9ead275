/*
 * Builds and runs two pages of the production dashboard window: relevant facts, filtered by a date
 * mode and a machine, and worked hours, filtered by a date range, an employee and a service. The
 * constructor creates the datasets on the window's server connections, then both pages' search
 * bars and read-only grids. PrepararDatas and PrepararEventos set the starting dates and the date
 * editor's state; the Carregar methods clear parameters, set only those the chosen filters need,
 * build the matching SQL and reopen.
 */
#include "DashboardHorasFatos.h"

#include "DBButtonEdit.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"
#include "FieldValue.h"
#include "Guard.h"
#include "IndicadoresConsultas.h"
#include "RelogioDashboard.h"
#include "LayoutControl.h"
#include "ProviderConnection.h"
#include "UFMDashboardProducao.h"
#include "UFMPesquisaBasica.h"
#include "UFMPesquisaProjeto.h"
#include "UPesquisa.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Funcoes.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridColumn.h"
#include "grid/GridFooter.h"
#include "grid/GridNavigator.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>

using mv::data::DataSet;
using mv::data::FieldType;

namespace {

// First item of both filter combos; at index 0 it means no filter.
const QString kTodos = QStringLiteral("Todos");

// Date box whose minimum date is its empty state, shown as a blank special text; DataVazia tests
// for it, and each box starts empty.
QDateEdit* editorData(QWidget* pai, const char* nome)
{
    auto* e = new QDateEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // the lowest date is the empty state, shown blank
    e->setMinimumDate(QDate(1899, 12, 30));
    e->setSpecialValueText(QStringLiteral(" "));
    e->setDate(e->minimumDate());
    return e;
}

// Read-only grid over ds with the add/delete, save and cancel buttons switched off. The switches
// and the data source are set before grade->loaded(), since the view reads its switches and builds
// buttons and menus only then; `vista` receives the view.
TMvGrid* gradeSomenteLeitura(mv::LayoutGroup* pagina, const char* nome, DataSet* ds, TMvGridDBTableView*& vista)
{
    auto* grade = new TMvGrid(pagina);
    grade->setObjectName(QString::fromLatin1(nome));
    vista = grade->addTableView();
    vista->setObjectName(QString::fromLatin1(nome) + QStringLiteral("DBTableView"));
    vista->SetReadOnly(true);
    THabilitarBotoes botoes;
    botoes.AdicionarExcluir = false;
    botoes.Gravar = false;
    botoes.Cancelar = false;
    vista->SetHabilitarBotoes(botoes);
    vista->setDataSource(new mv::data::DataSource(ds, grade));
    grade->loaded();
    vista->navigator()->setImages(mv::ImageList::application16());
    pagina->addWidget(grade, 1);
    return grade;
}

// Looks captions up by the upper-cased field name, so the table's keys must be upper case; columns
// missing from it, or with an empty text, keep their caption.
void legendas(TMvGridDBTableView& vista, const QHash<QString, QString>& texto)
{
    for (mv::GridColumn* c : vista.columns())
        if (const QString t = texto.value(c->fieldName().toUpper()); !t.isEmpty())
            c->setCaption(t);
}

} // namespace

TDashboardHorasFatos::TDashboardHorasFatos(TFMDashboardProducao& pJanela) : QObject(&pJanela), w(pJanela)
{
    setObjectName(QStringLiteral("HorasFatos"));
    // Plain query datasets on the window's dspPesquisa provider; their SQL is set here or at each
    // load.
    auto consulta = [this](const char* nome) {
        auto* ds = new DataSet(&w);
        ds->setObjectName(QString::fromLatin1(nome));
        ds->setProvider(std::shared_ptr<mv::data::Provider>(w.dspPesquisa->provider(QStringLiteral("dspPesquisa"))));
        return ds;
    };
    cdsFatosRelevantes = consulta("cdsFatosRelevantes");
    cdsMaquinasPesquisa = consulta("cdsMaquinasPesquisa");
    cdsMaquinasPesquisa->setCommandText(dashboard::SqlMaquinasFatos());

    // Client datasets on the dashboard's remote server, each named with its provider, table and
    // the key passed to setNomeCampoInc.
    auto cliente = [this](const char* nome, const char* provedor, const char* tabela, const char* chave) {
        auto* ds = new TMvClientDataSet(&w);
        ds->setObjectName(QString::fromLatin1(nome));
        ds->setRemoteServer(w.dspDashboardProducao);
        ds->setProviderName(QString::fromLatin1(provedor));
        ds->setNomeTabela(QString::fromLatin1(tabela));
        ds->setNomeCampoInc(QString::fromLatin1(chave));
        return ds;
    };
    cdsHorasTrabalhadas = cliente("cdsHorasTrabalhadas", "dspHorasTrabalhadas", "TCTRL_PH", "CODIGO");
    // Formatting is attached after each open, when the fields exist to take it.
    cdsHorasTrabalhadas->events.afterOpen = [this](DataSet& ds) { FormatarHoras(ds); };
    // The window keeps the same dataset.
    w.cdsHorasTrabalhadas = cdsHorasTrabalhadas;
    cdsFuncionarioPesquisa = cliente("cdsFuncionarioPesquisa", "dspFuncionarioPesquisa", "TFUNCION", "CODIGO");
    cdsFuncionarioPesquisa->setCommandText(QStringLiteral("SELECT * FROM TFUNCION"));
    cdsPesquisaServico = cliente("cdsPesquisaServico", "dspPesquisaServico", "TOS", "CODIGO");
    cdsPesquisaServico->setCommandText(QStringLiteral("select * from TOS"));
    cdsPesquisaServicoEtapa = cliente("cdsPesquisaServicoEtapa", "dspPesquisaServicoEtapa", "TOS_AUX", "CODIGO");
    cdsPesquisaServicoEtapa->setCommandText(QStringLiteral("SELECT * FROM TOS_AUX"));
    cdsPesquisaServicoProcesso = cliente("cdsPesquisaServicoProcesso", "dspPesquisaServicoProcesso", "TPRO_PRO", "AUT_");
    cdsPesquisaServicoProcesso->setCommandText(QStringLiteral("SELECT * FROM TPRO_PRO"));

    // Needs the window's groups grpFatosRelevantes and grpHorasTrabalhadas to exist when this
    // object is built.
    CriarFatos(w.findChild<mv::LayoutGroup*>(QStringLiteral("grpFatosRelevantes")));
    CriarHoras(w.findChild<mv::LayoutGroup*>(QStringLiteral("grpHorasTrabalhadas")));
}

// Facts page: a search bar with a refresh button, a date filter of mode plus date, a machine
// combo, then the read-only grid.
void TDashboardHorasFatos::CriarFatos(mv::LayoutGroup* pPagina)
{
    mv::LayoutGroup* pesquisa = pPagina->addGroup(mv::LayoutGroup::Direction::Horizontal, QStringLiteral("Pesquisa"),
                                                  QStringLiteral("grpPesquisaFatos"));
    auto* atualizar = new QPushButton(pesquisa);
    atualizar->setObjectName(QStringLiteral("btAtualizarFatos"));
    atualizar->setText(w.actAtualizar->text());
    atualizar->setIcon(w.actAtualizar->icon());
    // The button only triggers the window's actAtualizar, so both pages refresh through the same
    // action.
    connect(atualizar, &QPushButton::clicked, w.actAtualizar, &QAction::trigger);
    pesquisa->addWidget(atualizar);
    mv::LayoutGroup* porData = pesquisa->addGroup(mv::LayoutGroup::Direction::Horizontal, QStringLiteral("Filtro por data"),
                                                  QStringLiteral("grpFiltroData"));
    cbFiltroData = new QComboBox(porData);
    cbFiltroData->setObjectName(QStringLiteral("cbFiltroData"));
    // Order matters: the index is the filter mode passed to SqlFatosRelevantes and compared with
    // dashboard::fdTodos.
    cbFiltroData->addItems({kTodos, QStringLiteral("Maior que "), QStringLiteral("Menor que "), QStringLiteral("No dia ")});
    porData->addItem(QStringLiteral("Filtrar"), cbFiltroData, QStringLiteral("cbFiltroDataItem"));
    // A new mode enables or empties the date at once.
    mv::connectGuarded(cbFiltroData, &QComboBox::activated, this, [this] { cbFiltroDataClick(); });
    dtEdtFatosRelevantes = editorData(porData, "dtEdtFatosRelevantes");
    porData->addItem(QString(), dtEdtFatosRelevantes, QStringLiteral("dtEdtFatosRelevantesItem"));
    mv::LayoutGroup* porMaquina = pesquisa->addGroup(mv::LayoutGroup::Direction::Horizontal, QStringLiteral("Filtro por máquina"),
                                                     QStringLiteral("grpFiltroMaquina"));
    cbMaquinasFatos = new QComboBox(porMaquina);
    cbMaquinasFatos->setObjectName(QStringLiteral("cbMaquinasFatos"));
    cbMaquinasFatos->addItem(kTodos);
    porMaquina->addItem(QString(), cbMaquinasFatos, QStringLiteral("cbMaquinasFatosItem"));
    pesquisa->addStretch();

    grdFatosRelevantes = gradeSomenteLeitura(pPagina, "grdFatosRelevantes", cdsFatosRelevantes, grdFatosRelevantesDBTableView);
    // Captions are set again after every activation, once the columns for the dataset's fields
    // exist.
    grdFatosRelevantesDBTableView->DataController()->OnAfterAutoCreateColumns = [this](QObject*) {
        legendas(*grdFatosRelevantesDBTableView,
                 {{QStringLiteral("AREA"), QStringLiteral("Area")}, {QStringLiteral("COD_MAQUINA"), QStringLiteral("Código Máquina")},
                  {QStringLiteral("NOME_MAQUINA"), QStringLiteral("Nome Máquina")}, {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição")},
                  {QStringLiteral("GRAVIDADE"), QStringLiteral("Gravidade")}, {QStringLiteral("DATA_HORA"), QStringLiteral("Data/Hora")},
                  {QStringLiteral("CONTROLE1"), QStringLiteral("Controle 1")}, {QStringLiteral("CONTROLE2"), QStringLiteral("Controle 2")},
                  {QStringLiteral("CONTROLE3"), QStringLiteral("Controle 3")}, {QStringLiteral("CONTROLE4"), QStringLiteral("Controle 4")}});
    };
}

// Hours page: refresh button, start and end dates, employee and service boxes bound to their
// search datasets, then the grid with a custom button and a footer sum.
void TDashboardHorasFatos::CriarHoras(mv::LayoutGroup* pPagina)
{
    mv::LayoutGroup* pesquisa = pPagina->addGroup(mv::LayoutGroup::Direction::Horizontal, QStringLiteral("Pesquisa"),
                                                  QStringLiteral("grpPesquisaHoras"));
    auto* atualizar = new QPushButton(pesquisa);
    atualizar->setObjectName(QStringLiteral("btAtualizarHoras"));
    atualizar->setText(w.actAtualizar->text());
    atualizar->setIcon(w.actAtualizar->icon());
    connect(atualizar, &QPushButton::clicked, w.actAtualizar, &QAction::trigger);
    pesquisa->addWidget(atualizar);
    // Both dates start empty until PrepararDatas sets the default range.
    edtDataInicialHorasTrabalhadas = editorData(pesquisa, "edtDataInicialHorasTrabalhadas");
    pesquisa->addItem(QStringLiteral("Data Inicial"), edtDataInicialHorasTrabalhadas, QStringLiteral("edtDataInicialHorasTrabalhadasItem"));
    edtDataFinalHorasTrabalhadas = editorData(pesquisa, "edtDataFinalHorasTrabalhadas");
    pesquisa->addItem(QStringLiteral("Data final"), edtDataFinalHorasTrabalhadas, QStringLiteral("edtDataFinalHorasTrabalhadasItem"));
    // Shows NOME of cdsFuncionarioPesquisa's current row; its button runs the search that moves
    // that row.
    edtFuncionario = new mv::DBButtonEdit(pesquisa);
    edtFuncionario->setObjectName(QStringLiteral("edtFuncionario"));
    edtFuncionario->setDataSource(new mv::data::DataSource(cdsFuncionarioPesquisa, edtFuncionario));
    edtFuncionario->setDataField(QStringLiteral("NOME"));
    mv::connectGuarded(edtFuncionario, &mv::DBButtonEdit::buttonClicked, this, [this] { PesquisarFuncionario(); });
    pesquisa->addItem(QStringLiteral("Funcionarios"), edtFuncionario, QStringLiteral("edtFuncionarioItem"));
    edtServico = new mv::DBButtonEdit(pesquisa);
    edtServico->setObjectName(QStringLiteral("edtServico"));
    edtServico->setDataSource(new mv::data::DataSource(cdsPesquisaServico, edtServico));
    edtServico->setDataField(QStringLiteral("TITULO"));
    mv::connectGuarded(edtServico, &mv::DBButtonEdit::buttonClicked, this, [this] { PesquisarServico(); });
    pesquisa->addItem(QStringLiteral("Serviços"), edtServico, QStringLiteral("edtServicoItem"));
    pesquisa->addStretch();

    gridHorasTrabalhadas = gradeSomenteLeitura(pPagina, "gridHorasTrabalhadas", cdsHorasTrabalhadas, gridHorasTrabalhadasDBTableView);
    // Its caption is what the click handler below matches, so the two strings must stay equal.
    gridHorasTrabalhadasDBTableView->navigator()->addCustomButton(QStringLiteral("Ir para Serviços"), 40);
    gridHorasTrabalhadasDBTableView->OnClickButtonsEvent = [this](QObject*, const QString& texto, bool& feito) {
        if (texto == QStringLiteral("Ir para Serviços")) {
            // Setting feito skips the grid's standard handling; other captions fall through to it.
            feito = true;
            w.IrParaServico_HorasTrabalhadas();
        }
    };
    gridHorasTrabalhadasFooter = new mv::GridFooter(gridHorasTrabalhadasDBTableView);
    // Sums the decimal hours, since TOTAL_HS is displayed as time text by FormatarHoras.
    gridHorasTrabalhadasFooter->addSum(QStringLiteral("TOTAL_HS_DECIMAL"));
    gridHorasTrabalhadasDBTableView->DataController()->OnAfterAutoCreateColumns = [this](QObject*) {
        legendas(*gridHorasTrabalhadasDBTableView,
                 {{QStringLiteral("CODIGO"), QStringLiteral("Código")}, {QStringLiteral("COD_BARR"), QStringLiteral("Cód. Processo")},
                  {QStringLiteral("COD_OS"), QStringLiteral("Cód Serviço")}, {QStringLiteral("TITULO"), QStringLiteral("Titulo OS")},
                  {QStringLiteral("COD_OS_COMPLETO"), QStringLiteral("Cód OS Completo")},
                  {QStringLiteral("SUBTITULO"), QStringLiteral("Descrição OS")}, {QStringLiteral("N_DESENHO"), QStringLiteral("Nº Desenho")},
                  {QStringLiteral("POSICAO_DESENHO"), QStringLiteral("Posição Desenho")},
                  {QStringLiteral("TP_MAQUINA"), QStringLiteral("Grupo de recurso")}, {QStringLiteral("MAQUINA"), QStringLiteral("Recurso")},
                  {QStringLiteral("FUNCIONARIO"), QStringLiteral("Funcionário")},
                  {QStringLiteral("DATAINICIAL"), QStringLiteral("Data inicio")}, {QStringLiteral("DATAFINAL"), QStringLiteral("Data final")},
                  {QStringLiteral("TOTAL_HS"), QStringLiteral("Total de Horas (Horas)")},
                  {QStringLiteral("TOTAL_HS_DECIMAL"), QStringLiteral("Total de Horas (Decimal)")},
                  {QStringLiteral("MOTIVO_PARADA"), QStringLiteral("Motivo Parada")}});
    };
}

// Changes only display text, and only of the fields the open found: hours as time text, the stop
// reason as Sim or Não.
void TDashboardHorasFatos::FormatarHoras(DataSet& pDataSet)
{
    if (mv::data::Field* f = pDataSet.findField(u"TOTAL_HS"))
        f->onGetText = [](mv::data::Field& campo, QString& texto, bool) {
            // rounded to the millisecond, then cut: 2.05 h is 02:03:00; a null stays empty
            texto = campo.isNull() ? QString() : HorasParaHoraTexto(campo.asFloat());
        };
    if (mv::data::Field* f = pDataSet.findField(u"MOTIVO_PARADA"))
        f->onGetText = [](mv::data::Field& campo, QString& texto, bool exibir) {
            // Only for display; any value other than 1 reads Não, and a null leaves the text as it
            // came.
            if (exibir && !campo.isNull())
                texto = campo.asInteger() == 1 ? QStringLiteral("Sim") : QStringLiteral("Não");
        };
}

bool TDashboardHorasFatos::DataVazia(const QDateEdit& pEditor)
{
    // True while the box holds its minimum date, the blank state editorData sets up.
    return pEditor.date() == pEditor.minimumDate();
}

void TDashboardHorasFatos::PrepararDatas()
{
    // the search boxes work on open datasets: opened without rows until a search fills them
    for (TMvClientDataSet* ds : {cdsFuncionarioPesquisa, cdsPesquisaServico})
        if (!ds->active())
            ds->OpenEmpty();
    // Default range is the 30 days up to today by the dashboard's clock: today 31/01 starts at
    // 01/01.
    const QDate hoje = dashboard::Agora().date();
    edtDataInicialHorasTrabalhadas->setDate(hoje.addDays(-30));
    edtDataFinalHorasTrabalhadas->setDate(hoje);
}

void TDashboardHorasFatos::PrepararEventos()
{
    // Brings the date editor in line with the combo's starting mode.
    cbFiltroDataClick();
}

void TDashboardHorasFatos::cbFiltroDataClick()
{
    // Any index up to dashboard::fdTodos counts as no date filter; the date is then disabled and
    // emptied, so DataVazia reports it empty.
    const bool todos = cbFiltroData->currentIndex() <= dashboard::fdTodos;
    dtEdtFatosRelevantes->setEnabled(!todos);
    if (todos)
        dtEdtFatosRelevantes->setDate(dtEdtFatosRelevantes->minimumDate());
}

void TDashboardHorasFatos::CarregarComboMaquinasFatos()
{
    // One-shot query: opened, read into the names, closed again.
    DataSet& ds = *cdsMaquinasPesquisa;
    ds.open();
    QStringList nomes{kTodos};
    for (ds.first(); !ds.eof(); ds.next())
        nomes << ds.fieldByName(u"NOME").asString();
    ds.close();
    const QSignalBlocker bloqueio(cbMaquinasFatos);
    cbMaquinasFatos->clear();
    cbMaquinasFatos->addItems(nomes);
    cbMaquinasFatos->setCurrentIndex(0);
}

void TDashboardHorasFatos::CarregarLista_FatosRelevantes()
{
    // Handed to the window's ExecutarLoader together with this error text.
    w.ExecutarLoader(QStringLiteral("Erro carregar dados da listagem de Fatos Relevantes.\r"), [this] {
        const int filtro = DataVazia(*dtEdtFatosRelevantes) ? int(dashboard::fdTodos) : cbFiltroData->currentIndex();
        const bool porMaquina = w.grpListagens->itemIndex() == TFMDashboardProducao::tabFatosRelevantes
            && !cbMaquinasFatos->currentText().isEmpty() && cbMaquinasFatos->currentIndex() > 0;
        DataSet& ds = *cdsFatosRelevantes;
        ds.close();
        // Cleared first so a filter dropped since the last load leaves no stale parameter.
        ds.params().clear();
        if (filtro > dashboard::fdTodos) {
            mv::data::Param& p = ds.paramByName(QStringLiteral("DATA"));
            p.type = FieldType::Date;
            p.value = dtEdtFatosRelevantes->date();
        }
        if (porMaquina) {
            mv::data::Param& p = ds.paramByName(QStringLiteral("NOME_MAQUINA"));
            p.type = FieldType::String;
            p.value = cbMaquinasFatos->currentText();
        }
        // The SQL is built from the same two choices as the parameters above; mode 2 with a
        // machine chosen sets both DATA and NOME_MAQUINA.
        w.AbrirConsulta(ds, dashboard::SqlFatosRelevantes(filtro, porMaquina));
    });
}

void TDashboardHorasFatos::CarregaHorasTrabalhadas()
{
    // No open search dataset or no row means no employee filter.
    const QString funcionario = cdsFuncionarioPesquisa->active() && !cdsFuncionarioPesquisa->isEmpty()
        ? cdsFuncionarioPesquisa->fieldByName(u"NOME").asString() : QString();
    TMvClientDataSet& ds = *cdsHorasTrabalhadas;
    ds.close();
    ds.params().clear();
    const bool porFuncionario = !funcionario.isEmpty();
    if (porFuncionario) {
        mv::data::Param& p = ds.paramByName(QStringLiteral("FUNCIONARIO"));
        p.type = FieldType::String;
        p.value = funcionario;
    }
    const bool porServico = cdsPesquisaServico->active() && !cdsPesquisaServico->isEmpty()
        && !cdsPesquisaServico->fieldByName(u"TITULO").asString().isEmpty();
    if (porServico) {
        mv::data::Param& p = ds.paramByName(QStringLiteral("COD_OS"));
        p.type = FieldType::Integer;
        p.value = cdsPesquisaServico->fieldByName(u"CODIGO").asInteger();
    }
    // Both dates always reach the SQL builder; an empty box gives its minimum date.
    ds.setCommandText(dashboard::SqlHorasTrabalhadas(edtDataInicialHorasTrabalhadas->date(), edtDataFinalHorasTrabalhadas->date(),
                                                     porFuncionario, porServico));
    // Opening runs afterOpen, so the hour and stop-reason texts are set again.
    ds.open();
}

void TDashboardHorasFatos::PesquisarFuncionario()
{
    // A cancelled search changes nothing.
    if (!TFMPesquisaBasica::ExecutaPesquisaSemCampoCodigo(&w, cdsFuncionarioPesquisa, QStringLiteral("NOME"), QString(),
                                                          QStringLiteral("Funcionarios"), QString(), false))
        return;
    // the bound box shows the chosen name; the row is never posted
    if (!mv::data::isEditing(cdsFuncionarioPesquisa->state()))
        cdsFuncionarioPesquisa->edit();
    // Assigning NOME its own value puts a change on the row without altering the name.
    cdsFuncionarioPesquisa->fieldByName(u"NOME").setValue(cdsFuncionarioPesquisa->fieldByName(u"NOME").value());
}

// Project search with three tabs, services, stages and processes, each on its own dataset and the
// window's search provider; pCfg presets the dialog, which then runs modally.
void TDashboardHorasFatos::PesquisarServicoCfg(const TCfgPesquisa& pCfg)
{
    // the searches read the fields of their datasets, open without rows until they search
    for (TMvClientDataSet* ds : {cdsPesquisaServico, cdsPesquisaServicoEtapa, cdsPesquisaServicoProcesso})
        if (!ds->active())
            ds->OpenEmpty();
    // the code column hidden and used as the code, on every tab
    auto servicos = std::make_shared<TPesquisa>(cdsPesquisaServico, CamposPesquisaServico, false, true, w.dspPesquisa);
    auto etapas = std::make_shared<TPesquisa>(
        cdsPesquisaServicoEtapa, QStringLiteral("COD_OS, SUBTITULO,N_DESENHO,POSICAO_DESENHO,REVISAO_DESENHO,QTDE_PECAS"), false, true,
        w.dspPesquisa);
    auto processos = std::make_shared<TPesquisa>(cdsPesquisaServicoProcesso, QStringLiteral("COD_OS,COD_TP_SERVICO,COD_MAQUINA"),
                                                 false, true, w.dspPesquisa);
    // Deleted by the unique_ptr when exec returns.
    std::unique_ptr<TFMPesquisaProjeto> dialogo(
        mv::createForm<TFMPesquisaProjeto>(&w, servicos, etapas, processos, QStringLiteral("Dashboard")));
    dialogo->ConfiguraPesquisa(pCfg);
    dialogo->exec();
}

void TDashboardHorasFatos::PesquisarServico()
{
    // The dialog with a default configuration.
    PesquisarServicoCfg(TCfgPesquisa{});
}
