#pragma once
// The pieces the register windows share over the record window: a bound editor placed in a
// layout group with its caption, the nested detail grid of a register (its columns, the others
// hidden), the rule that keeps a detail grid's typing in one column, and the parent key that a
// new detail row takes from its master.

#include "DBEdit.h"
#include "DataSource.h"
#include "LayoutControl.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <optional>
#include <utility>

class TFMDBMdiChild;
class TMvClientDataSet;
class TMvGrid;
class TMvGridDBTableView;

/// Binds the window's master to the provider "dspCadastro" of the server class `pClasse` over
/// `pTabela` (key CODIGO), with `pComando` as its command text (empty: the provider's own). The
/// master holds no rows until the navigation or the search bring one.
void DeclararCadastro(TFMDBMdiChild& pJanela, const QString& pClasse, const QString& pTabela, const QString& pComando);

/// A nested detail of the window's master, in the master's dataset field `pCampo`, over
/// `pTabela` with the key CODIGO; named `pNome` and owned by the window.
TMvClientDataSet* DeclararDetalhe(TFMDBMdiChild& pJanela, const QString& pNome, const QString& pCampo, const QString& pTabela);

/// A column of a detail grid: the field, its header (empty: the field's label), its width (0:
/// the default), whether its cells take typing and whether it is shown.
struct TColunaDetalhe {
    QString Campo;
    QString Titulo;
    int Largura = 0;
    bool Editavel = true;
    bool Visivel = true;
};

/// A declared field of `pDados` with its caption; `pTamanho` 0 takes the server's size.
mv::data::Field& DeclararCampo(TMvClientDataSet& pDados, const QString& pNome, mv::data::FieldType pTipo, const QString& pTitulo,
                               int pTamanho = 0, bool pObrigatorio = false);

/// A new editor of type `E` bound to `pCampo` of `pFonte`, named `pNome`, as an item of
/// `pGrupo` with the caption `pTitulo` (item name: "lyi" + the field's name).
template <class E>
E* AdicionarEditor(mv::LayoutGroup* pGrupo, mv::data::DataSource* pFonte, const QString& pCampo, const QString& pTitulo,
                   const QString& pNome)
{
    auto* editor = new E;
    editor->setObjectName(pNome);
    editor->setDataSource(pFonte);
    editor->setDataField(pCampo);
    pGrupo->addItem(pTitulo, editor, QStringLiteral("lyi") + pCampo);
    return editor;
}

/// The read-only editor of the key CODIGO ("Código"), named edtCodigo.
mv::DBEdit* AdicionarCodigo(mv::LayoutGroup* pGrupo, mv::data::DataSource* pFonte);

/// The grid of a nested detail over `pFonte`: a table view with `pColunas` in that order and no
/// other column, the navigator shown, appending rows without a question of its own.
TMvGrid* CriarGradeDetalhe(mv::data::DataSource* pFonte, const QString& pNome, const QList<TColunaDetalhe>& pColunas);

/// `pGrade` as an item of `pGrupo` named `pNome`, its caption above it, taking the height left.
mv::LayoutItem* AdicionarGrade(mv::LayoutGroup* pGrupo, const QString& pTitulo, TMvGrid* pGrade, const QString& pNome);

/// A detail of named rows: the dataset, its source and the grid it is typed in.
struct TDetalheNomes {
    TMvClientDataSet* Dados = nullptr;
    mv::data::DataSource* Fonte = nullptr;
    TMvGrid* Grade = nullptr;
};

/// Rows of `pTabela` (CODIGO, NOME "Nome" 150 and required) nested in the master's dataset field
/// `pCampo`, a new one linked by `pCampoPai` to the master's CODIGO; typed in a grid named
/// `pNomeGrade` showing code (not editable) and name, whose keys always land in the name.
TDetalheNomes DeclararDetalheNomes(TFMDBMdiChild& pJanela, const QString& pNomeDados, const QString& pCampo, const QString& pTabela,
                                   const QString& pCampoPai, const QString& pNomeGrade);

/// Every key pressed in `pView` lands in the column of `pCampo` and leaves the focus there, and a
/// new row starts there (the detail grids of the registers have one column to type in).
void ManterColunaFocada(TMvGridDBTableView* pView, const QString& pCampo);

/// A new row of `pDetalhe` takes `pCampoPai` := the master's `pCampoMestre`, then runs the
/// handler it had.
void PreencherChavePai(TMvClientDataSet& pDetalhe, const QString& pCampoPai, const QString& pCampoMestre = QStringLiteral("CODIGO"));

/// What a count method answers when it could not count, or failed.
inline const QString MensagemVerificacaoUso = QStringLiteral("Não foi possível verificar no servidor se o registro está em uso.");

/// Runs the count method `pMetodo` of the window's server (in-parameters by name), reading the
/// count from its out-parameter `pSaida` and its Boolean answer from the result. A failed call or
/// a false answer shows MensagemVerificacaoUso and gives nullopt, so the caller refuses.
std::optional<qint64> ContarUso(TFMDBMdiChild& pJanela, const QString& pMetodo,
                                std::initializer_list<std::pair<const char*, QVariant>> pParametros, const QString& pSaida);

/// Runs `pMetodo` of the window's server with the in-parameters by name and gives its result
/// (null when it has none).
QVariant ChamarMetodo(TFMDBMdiChild& pJanela, const QString& pMetodo,
                      std::initializer_list<std::pair<const char*, QVariant>> pParametros);

/// '(' + pColuna + " like '%texto%')" with the text as one quoted SQL literal.
QString PredicadoLike(const QString& pColuna, const QString& pTexto);

/// A look-up list of the window's server: provider `pProvedor` over `pTabela` with the command
/// text and the filter text the searches add to their condition.
TMvClientDataSet* DeclararPesquisa(TFMDBMdiChild& pJanela, const QString& pNome, const QString& pProvedor, const QString& pComando,
                                   const QString& pTabela, const QString& pFiltro = QString());

/// A choice of a look-up copied into the window's record, put into edit first when browsing:
/// each pair is (record field, look-up field).
void CopiarEscolha(TFMDBMdiChild& pJanela, const mv::data::DataSet& pOrigem,
                   std::initializer_list<std::pair<const char16_t*, const char16_t*>> pPares);

/// The grid's "Adicionar" appends the new row after the last one: inserted in front of the
/// current row, an untouched new row is given up as soon as the view goes back to that row.
void AdicionarNoFim(TMvGrid* pGrade);
