/*
 * Paints a row of column sums under a table view's rows. Model changes only mark the sums dirty
 * and repaint. sum() then recomputes them lazily from the dataset, walking every dataset row, or
 * only the mapped proxy rows when a proxy narrows them. Header resizes, moves and horizontal
 * scrolls only repaint, since they shift cells without changing sums.
 */
#include "GridFooter.h"

#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "Field.h"
#include "FieldValue.h"
#include "FormatSettings.h"
#include "GridTableView.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <cmath>

namespace mv {

GridFooter::GridFooter(GridTableView* view) : QWidget(view), m_view(view)
{
    setObjectName(QStringLiteral("gridFooter"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::AlternateBase);
    if (auto* box = qobject_cast<QBoxLayout*>(view->layout())) {
        // right below the rows, above the navigator
        const int at = box->indexOf(view->tableView());
        // If the view's layout is not a box layout the footer is not placed; a table view not
        // found there (-1) makes it append at the end.
        box->insertWidget(at >= 0 ? at + 1 : box->count(), this);
    }
    QTableView* t = view->tableView();
    QAbstractItemModel* m = t->model();
    connect(m, &QAbstractItemModel::modelReset, this, &GridFooter::invalidate);
    connect(m, &QAbstractItemModel::layoutChanged, this, &GridFooter::invalidate);
    connect(m, &QAbstractItemModel::rowsInserted, this, &GridFooter::invalidate);
    connect(m, &QAbstractItemModel::rowsRemoved, this, &GridFooter::invalidate);
    connect(m, &QAbstractItemModel::dataChanged, this, &GridFooter::invalidate);
    QHeaderView* h = t->horizontalHeader();
    connect(h, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(h, &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
    connect(h, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
    connect(t->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

void GridFooter::addSum(const QString& fieldName)
{
    if (hasSum(fieldName))
        return;
    m_fields << fieldName;
    invalidate();
}

bool GridFooter::hasSum(const QString& fieldName) const
{
    // Case-insensitive, so addSum ignores a name that differs only in case.
    return m_fields.contains(fieldName, Qt::CaseInsensitive);
}

double GridFooter::sum(const QString& fieldName) const
{
    if (m_dirty)
        recompute();
    // A name never summed, or a field the dataset lacks, is absent from the hash and reads as 0.
    return m_sums.value(fieldName.toUpper());
}

QString GridFooter::text(const QString& fieldName) const
{
    if (!hasSum(fieldName))
        return {};
    // the sum of decimal values carries float noise; two decimals are what a total shows
    const double v = std::round(sum(fieldName) * 100.0) / 100.0 + 0.0;
    return data::FormatSettings::current().floatToText(v);
}

void GridFooter::invalidate()
{
    m_dirty = true;
    update();
}

void GridFooter::recompute() const
{
    m_sums.clear();
    // Cleared before the early return, so an inactive or missing dataset leaves every sum at 0.
    m_dirty = false;
    data::DataSet* ds = m_view ? m_view->dataSet() : nullptr;
    if (!ds || !ds->active())
        return;
    const QAbstractItemModel* shown = m_view->tableView()->model();
    const auto* proxy = qobject_cast<const QAbstractProxyModel*>(shown);
    const int rows = ds->displayRowCount();
    // every row of the dataset is shown unless the find panel narrows them
    const bool todas = !proxy || shown->rowCount() == rows;
    for (const QString& name : m_fields) {
        const data::Field* f = ds->findField(name);
        if (!f)
            continue;
        double total = 0;
        const int n = todas ? rows : shown->rowCount();
        for (int r = 0; r < n; ++r) {
            const int row = todas ? r : proxy->mapToSource(shown->index(r, 0)).row();
            bool ok = false;
            const double v = ds->valueAt(row, *f).toDouble(&ok);
            // Nulls, text that is no number, NaN and infinities add nothing.
            if (ok && std::isfinite(v))
                total += v;
        }
        m_sums.insert(name.toUpper(), total);
    }
}

int GridFooter::sectionOf(const QString& fieldName) const
{
    if (!m_view)
        return -1;
    const QAbstractItemModel* m = m_view->tableView()->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, data::DataSetModel::FieldNameRole).toString().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QRect GridFooter::cellRect(const QString& fieldName) const
{
    const int section = sectionOf(fieldName);
    if (section < 0)
        return {};
    QTableView* t = m_view->tableView();
    QHeaderView* h = t->horizontalHeader();
    if (h->isSectionHidden(section))
        return {};
    // the header scrolls with the rows: its viewport position maps onto this widget
    const int x = h->sectionViewportPosition(section) + t->viewport()->mapTo(m_view, QPoint(0, 0)).x() - mapTo(m_view, QPoint(0, 0)).x();
    return QRect(x, 0, h->sectionSize(section), height());
}

QSize GridFooter::sizeHint() const
{
    return {100, fontMetrics().height() + 8};
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(rect().topLeft(), rect().topRight());
    p.setPen(palette().color(QPalette::Text));
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    for (const QString& name : m_fields) {
        const QRect r = cellRect(name);
        // Hidden or unknown columns give an empty rectangle and are skipped.
        if (!r.isEmpty())
            p.drawText(r.adjusted(2, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, text(name));
    }
}

} // namespace mv
