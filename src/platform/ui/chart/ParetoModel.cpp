/*
 * Builds the numbers behind a Pareto chart from (label, value) pairs. readModel looks up the label
 * and value columns by header name, converts each row's cell to a number and hands the pairs to
 * setValues, which sorts the entries and accumulates the percentages. formatPercent is the text
 * form used for those percentages on the chart's axis.
 */
#include "ParetoModel.h"

#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"

#include <QAbstractItemModel>
#include <algorithm>
#include <cmath>

namespace mv {

void ParetoModel::setValues(const std::vector<std::pair<QString, double>>& values)
{
    m_entries.clear();
    m_total = 0;
    m_entries.reserve(values.size());
    for (const auto& [label, value] : values) {
        // NaN and infinities count as 0, so the total and the sort stay well defined.
        const double v = std::isfinite(value) ? value : 0.0;
        m_entries.push_back({label, v, 0});
        m_total += v;
    }
    // Stable sort keeps tied values in their input order. Example: 40, 10, 20 with a total of 70
    // gives 40, 20, 10 with cumulative percentages of 57.14, 85.71 and 100.
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) { return a.value > b.value; });
    double running = 0;
    for (Entry& e : m_entries) {
        running += e.value;
        // nothing to share out: the line stays at 0 %
        e.cumulativePercent = m_total != 0 ? 100.0 * running / m_total : 0.0;
    }
}

namespace {
int columnOf(const QAbstractItemModel& model, const QString& field)
{
    // An unset field matches no column, so readModel yields no entries.
    if (field.isEmpty())
        return -1;
    for (int c = 0; c < model.columnCount(); ++c) {
        // The header's field name is used first and the visible caption is the fallback. Matching
        // ignores case, and the first matching column wins.
        const QVariant name = model.headerData(c, Qt::Horizontal, data::DataSetModel::FieldNameRole);
        const QString text = name.isValid() ? name.toString() : model.headerData(c, Qt::Horizontal).toString();
        if (text.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}
} // namespace

void ParetoModel::readModel(const QAbstractItemModel& model, const QString& labelField, const QString& valueField)
{
    const int labelColumn = columnOf(model, labelField);
    const int valueColumn = columnOf(model, valueField);
    std::vector<std::pair<QString, double>> values;
    // If either column is missing, the empty list clears the entries.
    if (labelColumn >= 0 && valueColumn >= 0) {
        const int rows = model.rowCount();
        values.reserve(size_t(rows));
        for (int r = 0; r < rows; ++r) {
            bool ok = false;
            // a dataset's model gives the value itself; its edit text has the user's separator
            const QModelIndex cell = model.index(r, valueColumn);
            QVariant value = cell.data(data::DataSetModel::ValueRole);
            if (!value.isValid())
                value = cell.data(Qt::EditRole);
            const double v = value.toDouble(&ok);
            values.emplace_back(model.index(r, labelColumn).data(Qt::DisplayRole).toString(), ok ? v : 0.0);
        }
    }
    setValues(values);
}

QString ParetoModel::formatPercent(double percent, QChar decimalSeparator)
{
    // "##0.##": at least one integer digit, at most two decimals, no trailing zeros
    QString text = QString::number(std::round(percent * 100.0) / 100.0, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    // A tiny negative value such as -0.001 rounds to "-0.00", which would otherwise come out as
    // "-0 %".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    text.replace(u'.', decimalSeparator);
    return text + QStringLiteral(" %");
}

} // namespace mv
