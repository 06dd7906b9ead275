#pragma once
// The popup menu of a chart (a QChartView or any widget showing one): full screen, PDF export
// and image saving. Each routine returns the chart so that calls chain, and items appear in the
// order of the calls.

#include <QString>

class QMenu;
class QWidget;

namespace mv {
class ImageList;
}

/// The chart's popup menu; null when it has none.
QMenu* ObterMenuGrafico(QWidget* pChart);
/// Makes `menu` the chart's popup menu (shown on a right click).
void DefinirMenuGrafico(QWidget* pChart, QMenu* menu);

/// The images a menu's items take their pictures from; null when it has none.
mv::ImageList* ObterImagensMenu(const QMenu* menu);
void DefinirImagensMenu(QMenu* menu, mv::ImageList* images);

/// Gives the chart a popup menu (owned by the chart) when it has none, and the application's
/// shared 16-pixel images to that menu when the menu has none.
QWidget* PrepararMenuGrafico(QWidget* pChart);
/// Appends "Exibir em Tela cheia" (image 46).
QWidget* AdicionarMenuTelaCheia(QWidget* pChart);
/// Appends "Exportar para PDF" (image 55).
QWidget* AdicionarMenuExportarPDF(QWidget* pChart);
/// Appends "Salvar imagem" (image 27).
QWidget* AdicionarMenuSalvarImagem(QWidget* pChart);

/// What the items do, for the chart they were added to.
void ExportarGraficoParaPDF(QWidget* pChart, const QString& arquivo);
/// JPEG at the chart's current size, quality 100; ".jpg" is appended to a name without extension.
QString SalvarGraficoComoImagem(QWidget* pChart, QString arquivo);
