/*
 * Hosts a spreadsheet where rows are typed or opened from a file, then validated and imported
 * through the TImportacao it owns. Row 0 of the layout's sheet is a bold, frozen header built from
 * the layout dataset's field labels. Validation passes that sheet to Validate and keeps only a
 * weak handle to the returned table, and execution imports that table through Execute. Any change
 * of content clears both the validated and the executed flags, so an import runs again only after
 * an edit. Closing yields mrOk once any import has succeeded.
 */
#include "UFMImportacaoDados.h"

#include "CellHooks.h"
#include "DataSet.h"
#include "Field.h"
#include "Ribbon.h"
#include "SheetFiles.h"
#include "SpreadsheetWidget.h"
#include "UISpreadSheetCellAsComboBox.h"
#include "UISpreadSheetCellIcon.h"
#include "UImportacao.h"
#include "ULayoutImportacao.h"
#include "URegraImportacao.h"
#include "Workbook.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Recursos.h"
#include "ImageList.h"

#include <QPainter>
#include <QVBoxLayout>

/// The spreadsheet's hooks, handed on to the rule when it takes part.
class TFMImportacaoDados::Ganchos : public mv::sheet::CellPaintHook, public mv::sheet::CellComboHook {
public:
    // The reference stays valid while the hooks live: FGanchos is declared after FObjImportacao,
    // so it is destroyed first.
    explicit Ganchos(TImportacao& AImportacao) : FImportacao(AImportacao) {}

    void paintCell(QPainter& painter, const QRect& rect, const mv::sheet::CellContext& cell) override
    {
        // The rule is queried at each paint. A rule without the icon interface leaves the cell
        // exactly as the sheet paints it.
        if (auto* icone = dynamic_cast<ISpreadSheetCellIcon*>(FImportacao.Regra())) {
            // Saving and restoring the painter keeps the brush set here from reaching the cells
            // painted after this one.
            painter.save();
            painter.setBrush(cell.background.isValid() ? cell.background : QColor(Qt::white));
            icone->ApplyIcon(painter, rect);
            painter.restore();
        }
    }

    // Returning false leaves the cell a normal editor. That happens when the rule lacks the combo
    // interface or its properties are not active for this cell.
    bool comboForCell(const mv::sheet::CellContext& cell, QStringList& items, bool& editable) override
    {
        auto* lista = dynamic_cast<ISpreadSheetCellAsComboBox*>(FImportacao.Regra());
        if (!lista)
            return false;
        TComboBoxProperties p;
        lista->ApplyComboBoxToCell(cell, p);
        if (!p.Ativo)
            return false;
        items = p.Items;
        // The list is not editable, so the user can only pick one of the values the rule supplied.
        editable = false;
        return true;
    }

private:
    TImportacao& FImportacao;
};

TFMImportacaoDados::TFMImportacaoDados(QWidget* AOwner, std::unique_ptr<TImportacao> AImportacao)
    : TFMThemed(AOwner), Ribbon(new mv::Ribbon(this)), RibbonWidget(new mv::RibbonWidget(this)),
      FObjImportacao(std::move(AImportacao))
{
    setWindowTitle(QStringLiteral("Importação de Dados"));
    resize(1024, 700);
    // The hooks need the import, so they are made after FObjImportacao is filled and before the
    // sheet is given them below.
    FGanchos = std::make_unique<Ganchos>(*FObjImportacao);

    acnAbrir = CriarAcao(QStringLiteral("acnAbrir"), QStringLiteral("Abrir"), 10, {}, QStringLiteral("Arquivo"), [this] { acnAbrirExecute(); });
    acnExportar = CriarAcao(QStringLiteral("acnExportar"), QStringLiteral("Exportar"), 11, {}, QStringLiteral("Arquivo"),
                            [this] { acnExportarExecute(); });
    acnColar = CriarAcao(QStringLiteral("acnColar"), QStringLiteral("Colar"), -1, {}, {}, [this] { Planilha->paste(); });
    acnRecortar = CriarAcao(QStringLiteral("acnRecortar"), QStringLiteral("Recortar"), -1, {}, {}, [this] { Planilha->cut(); });
    acnCopiar = CriarAcao(QStringLiteral("acnCopiar"), QStringLiteral("Copiar"), -1, {}, {}, [this] { Planilha->copy(); });
    acnDesfazer = CriarAcao(QStringLiteral("acnDesfazer"), QStringLiteral("Desfazer"), -1, {}, {}, [this] { Planilha->undo(); });
    acnRefazer = CriarAcao(QStringLiteral("acnRefazer"), QStringLiteral("Refazer"), -1, {}, {}, [this] { Planilha->redo(); });
    acnProcurarSubstituir = CriarAcao(QStringLiteral("acnProcurarSubstituir"), QStringLiteral("Procurar && Substituir"), -1, {}, {},
                                      [this] { Planilha->showFindReplace(); });
    acnAmpliar = CriarAcao(QStringLiteral("acnAmpliar"), QStringLiteral("Ampliar"), -1, {}, QStringLiteral("Zoom"),
                           [this] { Planilha->setZoom(Planilha->zoom() + 10); });
    acnReduzir = CriarAcao(QStringLiteral("acnReduzir"), QStringLiteral("Reduzir"), -1, {}, QStringLiteral("Zoom"),
                           [this] { Planilha->setZoom(Planilha->zoom() - 10); });
    acnSair = CriarAcao(QStringLiteral("acnSair"), QStringLiteral("Sair"), 23, {}, {}, [this] { acnSairExecute(); });
    acnLimparEstrutura = CriarAcao(QStringLiteral("acnLimparEstrutura"), QStringLiteral("Limpar"), -1, {}, QStringLiteral("Estrutura"),
                                   [this] { acnLimparEstruturaExecute(); });
    acnLimparEstrutura->setToolTip(QStringLiteral("Definir estrutura inicial da planilha"));
    acnValidar = CriarAcao(QStringLiteral("acnValidar"), QStringLiteral("Validar"), -1, {}, QStringLiteral("Validação"),
                           [this] { acnValidarExecute(); });
    acnLimparValidacao = CriarAcao(QStringLiteral("acnLimparValidacao"), QStringLiteral("Limpar"), -1, {}, QStringLiteral("Validação"),
                                   [this] { ResetarEstilos(); });
    acnExecutar = CriarAcao(QStringLiteral("acnExecutar"), QStringLiteral("Executar"), -1, {}, QStringLiteral("Importar"),
                            [this] { acnExecutarExecute(); });

    Ribbon->setObjectName(QStringLiteral("Ribbon"));
    tabGeral = Ribbon->addTab(QStringLiteral("tabGeral"), QStringLiteral("Geral"));
    mv::RibbonBar* arquivo = tabGeral->addBar(QStringLiteral("barArquivo"), QStringLiteral("Arquivo"));
    arquivo->addButton(acnAbrir, true, QStringLiteral("btnAbrir"));
    arquivo->addButton(acnExportar, true, QStringLiteral("btnExportar"));
    mv::RibbonBar* edicao = tabGeral->addBar(QStringLiteral("barEdicao"), QStringLiteral("Edição"));
    for (QAction* a : {acnColar, acnRecortar, acnCopiar, acnDesfazer, acnRefazer, acnProcurarSubstituir})
        edicao->addButton(a, false, QStringLiteral("btn") + a->objectName().mid(3));
    mv::RibbonBar* zoom = tabGeral->addBar(QStringLiteral("barZoom"), QStringLiteral("Zoom"));
    zoom->addButton(acnAmpliar, false, QStringLiteral("btnAmpliar"));
    zoom->addButton(acnReduzir, false, QStringLiteral("btnReduzir"));
    tabGeral->addBar(QStringLiteral("barSair"), QStringLiteral("Sair"))->addButton(acnSair, true, QStringLiteral("btnSair"));
    tabImportacao = Ribbon->addTab(QStringLiteral("tabImportacao"), QStringLiteral("Importação"));
    tabImportacao->addBar(QStringLiteral("barEstrutura"), QStringLiteral("Estrutura"))
        ->addButton(acnLimparEstrutura, true, QStringLiteral("btnLimparEstrutura"));
    mv::RibbonBar* validacao = tabImportacao->addBar(QStringLiteral("barValidacao"), QStringLiteral("Validação"));
    validacao->addButton(acnValidar, true, QStringLiteral("btnValidar"));
    validacao->addButton(acnLimparValidacao, true, QStringLiteral("btnLimparValidacao"));
    tabImportacao->addBar(QStringLiteral("barImportar"), QStringLiteral("Importar"))
        ->addButton(acnExecutar, true, QStringLiteral("btnExecutar"));
    RibbonWidget->setObjectName(QStringLiteral("RibbonWidget"));
    RibbonWidget->setRibbon(Ribbon);
    // The small image size is the width of the 16-pixel list, or 16 when that list is missing.
    RibbonWidget->setImageSize(RecursosJanelas().ImageList16 ? RecursosJanelas().ImageList16->size().width() : 16);
    RibbonWidget->setLargeImages(RecursosJanelas().ImageList32);
    Coluna()->insertWidget(0, RibbonWidget);
    RibbonWidget->selectTab(QStringLiteral("Importação"));

    Planilha = new mv::sheet::SpreadsheetWidget;
    Planilha->setObjectName(QStringLiteral("Planilha"));
    Planilha->setCellPaintHook(FGanchos.get());
    Planilha->setCellComboHook(FGanchos.get());
    LayoutControlGroup_Root->addItem({}, Planilha, QStringLiteral("lyiPlanilha"));
    // Every edit of the sheet goes through ConteudoAlterado, which invalidates the last validation
    // and import.
    connect(Planilha, &mv::sheet::SpreadsheetWidget::contentChanged, this, [this] { ConteudoAlterado(); });

    MontarCabecalho();
    // Undo is cleared after the header is built, so Desfazer cannot remove the header row.
    Planilha->clearUndo();
    AtualizarAcoes();
}

TFMImportacaoDados::~TFMImportacaoDados()
{
    // the widget goes before the hooks it calls
    delete Planilha;
    Planilha = nullptr;
}

mv::sheet::Sheet& TFMImportacaoDados::PlanilhaDoLayout()
{
    mv::sheet::Workbook& livro = Planilha->workbook();
    // The sheet named after the layout's caption is made active when it exists. When there is
    // none, the active sheet is used as it is.
    const int i = livro.indexOf(FObjImportacao->Layout()->Caption());
    if (i >= 0 && i != livro.activeIndex())
        livro.setActiveIndex(i);
    return livro.activeSheet();
}

void TFMImportacaoDados::MontarCabecalho()
{
    mv::sheet::Workbook& livro = Planilha->workbook();
    livro.beginUpdate();
    // The active sheet takes the caption as its name, the name that PlanilhaDoLayout and
    // acnAbrirExecute look for.
    livro.renameActiveSheet(FObjImportacao->Layout()->Caption());
    mv::sheet::Sheet& folha = livro.activeSheet();
    folha.setFirstRowFrozen(true);
    const QList<mv::data::Field*> campos = FObjImportacao->Layout()->LayoutDataSet().fields();
    // Header cells follow field order; for example, three fields fill columns 0 to 2 of row 0 with
    // their display labels.
    for (int c = 0; c < campos.size(); ++c) {
        folha.setText(0, c, campos[c]->displayLabel());
        folha.setBold(0, c, true);
    }
    livro.endUpdate();
}

void TFMImportacaoDados::ResetarEstilos()
{
    mv::sheet::Workbook& livro = Planilha->workbook();
    mv::sheet::Sheet& folha = livro.activeSheet();
    livro.beginUpdate();
    // The value is one past lastRow, and the inner loop runs up to and including it, so rows 1 to
    // lastRow+1 are reset.
    const int ultimaLinha = folha.lastRow() + 1;
    // Columns are walked until the first empty header cell, so a column after a gap in the header
    // keeps its styles.
    for (int c = 0; !folha.text(0, c).isEmpty(); ++c) {
        folha.setFontColor(0, c, QColor());
        folha.setBold(0, c, true);
        for (int r = 1; r <= ultimaLinha; ++r) {
            folha.createCell(r, c);
            folha.setFontColor(r, c, QColor());
            folha.setBold(r, c, false);
        }
    }
    livro.endUpdate();
}

void TFMImportacaoDados::ConteudoAlterado()
{
    // Any edit drops the last validation and re-enables Executar.
    FValidated = false;
    FExecutado = false;
    AtualizarAcoes();
}

void TFMImportacaoDados::AtualizarAcoes()
{
    // Executar is disabled only after a successful import, until the sheet changes again.
    acnExecutar->setEnabled(!FExecutado);
}

void TFMImportacaoDados::acnAbrirExecute()
{
    const QString nome = FObjImportacao->Layout()->Caption();
    try {
        // False means the user cancelled the file dialog; the sheet and flags stay as they were.
        if (!Planilha->openWithDialog())
            return;
    } catch (const mv::sheet::ESheetFileError& e) {
        ExibirInformacao(QStringLiteral("Não foi possível abrir a planilha: ") + e.message());
        return;
    }
    mv::sheet::Workbook& livro = Planilha->workbook();
    // a sheet of the layout's name is the data; otherwise the active sheet becomes it
    const int i = livro.indexOf(nome);
    if (i >= 0)
        livro.setActiveIndex(i);
    else
        livro.renameActiveSheet(nome);
    // Styles are reset and the flags cleared, so a freshly opened file must be validated before it
    // can be imported.
    ResetarEstilos();
    ConteudoAlterado();
}

void TFMImportacaoDados::acnExportarExecute()
{
    try {
        Planilha->exportWithDialog();
    } catch (const std::exception& e) {
        ExibirInformacao(QStringLiteral("Não foi possível exportar a planilha: ") + QString::fromUtf8(e.what()));
    }
}

void TFMImportacaoDados::acnLimparEstruturaExecute()
{
    // The header is rebuilt and undo cleared, so Desfazer cannot bring back the cleared rows; the
    // flags are reset after that.
    Planilha->workbook().clear(FObjImportacao->Layout()->Caption());
    MontarCabecalho();
    Planilha->clearUndo();
    ConteudoAlterado();
}

bool TFMImportacaoDados::acnValidarExecute()
{
    // A validation stands until the sheet changes. acnExecutarExecute relies on this to avoid
    // checking the same sheet twice.
    if (FValidated)
        return true;
    // Font colours and bold of the data rows are reset before each check of the sheet.
    ResetarEstilos();
    try {
        // The returned table is held only weakly; acnExecutarExecute checks that it still exists.
        FMTableOS = FObjImportacao->Validate(PlanilhaDoLayout());
    } catch (const std::exception& e) {
        // On failure the handle is dropped and FValidated stays false, so the next Validar or
        // Executar checks again.
        FMTableOS.reset();
        ExibirInformacao(QString::fromUtf8(e.what()));
        return false;
    }
    FValidated = true;
    return true;
}

void TFMImportacaoDados::acnExecutarExecute()
{
    // Validation runs here when needed. A failed validation has already shown its reason, so this
    // returns silently.
    if (FExecutado || !acnValidarExecute())
        return;
    const std::shared_ptr<mv::data::DataSet> tabela = FMTableOS.lock();
    // If the table was released after validation, nothing is imported and no message is shown.
    if (!tabela)
        return;
    try {
        FObjImportacao->Execute(*tabela);
    } catch (const std::exception& e) {
        ExibirInformacao(QString::fromUtf8(e.what()));
        return;
    }
    // the same rows are never imported twice: "Executar" waits for a change of the sheet
    FImportou = true;
    // FImportou stays true for the rest of the window's life, so the close gives mrOk even if a
    // later import fails.
    FExecutado = true;
    AtualizarAcoes();
    if (Confirmar(QStringLiteral("Importação concluída!\rDeseja sair?")))
        acnSairExecute();
}

void TFMImportacaoDados::acnSairExecute()
{
    // Sair and reject set the modal result the same way; neither calls the base reject.
    setModalResult(FImportou ? mrOk : mrCancel);
}

void TFMImportacaoDados::reject()
{
    setModalResult(FImportou ? mrOk : mrCancel);
}
