#pragma once
// The pivot's arrangement and its aggregates, without widgets. Fields are declared over a
// dataset and placed in the Row, Column, Data and Filter areas; the result is built lazily in
// one pass over the rows: the row and column values are interned level by level into two
// header trees, the leaf cells are summed, and subtotals and grand totals are rolled up from
// the leaves. Any change of the arrangement (or reset()) marks the result stale; the next read
// rebuilds it and resultChanged() tells the views.
//
// Use: setDataSet(ds); addField("MOTIVO") ...; setFieldArea(i, PivotArea::Row, 0);
// then rowLines()/columnLines()/cell(...). storeLayout()/restoreLayout() keep the arrangement
// as versioned JSON text.

#include "PivotField.h"
#include "PivotHeaderTree.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <memory>
#include <vector>

#include "DataSet.h"
#include "DataSource.h"

namespace mv {

/// One line (row or column) the pivot shows: a header node's values, its subtotal, or the grand total.
struct PivotLine {
    enum Kind : std::uint8_t { Value, Subtotal, GrandTotal };
    Kind kind = Value;
    /// The node of the header tree (the root for the grand total).
    int node = 0;
    /// For columns: which data field (ordinal among the visible data fields).
    int dataField = 0;
};

class PivotModel : public QObject {
    Q_OBJECT
public:
    explicit PivotModel(QObject* parent = nullptr);
    ~PivotModel() override;

    /// The rows read; the model never changes them. It follows the dataset: a reopen, a
    /// refresh or a changed row makes the result stale.
    void setDataSet(const data::DataSet* dataSet);
    const data::DataSet* dataSet() const { return m_dataSet.data(); }
    /// Marks the result stale (the dataset's rows changed).
    void reset();
    /// Changes between beginUpdate and the matching endUpdate tell the views once, at the end.
    void beginUpdate();
    void endUpdate();

    // Fields. A new field is hidden, in the Filter area, summed when its column is a number
    // (counted otherwise), captioned with its column's display label.
    int addField(const QString& name, const QString& caption = QString());
    /// A field bound to no column: every record falls into one bucket shown as its caption.
    int addUnboundField(const QString& caption);
    void clearFields();
    int fieldCount() const { return int(m_fields.size()); }
    const PivotField& field(int index) const;
    /// The field of that name (case-insensitive); for an unbound field its caption; -1 when none.
    int indexOfField(const QString& name) const;

    /// Moves a field into an area at a place (clamped), making it visible; the other fields of
    /// the area keep their order.
    void moveField(int index, PivotArea area, int areaIndex);
    /// Hides the field (it leaves its area's visible order).
    void hideField(int index);
    void setFieldCaption(int index, const QString& caption);
    void setFieldSortOrder(int index, PivotSortOrder order);
    void setFieldSummary(int index, PivotSummary summary);
    void setFieldWidth(int index, int width);
    /// Leaves out the records whose value of the field shows as one of `excludedTexts`, while
    /// the field stands in an area (the Filter area's fields filter only so).
    void setFieldFilter(int index, const QStringList& excludedTexts);
    /// The field's distinct value texts over every record, in its sort order (the filter's list).
    QStringList fieldValueTexts(int index) const;
    /// The visible fields of an area in their order.
    std::vector<int> fieldsInArea(PivotArea area) const;

    void setShowGrandTotals(bool rows, bool columns);
    bool showRowGrandTotals() const { return m_rowGrandTotals; }
    bool showColumnGrandTotals() const { return m_columnGrandTotals; }
    void setShowSubtotals(bool show);
    bool showSubtotals() const { return m_subtotals; }

    // The result (built on first read after a change).
    const PivotHeaderTree& rowTree() const;
    const PivotHeaderTree& columnTree() const;
    /// Row lines top to bottom: values with their subtotals after them, the grand total last.
    const std::vector<PivotLine>& rowLines() const;
    /// Column lines left to right, each repeated per visible data field.
    const std::vector<PivotLine>& columnLines() const;
    /// The summary of the records under both nodes for a data field (ordinal among the visible
    /// data fields); null when no record falls there.
    QVariant cell(int rowNode, int columnNode, int dataField) const;
    /// Shown text of a cell value with the program's decimal separator.
    QString cellText(int rowNode, int columnNode, int dataField) const;
    /// Caption of a line's header at a level (the node's value text, "X Total", "Total Geral").
    QString lineText(const PivotLine& line, bool rows) const;
    /// Records the last build summed (those the filters let through).
    int recordCount() const;

    /// The arrangement as JSON text with a version: every field by name (caption for the
    /// unbound), its area, place, visibility, sort, summary, width and the values it filters out.
    QByteArray storeLayout() const;
    /// Applies a stored arrangement to the fields of the same names; fields it does not name
    /// keep theirs. A blob that is not ours changes nothing and returns false.
    bool restoreLayout(const QByteArray& layout);

Q_SIGNALS:
    /// The arrangement changed (any field setting).
    void fieldsChanged();
    /// The result must be read again (arrangement or rows changed); views reset on it.
    void stale();
    /// A new result was built.
    void resultChanged();

private:
    struct Result;
    void invalidate();
    void notify(bool fields, bool stale);
    void ensureBuilt() const;
    void renumberArea(PivotArea area);

    QPointer<data::DataSet> m_dataSet;
    data::DataSource* m_source = nullptr;
    std::vector<PivotField> m_fields;
    bool m_rowGrandTotals = true;
    bool m_columnGrandTotals = true;
    bool m_subtotals = true;
    mutable std::unique_ptr<Result> m_result;
    mutable bool m_stale = true;
    int m_updates = 0;
    bool m_pendingFields = false, m_pendingStale = false;
};

} // namespace mv
