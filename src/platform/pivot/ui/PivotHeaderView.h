#pragma once
// A header that paints a pivot axis's nested values: one band per field level, each value's
// cell spanning the sections of its leaves (and its subtotal), the totals spanning the bands.

#include <QHeaderView>

namespace mv {

class PivotTableModel;

class PivotHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit PivotHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);

    /// Band sizes: the height of a column band, the width of each row band (one per level).
    void setBandSizes(int columnBandHeight, const QList<int>& rowBandWidths);
    /// Number of bands (field levels; at least 1).
    int bandCount() const;
    /// The text shown in a band over a section, and the sections it spans there.
    QString bandText(int section, int band, int* first = nullptr, int* last = nullptr) const;
    /// The rectangle (in viewport coordinates) of the header cell over a section in a band.
    QRect bandRect(int section, int band) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PivotTableModel* pivotModel() const;
    int bandOffset(int band) const;
    int bandSize(int band) const;

    int m_columnBandHeight = 22;
    QList<int> m_rowBandWidths;
};

} // namespace mv
