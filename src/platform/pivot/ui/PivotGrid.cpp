/*
 * Builds the pivot widget around one PivotModel and the PivotTableModel that shows it in a
 * QTableView with PivotHeaderView headers. Field changes in the model rebuild the area bars and
 * the field chooser. Each reset of the table model reapplies the column widths and header band
 * sizes through applyWidths.
 */
#include "PivotGrid.h"

#include "PivotAreaBar.h"
#include "PivotFieldChooser.h"
#include "PivotHeaderView.h"
#include "PivotModel.h"
#include "PivotTableModel.h"

#include <QHBoxLayout>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace mv {

PivotGrid::PivotGrid(QWidget* parent) : QWidget(parent)
{
    m_model = new PivotModel(this);
    m_tableModel = new PivotTableModel(m_model, this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("pivotCells"));
    // The default headers are replaced so that the row and column headers can draw nested, merged
    // value cells.
    m_table->setHorizontalHeader(new PivotHeaderView(Qt::Horizontal, m_table));
    m_table->setVerticalHeader(new PivotHeaderView(Qt::Vertical, m_table));
    m_table->setModel(m_tableModel);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setWordWrap(false);
    for (PivotArea a : {PivotArea::Row, PivotArea::Column, PivotArea::Data, PivotArea::Filter})
        m_bars[int(a)] = new PivotAreaBar(this, a, this);
    m_chooser = new PivotFieldChooser(this, this);
    m_chooser->setMaximumWidth(180);
    m_chooser->hide();

    m_chooserButton = new QToolButton(this);
    m_chooserButton->setObjectName(QStringLiteral("pivotFieldChooserButton"));
    m_chooserButton->setText(QStringLiteral("Campos"));
    m_chooserButton->setToolTip(QStringLiteral("Lista de campos ocultos"));
    m_chooserButton->setCheckable(true);
    connect(m_chooserButton, &QToolButton::toggled, m_chooser, &QWidget::setVisible);

    auto* top = new QHBoxLayout;
    top->setSpacing(2);
    top->addWidget(m_bars[int(PivotArea::Filter)], 1);
    top->addWidget(m_bars[int(PivotArea::Data)], 1);
    top->addWidget(m_bars[int(PivotArea::Column)], 2);
    top->addWidget(m_chooserButton);
    auto* body = new QHBoxLayout;
    body->setSpacing(2);
    body->addWidget(m_table, 1);
    body->addWidget(m_chooser);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(top);
    layout->addWidget(m_bars[int(PivotArea::Row)]);
    layout->addLayout(body, 1);

    connect(m_model, &PivotModel::fieldsChanged, this, [this] { rebuildBars(); });
    // A reset gives the table new columns at default widths, so the widths are applied again after
    // each one.
    connect(m_tableModel, &QAbstractItemModel::modelReset, this, [this] { applyWidths(); });
    rebuildBars();
}

PivotGrid::~PivotGrid() = default;

PivotHeaderView* PivotGrid::rowHeader() const
{
    return static_cast<PivotHeaderView*>(m_table->verticalHeader());
}

PivotHeaderView* PivotGrid::columnHeader() const
{
    return static_cast<PivotHeaderView*>(m_table->horizontalHeader());
}

PivotAreaBar* PivotGrid::areaBar(PivotArea area) const
{
    return m_bars[int(area)];
}

void PivotGrid::setColumnFieldHeadersVisible(bool visible)
{
    m_bars[int(PivotArea::Column)]->setVisible(visible);
}

bool PivotGrid::columnFieldHeadersVisible() const
{
    // isHidden reports the setting itself, so the answer holds even while the grid is not on
    // screen.
    return !m_bars[int(PivotArea::Column)]->isHidden();
}

void PivotGrid::setGrandTotalWidth(int width)
{
    // The width is clamped to at least 10 pixels: setGrandTotalWidth(4) stores 10.
    m_grandTotalWidth = std::max(10, width);
    applyWidths();
}

void PivotGrid::setFieldChooserVisible(bool visible)
{
    // setChecked shows or hides the chooser through toggled only when the state changes; the
    // direct setVisible covers the case where the button already had that state.
    m_chooserButton->setChecked(visible);
    m_chooser->setVisible(visible);
}

bool PivotGrid::fieldChooserVisible() const
{
    return !m_chooser->isHidden();
}

QByteArray PivotGrid::storeLayout() const
{
    return m_model->storeLayout();
}

bool PivotGrid::restoreLayout(const QByteArray& layout)
{
    return m_model->restoreLayout(layout);
}

void PivotGrid::userMoveField(int field, PivotArea area, int areaIndex)
{
    m_model->moveField(field, area, areaIndex);
    Q_EMIT fieldPosChanged();
}

void PivotGrid::userHideField(int field)
{
    m_model->hideField(field);
    Q_EMIT fieldPosChanged();
}

void PivotGrid::rebuildBars()
{
    for (PivotAreaBar* bar : m_bars)
        bar->rebuild();
    m_chooser->rebuild();
    applyWidths();
}

void PivotGrid::applyWidths()
{
    QList<int> bands;
    // The row header gets one band per row-area field, as wide as that field's width, and a single
    // 100-pixel band when the row area is empty. The column header ignores these widths and uses
    // 22-pixel bands.
    for (int f : m_model->fieldsInArea(PivotArea::Row))
        bands << m_model->field(f).width;
    if (bands.isEmpty())
        bands << 100;
    rowHeader()->setBandSizes(22, bands);
    columnHeader()->setBandSizes(22, bands);
    const std::vector<int> data = m_model->fieldsInArea(PivotArea::Data);
    const int columns = m_tableModel->columnCount();
    for (int c = 0; c < columns; ++c) {
        const PivotLine& line = m_tableModel->columnLine(c);
        int w = line.kind == PivotLine::GrandTotal ? m_grandTotalWidth : 100;
        // A column takes the width of its data field, found by index among the data area's fields.
        // With data fields [3, 5], a line with dataField 1 takes field 5's width; an index out of
        // range keeps 100.
        if (line.kind != PivotLine::GrandTotal && size_t(line.dataField) < data.size())
            w = m_model->field(data[size_t(line.dataField)]).width;
        columnHeader()->resizeSection(c, w);
    }
    m_table->updateGeometry();
    // the headers' thickness follows their bands
    columnHeader()->updateGeometry();
    rowHeader()->updateGeometry();
    m_table->viewport()->update();
}

} // namespace mv
