/*
 * Tests the chart helper routines: building a chart's context menu through chained calls, the
 * value hint that lists all series, thinning of category labels on the axis, PDF and JPEG export,
 * and moving a chart to full screen and back. Each chart view reads the shared model that fill()
 * rebuilds with one dated row per category, and exported files go into the temporary directory.
 * initTestCase has to run first, because it registers the resources and the application's 16-pixel
 * image list that the menu icons come from. Tests that switch the number format save the current
 * one first and restore it at their end.
 */
#include "Exceptions.h"
#include "ExportCheck.h"
#include "FormatSettings.h"
#include "FullScreenHost.h"
#include "ImageList.h"
#include "ModalAnswer.h"
#include "Zarvik.Melvane.Chart.Helper.h"
#include "Zarvik.Melvane.Grid.Exportacao.h"
#include "uCxgridChartViewExtension.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QContextMenuEvent>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QDialog>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

// the program's resources live in a static library
static void initResources()
{
    // This has to run before initTestCase reads the image table from the ":/images" path, because
    // that path resolves only after the resource is registered.
    Q_INIT_RESOURCE(zm_resources);
}

namespace {

// Looks through the chart's menu for an action whose text matches exactly and returns the first
// one, or nullptr. Callers trigger the result without checking it, so the text must match the menu
// caption letter for letter.
QAction* item(QWidget* chart, const QString& text)
{
    for (QAction* a : ObterMenuGrafico(chart)->actions())
        if (a->text() == text)
            return a;
    // Also returned when the chart has no menu actions with this text.
    return nullptr;
}

} // namespace

class TestChartHelper : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Shared by every test. Each test that needs data calls fill() first, which clears the model,
    // so no rows carry over from one test to the next.
    QStandardItemModel model;
    // Registered as the application's 16-pixel list in initTestCase, so it has to live as long as
    // the test object.
    std::unique_ptr<mv::ImageList> images;

    // Builds n rows: a date starting at 01/12/2026 plus i days, then REAL = 12.5*i, IDEAL = 100-i
    // and EXTRA = 0.25. For example, row 1 is "02/12/2026", 12.5, 99, 0.25, which is what the hint
    // test expects for category 1.
    void fill(int n)
    {
        model.clear();
        // The header labels are the field names that setCategoriesField and addSeries look up.
        model.setHorizontalHeaderLabels({QStringLiteral("DATA"), QStringLiteral("REAL"), QStringLiteral("IDEAL"), QStringLiteral("EXTRA")});
        for (int i = 0; i < n; ++i) {
            QList<QStandardItem*> row{new QStandardItem(QDate(2026, 12, 1).addDays(i).toString(QStringLiteral("dd/MM/yyyy")))};
            for (double v : {12.5 * i, 100.0 - i, 0.25}) {
                row << new QStandardItem;
                // The values are stored as doubles under EditRole, so the chart reads numbers and
                // formats them itself instead of showing fixed text.
                row.last()->setData(v, Qt::EditRole);
            }
            model.appendRow(row);
        }
    }

private Q_SLOTS:
    // The order matters: resources, then the icon theme, then the image list read from a resource
    // file, then its registration as the application list.
    void initTestCase()
    {
        initResources();
        mv::ensureIconTheme();
        images = std::make_unique<mv::ImageList>(QSize(16, 16), mv::ImageList::readTable(QStringLiteral(":/images/imagelist16.txt")));
        mv::ImageList::setApplication16(images.get());
    }

    // Each helper returns the chart it was given, so the calls nest. The menu items then appear in
    // call order: full screen first, PDF second.
    void menuItemsChainInCallOrderWithTheSharedImages()
    {
        QChartView chart;
        QCOMPARE(AdicionarMenuExportarPDF(AdicionarMenuTelaCheia(PrepararMenuGrafico(&chart))), &chart);
        QMenu* menu = ObterMenuGrafico(&chart);
        QVERIFY(menu && menu->parent() == &chart);
        // Only one QMenu child exists, so every helper adds to the same menu rather than creating
        // its own.
        QCOMPARE(chart.findChildren<QMenu*>().size(), 1);
        const QList<QAction*> items = menu->actions();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0]->text(), QStringLiteral("Exibir em Tela cheia"));
        QCOMPARE(items[1]->text(), QStringLiteral("Exportar para PDF"));
        // Each action stores its image index in a property, and the icon is checked against the
        // shared list at that same index.
        QCOMPARE(items[0]->property("imageIndex").toInt(), 46);
        QCOMPARE(items[1]->property("imageIndex").toInt(), 55);
        QCOMPARE(items[0]->icon().pixmap(16).toImage(), images->pixmap(46).toImage());
        QCOMPARE(items[1]->icon().pixmap(16).toImage(), images->pixmap(55).toImage());
        QCOMPARE(chart.contextMenuPolicy(), Qt::CustomContextMenu);
    }

    // The menu is set up with its own 60-entry image list before PrepararMenuGrafico runs. The
    // test checks that the menu is not replaced and that a new item takes its icon from that list,
    // not from the application list.
    void aMenuWithImagesKeepsThem()
    {
        QChartView chart;
        auto* own = new QMenu(&chart);
        mv::ImageList mine(QSize(16, 16), QStringList(60, QStringLiteral("document-new")));
        DefinirImagensMenu(own, &mine);
        DefinirMenuGrafico(&chart, own);
        AdicionarMenuSalvarImagem(PrepararMenuGrafico(&chart));
        QCOMPARE(ObterMenuGrafico(&chart), own);
        QCOMPARE(ObterImagensMenu(own), &mine);
        QCOMPARE(own->actions().value(0)->icon().pixmap(16).toImage(), mine.pixmap(27).toImage());
    }

    // The Brazilian format makes the hint show decimal commas, for example 12.5 shown as "12,5".
    void valueHintListsEverySeries()
    {
        const auto saved = mv::data::FormatSettings::current();
        mv::data::FormatSettings::setCurrent(mv::data::FormatSettings::brazilian());
        fill(3);
        TcxGridDBChartView view;
        view.setModel(&model);
        view.setCategoriesField(QStringLiteral("DATA"));
        view.addSeries(QStringLiteral("Real"), QStringLiteral("REAL"));
        view.addSeries(QStringLiteral("Ideal"), QStringLiteral("IDEAL"));
        view.addSeries(QStringLiteral("Extra"), QStringLiteral("EXTRA"));
        // The series argument is 0, yet the hint lists all three series for category 1, one CR
        // before each line and a final CR.
        QCOMPARE(view.hintText(0, 1), QStringLiteral("\rData: 02/12/2026\rReal: 12,5%\rIdeal: 99%\rExtra: 0,25%\r"));
        // the window's hook sees the text and may change it; the hint keeps the category after thinning
        connect(&view, &mv::GridDBChartView::getValueHint, &view, [](int, int, QString& t) { t.prepend(u'>'); });
        // Blanking the displayed label is what thinning does; the hint below still shows the full
        // date taken from the category value.
        view.setCategoryDisplayValue(1, QString());
        QCOMPARE(view.hintText(2, 1), QStringLiteral(">\rData: 02/12/2026\rReal: 12,5%\rIdeal: 99%\rExtra: 0,25%\r"));
        mv::data::FormatSettings::setCurrent(saved);
    }

    // The kept label indices for each count. With 9 every label stays. With 10 every second one is
    // kept plus the last (0,2,4,6,8,9). With 25 every third one is kept, 0 to 24 (9 labels). With
    // 100 every eleventh one is kept, 0 to 88, plus 99 (10 labels).
    void labelThinning_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("kept");
        QList<int> all9, of25, of100;
        for (int i = 0; i < 9; ++i)
            all9 << i;
        for (int i = 0; i <= 24; i += 3)
            of25 << i;
        for (int i = 0; i <= 88; i += 11)
            of100 << i;
        of100 << 99;
        QTest::newRow("9") << 9 << all9;
        QTest::newRow("10") << 10 << QList<int>{0, 2, 4, 6, 8, 9};
        QTest::newRow("25") << 25 << of25;
        QTest::newRow("100") << 100 << of100;
    }
    void labelThinning()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, kept);
        // The static list is checked first. The view built next has to blank exactly the labels
        // that are not on that list.
        QCOMPARE(TcxExtensionGridDBChartView::RotulosMantidos(count), kept);
        fill(count);
        TcxExtensionGridDBChartView view;
        view.setModel(&model);
        view.setCategoriesField(QStringLiteral("DATA"));
        view.addSeries(QStringLiteral("Real"), QStringLiteral("REAL"));
        // This applies the thinning to the view's categories, and the loop below checks it.
        TcxExtensionGridDBChartView::SeriesPosChanged(&view, 0);
        QCOMPARE(view.categoryCount(), count);
        QSet<QString> axis;
        for (int i = 0; i < count; ++i) {
            const QString own = QDate(2026, 12, 1).addDays(i).toString(QStringLiteral("dd/MM/yyyy"));
            QCOMPARE(view.categoryValue(i), own);
            QCOMPARE(view.categoryDisplayValue(i), kept.contains(i) ? own : QString());
        }
        const QStringList labels = view.axisLabels();
        // The axis still has count labels and all of them are distinct, even though the thinned
        // ones display as empty.
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), count);
    }

    // What the chart's scene shows as text: visible items drawn in a colour one can see.
    static QStringList shownTexts(const mv::GridDBChartView& view, QList<QRectF>* rects = nullptr)
    {
        QStringList texts;
        // Ascending stacking order keeps each text paired with the rectangle appended at the same
        // index.
        for (QGraphicsItem* i : view.chart()->scene()->items(Qt::AscendingOrder)) {
            if (!i->isVisible())
                continue;
            QString text;
            // Text drawn fully transparent is left out, so only text a person could read is
            // counted.
            if (auto* t = dynamic_cast<QGraphicsTextItem*>(i); t && t->defaultTextColor().alpha() > 0)
                text = t->toPlainText();
            else if (auto* st = dynamic_cast<QGraphicsSimpleTextItem*>(i); st && st->brush().color().alpha() > 0)
                text = st->text();
            if (text.isEmpty())
                continue;
            texts << text;
            if (rects)
                rects->append(i->sceneBoundingRect());
        }
        return texts;
    }

    // The test shows 25 categories in a small window and checks what is actually drawn: which date
    // labels appear, that none overlap or leave the chart, and that value labels use a comma as
    // the decimal mark.
    void thinnedAxisShowsItsEdgeLabelsAndLocalNumbers()
    {
        const auto saved = mv::data::FormatSettings::current();
        mv::data::FormatSettings::setCurrent(mv::data::FormatSettings::brazilian());
        fill(25);
        TcxGridDBChartView view;
        view.setModel(&model);
        view.setCategoriesField(QStringLiteral("DATA"));
        view.addSeries(QStringLiteral("Extra"), QStringLiteral("EXTRA")); // 0,25 everywhere: decimals on the value axis
        TcxExtensionGridDBChartView::SeriesPosChanged(&view, 0);
        view.resize(420, 260);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QString first = QStringLiteral("01/12/2026"), last = QStringLiteral("25/12/2026");
        // The labels are drawn after the window is exposed, so the check polls until both the
        // first and the last date are on screen.
        QTRY_VERIFY2(shownTexts(view).contains(first) && shownTexts(view).contains(last), qPrintable(shownTexts(view).join(u' ')));
        QList<QRectF> rects;
        const QStringList texts = shownTexts(view, &rects);
        QStringList dates, numbers;
        QList<QRectF> dateRects;
        const QRegularExpression number(QStringLiteral("^-?[0-9]+([.,][0-9]+)?$"));
        for (qsizetype k = 0; k < texts.size(); ++k) {
            // A text with two slashes is a date label; a text matching the number pattern is a
            // value-axis label; anything else is ignored.
            if (texts[k].count(u'/') == 2)
                dates << texts[k], dateRects << rects[k];
            else if (number.match(texts[k]).hasMatch())
                numbers << texts[k];
        }
        // only kept labels show, each once, none over another, all inside the chart
        for (const QString& d : dates) {
            // All 25 rows fall in December starting on day 1, so day minus one is the category
            // index. For example, "25/12/2026" gives index 24.
            const int index = QDate::fromString(d, QStringLiteral("dd/MM/yyyy")).day() - 1;
            QVERIFY2(TcxExtensionGridDBChartView::RotulosMantidos(25).contains(index), qPrintable(d));
            QCOMPARE(dates.count(d), 1);
        }
        for (qsizetype a = 0; a < dateRects.size(); ++a) {
            // A one-pixel margin allows for rounding at the chart's edge.
            QVERIFY(view.chart()->sceneBoundingRect().adjusted(-1, -1, 1, 1).contains(dateRects[a]));
            for (qsizetype b = a + 1; b < dateRects.size(); ++b)
                QVERIFY2(!dateRects[a].intersects(dateRects[b]), qPrintable(dates[a] + u' ' + dates[b]));
        }
        QVERIFY2(!numbers.isEmpty(), qPrintable(texts.join(u' ')));
        for (const QString& n : numbers)
            QVERIFY2(!n.contains(u'.'), qPrintable(numbers.join(u' ')));
        // EXTRA is 0.25 in every row, so the value axis needs decimals, and at least one label
        // must show a comma.
        QVERIFY2(numbers.join(QString()).contains(u','), qPrintable(numbers.join(u' ')));
        mv::data::FormatSettings::setCurrent(saved);
    }

    void chartMenuPdfNamesItsAuthor()
    {
        fill(5);
        mv::GridDBChartView view;
        view.setModel(&model);
        view.setCategoriesField(QStringLiteral("DATA"));
        view.addSeries(QStringLiteral("Real"), QStringLiteral("REAL"));
        // Only the PDF item is added, so the menu shown by the right-click has a single entry.
        AdicionarMenuExportarPDF(PrepararMenuGrafico(&view));
        view.resize(400, 250);
        view.move(0, 0);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget* surface = view.chartView()->viewport();
        const QPoint at(60, 60);
        QTest::mousePress(surface, Qt::RightButton, {}, at);
        // The context-menu event is sent by hand at the same point as the press. The release then
        // completes the click as it would happen on screen.
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, surface->mapToGlobal(at));
        QApplication::sendEvent(surface, &request);
        QTest::mouseRelease(surface, Qt::RightButton, {}, at);
        QMenu* menu = ObterMenuGrafico(&view);
        QTRY_VERIFY(menu->isVisible());
        const QString pdf = dir.filePath(QStringLiteral("menu.pdf"));
        // The answer is arranged before the click so that the file dialog the export opens gets
        // this path.
        testing::answerFileDialog(pdf);
        QAction* exportar = item(&view, QStringLiteral("Exportar para PDF"));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(exportar).center());
        // The export may finish after the click returns, so the check polls until the file exists.
        QTRY_VERIFY(QFile::exists(pdf));
        const auto info = exportcheck::pdfInfo(pdf);
        QCOMPARE(info.value(QStringLiteral("Author")), QStringLiteral("Zarvik Melvane - Zarvik Software"));
        QCOMPARE(info.value(QStringLiteral("Pages")), QStringLiteral("1"));
    }

    // One row closes full screen normally. The other throws from inside it, to check that the
    // chart is put back in both cases.
    void fullScreenOfAChartOnAPanelComesBack_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("closed") << false;
        QTest::newRow("exception inside") << true;
    }
    void fullScreenOfAChartOnAPanelComesBack()
    {
        QFETCH(bool, fail);
        QWidget panel;
        auto* chart = new QChartView(&panel);
        chart->setGeometry(4, 8, 300, 200);
        panel.show();
        AdicionarMenuTelaCheia(PrepararMenuGrafico(chart));
        QWidget* inside = nullptr;
        // The hook runs in place of the dialog's modal loop. It records whether the chart was
        // moved into the dialog and, in the failing row, throws from inside it.
        mv::FullScreenHost::setExecHook([&](QDialog& d) {
            inside = chart->parentWidget() == &d ? &d : nullptr;
            if (fail)
                throw mv::EConvertError(QStringLiteral("falha"));
        });
        if (fail)
            QVERIFY_THROWS_EXCEPTION(mv::EConvertError, ExibirControleEmTelaCheia(chart));
        else
            item(chart, QStringLiteral("Exibir em Tela cheia"))->trigger();
        // The hook is cleared before the checks, so a failing check cannot leave it in place for
        // later tests.
        mv::FullScreenHost::setExecHook({});
        QVERIFY(inside);
        QCOMPARE(chart->parentWidget(), &panel);
        // The chart must return to the same parent with the exact geometry it had on the panel.
        QCOMPARE(chart->geometry(), QRect(4, 8, 300, 200));
        QVERIFY(chart->isVisible());
    }

    void saveImageAppendsJpgAtTheChartsSize()
    {
        QChartView chart;
        chart.resize(333, 222);
        AdicionarMenuSalvarImagem(AdicionarMenuExportarPDF(PrepararMenuGrafico(&chart)));
        // The answer has no extension, and the file that appears is graf.jpg.
        testing::answerFileDialog(dir.filePath(QStringLiteral("graf")));
        item(&chart, QStringLiteral("Salvar imagem"))->trigger();
        QImageReader reader(dir.filePath(QStringLiteral("graf.jpg")));
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        // The image is written at the chart's own size, 333 by 222.
        QCOMPARE(reader.size(), QSize(333, 222));
        // the routine itself appends the extension too
        QCOMPARE(SalvarGraficoComoImagem(&chart, dir.filePath(QStringLiteral("direto"))), dir.filePath(QStringLiteral("direto.jpg")));

        testing::answerFileDialog(dir.filePath(QStringLiteral("graf.pdf")));
        item(&chart, QStringLiteral("Exportar para PDF"))->trigger();
        QCOMPARE(exportcheck::pdfInfo(dir.filePath(QStringLiteral("graf.pdf"))).value(QStringLiteral("Pages")), QStringLiteral("1"));
    }
};

// Creates the application and runs the private slots in declaration order. The moc include that
// follows is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestChartHelper)
#include "tst_charthelper.moc"
