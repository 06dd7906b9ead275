#pragma once
// The service editor's burndown page: the service's ideal and real remaining effort per day, as
// the server computes them ("TSMProjeto.GetOSBurndown"), in the in-memory table
// mtbBurndownSerieIdeal (Data, PorcentagemIdeal, PorcentagemReal), and its line chart.

#include "uCxgridChartViewExtension.h"

#include <QList>
#include <QPalette>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class TMvClientDataSet;
class QGraphicsSimpleTextItem;

namespace mv {
struct Skin;
}

namespace mv::data {
class DataSet;
class DataSetModel;
class DataSource;
} // namespace mv::data

/// The text a point shows: 100 minus its value, then "%"; empty for a point without a value.
QString RotuloPontoBurndown(const QVariant& valor);

/// Closes the table; when the page is shown and the service has a number, fills it from the server
/// (company and code of cdsCadastro's service, by position; the table comes in the third parameter).
void CarregarBurndown(mv::data::DataSet& mtbBurndownSerieIdeal, TMvClientDataSet& cdsCadastro, bool paginaAtiva);

/// The chart of the page: lines "Real" and "Ideal" over the table's days, value axis "Esforço",
/// every point labelled with RotuloPontoBurndown, and the menu of full screen, PDF and image.
class TFrameBurndown : public QWidget {
    Q_OBJECT
public:
    explicit TFrameBurndown(mv::data::DataSet& mtbBurndownSerieIdeal, QWidget* parent = nullptr);
    ~TFrameBurndown() override;

    TcxGridDBChartView* chartView() const { return m_view; }
    /// The labels shown on a series' points, in the table's row order (Real is 0, Ideal 1).
    QStringList rotulos(int series) const;
    /// Reads the table again now (the chart also follows it on its own).
    void atualizar();
    /// The chart takes the skin's colours (background, texts, grid lines), now and after every reload.
    void aplicarSkin(const mv::Skin& skin);

private:
    void estilizar();
    void posicionarRotulos();

    mv::data::DataSource* m_source = nullptr;
    mv::data::DataSetModel* m_model = nullptr;
    TcxGridDBChartView* m_view = nullptr;
    struct Rotulo {
        int series;
        int index;
        double value;
        QGraphicsSimpleTextItem* item;
    };
    QList<Rotulo> m_rotulos;
    QPalette m_cores;
    bool m_temSkin = false;
};
