/*
 * Attaches a context menu to a chart widget, offering full screen, PDF export and JPEG saving. The
 * menu is kept as a QObject* property on the chart and its image list as a property on the menu,
 * so both are found without subclassing the chart. Storing the menu the first time switches the
 * chart to a custom context-menu policy that pops up whatever menu is stored at the click. An
 * action gets its icon only if the image list is present when it is added, so PrepararMenuGrafico
 * has to run before the Adicionar functions for icons to show. Exports are written to a temporary
 * target and committed at the end.
 */
#include "Zarvik.Melvane.Chart.Helper.h"

#include "Guard.h"
#include "ImageList.h"
#include "Zarvik.Melvane.Grid.Exportacao.h"
#include "export/PdfInfo.h"
#include "export/TableWriters.h"
#include "export/TempTarget.h"

#include <QChartView>
#include <QCoreApplication>

#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>

namespace {

constexpr char menuProperty[] = "zmPopupMenu";
constexpr char imagesProperty[] = "zmImages";

mv::ImageList* imagensDoMenu(const QMenu* menu)
{
    return ObterImagensMenu(menu);
}

QMenu* menuCriado(QWidget* chart)
{
    // The stored menu is reused; otherwise a new one parented to the chart is created and stored.
    if (QMenu* m = ObterMenuGrafico(chart))
        return m;
    auto* m = new QMenu(chart);
    m->setObjectName(QStringLiteral("PopupMenuGrafico"));
    DefinirMenuGrafico(chart, m);
    return m;
}

QWidget* adicionar(QWidget* chart, const QString& caption, int imagem, void (*acao)(QWidget*))
{
    // A null chart is returned as is, without creating a menu.
    if (!chart)
        return chart;
    QMenu* menu = menuCriado(chart);
    QAction* a = menu->addAction(caption);
    // The index is kept as a property even when no image list exists yet.
    a->setProperty("imageIndex", imagem);
    if (const mv::ImageList* images = imagensDoMenu(menu))
        a->setIcon(images->icon(imagem));
    // The guarded pointer makes the action do nothing once the chart is deleted.
    QPointer<QWidget> alvo(chart);
    mv::connectGuarded(a, &QAction::triggered, a, [alvo, acao] {
        if (alvo)
            acao(alvo);
    });
    return chart;
}

} // namespace

mv::ImageList* ObterImagensMenu(const QMenu* menu)
{
    // qobject_cast gives null when the property is unset or holds another type.
    return menu ? qobject_cast<mv::ImageList*>(menu->property(imagesProperty).value<QObject*>()) : nullptr;
}

void DefinirImagensMenu(QMenu* menu, mv::ImageList* images)
{
    if (menu)
        menu->setProperty(imagesProperty, QVariant::fromValue<QObject*>(images));
}

QMenu* ObterMenuGrafico(QWidget* pChart)
{
    return pChart ? qobject_cast<QMenu*>(pChart->property(menuProperty).value<QObject*>()) : nullptr;
}

void DefinirMenuGrafico(QWidget* pChart, QMenu* menu)
{
    if (!pChart)
        return;
    pChart->setProperty(menuProperty, QVariant::fromValue<QObject*>(menu));
    // The policy check keeps repeated calls from connecting the popup handler twice; the handler
    // reads the property at each click, so a replaced menu is the one shown.
    if (pChart->contextMenuPolicy() != Qt::CustomContextMenu) {
        pChart->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(pChart, &QWidget::customContextMenuRequested, pChart, [pChart](const QPoint& pos) {
            if (QMenu* m = ObterMenuGrafico(pChart))
                m->popup(pChart->mapToGlobal(pos));
        });
    }
}

QWidget* PrepararMenuGrafico(QWidget* pChart)
{
    if (!pChart)
        return pChart;
    QMenu* menu = menuCriado(pChart);
    // The application's 16-pixel list is set only when the menu has none.
    if (!imagensDoMenu(menu))
        DefinirImagensMenu(menu, mv::ImageList::application16());
    return pChart;
}

QWidget* AdicionarMenuTelaCheia(QWidget* pChart)
{
    return adicionar(pChart, QStringLiteral("Exibir em Tela cheia"), 46, [](QWidget* c) { ExibirControleEmTelaCheia(c); });
}

QWidget* AdicionarMenuExportarPDF(QWidget* pChart)
{
    return adicionar(pChart, QStringLiteral("Exportar para PDF"), 55, [](QWidget* c) {
        const QString nome = EscolherArquivo(c, QStringLiteral("Arquivo PDF|*.pdf|"), 1, QString(), QStringLiteral("*.pdf"));
        if (!nome.isEmpty())
            ExportarGraficoParaPDF(c, nome);
    });
}

QWidget* AdicionarMenuSalvarImagem(QWidget* pChart)
{
    return adicionar(pChart, QStringLiteral("Salvar imagem"), 27, [](QWidget* c) {
        const QString nome = EscolherArquivo(c, QStringLiteral("Arquivo de imagem|*.jpg|"), 1, QString(), QStringLiteral("*.jpg"));
        if (!nome.isEmpty())
            SalvarGraficoComoImagem(c, nome);
    });
}

void ExportarGraficoParaPDF(QWidget* pChart, const QString& arquivo)
{
    mv::exporter::TempTarget destino(arquivo);
    {
        QPdfWriter pdf(destino.path());
        pdf.setCreator(QCoreApplication::applicationName());
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        QPainter p;
        if (!p.begin(&pdf))
            mv::exporter::failCreate(arquivo, QStringLiteral("falha ao iniciar o PDF"));
        // the chart's proportions on the page, drawn as vectors where the chart allows it
        QSizeF s(pChart->size());
        if (s.isEmpty())
            s = QSizeF(800, 600);
        // Scaled to fit the page with its aspect kept: a 1000x500 chart on a 3000x2000 page
        // becomes 3000x1500.
        s.scale(QSizeF(pdf.width(), pdf.height()), Qt::KeepAspectRatio);
        const QRectF alvo(QPointF(0, 0), s);
        // Grid charts and QChartView draw themselves; any other widget is drawn as a grabbed
        // bitmap.
        if (auto* v = qobject_cast<mv::GridDBChartView*>(pChart))
            v->render(p, alvo);
        else if (auto* cv = qobject_cast<QChartView*>(pChart))
            cv->render(&p, alvo, cv->viewport()->rect());
        else
            p.drawPixmap(alvo.toRect(), pChart->grab());
        p.end();
    }
    mv::setPdfDocumentInfo(destino.path(), {QStringLiteral("Zarvik Melvane - Zarvik Software"), QString(), QString(), {}});
    destino.commit();
}

QString SalvarGraficoComoImagem(QWidget* pChart, QString arquivo)
{
    if (QFileInfo(arquivo).suffix().isEmpty())
        arquivo += QStringLiteral(".jpg");
    const QImage imagem = pChart->grab().toImage();
    if (!imagem.save(arquivo, "JPG", 100))
        mv::exporter::failCreate(arquivo, QStringLiteral("falha ao gravar a imagem"));
    return arquivo;
}
