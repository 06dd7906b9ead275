#include "DashboardGrade.h"

#include "ImageList.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridColumn.h"

namespace dashboardgrade {

void ColunaImagem(TMvGridDBTableView& view, const QString& field, mv::ImageList* images, const QList<int>& valores, int padrao)
{
    mv::GridColumn* col = view.findColumnByFieldName(field);
    if (!col)
        return;
    mv::GridColumn::PictureProperties p;
    p.images = images;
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

void Agrupar(TMvGridDBTableView& view, const QString& field, bool agrupar)
{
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
        accept = false;
        if (d.source == self)
            over(d.dataRow, accept);
    };
    view.onDragDrop = [self, drop](const mv::GridTableView::RowDrop& d) {
        if (d.source == self)
            drop(d.dataRow);
    };
}

} // namespace dashboardgrade
