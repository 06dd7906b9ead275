#pragma once
// The import window: a spreadsheet with the layout's header row, file opening and export,
// validation and execution of the import it owns. The modal result is Ok once an import ran.

#include "UFMThemed.h"

#include <memory>

class TImportacao;
namespace mv {
class Ribbon;
class RibbonTab;
class RibbonWidget;
namespace data {
class DataSet;
}
namespace sheet {
class SpreadsheetWidget;
class Sheet;
} // namespace sheet
} // namespace mv

class TFMImportacaoDados : public TFMThemed {
    Q_OBJECT
public:
    /// Takes AImportacao over and builds the header row.
    TFMImportacaoDados(QWidget* AOwner, std::unique_ptr<TImportacao> AImportacao);
    ~TFMImportacaoDados() override;

    TImportacao& Importacao() const { return *FObjImportacao; }
    bool Validado() const { return FValidated; }
    /// The table of the last validation while the rule still holds it.
    std::shared_ptr<mv::data::DataSet> TabelaValidada() const { return FMTableOS.lock(); }

    mv::Ribbon* Ribbon;
    mv::RibbonWidget* RibbonWidget;
    mv::RibbonTab* tabGeral;
    mv::RibbonTab* tabImportacao;
    mv::sheet::SpreadsheetWidget* Planilha;
    QAction* acnAbrir;
    QAction* acnExportar;
    QAction* acnColar;
    QAction* acnRecortar;
    QAction* acnCopiar;
    QAction* acnDesfazer;
    QAction* acnRefazer;
    QAction* acnProcurarSubstituir;
    QAction* acnAmpliar;
    QAction* acnReduzir;
    QAction* acnSair;
    QAction* acnLimparEstrutura;
    QAction* acnValidar;
    QAction* acnLimparValidacao;
    QAction* acnExecutar;

    void reject() override;

protected:
    void acnAbrirExecute();
    void acnExportarExecute();
    void acnLimparEstruturaExecute();
    /// False when the sheet did not validate (the reason was shown).
    bool acnValidarExecute();
    void acnExecutarExecute();
    void acnSairExecute();

private:
    class Ganchos;
    void MontarCabecalho();
    void ResetarEstilos();
    void ConteudoAlterado();
    void AtualizarAcoes();
    mv::sheet::Sheet& PlanilhaDoLayout();

    std::unique_ptr<TImportacao> FObjImportacao;
    std::unique_ptr<Ganchos> FGanchos;
    bool FValidated = false;
    /// An import ran since the sheet last changed: "Executar" waits for a change.
    bool FExecutado = false;
    bool FImportou = false;
    std::weak_ptr<mv::data::DataSet> FMTableOS;
};
