/*
 * Builds the chart view's value hint through a controller made over the view on each call, and
 * thins crowded category labels by blanking their display text.
 */
#include "uCxgridChartViewExtension.h"

#include "FormatSettings.h"

QString TcxExtensionGridChartController::GetValueHintText(int /*ASeries*/, int AValueIndex) const
{
    const mv::data::FormatSettings fs = mv::data::FormatSettings::current();
    QString text = QStringLiteral("\rData: ") + FView.categoryValue(AValueIndex) + u'\r';
    // Each value is followed by a percent sign, whatever the series measures.
    for (int s = 0; s < FView.seriesCount(); ++s)
        text += FView.seriesDisplayText(s) + QStringLiteral(": ") + fs.floatToText(FView.seriesValue(s, AValueIndex)) + QStringLiteral("%\r");
    return text;
}

QString TcxExtensionGridDBChartView::valueHintText(int series, int index) const
{
    return TcxExtensionGridChartController(*this).GetValueHintText(series, index);
}

QList<int> TcxExtensionGridDBChartView::RotulosMantidos(int count)
{
    QList<int> kept;
    // With up to nine categories, every label stays.
    if (count <= 9) {
        for (int i = 0; i < count; ++i)
            kept << i;
        return kept;
    }
    // For 25 categories step is 2: two blanked labels between kept ones gives 0, 3, 6, … 21, then
    // the last, 24.
    const int step = count / 10;
    int counter = 1;
    kept << 0;
    for (int i = 1; i <= count - 2; ++i) {
        if (counter > step) {
            counter = 1;
            kept << i;
        } else {
            ++counter;
        }
    }
    kept << count - 1;
    return kept;
}

void TcxExtensionGridDBChartView::SeriesPosChanged(mv::GridDBChartView* Sender, int /*ASeries*/)
{
    if (!Sender)
        return;
    const int n = Sender->categoryCount();
    const QList<int> kept = RotulosMantidos(n);
    // Walks the ascending kept list alongside i; only display values change, never category
    // values.
    for (int i = 0, k = 0; i < n; ++i) {
        const bool keep = k < kept.size() && kept[k] == i;
        if (keep)
            ++k;
        Sender->setCategoryDisplayValue(i, keep ? Sender->categoryValue(i) : QString());
    }
}
