#pragma once
// The grid's export, print preview, full-screen and chart-export operations, on what a grid
// gives them: its active table (rows in the view's order, visible columns) or its chart view.
// The grid's standard actions and TMvGrid's methods call these.

#include "chart/GridDBChartView.h"
#include "export/ExportTable.h"
#include "export/GridPrinter.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace mv {
class GridControl;
class GridTableView;
} // namespace mv

/// The export dialog's eight file types, "Description|pattern|" each, in order.
const QStringList& FiltrosExportacao();

/// A filter of "Description|pattern|" pairs as Qt name filters: the description as given,
/// followed by the pattern in parentheses unless it already ends with exactly that.
QStringList ConverterFiltro(const QString& filtro);

/// The 1-based position of `selecionado` among `filtros`; 0 when it is none of them.
int IndiceFiltro(const QStringList& filtros, const QString& selecionado);

/// A save dialog owned by `owner` (Qt's own, not the desktop's), on file type `tipo` (1-based),
/// proposing `nome` and adding `extensaoPadrao` ("xlsx" or "*.xlsx") to a name without one.
/// Returns the chosen name, empty when cancelled; `tipoEscolhido` gets the chosen file type.
QString EscolherArquivo(QWidget* owner, const QString& filtro, int tipo, const QString& nome,
                        const QString& extensaoPadrao, int* tipoEscolhido = nullptr);

/// The export dialog: the eight file types, type 4, "Arquivo de dados", default extension xlsx.
QString EscolherArquivoExportacao(QWidget* owner, int* tipoEscolhido = nullptr);

/// What the export's PDF asks before it is written (title, author, subject, orientation).
/// Returns false when the user cancels. Tests replace it.
using TPdfOptionsHook = std::function<bool(QWidget* owner, mv::PdfDocumentInfo& info, mv::GridPrinter::Options& options)>;
TPdfOptionsHook& PdfOptionsHook();

/// Writes the table by the trimmed, lower-cased extension of the trimmed name (xml, txt, xls,
/// xlsx, html, csv with ",", pdf). An empty name asks with EscolherArquivoExportacao. A missing
/// folder or any other extension writes nothing, silently. Errors of the writers propagate.
/// Returns true when a file was written.
bool ExportarTabela(const mv::ExportTable& tabela, QString arquivo, QWidget* owner);

/// The print preview of the table, modal, owned by `owner`.
void ImprimirTabela(const mv::ExportTable& tabela, QWidget* owner);

/// Shows `controle` maximised in a modal window with `outro` (may be null) docked at the bottom,
/// titled with the application title; both come back in every case.
void ExibirControleEmTelaCheia(QWidget* controle, QWidget* outro = nullptr);

/// A JPEG of the chart view at its own size, to a file asked for with "Arquivo de imagem|*.jpg|";
/// nothing when cancelled or without a chart. `qualidade` -1 is the JPEG writer's default.
void ExportarGraficoParaImagem(QWidget* owner, mv::GridDBChartView* grafico, int qualidade = -1);

/// The report (a table, or the chart when `grafico` is given) to a PDF asked for with
/// "Arquivo PDF|*.pdf|": landscape, shrink to page width, no automatic width, author
/// "Zarvik Melvane - Zarvik Software", empty PDF title and subject, `pTitulo` in 12 pt and
/// `pRodape` as footnote, no options dialog. Nothing when cancelled.
void ExportarRelatorioParaPDF(QWidget* owner, const mv::ExportTable* tabela, mv::GridDBChartView* grafico,
                              const QString& pTitulo, const QString& pRodape);

/// The chart's report printer (the chart's picture at its on-screen proportions).
mv::GridPrinter ImpressoraGrafico(mv::GridDBChartView* grafico);

/// The table a table view exports: its rows in the view's order, its visible columns in visual
/// order, typed values from the dataset.
mv::ExportTable TabelaDaVisao(const mv::GridTableView& view);

/// The grid's report (its active view, table or chart) to a PDF, as ExportarRelatorioParaPDF.
void ExportarGradeParaPDF(mv::GridControl& grid, const QString& pTitulo, const QString& pRodape);
/// A JPEG of the grid's first chart view, as ExportarGraficoParaImagem.
void SalvarImagemDaGrade(mv::GridControl& grid, int qualidade = -1);

/// Gives the grid's export, print, full-screen and chart actions their operations
/// (TMvGridExtensions). The application module calls it at start-up.
void InstalarExportacaoDaGrade();
