/*
 * Loads and draws a service's burndown. CarregarBurndown calls the server method with the
 * service's company and code and loads the decoded packet into the given table. TFrameBurndown
 * shows that table through a DataSource and model in a line chart view, series Real and Ideal over
 * the Data column. estilizar runs on construction, on each categoriesChanged and on aplicarSkin:
 * it recolours with the stored palette, widens the lines, sets diamond markers and rebuilds one
 * text item per point. posicionarRotulos only moves those items, on every plot area change.
 */
#include "ProjetoBurndown.h"

#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "FormatSettings.h"
#include "MemTableCodec.h"
#include "Skin.h"
#include "Zarvik.Melvane.Chart.Helper.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.ServerMethod.h"

#include <QChart>
#include <QAbstractAxis>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLineSeries>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QValueAxis>
#include <QVBoxLayout>
#include <cmath>

QString RotuloPontoBurndown(const QVariant& valor)
{
    bool ok = false;
    // ok stays false when the value is absent or null, so such a point gets an empty text rather
    // than "100%".
    const double v = valor.isValid() && !valor.isNull() ? valor.toDouble(&ok) : 0;
    if (!ok || !std::isfinite(v))
        return QString();
    // Two decimals, as the server gives them (100 - 92.53 must not read 7.469999...), with the
    // user's decimal mark.
    QString text = mv::data::FormatSettings::numberToInternalText(std::round((100.0 - v) * 100) / 100 + 0.0);
    // The internal text uses '.', replaced here so 7.47 reads "7,47%" under a comma separator.
    text.replace(QLatin1Char('.'), mv::data::FormatSettings::current().decimalSeparator);
    return text + QLatin1Char('%');
}

void CarregarBurndown(mv::data::DataSet& table, TMvClientDataSet& cdsCadastro, bool paginaAtiva)
{
    // Closing first leaves the page empty whenever any of the checks below stops the load.
    table.close();
    if (!paginaAtiva || !cdsCadastro.active() || cdsCadastro.isEmpty()
        || cdsCadastro.fieldByName(u"N_OS").asString().trimmed().isEmpty())
        return;
    mv::net::SqlConnection* connection = cdsCadastro.GetSQLConnection();
    if (!connection)
        return;
    TMvServerMethod method;
    method.setConnection(connection);
    method.setMethodName(QStringLiteral("TSMProjeto.GetOSBurndown"));
    // Parameters go by position: 0 is the company, 1 the service's code; the result comes back in
    // parameter 2 as an encoded memory table.
    method.param(0).setValue(cdsCadastro.fieldByName(u"COD_EMPRESA").asInteger());
    method.param(1).setValue(cdsCadastro.fieldByName(u"CODIGO").asInteger());
    method.execute();
    // When execute throws, this line is skipped and the table stays closed.
    table.loadFromPacket(mv::data::decodeMemTable(method.param(2).value().toString()));
}

namespace {
/// The series' point marker: a diamond.
QImage diamante(const QColor& color)
{
    // 12 by 12 pixels, the size setMarkerSize gives the markers.
    QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(6, 0);
    path.lineTo(12, 6);
    path.lineTo(6, 12);
    path.lineTo(0, 6);
    path.closeSubpath();
    p.fillPath(path, color);
    return image;
}
} // namespace

TFrameBurndown::TFrameBurndown(mv::data::DataSet& table, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BurnDown"));
    m_source = new mv::data::DataSource(&table, this);
    m_model = new mv::data::DataSetModel(m_source, this);
    m_view = new TcxGridDBChartView(this);
    m_view->setObjectName(QStringLiteral("cxGridBurndownChartView"));
    m_view->setDiagramType(mv::GridDBChartView::DiagramType::Line);
    m_view->setCategoriesField(QStringLiteral("Data"));
    // Series order matters: Real is index 0 and Ideal index 1, the numbers rotulos() takes.
    m_view->addSeries(QStringLiteral("Real"), QStringLiteral("PorcentagemReal"));
    m_view->addSeries(QStringLiteral("Ideal"), QStringLiteral("PorcentagemIdeal"));
    m_view->setModel(m_model);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    QWidget* chart = m_view->chartView();
    AdicionarMenuSalvarImagem(AdicionarMenuExportarPDF(AdicionarMenuTelaCheia(PrepararMenuGrafico(chart))));
    // Renames the menu's first action, only when the menu has one.
    if (QMenu* menu = ObterMenuGrafico(chart); menu && !menu->actions().isEmpty())
        menu->actions().first()->setText(QStringLiteral("Abrir em tela cheia"));

    // When the categories change after a reload, styling and the point labels are rebuilt from the
    // new series.
    connect(m_view, &mv::GridDBChartView::categoriesChanged, this, [this] { estilizar(); });
    // A resize or layout change only moves the existing labels; nothing is rebuilt.
    connect(m_view->chart(), &QChart::plotAreaChanged, this, [this] { posicionarRotulos(); });
    estilizar();
}

// The label items have the chart as their graphics parent, so they go with it.
TFrameBurndown::~TFrameBurndown() = default;

void TFrameBurndown::atualizar()
{
    m_view->refresh();
}

void TFrameBurndown::aplicarSkin(const mv::Skin& skin)
{
    // The palette is kept so every later estilizar call, after each reload, reuses it.
    m_cores = skin.palette;
    m_temSkin = true;
    estilizar();
}

void TFrameBurndown::estilizar()
{
    // One day a category: crowded labels are thinned as every chart of the program does.
    TcxExtensionGridDBChartView::SeriesPosChanged(m_view, 0);
    QChart* chart = m_view->chart();
    // Without a skin the chart keeps its default colours; legend position, axis title and point
    // labels still apply.
    if (m_temSkin) {
        const QColor fundo = m_cores.color(QPalette::Base);
        const QColor texto = m_cores.color(QPalette::Text);
        QColor grade = m_cores.color(QPalette::Mid);
        chart->setBackgroundBrush(fundo);
        chart->setPlotAreaBackgroundVisible(false);
        chart->setTitleBrush(texto);
        chart->legend()->setLabelColor(texto);
        m_view->chartView()->setBackgroundBrush(fundo);
        m_view->setCategoryLabelColor(texto);
        for (QAbstractAxis* axis : chart->axes()) {
            if (axis->orientation() != Qt::Horizontal) // the view draws the day labels itself
                axis->setLabelsColor(texto);
            axis->setTitleBrush(texto);
            axis->setLinePenColor(grade);
            axis->setGridLineColor(grade);
        }
    }
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->legend()->setVisible(true);
    if (chart->legend()->layout())
        chart->legend()->setContentsMargins(0, 0, 0, 0);
    for (QAbstractAxis* axis : chart->axes(Qt::Vertical))
        axis->setTitleText(QStringLiteral("Esforço"));

    // The old items are deleted before rebuilding; otherwise each reload would stack another set
    // of labels.
    for (const Rotulo& r : m_rotulos)
        delete r.item;
    m_rotulos.clear();
    const QList<QAbstractSeries*> all = chart->series();
    for (int s = 0; s < all.size(); ++s) {
        // A non-line series is skipped, but s still counts it, so Rotulo::series stays the index
        // into chart->series() that posicionarRotulos uses.
        auto* line = qobject_cast<QLineSeries*>(all[s]);
        if (!line)
            continue;
        QPen pen = line->pen();
        pen.setWidth(4);
        line->setPen(pen);
        line->setMarkerSize(12);
        line->setLightMarker(diamante(pen.color()));
        for (const QPointF& p : line->points()) {
            const QString text = RotuloPontoBurndown(p.y());
            auto* item = new QGraphicsSimpleTextItem(text, chart);
            if (m_temSkin)
                item->setBrush(m_cores.color(QPalette::Text));
            item->setZValue(10);
            // x is rounded because categories sit at whole positions; e.g. the third point of Real
            // with y 92.53 is stored as {0, 2, 92.53, item}.
            m_rotulos.append({s, int(std::lround(p.x())), p.y(), item});
        }
    }
    posicionarRotulos();
}

void TFrameBurndown::posicionarRotulos()
{
    QChart* chart = m_view->chart();
    const QList<QAbstractSeries*> all = chart->series();
    for (const Rotulo& r : m_rotulos) {
        // Guards against a series list shorter than when the labels were built.
        if (r.series >= all.size())
            continue;
        const QPointF at = chart->mapToPosition(QPointF(r.index, r.value), all[r.series]);
        const QRectF box = r.item->boundingRect();
        // Centres the text over the point, with its bottom 6 pixels above it.
        r.item->setPos(at.x() - box.width() / 2, at.y() - box.height() - 6);
    }
}

QStringList TFrameBurndown::rotulos(int series) const
{
    QStringList out;
    // Entries are in build order, series by series and point by point, so each series' texts come
    // out in row order.
    for (const Rotulo& r : m_rotulos)
        if (r.series == series)
            out << r.item->text();
    return out;
}
