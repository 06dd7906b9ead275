#pragma once
// The report generator: the library of stored reports (TQUERY_GRADE, key ID) on the left, and on
// the right the page of the report that was run (pivot with its chart, data grid, chart or
// Pareto) or the edit page of the report being written. A report's query is sent as written; only
// its typed parameters come from the user. The layouts the user gives a result are saved into
// the report that was run, at every change.

#include "UFMDBMdiChild.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QSplitter;
class QStackedWidget;
class TMvGrid;
class TMvGridDBTableView;

namespace mv {
class DBEdit;
class DBMemo;
class GridDBChartView;
class ParetoChart;
class PivotGrid;
class PivotChartLink;
namespace data {
class DataSetModel;
}
} // namespace mv

class TFMGeradorRelatorioDB : public TFMDBMdiChild {
    Q_OBJECT
public:
    explicit TFMGeradorRelatorioDB(QWidget* AOwner = nullptr);
    ~TFMGeradorRelatorioDB() override;

    /// The print dialog before the data grid prints: true to print on `printer` as set up there.
    /// Tests answer it with a PDF printer.
    inline static std::function<bool(QPrinter& printer, QWidget* parent)> DialogoImpressao;
    /// The save dialog of the Excel export and of "Export Image": the chosen file, empty to give up.
    inline static std::function<QString(QWidget* parent, const QString& filtro)> DialogoSalvar;

    // The report list.
    QLineEdit* edtPesquisar;
    TMvGrid* cxGrid1;
    TMvGridDBTableView* cxGrid1DBTableView1;
    QSplitter* splitter;

    // The pages, their tabs hidden.
    QStackedWidget* tcxgr;
    QWidget* Fundo;
    QWidget* Pivot;
    QWidget* Dados;
    QWidget* Grafico;
    QWidget* Pareto;
    QWidget* DadosGrafico;

    // The result and its views.
    TMvClientDataSet* CdsSql;
    mv::data::DataSource* dsSql;
    mv::data::DataSetModel* mdlSql;
    mv::PivotGrid* cxDBPivotGrid1;
    mv::GridDBChartView* cxGrid3ChartView1;
    mv::PivotChartLink* lnkPivotGrafico;
    QPushButton* btnImprimirGrafico;
    QPushButton* btnExportImage;
    TMvGrid* cxDados;
    TMvGridDBTableView* cxDadosDBTableView1;
    mv::GridDBChartView* cxGrid2DBChartView1;
    mv::ParetoChart* DBChart1;

    // The edit page.
    mv::DBEdit* edtDescricao;
    QComboBox* cbxTipo;
    mv::DBMemo* mmoDescricaoDetalhada;
    mv::LayoutGroup* grpSql;
    mv::DBMemo* mmoSql;
    QLabel* lblLegenda;
    QPushButton* btnOcultar;
    QPushButton* btnExecutar;
    mv::LayoutGroup* grpResultado;
    TMvGrid* grdResultado;
    TMvGridDBTableView* grdResultadoDBTableView1;

    /// An existing report is being edited through Editar.
    bool ModoEditarAtivado = false;
    /// The pivot and its chart were built for the current run: their changes are saved.
    bool carregandoPivot = false;

    void CamposPesquisa(QString& pCampos) override { pCampos = QStringLiteral("ID,DESCRICAO"); }
    void TituloPesquisa(QString& pTitulo) override { pTitulo = QStringLiteral("Gerador de Relatorio"); }

    void Novo() override;
    void Editar() override;
    void Gravar() override;
    void Cancelar() override;
    void Atualizar() override;
    void AtualizarEstadoAcoes() override;

    /// Runs the report the list stands on and shows its result by its TIPO.
    void Gerar();
    /// The number of parameters of CdsSql.
    int GetParam() const;
    /// Asks for the parameters and opens CdsSql; false (and CdsSql closed) when cancelled.
    bool VarreParametrosQuery();
    void RestorePivot();
    void RestoreGrafico();
    void SavePivotChartStream();
    void SaveDBChatStream();
    void ExportExcel();
    /// Prints the data grid through the print dialog: A4 landscape, 12.7 mm margins, 6.35 mm
    /// header and footer, "DadosReport".
    void ImprimirDados();

    void btnExecutarClick();
    void btnOcultarGRPResultadoClick();
    void cxGrid1DBTableView1CellClick();

    /// The ID of the report whose result is shown (its layouts are saved there); empty: none.
    const QString& RelatorioExecutado() const { return FIdExecutado; }

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void MostrarPagina(QWidget* pPagina);
    void MostrarGrupoResultado(bool pMostrar);
    void ReconstruirColunas(TMvGridDBTableView* pView);
    void GerarPivot();
    void GerarGrafico();
    void GerarPareto();
    /// Writes `pValores` (field -> bytes) into the report that was run and applies them, leaving the
    /// list on the row it stood on.
    void GravarLayouts(const QList<QPair<QString, QByteArray>>& pValores);
    /// Reloads the list with every report and stands on `pId` when it is there.
    void CarregarLista(const QString& pId);
    QString IdAtual() const;
    /// Posts and applies the report being edited; false when the server refused it (the report
    /// then stays in edit, on the edit page).
    bool AplicarEdicao();
    void SincronizarTipo();
    void ExportarImagemPivot();
    /// The list stands on another report than the one run: its result no longer saves layouts.
    void SelecaoMudou();

    QString FIdExecutado;
    QString FIdEditado;
    /// Field and diagram events are ignored while a result is built or a layout restored.
    bool FCarregando = false;
    /// The list moves to the run report and back to save a layout.
    bool FRelocando = false;
    bool FSincronizandoTipo = false;
};
