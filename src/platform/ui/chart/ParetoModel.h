#pragma once
// A Pareto of labelled values, without widgets: the values sorted descending (ties keep their
// order) and the cumulative percentage 100 * (v1 + ... + vi) / total over the sorted values.
// With a total of 0 the cumulative line stays at 0 %.

#include <QString>
#include <vector>

class QAbstractItemModel;

namespace mv {

class ParetoModel {
public:
    struct Entry {
        QString label;
        double value = 0;
        /// Cumulative percentage up to and including this entry.
        double cumulativePercent = 0;
    };

    void clear() { m_entries.clear(), m_total = 0; }
    /// Replaces the entries (label, value) and computes the Pareto.
    void setValues(const std::vector<std::pair<QString, double>>& values);
    /// Reads a table model: labels from the column whose field name (or caption) is
    /// `labelField`, values from `valueField` (a dataset model's value, else EditRole; a cell
    /// that is no number counts 0).
    void readModel(const QAbstractItemModel& model, const QString& labelField, const QString& valueField);

    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    const Entry& entry(int index) const { return m_entries[size_t(index)]; }
    const std::vector<Entry>& entries() const { return m_entries; }
    double total() const { return m_total; }

    /// "##0.## %" with the given decimal separator: at most two decimals, trailing zeros dropped
    /// ("57,14 %", "100 %", "0,5 %").
    static QString formatPercent(double percent, QChar decimalSeparator);

private:
    std::vector<Entry> m_entries;
    double m_total = 0;
};

} // namespace mv
