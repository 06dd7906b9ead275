/*
 * Exercises grid export. A three-row QStandardItemModel wrapped in an ExportTable drives format
 * choice by extension, the eight-filter save dialog, PDF document info and the options hook, chart
 * images, report PDFs and localized dialogs. Later slots drive TMvGrid over datasets loaded from
 * packets. File dialogs are answered by callbacks handed to testing::answerFileDialog before the
 * call that opens them, and message boxes by a ScriptedPresenter queue. QtTest runs initTestCase
 * first, which fills the model, installs the export, keeps the installed PDF options hook in
 * ownOptions and replaces the global hook with a counter governed by optionsAccept.
 */
#include "DataSet.h"
#include "DataSource.h"
#include "ExportCheck.h"
#include "FormatSettings.h"
#include "Exceptions.h"
#include "Field.h"
#include "FullScreenHost.h"
#include "GridSamples.h"
#include "LayoutControl.h"
#include "Localizer.h"
#include "ModalAnswer.h"
#include "ScriptedPresenter.h"
#include "TestFiles.h"
#include "Zarvik.Melvane.Grid.h"
#include "Zarvik.Melvane.Grid.Helper.h"
#include "Zarvik.Melvane.Grid.Exportacao.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>
#include <QFileDialog>
#include <QHeaderView>
#include <QXmlStreamReader>
#include <QGuiApplication>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QPrintPreviewDialog>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

// the program's resources live in a static library
static void initResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, hence this file-level wrapper, which is
    // called before the localizer loads its resource path.
    Q_INIT_RESOURCE(zm_resources);
}

namespace {

// index1 counts from 1, as in expectedFilters, so type 8 selects combo entry 7. Setting the index
// does not emit activated, so both activation signals are sent by hand to make the dialog take the
// new type as a user choice would.
void chooseType(QFileDialog& d, int index1)
{
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    combo->setCurrentIndex(index1 - 1);
    Q_EMIT combo->activated(index1 - 1);
    Q_EMIT combo->textActivated(combo->currentText());
}

// Positions 4 and 8 both end in *.xlsx; the export tells them apart only by the selected type.
const QStringList expectedFilters{
    QStringLiteral("Formato XML (*.xml)"),
    QStringLiteral("Documento de Texto (*.txt)"),
    QStringLiteral("Planilha do Excel 97-2003 (*.xls)"),
    QStringLiteral("Planilha do Excel (*.xlsx)"),
    QStringLiteral("Página da web (*.html)"),
    QStringLiteral("Arquivo CSV (separado por vírgulas) (*.csv)"),
    QStringLiteral("Arquivo PDF (*.pdf)"),
    QStringLiteral("Dados sem formação para Excel(*.xlsx)"),
};

} // namespace

class TestGridExportacao : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QStandardItemModel model;
    std::unique_ptr<mv::ExportTable> table;
    // Keeps the hook installed by InstalarExportacaoDaGrade, so the options dialog itself can
    // still be driven after the global hook is replaced.
    TPdfOptionsHook ownOptions;
    int optionsAsked = 0;
    // Read by the replacement hook on each PDF export; false makes that export stop before
    // writing.
    bool optionsAccept = true;

    QString path(const QString& name) const { return dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Zarvik Melvane"));
        model.setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Máquina")});
        // The second name contains a comma, which the CSV row expects to see quoted.
        for (const auto& [code, name] : {std::pair{1, "TORNO"}, {2, "FRESA, CNC"}, {3, "SOLDA"}}) {
            auto* c = new QStandardItem;
            c->setData(code, Qt::DisplayRole);
            model.appendRow({c, new QStandardItem(QString::fromUtf8(name))});
        }
        table = std::make_unique<mv::ExportTable>(&model);
        InstalarExportacaoDaGrade();
        // PdfOptionsHook() is assigned to, so it hands back the hook itself; saving it must come
        // before the assignment below.
        ownOptions = PdfOptionsHook();
        PdfOptionsHook() = [this](QWidget*, mv::PdfDocumentInfo&, mv::GridPrinter::Options&) {
            ++optionsAsked;
            return optionsAccept;
        };
    }

    void filtersShowTheirDescriptionsAndKeepTheirPatterns()
    {
        // ConverterFiltro splits the joined filter string back into the eight descriptions.
        // IndiceFiltro counts from 1: the eighth entry gives 8, and a filter not in the list gives
        // 0.
        QCOMPARE(ConverterFiltro(FiltrosExportacao().join(QString())), expectedFilters);
        QCOMPARE(IndiceFiltro(expectedFilters, expectedFilters[7]), 8);
        QCOMPARE(IndiceFiltro(expectedFilters, QStringLiteral("Outro (*.doc)")), 0);
    }

    void exportDialogOpensOnTheFourthTypeWithItsName()
    {
        QStringList filters;
        QString selected, name, suffix;
        // Returning an empty name cancels the dialog, so EscolherArquivoExportacao returns an
        // empty path after the values are captured.
        testing::answerFileDialog([&](QFileDialog& d) {
            filters = d.nameFilters();
            selected = d.selectedNameFilter();
            name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            suffix = d.defaultSuffix();
            return QString();
        });
        QWidget owner;
        QCOMPARE(EscolherArquivoExportacao(&owner), QString());
        QCOMPARE(filters, expectedFilters);
        QCOMPARE(selected, QStringLiteral("Planilha do Excel (*.xlsx)"));
        QCOMPARE(name, QStringLiteral("Arquivo de dados"));
        QCOMPARE(suffix, QStringLiteral("xlsx"));
    }

    void exportPicksTheFormatByExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written"); // empty: nothing written
        QTest::addColumn<QByteArray>("probe");
        // Surrounding blanks are trimmed and the extension is lower-cased, so " dir/a.XLSX  "
        // writes a.xlsx; probe is the expected start of the written file.
        QTest::newRow("upper-case xlsx with blanks") << QStringLiteral(" %1/a.XLSX  ") << QStringLiteral("a.xlsx") << QByteArray("PK");
        // An unknown extension, a missing folder and a name with no extension all return false and
        // leave the folder empty.
        QTest::newRow("json") << QStringLiteral("%1/b.json") << QString() << QByteArray();
        QTest::newRow("missing folder") << QStringLiteral("%1/nao/existe/c.csv") << QString() << QByteArray();
        // The file opens with a byte-order mark, ends lines in CRLF and quotes the
        // comma-containing name.
        QTest::newRow("csv") << QStringLiteral("%1/d.csv") << QStringLiteral("d.csv") << QByteArray("\xEF\xBB\xBF" "Código,Máquina\r\n1,TORNO\r\n2,\"FRESA, CNC\"\r\n3,SOLDA\r\n");
        QTest::newRow("xls") << QStringLiteral("%1/e.xls") << QStringLiteral("e.xls") << QByteArray("\xD0\xCF\x11\xE0");
        QTest::newRow("xml") << QStringLiteral("%1/f.Xml") << QStringLiteral("f.xml") << QByteArray("<?xml");
        QTest::newRow("text") << QStringLiteral("%1/g.txt") << QStringLiteral("g.txt") << QByteArray("Código");
        QTest::newRow("html") << QStringLiteral("%1/h.html") << QStringLiteral("h.html") << QByteArray("<!DOCTYPE html>");
        QTest::newRow("pdf") << QStringLiteral("%1/i.pdf") << QStringLiteral("i.pdf") << QByteArray("%PDF");
        QTest::newRow("no extension") << QStringLiteral("%1/j") << QString() << QByteArray();
    }
    void exportPicksTheFormatByExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, written);
        QFETCH(QByteArray, probe);
        QTemporaryDir here;
        bool dialogShown = false;
        QTimer watch;
        // Polling every millisecond for a modal widget catches any message box opened during the
        // export, since none should be.
        connect(&watch, &QTimer::timeout, this, [&] { dialogShown |= QApplication::activeModalWidget() != nullptr; });
        watch.start(1);
        const bool wrote = ExportarTabela(*table, name.arg(here.path()), nullptr);
        QCOMPARE(wrote, !written.isEmpty());
        QCOMPARE(dialogShown, false);
        // Hidden files are listed too, so a stray hidden leftover would also fail the comparison.
        const QStringList files = QDir(here.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files, written.isEmpty() ? QStringList() : QStringList{written});
        if (!written.isEmpty()) {
            QFile f(here.filePath(written));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(f.readAll().startsWith(probe), qPrintable(written));
        }
    }

    void theEighthTypeWritesTheSameWorkbookAsTheFourth()
    {
        QByteArray sheets[2];
        for (int k = 0; k < 2; ++k) {
            const int type = k == 0 ? 4 : 8;
            const QString name = path(QStringLiteral("tipo%1").arg(type));
            testing::answerFileDialog([&](QFileDialog& d) {
                chooseType(d, type);
                // Typed without an extension, the chosen type's suffix is appended, which is why
                // the workbook is read back as name plus .xlsx.
                return name; // typed without an extension
            });
            QVERIFY(ExportarTabela(*table, QString(), nullptr));
            sheets[k] = exportcheck::zipEntry(name + QStringLiteral(".xlsx"), "xl/worksheets/sheet1.xml");
        }
        // The third code is stored as a numeric value in the sheet, and type 8 must produce an
        // identical sheet.
        QVERIFY(sheets[0].contains("<v>3</v>"));
        QCOMPARE(sheets[1], sheets[0]);
    }

    void exportAsksAboutTheFileItReplaces()
    {
        // Typed with an upper-case extension, the workbook is written with the format's own:
        // that file, already there, is asked about by its name before it is replaced.
        QTemporaryDir here;
        const QString existing = here.filePath(QStringLiteral("Dados.xlsx"));
        testing::writeFile(existing, "antigo");
        // No first: the export returns false and the old content stays. Yes then: the file is
        // replaced by a workbook starting with PK.
        for (const int answer : {mrNo, mrYes}) {
            testing::answerFileDialog([&](QFileDialog&) { return here.filePath(QStringLiteral("Dados.XLSX")); });
            ScriptedPresenter presenter;
            presenter.enqueue(answer);
            QWidget owner;
            QCOMPARE(ExportarTabela(*table, QString(), &owner), answer == mrYes);
            QCOMPARE(presenter.count(), 1);
            QCOMPARE(presenter.last().text,
                     u"O arquivo \"%1\" já existe. Deseja substituí-lo?"_qs.arg(QDir::toNativeSeparators(existing)));
            QCOMPARE(testing::contentOf(existing).startsWith("PK"), answer == mrYes);
        }
        // Only one file remains, so the upper-case typed name never produced a second file.
        QCOMPARE(QDir(here.path()).entryList(QDir::Files), QStringList{QStringLiteral("Dados.xlsx")});
    }

    void pdfNamesItsAuthorAndTitle()
    {
        optionsAsked = 0;
        const QString pdf = path(QStringLiteral("relatorio.pdf"));
        QVERIFY(ExportarTabela(*table, pdf, nullptr));
        // The hook runs once per PDF export.
        QCOMPARE(optionsAsked, 1);
        const auto info = exportcheck::pdfInfo(pdf);
        // The title is the file's base name without its extension.
        QCOMPARE(info.value(QStringLiteral("Title")), QStringLiteral("relatorio"));
        QCOMPARE(info.value(QStringLiteral("Author")), QStringLiteral("ZarvikMelvane Zarvik Melvane"));
        const QString text = exportcheck::pdfText(pdf);
        for (const char* s : {"relatorio", "Máquina", "FRESA, CNC", "SOLDA"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);

        // A hook answering false cancels: the export returns false and no file exists.
        // optionsAccept is restored before the check so later exports are accepted.
        optionsAccept = false;
        QVERIFY(!ExportarTabela(*table, path(QStringLiteral("cancelado.pdf")), nullptr));
        optionsAccept = true;
        QVERIFY(!QFile::exists(path(QStringLiteral("cancelado.pdf"))));
    }

    void pdfOptionsDialogEditsTheDocumentInformation_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("ok") << QStringLiteral("btnOk");
        QTest::newRow("cancel") << QStringLiteral("btnCancelar");
    }
    void pdfOptionsDialogEditsTheDocumentInformation()
    {
        QFETCH(QString, button);
        // The second value is the title the dialog shows first and may change.
        mv::PdfDocumentInfo info{QStringLiteral("ZarvikMelvane Zarvik Melvane"), QStringLiteral("relatorio"), QString(), {}};
        mv::GridPrinter::Options options;
        QStringList shown;
        // ownOptions blocks in the dialog's event loop, so this zero-delay callback runs inside
        // it. It records each line edit, renames the title, picks combo entry 1 and clicks the
        // row's button.
        QTimer::singleShot(0, this, [&] {
            QWidget* d = QApplication::activeModalWidget();
            QVERIFY(d && d->objectName() == u"frmOpcoesPDF");
            const auto edits = d->findChildren<QLineEdit*>();
            for (auto* e : edits)
                shown << e->text();
            edits.value(0)->setText(QStringLiteral("Máquinas"));
            d->findChild<QComboBox*>()->setCurrentIndex(1);
            d->findChild<QPushButton*>(button)->click();
        });
        const bool ok = ownOptions(nullptr, info, options);
        // The edits appear as title, author, then an empty third field.
        QCOMPARE(shown, (QStringList{QStringLiteral("relatorio"), QStringLiteral("ZarvikMelvane Zarvik Melvane"), QString()}));
        QCOMPARE(ok, button == u"btnOk");
        QCOMPARE(info.title, ok ? QStringLiteral("Máquinas") : QStringLiteral("relatorio"));
        // Combo entry 1 becomes landscape only when Ok is clicked; cancelling leaves the options'
        // portrait default.
        QCOMPARE(options.orientation, ok ? QPageLayout::Landscape : QPageLayout::Portrait);
    }

    void chartImageNeedsAChartView()
    {
        QWidget owner;
        const QString none = path(QStringLiteral("sem-grafico.jpg"));
        bool asked = false;
        testing::answerFileDialog([&](QFileDialog& d) {
            // The image dialog offers only the jpg filter.
            asked = d.nameFilters() == QStringList{QStringLiteral("Arquivo de imagem (*.jpg)")};
            return none;
        });
        // Without a chart view the dialog is still shown, but nothing is written to the chosen
        // path.
        ExportarGraficoParaImagem(&owner, nullptr);
        QVERIFY(asked);
        QVERIFY(!QFile::exists(none));

        mv::GridDBChartView chart;
        chart.setModel(&model);
        chart.setCategoriesField(QStringLiteral("Máquina"));
        chart.addSeries(QStringLiteral("Código"), QStringLiteral("Código"));
        chart.resize(420, 260);
        // A name without extension gains .jpg, and the image keeps the view's 420 by 260 size.
        testing::answerFileDialog([&](QFileDialog&) { return path(QStringLiteral("grafico")); });
        ExportarGraficoParaImagem(&owner, &chart);
        QImageReader reader(path(QStringLiteral("grafico.jpg")));
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(420, 260));
    }

    void reportPdfIsLandscapeWithItsFootnote()
    {
        QWidget owner;
        const QString pdf = path(QStringLiteral("recurso.pdf"));
        testing::answerFileDialog([&](QFileDialog&) { return pdf; });
        // The last argument is the footnote that must appear in the PDF text.
        ExportarRelatorioParaPDF(&owner, table.get(), nullptr, QString(), QStringLiteral("Recurso: TORNO"));
        const auto info = exportcheck::pdfInfo(pdf);
        QCOMPARE(info.value(QStringLiteral("Author")), QStringLiteral("Zarvik Melvane - Zarvik Software"));
        QCOMPARE(info.value(QStringLiteral("Title")), QString());
        QCOMPARE(info.value(QStringLiteral("Subject")), QString());
        const QStringList size = info.value(QStringLiteral("Page size")).split(u' ');
        // The first and third tokens of the page size are compared as width and height.
        QVERIFY(size.value(0).toDouble() > size.value(2).toDouble()); // wider than tall
        QVERIFY(exportcheck::pdfText(pdf).contains(QStringLiteral("Recurso: TORNO")));

        // a cancelled dialog writes nothing and says nothing
        QTemporaryDir here;
        bool asked = false;
        testing::answerFileDialog([&](QFileDialog& d) {
            asked = true;
            // Pointing the dialog at an empty temporary folder means any file written by mistake
            // would show up in the listing below.
            d.setDirectory(here.path());
            return QString();
        });
        ExportarRelatorioParaPDF(&owner, table.get(), nullptr, QString(), QString());
        QVERIFY(asked);
        QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        // No message box is left open after the cancel.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void dialogsSpeakPortuguese()
    {
        initResources();
        mv::Localizer localizer;
        localizer.loadFile(QStringLiteral(":/ZarvikLocalizerPTBR"));
        localizer.setLanguageIndex(0);
        localizer.setActive(true);
        // Making the localizer the application's one is what translates the dialog labels read
        // below; it is reset before the comparisons so a failing check cannot leave the global
        // pointing at this local.
        mv::Localizer::setApplication(&localizer);
        QStringList labels;
        testing::answerFileDialog([&](QFileDialog& d) {
            labels << d.windowTitle();
            for (auto l : {QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::FileType, QFileDialog::Accept, QFileDialog::Reject})
                labels << d.labelText(l);
            return QString();
        });
        EscolherArquivoExportacao(nullptr);
        QCOMPARE(labels, (QStringList{QStringLiteral("Salvar como"), QStringLiteral("Salvar em:"), QStringLiteral("Nome do arquivo:"),
                                      QStringLiteral("Tipo:"), QStringLiteral("&Salvar"), QStringLiteral("Cancelar")}));

        QStringList texts;
        QString title;
        // The shared_ptr lets the callback reschedule itself every 10 ms until the print preview
        // is the active modal widget. It then reads the title and action texts and rejects, which
        // ends ImprimirTabela.
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [&, poll] {
            auto* d = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            if (!d) {
                QTimer::singleShot(10, *poll);
                return;
            }
            title = d->windowTitle();
            for (QAction* a : d->findChildren<QAction*>())
                if (!a->isSeparator() && !a->text().isEmpty())
                    texts << a->text();
            d->reject();
        };
        // Scheduled before ImprimirTabela because that call blocks in the preview's loop.
        QTimer::singleShot(0, *poll);
        ImprimirTabela(*table, nullptr);
        mv::Localizer::setApplication(nullptr);
        QCOMPARE(title, QStringLiteral("Visualizar impressão"));
        // At least 14 labelled actions, none of the fifteen English texts, and one known
        // Portuguese one.
        QVERIFY(texts.size() >= 14);
        for (const char* english : {"Next page", "Previous page", "First page", "Last page", "Fit width", "Fit page", "Zoom in",
                                    "Zoom out", "Portrait", "Landscape", "Show single page", "Show facing pages",
                                    "Show overview of all pages", "Print", "Page setup"})
            QVERIFY2(!texts.contains(QLatin1String(english)), english);
        QVERIFY(texts.contains(QStringLiteral("Próxima página")));
    }

    // ---- the program's grid

    void gridViewExportsWhatItShowsWithTypedValues()
    {
        mv::data::DataSet ds;
        ds.loadFromPacket(mv::testing::gridPacket(3));
        mv::data::DataSource source(&ds);
        TMvGrid grid;
        TMvGridDBTableView* view = grid.addTableView();
        view->setDataSource(&source);
        grid.loaded();
        // With NOME hidden, the sheet has two columns: the header row plus three data rows make
        // four rows.
        view->tableView()->setColumnHidden(1, true); // NOME
        const QString xls = path(QStringLiteral("grade.xls"));
        view->Exportar(xls);
        QString error;
        const auto cells = exportcheck::readXls(xls, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(cells.size(), size_t(4));
        QCOMPARE(cells[0].size(), size_t(2));
        QCOMPARE(cells[0][0].toString(), QStringLiteral("CODIGO"));
        QCOMPARE(cells[0][1].toString(), QStringLiteral("VALOR"));
        // Row index 2 is the second data row; numeric cells are read back as numbers, not text.
        QCOMPARE(cells[2][0].toLongLong(), 2); // numbers stay numbers
        QCOMPARE(cells[2][1].toDouble(), 3.0);
    }

    // Seven rows whose texts begin with =, +, - and @, then an empty string, a null and plain
    // text. VALOR is -1.5 times the code, and DATA advances one day per row.
    static mv::data::DataPacket textsPacket()
    {
        using mv::data::FieldType;
        mv::data::DataPacket p;
        p.def.table = QStringLiteral("TTEXTO");
        const auto def = [](const char* name, FieldType type, int size = 0) {
            mv::data::FieldDef f;
            f.name = QString::fromLatin1(name);
            f.type = type;
            f.size = size;
            return f;
        };
        p.def.fields = {def("CODIGO", FieldType::Integer), def("TEXTO", FieldType::WideString, 40), def("VALOR", FieldType::Float),
                        def("DATA", FieldType::Date)};
        p.def.fields[0].flags |= mv::data::pfInKey;
        const QList<QVariant> texts{QStringLiteral("=1+2"), QStringLiteral("+55 11"), QStringLiteral("-x"), QStringLiteral("@SUM(A1)"),
                                    QString(QLatin1String("")), QVariant(), QStringLiteral("Torno")};
        for (int i = 0; i < texts.size(); ++i)
            p.rows.push_back({{i + 1, texts[i], -1.5 * (i + 1), QDate(2026, 12, 1 + i)}, {}});
        return p;
    }
    // Clicks the centre of the column's header section, in the header viewport's coordinates.
    static void clickHeader(TMvGridDBTableView* view, int column)
    {
        QHeaderView* h = view->tableView()->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
    }

    void gridCsvAndXmlFollowTheSortedViewAndKeepTextsInert()
    {
        const auto saved = mv::data::FormatSettings::current();
        // Brazilian settings give a decimal comma and day/month/year dates; the previous settings
        // are restored at the end.
        mv::data::FormatSettings::setCurrent(mv::data::FormatSettings::brazilian());
        mv::data::DataSet ds;
        ds.loadFromPacket(textsPacket());
        mv::data::DataSource source(&ds);
        TMvGrid grid;
        TMvGridDBTableView* view = grid.addTableView();
        view->setDataSource(&source);
        grid.loaded();
        grid.resize(600, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        clickHeader(view, 0);
        // After the two clicks the codes run 7 down to 1, as the expected lines show.
        clickHeader(view, 0); // code, descending
        const QString csv = path(QStringLiteral("textos.csv"));
        view->Exportar(csv);
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Eight lines: the header plus seven rows.
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines[1].section(u',', 0, 1), QStringLiteral("7,Torno"));
        // Code 6 holds the null and code 5 the empty text; both export as an empty CSV cell.
        QCOMPARE(lines[2].section(u',', 0, 1), QStringLiteral("6,"));
        QCOMPARE(lines[3].section(u',', 0, 1), QStringLiteral("5,"));
        // A text starting with =, +, - or @ is written with a leading apostrophe so a spreadsheet
        // reads it as text.
        QCOMPARE(lines[4].section(u',', 0, 1), QStringLiteral("4,'@SUM(A1)"));
        QCOMPARE(lines[5].section(u',', 0, 1), QStringLiteral("3,'-x"));
        QCOMPARE(lines[6].section(u',', 0, 1), QStringLiteral("2,'+55 11"));
        QCOMPARE(lines[7].section(u',', 0, 1), QStringLiteral("1,'=1+2"));
        // numbers and dates as shown, negative ones too
        QVERIFY2(lines[7].endsWith(QStringLiteral(",\"-1,5\",01/12/2026")), qPrintable(lines[7]));

        const QString xml = path(QStringLiteral("textos.xml"));
        view->Exportar(xml);
        QFile x(xml);
        QVERIFY(x.open(QIODevice::ReadOnly));
        QXmlStreamReader r(&x);
        QList<QPair<QString, QString>> texts; // per row: the TEXTO cell's null attribute and text
        int cell = -1;
        while (!r.atEnd()) {
            r.readNext();
            // The cell counter restarts at each row, so index 1 is always the TEXTO cell.
            if (r.isStartElement() && r.name() == u"row")
                cell = -1;
            if (r.isStartElement() && r.name() == u"cell" && ++cell == 1) {
                const QString null = r.attributes().value(QStringLiteral("null")).toString();
                texts << qMakePair(null, r.readElementText());
            }
        }
        QVERIFY2(!r.hasError(), qPrintable(r.errorString()));
        QCOMPARE(texts.size(), 7);
        QCOMPARE(texts[0], qMakePair(QString(), QStringLiteral("Torno")));
        // Unlike CSV, XML tells the two empties apart: the null carries null="true" and the empty
        // text has no attribute. The formula text is written without the apostrophe.
        QCOMPARE(texts[1], qMakePair(QStringLiteral("true"), QString())); // null
        QCOMPARE(texts[2], qMakePair(QString(), QString()));              // empty text
        QCOMPARE(texts[6], qMakePair(QString(), QStringLiteral("=1+2")));
        mv::data::FormatSettings::setCurrent(saved);
    }

    void gridGroupedExportsItsGroups()
    {
        const auto saved = mv::data::FormatSettings::current();
        mv::data::FormatSettings::setCurrent(mv::data::FormatSettings::brazilian());
        mv::data::DataSet ds;
        ds.loadFromPacket(mv::testing::gridPacket(4));
        // Renaming record 3 to Nome 1 puts codes 1 and 3 in one group and leaves no Nome 3 group.
        ds.setRecNo(3);
        ds.edit();
        ds.fieldByName(u"NOME").setValue(QStringLiteral("Nome 1"));
        ds.post();
        mv::data::DataSource source(&ds);
        TMvGrid grid;
        TMvGridDBTableView* view = grid.addTableView();
        view->setDataSource(&source);
        grid.loaded();
        view->groupByColumn(QStringLiteral("NOME"));
        const QString csv = path(QStringLiteral("grupos.csv"));
        view->Exportar(csv);
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Header, Nome 1 with two rows, then Nome 2 and Nome 4 with one row each: 1 + 3 + 2 + 2 =
        // 8 lines.
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines[0], QStringLiteral("CODIGO,VALOR")); // the grouped column is in the group rows
        QVERIFY2(lines[1].startsWith(QStringLiteral("NOME: Nome 1 (2 ")), qPrintable(lines[1]));
        QCOMPARE(lines[2], QStringLiteral("1,\"1,5\""));
        QCOMPARE(lines[3], QStringLiteral("3,\"4,5\""));
        QVERIFY2(lines[4].startsWith(QStringLiteral("NOME: Nome 2 (1 ")), qPrintable(lines[4]));
        QVERIFY2(lines[6].startsWith(QStringLiteral("NOME: Nome 4 (1 ")), qPrintable(lines[6]));
        // A whole number is written without decimals or quotes, while 1,5 and 4,5 are quoted.
        QCOMPARE(lines[7], QStringLiteral("4,6"));
        mv::data::FormatSettings::setCurrent(saved);
    }

    void gridPdfOfAWideListContinuesAcrossPages()
    {
        mv::data::DataSet ds;
        ds.loadFromPacket(mv::testing::gridPacket(5, 47)); // 50 columns
        mv::data::DataSource source(&ds);
        TMvGrid grid;
        TMvGridDBTableView* view = grid.addTableView();
        view->setDataSource(&source);
        grid.loaded();
        QCOMPARE(view->tableView()->model()->columnCount(), 50);
        const QString pdf = path(QStringLiteral("larga.pdf"));
        view->Exportar(pdf);
        const QString text = exportcheck::pdfText(pdf);
        // No ellipsis in the text means no cell was cut short. Pages are separated by form feeds,
        // and each page across the wide list must repeat the last row.
        QVERIFY2(!text.contains(QChar(0x2026)), "cells elided");
        const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
        QVERIFY(pages.size() > 1);
        for (const char* s : {"CODIGO", "Nome 5", "C1", "c1-5", "C47", "c47-5"})
            QVERIFY2(text.contains(QString::fromLatin1(s)), s);
        for (const QString& page : pages)
            QVERIFY(page.contains(QStringLiteral("-5"))); // every page across has the last row
    }

    void gridFullScreenRestoresBothControls_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("closed") << false;
        QTest::newRow("exception inside") << true;
    }
    void gridFullScreenRestoresBothControls()
    {
        QFETCH(bool, fail);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* lc = new mv::LayoutControl;
        layout->addWidget(lc);
        auto* grid = new TMvGrid;
        mv::LayoutItem* item = lc->root()->addItem(QStringLiteral("Grade"), grid);
        auto* panel = new QWidget;
        layout->addWidget(panel);
        auto* combo = new QComboBox(panel);
        combo->setGeometry(2, 3, 150, 24);
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool together = false;
        QString title;
        // The hook replaces the full-screen dialog's exec. It checks that the grid and the combo
        // were both moved into the dialog, and it throws in the failing row.
        mv::FullScreenHost::setExecHook([&](QDialog& d) {
            together = grid->parentWidget() == &d && combo->parentWidget() == &d;
            title = d.windowTitle();
            if (fail)
                throw mv::EConvertError(QStringLiteral("falha"));
        });
        if (fail)
            QVERIFY_THROWS_EXCEPTION(mv::EConvertError, grid->ExibirEmTelaCheia(combo));
        else
            grid->ExibirEmTelaCheia(combo);
        // The hook is cleared before the checks so no later full-screen call reaches this lambda's
        // captured locals.
        mv::FullScreenHost::setExecHook({});
        QVERIFY(together);
        QCOMPARE(title, QStringLiteral("Zarvik Melvane"));
        // Whether closed or thrown out of, the grid returns to its layout item and the combo to
        // its panel with the same geometry, both visible.
        QCOMPARE(item->control(), grid);
        QCOMPARE(combo->parentWidget(), panel);
        QCOMPARE(combo->geometry(), QRect(2, 3, 150, 24));
        QVERIFY(grid->isVisible() && combo->isVisible());
    }

    void gridChartExports()
    {
        TMvGrid grid;
        grid.addTableView();
        grid.loaded();
        const QString none = path(QStringLiteral("so-tabela.jpg"));
        bool asked = false;
        testing::answerFileDialog([&](QFileDialog&) { asked = true; return none; });
        // A grid with no chart view still asks for a file but writes nothing.
        grid.ExportarChartParaImagem();
        QVERIFY(asked);
        QVERIFY(!QFile::exists(none));

        auto* chart = new mv::GridDBChartView;
        chart->setModel(&model);
        chart->addSeries(QStringLiteral("Código"), QStringLiteral("Código"));
        grid.addView(chart, QStringLiteral("Gráfico"));
        QCOMPARE(grid.firstDBChartView(), chart);
        grid.resize(500, 320);
        grid.setActiveView(chart);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        testing::answerFileDialog([&](QFileDialog&) { return path(QStringLiteral("da-grade.jpg")); });
        SalvarImagem(&grid);
        QImageReader reader(path(QStringLiteral("da-grade.jpg")));
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        // SalvarImagem saves the active chart view at the widget's own size.
        QCOMPARE(reader.size(), chart->size());

        const QString pdf = path(QStringLiteral("grafico.pdf"));
        testing::answerFileDialog([&](QFileDialog&) { return pdf; });
        // The chart PDF carries the footnote in its text and the fixed report author.
        grid.ExportarChartParaPDF(QString(), QStringLiteral("Grupo recurso: USINAGEM"));
        QCOMPARE(exportcheck::pdfInfo(pdf).value(QStringLiteral("Author")), QStringLiteral("Zarvik Melvane - Zarvik Software"));
        QVERIFY(exportcheck::pdfText(pdf).contains(QStringLiteral("Grupo recurso: USINAGEM")));
    }
};

QTEST_MAIN(TestGridExportacao)
#include "tst_gridexportacao.moc"
