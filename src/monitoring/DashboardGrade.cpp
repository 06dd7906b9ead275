/*
 * Puts the grid features the dashboard needs behind plain functions on a table view: picture,
 * check-box and line-painted columns looked up by field name, grouping by one field, and row drags
 * confined to the view. A column helper does nothing when no column has that field.
 */
#include "DashboardGrade.h"

#include "ImageList.h"
#include "Zarvik.Melvane.Grid.h"
#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "grid/GridColumn.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>

namespace dashboardgrade {
namespace {

// A queue's cell holds four lines: drawn once each, where the style would lay the text out
// twice and measure every line for an ellipsis. A board step repaints them all.
class DelegateLinhas : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Lets the style paint the cell's panel, selection and focus with the text removed, then
        // draws the text once itself, left aligned and vertically centred.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // with neither picture nor box the text has the whole cell; the style would lay the text
        // out only to find that
        const bool soTexto = !(opt.features & (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator));
        const QRect area = soTexto ? opt.rect : style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        const QString texto = opt.text;
        // Without the text and HasDisplay, CE_ItemViewItem draws no text, so it isn't painted
        // twice.
        opt.text.clear();
        opt.features &= ~QStyleOptionViewItem::HasDisplay;
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        // Text is inset one pixel beyond the focus frame's horizontal margin on each side.
        const int margem = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        // Disabled first, then active or inactive window, for the text colour.
        const QPalette::ColorGroup grupo = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
            : (opt.state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;
        painter->save();
        // The queue's lines are plain texts: shaping them was most of a board step's repaint.
        QFont fonte = opt.font;
        fonte.setStyleStrategy(QFont::StyleStrategy(fonte.styleStrategy() | QFont::PreferNoShaping));
        painter->setFont(fonte);
        painter->setPen(opt.palette.color(grupo, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        // No wrap flag: line breaks in the text start new lines and long lines are not elided.
        painter->drawText(area.adjusted(margem, 0, -margem, 0), int(Qt::AlignLeft | Qt::AlignVCenter), texto);
        painter->restore();
    }
};

} // namespace

void ColunaImagem(TMvGridDBTableView& view, const QString& field, mv::ImageList* images, const QList<int>& valores, int padrao)
{
    mv::GridColumn* col = view.findColumnByFieldName(field);
    if (!col)
        return;
    mv::GridColumn::PictureProperties p;
    p.images = images;
    // The picture index is the value's place in valores: with {3, 7}, value 7 shows picture 1.
    for (int i = 0; i < valores.size(); ++i)
        p.items.append({valores[i], i});
    p.defaultImageIndex = padrao;
    col->setPictureProperties(p);
}

void ColunaCheckBox(TMvGridDBTableView& view, const QString& field)
{
    if (mv::GridColumn* col = view.findColumnByFieldName(field))
        col->setDisplayKind(mv::GridColumn::DisplayKind::CheckBox);
}

void ColunaLinhas(TMvGridDBTableView& view, const QString& field)
{
    QTableView* tabela = view.tableView();
    const QAbstractItemModel* m = tabela->model();
    // Matches by the model's field-name header role, ignoring case; each matching column gets its
    // own delegate, owned by the table.
    for (int c = 0; m && c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString().compare(field, Qt::CaseInsensitive) == 0)
            tabela->setItemDelegateForColumn(c, new DelegateLinhas(tabela));
}

void Agrupar(TMvGridDBTableView& view, const QString& field, bool agrupar)
{
    // Ungroups only when the grouped column is this field, so a call for another field keeps the
    // grouping.
    if (agrupar)
        view.groupByColumn(field);
    else if (Agrupada(view, field))
        view.ungroup();
}

bool Agrupada(const TMvGridDBTableView& view, const QString& field)
{
    const mv::GridColumn* col = view.groupedColumn();
    return col && col->fieldName().compare(field, Qt::CaseInsensitive) == 0;
}

void ArrastarLinhas(TMvGridDBTableView& view, std::function<void(int dataRow, bool& accept)> over,
                    std::function<void(int dataRow)> drop)
{
    view.setRowDragEnabled(true);
    TMvGridDBTableView* self = &view;
    view.onDragOver = [self, over](const mv::GridTableView::RowDrop& d, bool& accept) {
        // Rows dragged from another view are refused without asking `over`.
        accept = false;
        if (d.source == self)
            over(d.dataRow, accept);
    };
    view.onDragDrop = [self, drop](const mv::GridTableView::RowDrop& d) {
        // Drops from other views are ignored.
        if (d.source == self)
            drop(d.dataRow);
    };
}

} // namespace dashboardgrade
