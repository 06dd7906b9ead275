/*
 * Builds the declarations that register windows share: the master's provider binding, nested
 * detail datasets with their grids, bound editors placed in layout groups, look-up datasets and
 * calls to server methods. A detail is declared on the window (DeclararDetalhe), given fields
 * (DeclararCampo) and a parent-key handler (PreencherChavePai), wrapped in a DataSource, then
 * shown by CriarGradeDetalhe, whose view gets the focus filter of ManterColunaFocada;
 * DeclararDetalheNomes runs that chain in that order. Every server call goes through
 * ExecutarMetodo, which opens the window's connection when it is closed and sets the inputs by
 * name. A look-up choice is copied into the master, which is put into edit first.
 */
#include "Zarvik.Melvane.Cadastro.h"

#include "DataSetModel.h"
#include "Exceptions.h"
#include "Field.h"
#include "Guard.h"
#include "SqlConnection.h"
#include "UFMDBMdiChild.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.h"
#include "Zarvik.Melvane.ServerMethod.h"
#include "grid/GridColumn.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>

mv::data::Field& DeclararCampo(TMvClientDataSet& pDados, const QString& pNome, mv::data::FieldType pTipo, const QString& pTitulo,
                               int pTamanho, bool pObrigatorio)
{
    mv::data::Field& f = pDados.addField(pNome, pTipo, pTamanho);
    f.setDisplayLabel(pTitulo);
    // Required is only ever switched on here, never cleared.
    if (pObrigatorio)
        f.setRequired(true);
    return f;
}

mv::LayoutItem* AdicionarGrade(mv::LayoutGroup* pGrupo, const QString& pTitulo, TMvGrid* pGrade, const QString& pNome)
{
    mv::LayoutItem* item = pGrupo->addItem(pTitulo, pGrade, pNome);
    // The caption sits above the grid, and the Expanding vertical policy lets the grid take the
    // group's spare height.
    item->setCaptionPosition(mv::LayoutItem::CaptionPosition::Top);
    item->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    return item;
}

void DeclararCadastro(TFMDBMdiChild& pJanela, const QString& pClasse, const QString& pTabela, const QString& pComando)
{
    pJanela.dspPrincipal->setServerClassName(pClasse);
    TMvClientDataSet* cds = pJanela.cdsCadastro;
    cds->setProviderName(QStringLiteral("dspCadastro"));
    cds->setCommandText(pComando);
    cds->setNomeTabela(pTabela);
    cds->setNomeCampoInc(QStringLiteral("CODIGO"));
    // Zero packet records is what keeps the master empty until the navigation or the search bring
    // a row.
    cds->setPacketRecords(0);
}

TMvClientDataSet* DeclararDetalhe(TFMDBMdiChild& pJanela, const QString& pNome, const QString& pCampo, const QString& pTabela)
{
    auto* cds = new TMvClientDataSet(&pJanela);
    cds->setObjectName(pNome);
    cds->setNomeTabela(pTabela);
    cds->setNomeCampoInc(QStringLiteral("CODIGO"));
    // Bound to the master's dataset field, so the detail's rows travel nested in the master's
    // record.
    cds->setDataSetField(pJanela.cdsCadastro, pCampo);
    return cds;
}

TMvGrid* CriarGradeDetalhe(mv::data::DataSource* pFonte, const QString& pNome, const QList<TColunaDetalhe>& pColunas)
{
    auto* grade = new TMvGrid;
    grade->setObjectName(pNome);
    TMvGridDBTableView* view = grade->addTableView();
    view->setObjectName(pNome + QStringLiteral("TableView"));
    // With automatic columns off, the view holds only the columns created below, in list order,
    // rather than one column per field.
    view->DataController()->AutoCreateColumns = false;
    for (const TColunaDetalhe& c : pColunas) {
        mv::GridColumn* coluna = view->createColumn(c.Campo);
        coluna->setCaption(c.Titulo);
        coluna->setWidth(c.Largura);
        // Read-only and the column options both come from the same Editavel flag, so a column that
        // takes typing is never left read-only.
        coluna->setReadOnly(!c.Editavel);
        coluna->setOptions({c.Editavel});
        coluna->setVisible(c.Visivel);
    }
    view->setNavigatorVisible(true);
    view->setDataSource(pFonte);
    return grade;
}

namespace {

// The column index of a field in the view's model, -1 when the view does not show it.
int colunaDoCampo(const QTableView& tabela, const QString& campo)
{
    const QAbstractItemModel* m = tabela.model();
    // A view with no model gives -1; the match uses FieldNameRole and ignores case, so "nome"
    // finds the header of NOME.
    for (int c = 0; m && c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString().compare(campo, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

class FiltroColunaFocada : public QObject {
public:
    // Parented to the table view, so the filter is deleted together with it.
    FiltroColunaFocada(mv::GridTableView* view, QString campo)
        : QObject(view->tableView()), m_view(view), m_tabela(view->tableView()), m_campo(std::move(campo))
    {
        QTableView* tabela = view->tableView();
        // a new row (the grid's "+", or a row appended by the window) takes the keyboard in the
        // column, its cell open for typing, once the view has moved onto it
        if (tabela->model())
            connect(
                tabela->model(), &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int primeira) { mv::runGuarded([this, primeira] { editarNovaLinha(primeira); }); },
                Qt::QueuedConnection);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            // The first call moves the current cell before the key acts, so the key is handled in
            // the kept column.
            mv::runGuarded([this] { focar(); });
            // the key moves the cell (Tab, arrows): the column comes back once it has been handled
            QMetaObject::invokeMethod(this, [this] { mv::runGuarded([this] { focar(); }); }, Qt::QueuedConnection);
        }
        // Returning false lets every key reach the table as usual.
        return false;
    }

private:
    void focar()
    {
        if (!m_tabela)
            return;
        // a cell being edited keeps its column
        const QWidget* foco = QApplication::focusWidget();
        // An open cell editor is a child of the table, so focus inside the table but not on it
        // means typing is under way.
        if (foco && foco != m_tabela && m_tabela->isAncestorOf(foco))
            return;
        const int coluna = colunaDoCampo(*m_tabela, m_campo);
        const QModelIndex atual = m_tabela->currentIndex();
        // Nothing happens when the field is not shown, there is no current cell, or the cell is
        // already in the column.
        if (coluna < 0 || !atual.isValid() || atual.column() == coluna)
            return;
        // siblingAtColumn keeps the current row and only changes the column.
        m_tabela->setCurrentIndex(atual.siblingAtColumn(coluna));
    }

    void editarNovaLinha(int linha)
    {
        focar();
        const mv::data::DataSet* dados = m_view ? m_view->dataSet() : nullptr;
        // Only a visible table over a dataset in Insert state opens an editor; the QPointer checks
        // cover a view or table destroyed before the queued call ran.
        if (!m_tabela || !m_tabela->isVisible() || !dados || dados->state() != mv::data::DataSetState::Insert)
            return;
        const int coluna = colunaDoCampo(*m_tabela, m_campo);
        const QModelIndex atual = m_tabela->currentIndex();
        // the row may be gone already (cancelled, or posted by code before the loop came back)
        if (coluna < 0 || !atual.isValid() || atual.row() != linha || atual.column() != coluna
            || !(m_tabela->model()->flags(atual) & Qt::ItemIsEditable))
            return;
        m_tabela->setFocus(Qt::OtherFocusReason);
        m_tabela->edit(atual);
        // When the editor that took focus is a line edit inside this table, its text is selected
        // so the first key replaces it.
        if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget()); editor && m_tabela->isAncestorOf(editor))
            editor->selectAll();
    }

    // Guarded pointers, because queued calls can arrive after the view or the table is gone.
    QPointer<mv::GridTableView> m_view;
    QPointer<QTableView> m_tabela;
    QString m_campo;
};

} // namespace

void ManterColunaFocada(TMvGridDBTableView* pView, const QString& pCampo)
{
    // Each call installs one more filter; the table owns it through the constructor's parent.
    pView->tableView()->installEventFilter(new FiltroColunaFocada(pView, pCampo));
}

void PreencherChavePai(TMvClientDataSet& pDetalhe, const QString& pCampoPai, const QString& pCampoMestre)
{
    // The earlier handler is captured and runs after the key is set, so handlers chain rather than
    // replace each other.
    auto anterior = pDetalhe.events.onNewRecord;
    pDetalhe.events.onNewRecord = [anterior, pCampoPai, pCampoMestre](mv::data::DataSet& ds) {
        // Without a master the parent key is left untouched, but the earlier handler still runs.
        if (mv::data::DataSet* mestre = ds.masterDataSet())
            ds.fieldByName(pCampoPai).setValue(mestre->fieldByName(pCampoMestre).value());
        if (anterior)
            anterior(ds);
    };
}

mv::DBEdit* AdicionarCodigo(mv::LayoutGroup* pGrupo, mv::data::DataSource* pFonte)
{
    auto* codigo = AdicionarEditor<mv::DBEdit>(pGrupo, pFonte, QStringLiteral("CODIGO"), QStringLiteral("Código"), QStringLiteral("edtCodigo"));
    // The key is shown but cannot be typed into.
    codigo->setDataReadOnly(true);
    return codigo;
}

TDetalheNomes DeclararDetalheNomes(TFMDBMdiChild& pJanela, const QString& pNomeDados, const QString& pCampo, const QString& pTabela,
                                   const QString& pCampoPai, const QString& pNomeGrade)
{
    TDetalheNomes d;
    d.Dados = DeclararDetalhe(pJanela, pNomeDados, pCampo, pTabela);
    DeclararCampo(*d.Dados, QStringLiteral("NOME"), mv::data::FieldType::String, QStringLiteral("Nome"), 150, true);
    // Uses the default master field CODIGO.
    PreencherChavePai(*d.Dados, pCampoPai);
    d.Fonte = new mv::data::DataSource(d.Dados, &pJanela);
    d.Grade = CriarGradeDetalhe(d.Fonte, pNomeGrade,
                                {{QStringLiteral("CODIGO"), QStringLiteral("Código"), 80, false},
                                 {QStringLiteral("NOME"), QStringLiteral("Nome"), 400, true},
                                 {pCampoPai, QString(), 0, false, false},
                                 {QStringLiteral("COD_EMPRESA"), QString(), 0, false, false}});
    ManterColunaFocada(d.Grade->activeTableView(), QStringLiteral("NOME"));
    return d;
}

namespace {
// Runs the method on the window's connection (opened when it was closed) with the given inputs.
void ExecutarMetodo(TFMDBMdiChild& pJanela, TMvServerMethod& metodo, const QString& pMetodo,
                    std::initializer_list<std::pair<const char*, QVariant>> pParametros)
{
    mv::net::SqlConnection* conexao = pJanela.dspPrincipal->connection();
    // A provider with no connection fails before any method state is changed.
    if (!conexao)
        throw mv::EDatabaseError(QStringLiteral("Sem conexão com o servidor."));
    if (!conexao->connected())
        conexao->open();
    metodo.setConnection(conexao);
    metodo.setMethodName(pMetodo);
    for (const auto& [nome, valor] : pParametros)
        metodo.paramByName(QString::fromLatin1(nome)).setValue(valor);
    metodo.execute();
}
} // namespace

QVariant ChamarMetodo(TFMDBMdiChild& pJanela, const QString& pMetodo,
                      std::initializer_list<std::pair<const char*, QVariant>> pParametros)
{
    TMvServerMethod metodo;
    ExecutarMetodo(pJanela, metodo, pMetodo, pParametros);
    const mv::net::Param* r = metodo.GetReturnParam();
    // A method without a return parameter gives a null QVariant.
    return r ? r->value() : QVariant();
}

std::optional<qint64> ContarUso(TFMDBMdiChild& pJanela, const QString& pMetodo,
                                std::initializer_list<std::pair<const char*, QVariant>> pParametros, const QString& pSaida)
{
    std::optional<qint64> contagem;
    try {
        TMvServerMethod metodo;
        ExecutarMetodo(pJanela, metodo, pMetodo, pParametros);
        const mv::net::Param* saida = metodo.findParam(pSaida);
        // A count is kept only when the method answers true and the output exists and is not null:
        // true with 3 gives 3, true with a null output gives nullopt.
        if (metodo.GetReturnParamAsBoolean() && saida && !saida->value().isNull())
            contagem = saida->value().toLongLong();
    } catch (const mv::Exception&) {
        // Any mv::Exception, including a missing connection, becomes nullopt; other exception
        // types propagate and skip the message.
        contagem.reset();
    }
    if (!contagem)
        ExibirInformacao(MensagemVerificacaoUso);
    return contagem;
}

QString PredicadoLike(const QString& pColuna, const QString& pTexto)
{
    QString literal = QLatin1Char('%') + pTexto + QLatin1Char('%');
    // The percent signs are added before quotes are doubled: NOME with O'Brien gives (NOME like
    // '%O''Brien%').
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('(') + pColuna + QStringLiteral(" like '") + literal + QStringLiteral("')");
}

TMvClientDataSet* DeclararPesquisa(TFMDBMdiChild& pJanela, const QString& pNome, const QString& pProvedor, const QString& pComando,
                                   const QString& pTabela, const QString& pFiltro)
{
    auto* cds = new TMvClientDataSet(&pJanela);
    cds->setObjectName(pNome);
    // Look-ups use the window's own provider server.
    cds->setRemoteServer(pJanela.dspPrincipal);
    cds->setProviderName(pProvedor);
    cds->setCommandText(pComando);
    cds->setNomeTabela(pTabela);
    cds->setNomeCampoInc(QStringLiteral("CODIGO"));
    cds->setFilterText(pFiltro);
    return cds;
}

void CopiarEscolha(TFMDBMdiChild& pJanela, const mv::data::DataSet& pOrigem,
                   std::initializer_list<std::pair<const char16_t*, const char16_t*>> pPares)
{
    // A browsing record is put into edit before any field is written.
    if (!EmEdicao(pJanela.cdsCadastro->state()))
        pJanela.Editar();
    for (const auto& [destino, origem] : pPares)
        pJanela.cdsCadastro->fieldByName(destino).setValue(pOrigem.fieldByName(origem).value());
}

void AdicionarNoFim(TMvGrid* pGrade)
{
    TMvGridDBTableView* view = pGrade->activeTableView();
    // The earlier handler runs first; if it sets ADone, nothing more is done.
    auto anterior = view->OnClickButtonsEvent;
    view->OnClickButtonsEvent = [view, anterior](QObject* pSender, const QString& pCaption, bool& ADone) {
        if (anterior)
            anterior(pSender, pCaption, ADone);
        // Only the button whose caption matches the view's default Adicionar caption is taken
        // over.
        if (ADone || pCaption != view->DefaultButtons().Adicionar.Caption)
            return;
        if (mv::data::DataSet* ds = view->dataSet()) {
            // With no dataset ADone stays false and the view's own action goes ahead.
            ds->append();
            ADone = true;
        }
    };
}
