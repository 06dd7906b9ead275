/*
 * Paints the pivot's nested row and column headers as merged cells over the table's sections. Each
 * header is split across its thickness into bands: one per tree level, plus a band of data-field
 * captions on the column header. keyOf decides what a section shows in a band, and neighbouring
 * positions with equal keys form one cell. bandRect turns a cell's span into viewport pixels, and
 * paintEvent draws each visible cell once.
 */
#include "PivotHeaderView.h"

#include "PivotModel.h"
#include "PivotTableModel.h"

#include <QPainter>
#include <QPaintEvent>
#include <QSet>
#include <QStyleOptionHeader>

namespace mv {

namespace {

// What a header cell shows over a section in a band: a value node, a total spanning the bands
// below it, or one data field's caption.
struct CellKey {
    // Two positions belong to the same cell exactly when their keys compare equal; extra is 0 in
    // every key built here.
    enum Tag : std::uint8_t { None, Value, Total, Data };
    Tag tag = None;
    int node = 0;
    int extra = 0;
    bool operator==(const CellKey& o) const { return tag == o.tag && node == o.node && extra == o.extra; }
};

int ancestorAt(const PivotHeaderTree& tree, int node, int level)
{
    // Climbs toward the root until the node is at the given level or above; node 0 ends the climb.
    while (node > 0 && tree.node(node).level > level)
        node = tree.node(node).parent;
    return node;
}

struct Bands {
    int fieldBands = 1;
    bool dataBand = false;
    int count() const { return fieldBands + (dataBand ? 1 : 0); }
};

Bands bandsOf(const PivotModel& pivot, bool rows)
{
    Bands b;
    const PivotHeaderTree& tree = rows ? pivot.rowTree() : pivot.columnTree();
    // There is at least one field band, so an area with no fields still shows its grand-total
    // cell.
    b.fieldBands = std::max(1, tree.depth());
    // The data band appears only on the column header, and only when more than one data field is
    // shown.
    b.dataBand = !rows && pivot.fieldsInArea(PivotArea::Data).size() > 1;
    return b;
}

CellKey keyOf(const PivotModel& pivot, bool rows, const PivotLine& line, int band, const Bands& bands)
{
    const PivotHeaderTree& tree = rows ? pivot.rowTree() : pivot.columnTree();
    // Bands past the field bands form the data band, keyed by the line's data field index.
    if (band >= bands.fieldBands)
        return {CellKey::Data, line.dataField, 0};
    switch (line.kind) {
    case PivotLine::GrandTotal:
        return {CellKey::Total, 0, 0};
    case PivotLine::Subtotal: {
        const int level = tree.node(line.node).level; // the total spans this level's band and below
        // A subtotal of a level-L node shows its ancestors in the bands above L - 1 and one total
        // cell from band L - 1 down. With depth 3, a level-2 subtotal shows its level-1 value in
        // band 0 and "X Total" over bands 1 and 2.
        if (band < level - 1)
            return {CellKey::Value, ancestorAt(tree, line.node, band + 1), 0};
        return {CellKey::Total, line.node, 0};
    }
    case PivotLine::Value:
        break;
    }
    // With no fields in the area (depth 0), every line is the grand total.
    if (tree.depth() == 0)
        return {CellKey::Total, 0, 0};
    // A value line shows its ancestor at level b + 1 in band b, so all leaves under one parent
    // share that parent's cell in the band above.
    return {CellKey::Value, ancestorAt(tree, line.node, band + 1), 0};
}

QString textOf(const PivotModel& pivot, bool rows, const CellKey& key)
{
    const PivotHeaderTree& tree = rows ? pivot.rowTree() : pivot.columnTree();
    switch (key.tag) {
    case CellKey::Value:
        return tree.node(key.node).text;
    case CellKey::Total:
        return key.node == 0 ? QStringLiteral("Total Geral") : tree.node(key.node).text + QStringLiteral(" Total");
    case CellKey::Data: {
        const auto data = pivot.fieldsInArea(PivotArea::Data);
        return size_t(key.node) < data.size() ? pivot.field(data[size_t(key.node)]).caption : QString();
    }
    case CellKey::None:
        break;
    }
    return QString();
}

} // namespace

PivotHeaderView::PivotHeaderView(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
    if (orientation == Qt::Vertical)
        setDefaultSectionSize(22);
}

PivotTableModel* PivotHeaderView::pivotModel() const
{
    // Returns null when the table's model is not a PivotTableModel; each caller then falls back to
    // plain behaviour.
    return qobject_cast<PivotTableModel*>(model());
}

void PivotHeaderView::setBandSizes(int columnBandHeight, const QList<int>& rowBandWidths)
{
    m_columnBandHeight = std::max(10, columnBandHeight);
    m_rowBandWidths = rowBandWidths;
    updateGeometry();
    viewport()->update();
}

int PivotHeaderView::bandCount() const
{
    const PivotTableModel* m = pivotModel();
    if (!m || !m->pivot())
        return 1;
    return bandsOf(*m->pivot(), orientation() == Qt::Vertical).count();
}

int PivotHeaderView::bandSize(int band) const
{
    if (orientation() == Qt::Horizontal)
        return m_columnBandHeight;
    // Horizontal bands all share one height. Row bands take the width set for their field, or 100
    // when none was given.
    return band < m_rowBandWidths.size() ? m_rowBandWidths[band] : 100;
}

int PivotHeaderView::bandOffset(int band) const
{
    int at = 0;
    for (int b = 0; b < band; ++b)
        at += bandSize(b);
    return at;
}

QSize PivotHeaderView::sizeHint() const
{
    // The header's thickness is the sum of all its bands: row widths [120, 80] make the vertical
    // header 200 pixels wide.
    const int across = bandOffset(bandCount());
    QSize s = QHeaderView::sizeHint();
    if (orientation() == Qt::Horizontal)
        s.setHeight(across);
    else
        s.setWidth(across);
    return s;
}

QString PivotHeaderView::bandText(int section, int band, int* first, int* last) const
{
    const PivotTableModel* m = pivotModel();
    if (!m || !m->pivot() || section < 0 || section >= count())
        return QString();
    const PivotModel& pivot = *m->pivot();
    const bool rows = orientation() == Qt::Vertical;
    const Bands bands = bandsOf(pivot, rows);
    const auto lineOf = [&](int s) -> const PivotLine& { return rows ? m->rowLine(s) : m->columnLine(s); };
    const CellKey key = keyOf(pivot, rows, lineOf(section), band, bands);
    // The span is found by walking outward from the section while the neighbour's key stays equal,
    // so the cost grows with the cell's length.
    if (first) {
        int f = section;
        while (f > 0 && keyOf(pivot, rows, lineOf(f - 1), band, bands) == key)
            --f;
        *first = f;
    }
    if (last) {
        int l = section;
        while (l + 1 < count() && keyOf(pivot, rows, lineOf(l + 1), band, bands) == key)
            ++l;
        *last = l;
    }
    return textOf(pivot, rows, key);
}

QRect PivotHeaderView::bandRect(int section, int band) const
{
    const PivotTableModel* m = pivotModel();
    if (!m || !m->pivot())
        return {};
    const PivotModel& pivot = *m->pivot();
    const bool rows = orientation() == Qt::Vertical;
    const Bands bands = bandsOf(pivot, rows);
    const auto lineOf = [&](int s) -> const PivotLine& { return rows ? m->rowLine(s) : m->columnLine(s); };
    int first = section, last = section;
    bandText(section, band, &first, &last);
    const CellKey key = keyOf(pivot, rows, lineOf(section), band, bands);
    int b0 = band, b1 = band;
    // A cell can also cover several bands of the same section, as the grand total does across all
    // field bands.
    while (b0 > 0 && keyOf(pivot, rows, lineOf(section), b0 - 1, bands) == key)
        --b0;
    while (b1 + 1 < bands.count() && keyOf(pivot, rows, lineOf(section), b1 + 1, bands) == key)
        ++b1;
    // Viewport positions follow scrolling. QRect corners are inclusive, hence the - 1 on the far
    // edges.
    const int along0 = sectionViewportPosition(first);
    const int along1 = sectionViewportPosition(last) + sectionSize(last);
    const int across0 = bandOffset(b0), across1 = bandOffset(b1 + 1);
    return rows ? QRect(QPoint(across0, along0), QPoint(across1 - 1, along1 - 1))
                : QRect(QPoint(along0, across0), QPoint(along1 - 1, across1 - 1));
}

void PivotHeaderView::paintEvent(QPaintEvent* event)
{
    const PivotTableModel* m = pivotModel();
    if (!m || !m->pivot() || count() == 0) {
        QHeaderView::paintEvent(event);
        return;
    }
    QPainter painter(viewport());
    const bool rows = orientation() == Qt::Vertical;
    const QRect area = event->rect();
    // logicalIndexAt gives -1 past the last section, and painting then runs to the end.
    const int firstVisible = std::max(0, logicalIndexAt(rows ? area.top() : area.left()));
    int lastVisible = logicalIndexAt(rows ? area.bottom() : area.right());
    if (lastVisible < 0)
        lastVisible = count() - 1;
    const int bandTotal = bandCount();
    QSet<quint64> painted;
    for (int band = 0; band < bandTotal; ++band)
        for (int s = firstVisible; s <= lastVisible; ++s) {
            int first = s, last = s;
            const QString text = bandText(s, band, &first, &last);
            const QRect r = bandRect(s, band);
            // one cell spanning bands and sections is painted once, from its top-left part
            const int topBand = rows ? r.left() : r.top();
            // Every section and band inside one merged cell yields the same first section and
            // leading edge, which are packed into one 64-bit id.
            const quint64 id = (quint64(quint32(first)) << 32) | quint32(topBand);
            if (painted.contains(id))
                continue;
            painted.insert(id);
            QStyleOptionHeader opt;
            initStyleOption(&opt);
            opt.rect = r;
            opt.section = first;
            opt.orientation = orientation();
            opt.position = QStyleOptionHeader::Middle;
            opt.textAlignment = rows ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter;
            painter.save();
            style()->drawControl(QStyle::CE_HeaderSection, &opt, &painter, this);
            // the label stays in sight on a cell that runs past the viewport
            opt.rect = r.intersected(viewport()->rect()).adjusted(3, 0, -3, 0);
            opt.text = text;
            style()->drawControl(QStyle::CE_HeaderLabel, &opt, &painter, this);
            painter.restore();
        }
}

} // namespace mv
