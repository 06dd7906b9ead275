/*
 * Supplies the grid's export, print, full-screen and chart-output operations, built on a Qt save
 * dialog driven by "Description|pattern|" filter strings. EscolherArquivo turns such a string into
 * Qt name filters with ConverterFiltro and into a parallel pattern list with padroesDe, so the
 * dialog's default suffix can follow the chosen type through IndiceFiltro and sufixoDe.
 * ExportarTabela asks for a name through that dialog when given none, then picks a writer by
 * extension; its PDF branch first runs the replaceable PdfOptionsHook. The report and image
 * routines ask for their own file and render a table or chart view. InstalarExportacaoDaGrade
 * stores lambdas that forward to these routines into TMvGridExtensions, and the grid's actions run
 * through them.
 */
#include "Zarvik.Melvane.Grid.Exportacao.h"

#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridControl.h"
#include "grid/GridTableView.h"
#include "FullScreenHost.h"
#include "Localizer.h"
#include "export/TableWriters.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>

namespace {

// Serves as the full-screen window's title and as the tail of the PDF author line.
QString tituloAplicacao()
{
    return QGuiApplication::applicationDisplayName();
}

/// "*.xlsx" or "xlsx" -> "xlsx"; "*.*" or "*" -> "".
QString sufixoDe(QString padrao)
{
    // Only the first pattern of a ";" list counts: "*.xls;*.xlsx" is cut to "*.xls", and the "*."
    // prefix is then stripped to give "xls".
    padrao = padrao.section(u';', 0, 0).trimmed();
    if (padrao.startsWith(QStringLiteral("*.")))
        padrao = padrao.mid(2);
    else if (padrao.startsWith(u'.'))
        padrao = padrao.mid(1);
    // A pattern that still holds a wildcard gives no suffix, so the caller falls back to its
    // default: "*.*" becomes "*" after stripping and yields "".
    return padrao.contains(u'*') ? QString() : padrao;
}

QStringList padroesDe(const QString& filtro)
{
    QStringList padroes;
    const QStringList partes = filtro.split(u'|');
    for (qsizetype i = 1; i < partes.size(); i += 2)
        padroes << partes[i].trimmed();
    return padroes;
}

// The default PdfOptionsHook is a modal form pre-filled from `info` and `options`. They are
// written back only on OK, and on cancel it returns false and leaves both as they were.
bool opcoesPdfPadrao(QWidget* owner, mv::PdfDocumentInfo& info, mv::GridPrinter::Options& options)
{
    using mv::tr_builtin;
    QDialog d(owner);
    d.setObjectName(QStringLiteral("frmOpcoesPDF"));
    d.setWindowTitle(tr_builtin(u"mvPdfOptionsCaption", u"Opções do PDF"));
    auto* form = new QFormLayout(&d);
    auto* titulo = new QLineEdit(info.title, &d);
    auto* autor = new QLineEdit(info.author, &d);
    auto* assunto = new QLineEdit(info.subject, &d);
    auto* orientacao = new QComboBox(&d);
    orientacao->addItems({tr_builtin(u"mvPdfOptionsPortrait", u"Retrato"), tr_builtin(u"mvPdfOptionsLandscape", u"Paisagem")});
    // Combo index 0 means portrait and 1 means landscape; the same mapping is read back after OK.
    orientacao->setCurrentIndex(options.orientation == QPageLayout::Landscape ? 1 : 0);
    form->addRow(tr_builtin(u"mvPdfOptionsTitle", u"Título:"), titulo);
    form->addRow(tr_builtin(u"mvPdfOptionsAuthor", u"Autor:"), autor);
    form->addRow(tr_builtin(u"mvPdfOptionsSubject", u"Assunto:"), assunto);
    form->addRow(tr_builtin(u"mvPdfOptionsOrientation", u"Orientação:"), orientacao);
    auto* botoes = new QDialogButtonBox(&d);
    QPushButton* ok = botoes->addButton(tr_builtin(u"mvPdfOptionsOk", u"OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    botoes->addButton(tr_builtin(u"mvPdfOptionsCancel", u"Cancelar"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnCancelar"));
    QObject::connect(botoes, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    form->addRow(botoes);
    // Cancel or closing the window returns before any field is read, so the caller's values stay
    // as they were.
    if (d.exec() != QDialog::Accepted)
        return false;
    info.title = titulo->text();
    info.author = autor->text();
    info.subject = assunto->text();
    options.orientation = orientacao->currentIndex() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait;
    return true;
}

} // namespace

// Each entry except the last ends with "|", so join("") gives one continuous "desc|pat|desc|pat"
// string. Types 4 and 8 both have the pattern *.xlsx, and ExportarTabela chooses its writer by
// extension alone, so both end in writeXlsx.
const QStringList& FiltrosExportacao()
{
    static const QStringList filtros{
        QStringLiteral("Formato XML (*.xml)|*.xml|"),
        QStringLiteral("Documento de Texto (*.txt)|*.txt|"),
        QStringLiteral("Planilha do Excel 97-2003 (*.xls)|*.xls|"),
        QStringLiteral("Planilha do Excel (*.xlsx)|*.xlsx|"),
        QStringLiteral("Página da web (*.html)|*.html|"),
        QStringLiteral("Arquivo CSV (separado por vírgulas)|*.csv|"),
        QStringLiteral("Arquivo PDF|*.pdf|"),
        QStringLiteral("Dados sem formação para Excel(*.xlsx)|*.xlsx"),
    };
    return filtros;
}

QStringList ConverterFiltro(const QString& filtro)
{
    QStringList result;
    const QStringList partes = filtro.split(u'|');
    // The condition i + 1 < size drops a trailing description that has no pattern, such as the
    // empty part after the final "|".
    for (qsizetype i = 0; i + 1 < partes.size(); i += 2) {
        const QString descricao = partes[i];
        const QString padrao = partes[i + 1].trimmed();
        if (descricao.isEmpty() && padrao.isEmpty())
            continue;
        // Qt reads the last "(...)" as the patterns, so the pattern always goes there; a
        // description that already shows them with ";" shows them once, Qt's way
        const QString qtPadrao = QString(padrao).replace(u';', u' ');
        const QString semEspacos = descricao.trimmed();
        // "Formato XML (*.xml)" already ends with "(*.xml)" and is kept as it is. "Arquivo PDF"
        // with "*.pdf" becomes "Arquivo PDF (*.pdf)". "D (*.a;*.b)" with "*.a;*.b" is rewritten to
        // "D (*.a *.b)".
        if (semEspacos.endsWith(u'(' + qtPadrao + u')'))
            result << descricao;
        else if (padrao.contains(u';') && semEspacos.endsWith(u'(' + padrao + u')'))
            result << semEspacos.left(semEspacos.size() - padrao.size() - 2) + u'(' + qtPadrao + u')';
        else
            result << descricao + QStringLiteral(" (") + qtPadrao + u')';
    }
    return result;
}

// Compares against the converted text that QFileDialog reports, so 1 is the first filter and 0
// means the text is not in the list.
int IndiceFiltro(const QStringList& filtros, const QString& selecionado)
{
    const qsizetype i = filtros.indexOf(selecionado);
    return i < 0 ? 0 : int(i) + 1;
}

QString EscolherArquivo(QWidget* owner, const QString& filtro, int tipo, const QString& nome,
                        const QString& extensaoPadrao, int* tipoEscolhido)
{
    using mv::tr_builtin;
    const QStringList filtros = ConverterFiltro(filtro);
    const QStringList padroes = padroesDe(filtro);
    QFileDialog d(owner);
    d.setObjectName(QStringLiteral("SaveDialog"));
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    d.setWindowTitle(tr_builtin(u"mvSaveDialogCaption", u"Salvar como"));
    d.setLabelText(QFileDialog::LookIn, tr_builtin(u"mvSaveDialogLookIn", u"Salvar em:"));
    d.setLabelText(QFileDialog::FileName, tr_builtin(u"mvSaveDialogFileName", u"Nome do arquivo:"));
    d.setLabelText(QFileDialog::FileType, tr_builtin(u"mvSaveDialogFileType", u"Tipo:"));
    d.setLabelText(QFileDialog::Accept, tr_builtin(u"mvSaveDialogSave", u"&Salvar"));
    d.setLabelText(QFileDialog::Reject, tr_builtin(u"mvSaveDialogCancel", u"Cancelar"));
    d.setNameFilters(filtros);
    // std::max keeps the upper bound at 1 or more, so clamp stays valid with no filters. With 8
    // filters, 4 stays 4, 0 becomes 1 and 12 becomes 8.
    const int inicial = std::clamp(tipo, 1, int(std::max<qsizetype>(1, filtros.size())));
    if (!filtros.isEmpty())
        d.selectNameFilter(filtros[inicial - 1]);
    // a name typed without extension gets the chosen type's, else the default one
    const QString padrao = sufixoDe(extensaoPadrao);
    // Index 0 (no filters, or a text not found) and a wildcard-only pattern both fall back to the
    // caller's default extension. Type 7 ("*.pdf") gives "pdf".
    const auto sufixo = [&](int indice) {
        const QString s = indice > 0 ? sufixoDe(padroes.value(indice - 1)) : QString();
        return s.isEmpty() ? padrao : s;
    };
    d.setDefaultSuffix(sufixo(filtros.isEmpty() ? 0 : inicial));
    // Switching the filter in the dialog changes the extension added to a typed name. The
    // references captured by the lambda stay valid because exec() runs inside this function.
    QObject::connect(&d, &QFileDialog::filterSelected, &d, [&](const QString& f) { d.setDefaultSuffix(sufixo(IndiceFiltro(filtros, f))); });
    if (!nome.isEmpty())
        d.selectFile(nome);
    // A cancelled dialog returns an empty name and leaves *tipoEscolhido untouched.
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    if (tipoEscolhido)
        *tipoEscolhido = IndiceFiltro(filtros, d.selectedNameFilter());
    return d.selectedFiles().constFirst();
}

QString EscolherArquivoExportacao(QWidget* owner, int* tipoEscolhido)
{
    // Type 4 is "Planilha do Excel (*.xlsx)", so the dialog opens on that filter.
    return EscolherArquivo(owner, FiltrosExportacao().join(QString()), 4, QStringLiteral("Arquivo de dados"),
                           QStringLiteral("*.xlsx"), tipoEscolhido);
}

// A function-local static that starts as opcoesPdfPadrao. A replacement lasts for the rest of the
// process, and an empty function skips the question altogether.
TPdfOptionsHook& PdfOptionsHook()
{
    static TPdfOptionsHook hook = opcoesPdfPadrao;
    return hook;
}

bool ExportarTabela(const mv::ExportTable& tabela, QString arquivo, QWidget* owner)
{
    arquivo = arquivo.trimmed();
    QString escolhido; // the name the save dialog confirmed, overwrite question included
    if (arquivo.isEmpty())
        arquivo = escolhido = EscolherArquivoExportacao(owner).trimmed();
    if (arquivo.isEmpty())
        return false;
    const QFileInfo info(arquivo);
    // A folder that does not exist returns false without writing anything.
    if (!info.absoluteDir().exists())
        return false;
    // For ".../a.b.XLSX", extensao is "xlsx" and destino is ".../a.b.xlsx". A name without an
    // extension yields a destino ending in "." and an empty extension, which no writer matches, so
    // the function returns false.
    const QString extensao = info.suffix().trimmed().toLower();
    // the file gets the format's own extension, as typed otherwise
    const QString destino = info.absolutePath() + u'/' + info.completeBaseName() + u'.' + extensao;
    // The dialog asked about the name as typed; another file that the written one replaces is
    // asked about by its own name.
    if (!escolhido.isEmpty() && QFileInfo(escolhido).absoluteFilePath() != destino && QFileInfo::exists(destino)
        && !Confirmar(QStringLiteral("O arquivo \"%1\" já existe. Deseja substituí-lo?").arg(QDir::toNativeSeparators(destino))))
        return false;
    namespace ex = mv::exporter;
    // HTML gets the base name as its page title, and CSV is written with a comma separator.
    if (extensao == u"xml")
        ex::writeXml(tabela, destino);
    else if (extensao == u"txt")
        ex::writeText(tabela, destino);
    else if (extensao == u"xls")
        ex::writeXls(tabela, destino);
    else if (extensao == u"xlsx")
        ex::writeXlsx(tabela, destino);
    else if (extensao == u"html")
        ex::writeHtml(tabela, destino, info.completeBaseName());
    else if (extensao == u"csv")
        ex::writeCsv(tabela, destino, u',');
    else if (extensao == u"pdf") {
        // The PDF defaults are automatic column width and the base name as a 12 pt title. The
        // author is "ZarvikMelvane " followed by the application name. The hook may change any of
        // these before the file is written.
        mv::GridPrinter impressora(tabela);
        auto& o = impressora.options();
        o.autoWidth = true;
        o.title = info.completeBaseName();
        o.titleFont.setPointSize(12);
        mv::PdfDocumentInfo doc;
        doc.author = QStringLiteral("ZarvikMelvane ") + tituloAplicacao();
        doc.title = info.completeBaseName();
        // An empty hook writes at once. A hook that returns false writes nothing, and the function
        // returns false.
        if (PdfOptionsHook() && !PdfOptionsHook()(owner, doc, o))
            return false;
        impressora.exportPdf(destino, doc);
    } else
        return false;
    return true;
}

void ImprimirTabela(const mv::ExportTable& tabela, QWidget* owner)
{
    mv::GridPrinter impressora(tabela);
    impressora.preview(owner);
}

void ExibirControleEmTelaCheia(QWidget* controle, QWidget* outro)
{
    mv::FullScreenHost::show(controle, outro, tituloAplicacao());
}

void ExportarGraficoParaImagem(QWidget* owner, mv::GridDBChartView* grafico, int qualidade)
{
    // The dialog appears before the chart is checked, so with a null chart the user still picks a
    // file but nothing is saved.
    QString nome = EscolherArquivo(owner, QStringLiteral("Arquivo de imagem|*.jpg|"), 1, QString(), QStringLiteral("*.jpg"));
    if (nome.isEmpty() || !grafico)
        return;
    // This covers names the dialog returned without a suffix. Its own default suffix is already
    // "jpg".
    if (QFileInfo(nome).suffix().isEmpty())
        nome += QStringLiteral(".jpg");
    // Renders at the widget's current size in pixels, so the image matches what is on screen.
    const QImage imagem = grafico->renderToImage(grafico->size());
    // A failed write is passed to mv::exporter::failCreate with the file name.
    if (!imagem.save(nome, "JPG", qualidade))
        mv::exporter::failCreate(nome, QStringLiteral("falha ao gravar a imagem"));
}

mv::GridPrinter ImpressoraGrafico(mv::GridDBChartView* grafico)
{
    // The QPointer makes the print callback draw nothing if the chart is destroyed after the
    // printer is built. The page proportions come from the chart's size now, so `grafico` must not
    // be null.
    QPointer<mv::GridDBChartView> g(grafico);
    return mv::GridPrinter([g](QPainter& p, const QRectF& r) { if (g) g->render(p, r); }, QSizeF(grafico->size()));
}

void ExportarRelatorioParaPDF(QWidget* owner, const mv::ExportTable* tabela, mv::GridDBChartView* grafico,
                              const QString& pTitulo, const QString& pRodape)
{
    const QString nome = EscolherArquivo(owner, QStringLiteral("Arquivo PDF|*.pdf|"), 1, QString(), QStringLiteral("*.pdf"));
    // With neither a table nor a chart, the user picks a file and nothing is written.
    if (nome.isEmpty() || (!tabela && !grafico))
        return;
    // When both are given, the table is used and the chart is ignored.
    mv::GridPrinter impressora = tabela ? mv::GridPrinter(*tabela) : ImpressoraGrafico(grafico);
    auto& o = impressora.options();
    o.orientation = QPageLayout::Landscape;
    o.shrinkToPageWidth = true;
    o.autoWidth = false;
    o.title = pTitulo;
    o.titleFont.setPointSize(12);
    o.footnote = pRodape;
    // The four fields fill the author, an empty title, an empty subject and a default last member.
    impressora.exportPdf(nome, {QStringLiteral("Zarvik Melvane - Zarvik Software"), QString(), QString(), {}});
    QCoreApplication::processEvents();
}

mv::ExportTable TabelaDaVisao(const mv::GridTableView& view)
{
    // grouped, the tree is what the user sees: its groups go into the file
    mv::ExportTable tabela = view.isGrouped() ? mv::ExportTable::fromView(*view.treeView())
                                              : mv::ExportTable::fromView(*view.tableView());
    // Takes cell values from DataSetModel::ValueRole, the dataset's typed values, rather than the
    // displayed text.
    tabela.setValueRole(mv::data::DataSetModel::ValueRole);
    return tabela;
}

void ExportarGradeParaPDF(mv::GridControl& grid, const QString& pTitulo, const QString& pRodape)
{
    // Only a chart view or a table view as the active view produces a PDF; any other kind of view
    // does nothing.
    mv::GridView* ativa = grid.activeView();
    if (auto* grafico = qobject_cast<mv::GridDBChartView*>(ativa)) {
        ExportarRelatorioParaPDF(&grid, nullptr, grafico, pTitulo, pRodape);
    } else if (auto* visao = qobject_cast<mv::GridTableView*>(ativa)) {
        const mv::ExportTable tabela = TabelaDaVisao(*visao);
        // `tabela` lives until this call returns, so the pointer passed in stays valid for the
        // whole export.
        ExportarRelatorioParaPDF(&grid, &tabela, nullptr, pTitulo, pRodape);
    }
}

void SalvarImagemDaGrade(mv::GridControl& grid, int qualidade)
{
    // Uses the first chart view, whether or not it is active. When there is none, the null chart
    // still opens the file dialog and then saves nothing.
    ExportarGraficoParaImagem(&grid, grid.firstViewOf<mv::GridDBChartView>(), qualidade);
}

void InstalarExportacaoDaGrade()
{
    TMvGridExtensions& e = TMvGridExtensions::instance();
    // Each assignment replaces whatever was installed before. The lambdas capture nothing, and
    // Exportar discards ExportarTabela's result.
    e.Exportar = [](TMvGridDBTableView& view, const QString& arquivo) { ExportarTabela(TabelaDaVisao(view), arquivo, &view); };
    e.Imprimir = [](TMvGridDBTableView& view) { ImprimirTabela(TabelaDaVisao(view), &view); };
    e.ExibirEmTelaCheia = [](TMvGrid& grid, QWidget* outro) { ExibirControleEmTelaCheia(&grid, outro); };
    e.ExportarChartParaImagem = [](TMvGrid& grid) { SalvarImagemDaGrade(grid); };
    e.ExportarChartParaPDF = [](TMvGrid& grid, const QString& t, const QString& r) { ExportarGradeParaPDF(grid, t, r); };
}
