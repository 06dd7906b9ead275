#pragma once
// The footer row of a table view: under the rows, one cell per summarized column, aligned with
// its header section (moved, resized and scrolled with it). A summary is the sum of the column's
// field over the rows the view shows (the dataset's filter and the find panel applied); nulls and
// texts that are no numbers count nothing. It reads the rows again only after they changed.
//
// Use: auto* f = new GridFooter(view); f->addSum(QStringLiteral("TOTAL_HS_DECIMAL"));

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace mv {

class GridTableView;

class GridFooter : public QWidget {
    Q_OBJECT
public:
    /// Placed in `view` below its rows; owned by the view.
    explicit GridFooter(GridTableView* view);

    /// Sums the field's column (case-insensitive name).
    void addSum(const QString& fieldName);
    bool hasSum(const QString& fieldName) const;
    /// The column's sum over the rows shown; 0 without rows or without that summary.
    double sum(const QString& fieldName) const;
    /// What the footer cell shows: the sum, at most two decimals, in the program's separator.
    QString text(const QString& fieldName) const;
    /// The footer cell's rectangle in this widget's coordinates; empty when the column is hidden.
    QRect cellRect(const QString& fieldName) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void invalidate();
    void recompute() const;
    int sectionOf(const QString& fieldName) const;

    QPointer<GridTableView> m_view;
    QStringList m_fields;
    mutable QHash<QString, double> m_sums; // by upper-case field name
    mutable bool m_dirty = true;
};

} // namespace mv
