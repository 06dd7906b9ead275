/*
 * Edits one Pallix configuration record (TCFG_PALLIX): its name, description, layout settings and
 * "Linha 3" of the task, built from three prefix and field pairs, plus two detail lists of Pallixs
 * and machines. Each detail list is filled from a read-only list of available rows: TOrdemMarcas
 * records the codes the user marks, in the order they were marked, and the ">" actions append one
 * detail row per marked code. The "<" actions delete the detail row under the cursor. All four
 * actions work only while the record is being edited. afterConstruction must run after the
 * constructor, because it opens the available lists, fills the field list and hooks the mark
 * trackers onto grids that the constructor creates.
 */
#include "UFMConfiguracoesPallix.h"

#include "DBCheckBox.h"
#include "DBLookupComboBox.h"
#include "DBMemo.h"
#include "DBSpinEdit.h"
#include "DataSet.h"
#include "Field.h"
#include "Guard.h"
#include "LayoutControl.h"
#include "Zarvik.Melvane.Cadastro.h"
#include "Zarvik.Melvane.Grid.h"

#include <QAction>
#include <QAbstractItemModel>
#include <algorithm>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QTableView>
#include <QToolButton>

using mv::data::FieldType;

namespace {

// Key and label pairs that afterConstruction copies into mtbCampoAdc. The three "Campo" combo
// boxes store the key in TAREFA_CAMPO_01 to 03 and show the label.
const std::pair<const char*, const char*> kCamposTarefa[] = {
    {"COD_EMPRESA", "Cód. Empresa"}, {"COD_OS", "OS Código"},         {"ITEM_NOME", "OS Título"},
    {"SUBTITULO", "OS Subtítulo"},   {"DESENHO", "OS Desenho"},       {"COD_OPERACAO", "OP Código"},
    {"TIPO_SERVICO", "Tipo Serviço"}, {"CLIENTE_NOME", "Nome Cliente"}, {"ORCAMENTO_NUMERO", "Orçamento"},
};

// A list to pick from: read-only, several rows marked at once, no add or delete of its own.
TMvGrid* gradeDisponiveis(mv::data::DataSource* fonte, const QString& nome, const QList<TColunaDetalhe>& colunas)
{
    TMvGrid* g = CriarGradeDetalhe(fonte, nome, colunas);
    TMvGridDBTableView* v = g->activeTableView();
    v->HabilitarBotoes().AdicionarExcluir = false;
    v->SetReadOnly(true);
    v->setMultiSelect(true);
    return g;
}

// Built the same way as an available list, so the selected list is also read-only and gets its
// rows only through the ">" and "<" actions.
TMvGrid* gradeSelecionados(mv::data::DataSource* fonte, const QString& nome, const QList<TColunaDetalhe>& colunas)
{
    TMvGrid* g = gradeDisponiveis(fonte, nome, colunas);
    g->activeTableView()->setMultiSelect(true);
    return g;
}

// Because the action is the button's default action, the button follows the action's enabled state
// as AtualizarEstadoAcoes sets it.
QToolButton* botao(QAction* acao, const QString& nome)
{
    auto* b = new QToolButton;
    b->setObjectName(nome);
    b->setDefaultAction(acao);
    b->setMinimumWidth(40);
    return b;
}

} // namespace

// The codes of a picking grid's marked rows in the order they were marked (the selection model
// only knows the view's order); a new set of rows forgets them.
class TOrdemMarcas : public QObject {
public:
    // The view's selection model and model must already exist here, so this is built in
    // afterConstruction. A model reset, such as a reload of the available list, drops the
    // remembered order.
    TOrdemMarcas(TMvGridDBTableView* view, QObject* parent) : QObject(parent), m_view(view)
    {
        QTableView* t = view->tableView();
        connect(t->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { mv::runGuarded([this] { mudou(); }); });
        connect(t->model(), &QAbstractItemModel::modelReset, this, [this] { m_codigos.clear(); });
    }

    const QList<int>& codigos() const { return m_codigos; }
    // Clearing the selection fires selectionChanged and so mudou. The explicit clear also empties
    // the list when nothing was selected and no signal is sent.
    void limpar()
    {
        m_view->tableView()->selectionModel()->clearSelection();
        m_codigos.clear();
    }

private:
    // Maps the view row to its data row first, so sorting or filtering in the view does not pick
    // the wrong record. An empty or non-numeric CODIGO becomes 0, and the add methods skip it.
    int codigoDaLinha(int linha) const
    {
        return m_view->valueAt(m_view->dataRowOfViewRow(linha), QStringLiteral("CODIGO")).toInt();
    }
    // Compared with what is marked now: a cell or a whole row marks its row.
    void mudou()
    {
        // selectedIndexes has one entry per marked cell, so each row is kept only once.
        QList<int> linhas;
        for (const QModelIndex& i : m_view->tableView()->selectionModel()->selectedIndexes())
            if (!linhas.contains(i.row()))
                linhas << i.row();
        // Codes marked in one step, such as a shift-click range, enter in view order. Example:
        // with [5] remembered, marking rows whose codes are 3 and 8 at once gives [5,3,8].
        // Unmarking 5 then leaves [3,8].
        std::sort(linhas.begin(), linhas.end());
        QList<int> agora;
        for (int linha : linhas)
            agora << codigoDaLinha(linha);
        // Codes no longer marked are dropped. Codes still marked keep their place, and new codes
        // go to the end.
        m_codigos.removeIf([&](int c) { return !agora.contains(c); });
        for (int codigo : agora)
            if (!m_codigos.contains(codigo))
                m_codigos << codigo;
    }

    TMvGridDBTableView* m_view;
    QList<int> m_codigos;
};

TFMConfiguracoesPallix::TFMConfiguracoesPallix(QWidget* AOwner) : TFMDBMdiChild(AOwner)
{
    setObjectName(QStringLiteral("FMConfiguracoesPallix"));
    setWindowTitle(QStringLiteral("Configuração Pallix"));
    resize(995, 675);
    // The main record is TCFG_PALLIX. The two detail datasets below hold its Pallixs and machines,
    // and the two lookup datasets list what can be added.
    DeclararCadastro(*this, QStringLiteral("TSMPallix"), QStringLiteral("TCFG_PALLIX"), QStringLiteral("select * from TCFG_PALLIX"));
    DeclararCampo(*cdsCadastro, QStringLiteral("NOME"), FieldType::String, QStringLiteral("Nome"), 150);
    setMenssagemExcluir(MensagemExcluirPadrao);

    cdsPallixMaquinas = DeclararDetalhe(*this, QStringLiteral("cdsPallixMaquinas"), QStringLiteral("qryPallixMaquinas"),
                                        QStringLiteral("TCFG_PALLIX_MAQUINAS"));
    // Kept in SEQUENCIA order so that last() in AdicionarMaquinas reaches the highest sequence.
    cdsPallixMaquinas->setIndexFieldNames(QStringLiteral("SEQUENCIA"));
    cdsPallixPallixs = DeclararDetalhe(*this, QStringLiteral("cdsPallixPallixs"), QStringLiteral("qryPallixPallixs"),
                                       QStringLiteral("TCFG_PALLIX_PALLIXS"));
    cdsPallixDisp = DeclararPesquisa(*this, QStringLiteral("cdsPallixDisp"), QStringLiteral("dspPallixDisp"), QString(),
                                     QStringLiteral("TPALLIX"));
    cdsMaquinaDisp = DeclararPesquisa(*this, QStringLiteral("cdsMaquinaDisp"), QStringLiteral("dspMaquinaDisp"), QString(),
                                      QStringLiteral("TMAQUINA"));
    auto* dscPallixMaquinas = new mv::data::DataSource(cdsPallixMaquinas, this);
    auto* dscPallixPallixs = new mv::data::DataSource(cdsPallixPallixs, this);
    auto* dscPallixDisp = new mv::data::DataSource(cdsPallixDisp, this);
    auto* dscMaquinaDisp = new mv::data::DataSource(cdsMaquinaDisp, this);

    // In-memory list behind the three "Campo" combo boxes. Only the fields are created here;
    // afterConstruction adds the rows.
    mtbCampoAdc = new mv::data::DataSet(this);
    mtbCampoAdc->setObjectName(QStringLiteral("mtbCampoAdc"));
    mtbCampoAdc->addField(QStringLiteral("KEY"), FieldType::String, 150);
    mtbCampoAdc->addField(QStringLiteral("NAME"), FieldType::String, 150);
    auto* dscCampoAdc = new mv::data::DataSource(mtbCampoAdc, this);

    // The "<" actions remove from the selected list, and the ">" actions add what is marked in the
    // available list.
    acnPallixRight = CriarAcao(QStringLiteral("acnPallixRight"), QStringLiteral(">"), -1, {}, QString(), [this] { AdicionarDispositivos(); });
    acnPallixLeft = CriarAcao(QStringLiteral("acnPallixLeft"), QStringLiteral("<"), -1, {}, QString(),
                              [this] { RemoverDaLista(*cdsPallixPallixs); });
    acnMaquinaRight = CriarAcao(QStringLiteral("acnMaquinaRight"), QStringLiteral(">"), -1, {}, QString(), [this] { AdicionarMaquinas(); });
    acnMaquinaLeft = CriarAcao(QStringLiteral("acnMaquinaLeft"), QStringLiteral("<"), -1, {}, QString(),
                               [this] { RemoverDaLista(*cdsPallixMaquinas); });

    mv::LayoutGroup* dados = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Vertical, QString(), QStringLiteral("grpDados"));
    AdicionarCodigo(dados, dscCadastro);
    edtNome = AdicionarEditor<mv::DBEdit>(dados, dscCadastro, QStringLiteral("NOME"), QStringLiteral("Nome"), QStringLiteral("edtNome"));
    auto* descricao = AdicionarEditor<mv::DBMemo>(dados, dscCadastro, QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"),
                                                  QStringLiteral("mmDescricao"));
    descricao->setMaximumHeight(60);

    mv::LayoutGroup* abas = LayoutControlGroup_Root->addGroup(mv::LayoutGroup::Direction::Tabbed, QString(), QStringLiteral("grpAbas"));
    // Builds one tab: the available grid, a column with the two buttons centred between stretches,
    // then the selected grid.
    const auto listas = [&](const QString& aba, const QString& nome, TMvGrid* disponiveis, const QString& tituloDisp,
                            QAction* direita, QAction* esquerda, TMvGrid* selecionados, const QString& tituloSel) {
        mv::LayoutGroup* g = abas->addGroup(mv::LayoutGroup::Direction::Horizontal, aba, QStringLiteral("grp") + nome);
        AdicionarGrade(g, tituloDisp, disponiveis, QStringLiteral("lyi") + disponiveis->objectName());
        mv::LayoutGroup* botoes = g->addGroup(mv::LayoutGroup::Direction::Vertical, QString(), QStringLiteral("grpBotoes") + nome);
        botoes->addStretch();
        // The button name is the action name without its first three characters, so acnPallixRight
        // gives btnPallixRight.
        botoes->addWidget(botao(direita, QStringLiteral("btn") + direita->objectName().mid(3)));
        botoes->addWidget(botao(esquerda, QStringLiteral("btn") + esquerda->objectName().mid(3)));
        botoes->addStretch();
        AdicionarGrade(g, tituloSel, selecionados, QStringLiteral("lyi") + selecionados->objectName());
    };
    grdPallixDisp = gradeDisponiveis(dscPallixDisp, QStringLiteral("grdPallixDisp"),
                                     {{QStringLiteral("CODIGO"), QStringLiteral("Código"), 80, false},
                                      {QStringLiteral("IDENTIFICACAO"), QStringLiteral("Identificação"), 260, false}});
    grdPallixSelecionados = gradeSelecionados(dscPallixPallixs, QStringLiteral("grdPallixSelecionados"),
                                              {{QStringLiteral("COD_PALLIX"), QStringLiteral("Código"), 80, false},
                                               {QStringLiteral("ID_PALLIX"), QStringLiteral("Identificação"), 260, false}});
    listas(QStringLiteral("Aplicar configurações aos seguintes Pallixs"), QStringLiteral("Pallixs"), grdPallixDisp,
           QStringLiteral("Pallixs Disponíveis "), acnPallixRight, acnPallixLeft, grdPallixSelecionados,
           QStringLiteral("Pallixs Selecionados "));
    grdMaquinaDisp = gradeDisponiveis(dscMaquinaDisp, QStringLiteral("grdMaquinaDisp"),
                                      {{QStringLiteral("CODIGO"), QStringLiteral("Código"), 80, false},
                                       {QStringLiteral("NOME"), QStringLiteral("Máquina"), 260, false}});
    grdMaquinaSelecionadas = gradeSelecionados(dscPallixMaquinas, QStringLiteral("grdMaquinaSelecionadas"),
                                               {{QStringLiteral("COD_MAQUINA"), QStringLiteral("Código"), 80, false},
                                                {QStringLiteral("NOME_MAQUINA"), QStringLiteral("Máquina"), 260, false}});
    listas(QStringLiteral("Máquinas que serão exibidas nas configurações "), QStringLiteral("Maquinas"), grdMaquinaDisp,
           QStringLiteral("Máquinas Disponíveis "), acnMaquinaRight, acnMaquinaLeft, grdMaquinaSelecionadas,
           QStringLiteral("Máquinas Selecionadas"));

    mv::LayoutGroup* layout = abas->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Layout"), QStringLiteral("grpLayout"));
    AdicionarEditor<mv::DBSpinEdit>(layout, dscCadastro, QStringLiteral("QTDE_HORAS"), QStringLiteral("Qtde. Horas Programadas"),
                                    QStringLiteral("edtQtdeHoras"));
    AdicionarEditor<mv::DBSpinEdit>(layout, dscCadastro, QStringLiteral("QTDE_MAQUINAS_PAGINA"), QStringLiteral("Nº de máquinas por página"),
                                    QStringLiteral("edtQtdeMaquinasPagina"));
    auto* paginacao = AdicionarEditor<mv::DBCheckBox>(layout, dscCadastro, QStringLiteral("PAG_AUTOMATICA"),
                                                      QStringLiteral("Habilitar paginação automática"), QStringLiteral("chkPagAutomatica"));
    // The column stores 1 and 0 rather than a boolean.
    paginacao->setValueChecked(1);
    paginacao->setValueUnchecked(0);
    AdicionarEditor<mv::DBSpinEdit>(layout, dscCadastro, QStringLiteral("QTDE_HORAS_HISTORICO"), QStringLiteral("Qtde. Horas Histórico"),
                                    QStringLiteral("edtQtdeHorasHistorico"));
    edtPaginacaoSec = AdicionarEditor<mv::DBSpinEdit>(layout, dscCadastro, QStringLiteral("PAGINACAO_SEC"),
                                                      QStringLiteral("Prog. de fábrica (Paginação em sec.)"), QStringLiteral("edtPaginacaoSec"));
    // Between 10 seconds and 86400 seconds, which is one day.
    edtPaginacaoSec->setMinimum(10);
    edtPaginacaoSec->setMaximum(86400);
    AdicionarEditor<mv::DBEdit>(layout, dscCadastro, QStringLiteral("FONTE_PROGRAMACAO"), QStringLiteral("Proporção de fonte"),
                                QStringLiteral("edtFonteProgramacao"));
    mv::LayoutGroup* linha3 = layout->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Composição da \"Linha 3\" da tarefa"),
                                               QStringLiteral("grpLinha3"));
    for (int i = 0; i < 3; ++i) {
        // Two-digit number for the column names: i = 0 gives "01", so the columns are
        // TAREFA_CAMPO_01_PREFIXO and TAREFA_CAMPO_01. The object names use the number without
        // padding.
        const QString n = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        mv::LayoutGroup* par = linha3->addGroup(mv::LayoutGroup::Direction::Horizontal, QString(), QStringLiteral("grpCampo%1").arg(i + 1));
        AdicionarEditor<mv::DBEdit>(par, dscCadastro, QStringLiteral("TAREFA_CAMPO_%1_PREFIXO").arg(n), QStringLiteral("Prefixo :"),
                                    QStringLiteral("edtPrefixo%1").arg(i + 1));
        cbCampo[i] = AdicionarEditor<mv::DBLookupComboBox>(par, dscCadastro, QStringLiteral("TAREFA_CAMPO_%1").arg(n),
                                                            QStringLiteral("Campo %1:").arg(i + 1), QStringLiteral("cbCampo%1").arg(i + 1));
        cbCampo[i]->setListSource(dscCampoAdc);
        cbCampo[i]->setKeyField(QStringLiteral("KEY"));
        cbCampo[i]->setListFields(QStringLiteral("NAME"));
    }
    layout->addStretch();
}

void TFMConfiguracoesPallix::afterConstruction()
{
    // The base setup runs first; the lookups, the field rows and the trackers come after it.
    TFMDBMdiChild::afterConstruction();
    cdsPallixDisp->open();
    cdsMaquinaDisp->open();
    // Fills mtbCampoAdc with one row per kCamposTarefa entry, in table order, then moves back to
    // its first row.
    mtbCampoAdc->createDataSet();
    for (const auto& [chave, nome] : kCamposTarefa) {
        mtbCampoAdc->append();
        mtbCampoAdc->fieldByName(u"KEY").setValue(QString::fromUtf8(chave));
        mtbCampoAdc->fieldByName(u"NAME").setValue(QString::fromUtf8(nome));
        mtbCampoAdc->post();
    }
    mtbCampoAdc->first();
    // The trackers watch the available grids only. The selected grids are read through their
    // dataset cursor.
    FMarcasPallixs = new TOrdemMarcas(grdPallixDisp->activeTableView(), this);
    FMarcasMaquinas = new TOrdemMarcas(grdMaquinaDisp->activeTableView(), this);
    // Sets the initial state: the four list actions stay disabled until the record is in edit.
    AtualizarEstadoAcoes();
}

void TFMConfiguracoesPallix::CamposPesquisa(QString& pCampos)
{
    // Overwrites whatever the caller passed with this fixed comma-separated list of the record's
    // columns.
    pCampos = QStringLiteral("NOME,TAREFA_CAMPO_01_PREFIXO,TAREFA_CAMPO_02_PREFIXO,TAREFA_CAMPO_03_PREFIXO,TAREFA_CAMPO_01,"
                             "TAREFA_CAMPO_02,TAREFA_CAMPO_03,QTDE_HORAS,QTDE_HORAS_HISTORICO");
}

void TFMConfiguracoesPallix::Novo()
{
    TFMDBMdiChild::Novo();
    // Focus moves to the name after the base method has started the new record.
    edtNome->setFocus();
}

void TFMConfiguracoesPallix::AtualizarEstadoAcoes()
{
    TFMDBMdiChild::AtualizarEstadoAcoes();
    // Checks that the dataset is open before its state is tested. The four list buttons follow
    // these actions.
    const bool editando = cdsCadastro->active() && EmEdicao(cdsCadastro->state());
    for (QAction* a : {acnPallixRight, acnPallixLeft, acnMaquinaRight, acnMaquinaLeft})
        a->setEnabled(editando);
}

void TFMConfiguracoesPallix::AdicionarMaquinas()
{
    // Detail rows may only be added while the main record is in edit or insert.
    if (!EmEdicao(cdsCadastro->state()))
        return;
    // Both grids stop repainting while rows are appended and while locate moves the available
    // cursor.
    cdsPallixMaquinas->disableControls();
    // the available list stays where it was: only the marks go
    cdsMaquinaDisp->disableControls();
    // locate moves the available list's cursor, so its place is saved first.
    const QByteArray atual = cdsMaquinaDisp->bookmark();
    // Runs on every exit, including an exception: it returns the available list to its saved row
    // if that row still exists, turns repainting back on and clears the marks and their order, so
    // nothing stays marked after the add.
    auto reabilitar = qScopeGuard([this, atual] {
        if (!atual.isEmpty() && cdsMaquinaDisp->bookmarkValid(atual))
            cdsMaquinaDisp->gotoBookmark(atual);
        cdsMaquinaDisp->enableControls();
        FMarcasMaquinas->limpar();
        cdsPallixMaquinas->enableControls();
    });
    // The next sequence continues from the last row. An empty list starts at 0, so the first
    // machine gets 1. Example: rows with sequences 1 and 2 plus two marked machines give 3 and 4.
    int sequencia = 0;
    if (!cdsPallixMaquinas->isEmpty()) {
        cdsPallixMaquinas->last();
        sequencia = cdsPallixMaquinas->fieldByName(u"SEQUENCIA").asInteger();
    }
    // the record's own key, not what an editor shows
    const QVariant configuracao = cdsCadastro->fieldByName(u"CODIGO").value();
    // Takes a copy of the codes, because limpar empties the tracker's list only when the guard
    // runs.
    const QList<int> marcas = FMarcasMaquinas->codigos();
    for (const int codigo : marcas) {
        // Skips code 0 or below, a machine already in the list, and a code no longer in the
        // available list. A successful locate leaves that machine as the current row, so the
        // company and name below are read from it.
        if (codigo <= 0 || cdsPallixMaquinas->locate(QStringLiteral("COD_MAQUINA"), QVariant(codigo))
            || !cdsMaquinaDisp->locate(QStringLiteral("CODIGO"), QVariant(codigo)))
            continue;
        cdsPallixMaquinas->append();
        cdsPallixMaquinas->fieldByName(u"COD_MAQUINA").setValue(codigo);
        cdsPallixMaquinas->fieldByName(u"COD_EMPRESA").setValue(cdsMaquinaDisp->fieldByName(u"COD_EMPRESA").value());
        cdsPallixMaquinas->fieldByName(u"NOME_MAQUINA").setValue(cdsMaquinaDisp->fieldByName(u"NOME").value());
        cdsPallixMaquinas->fieldByName(u"COD_CFG_PALLIX").setValue(configuracao);
        cdsPallixMaquinas->fieldByName(u"SEQUENCIA").setValue(++sequencia);
        cdsPallixMaquinas->post();
    }
}

void TFMConfiguracoesPallix::AdicionarDispositivos()
{
    if (!EmEdicao(cdsCadastro->state()))
        return;
    cdsPallixPallixs->disableControls();
    // the available list stays where it was: only the marks go
    cdsPallixDisp->disableControls();
    // The same steps as AdicionarMaquinas, except that Pallix rows have no sequence.
    const QByteArray atual = cdsPallixDisp->bookmark();
    auto reabilitar = qScopeGuard([this, atual] {
        if (!atual.isEmpty() && cdsPallixDisp->bookmarkValid(atual))
            cdsPallixDisp->gotoBookmark(atual);
        cdsPallixDisp->enableControls();
        FMarcasPallixs->limpar();
        cdsPallixPallixs->enableControls();
    });
    const QVariant configuracao = cdsCadastro->fieldByName(u"CODIGO").value();
    const QList<int> marcas = FMarcasPallixs->codigos();
    for (const int codigo : marcas) {
        // Skips code 0 or below, a Pallix already selected, and a code no longer available. The
        // locate makes the found Pallix current, so its company and identification are copied.
        if (codigo <= 0 || cdsPallixPallixs->locate(QStringLiteral("COD_PALLIX"), QVariant(codigo))
            || !cdsPallixDisp->locate(QStringLiteral("CODIGO"), QVariant(codigo)))
            continue;
        cdsPallixPallixs->append();
        cdsPallixPallixs->fieldByName(u"COD_PALLIX").setValue(codigo);
        cdsPallixPallixs->fieldByName(u"COD_EMPRESA").setValue(cdsPallixDisp->fieldByName(u"COD_EMPRESA").value());
        cdsPallixPallixs->fieldByName(u"ID_PALLIX").setValue(cdsPallixDisp->fieldByName(u"IDENTIFICACAO").value());
        cdsPallixPallixs->fieldByName(u"COD_CFG_PALLIX").setValue(configuracao);
        cdsPallixPallixs->post();
    }
}

// Deletes only the row under the list's dataset cursor, and only while the record is in edit and
// the list is open and not empty.
void TFMConfiguracoesPallix::RemoverDaLista(TMvClientDataSet& pLista)
{
    if (EmEdicao(cdsCadastro->state()) && pLista.active() && !pLista.isEmpty())
        pLista.remove();
}
