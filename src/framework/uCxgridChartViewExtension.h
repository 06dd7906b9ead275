#pragma once
// The extended data-bound chart view: its value hint lists every series at the hovered category,
// and SeriesPosChanged thins out crowded category labels.

#include "chart/GridDBChartView.h"

class TcxExtensionGridChartController {
public:
    explicit TcxExtensionGridChartController(const mv::GridDBChartView& view) : FView(view) {}

    /// CR, "Data: ", the category's text, CR, then per series "name: value%" and CR, values in
    /// the application's number format.
    QString GetValueHintText(int ASeries, int AValueIndex) const;

private:
    const mv::GridDBChartView& FView;
};

class TcxExtensionGridDBChartView : public mv::GridDBChartView {
    Q_OBJECT
public:
    using mv::GridDBChartView::GridDBChartView;

    QString valueHintText(int series, int index) const override;

    /// Thins the labels of the sender's categories: with more than nine, runs of N / 10 blanked
    /// labels alternate with one kept; the first and the last always stay. Only what the axis
    /// shows changes: each category keeps its value.
    static void SeriesPosChanged(mv::GridDBChartView* Sender, int ASeries);
    /// The indexes SeriesPosChanged keeps for `count` categories.
    static QList<int> RotulosMantidos(int count);
};

/// Windows declare their chart views under this name and get the extension.
class TcxGridDBChartView : public TcxExtensionGridDBChartView {
    Q_OBJECT
public:
    using TcxExtensionGridDBChartView::TcxExtensionGridDBChartView;
};
