#pragma once
// The few grid features the dashboard asks of the program's grid, in one place: picture and
// check-box columns, grouping by a column, and the drag of a queue row onto another.

#include <QList>
#include <QString>
#include <functional>

class TMvGridDBTableView;

namespace mv {
class ImageList;
}

namespace dashboardgrade {

/// Shows the column of `field` as a picture of `images`: value `valores[i]` shows picture i;
/// `padrao` for any other value, -1 for none.
void ColunaImagem(TMvGridDBTableView& view, const QString& field, mv::ImageList* images, const QList<int>& valores, int padrao);
/// Shows 0/1 or 'Sim'/'Não' of the column as a check box.
void ColunaCheckBox(TMvGridDBTableView& view, const QString& field);
/// Paints the text of the column of `field` as its lines, as they are: no wrap, no ellipsis.
void ColunaLinhas(TMvGridDBTableView& view, const QString& field);
/// Groups the view by the column of `field`, or ungroups it.
void Agrupar(TMvGridDBTableView& view, const QString& field, bool agrupar);
bool Agrupada(const TMvGridDBTableView& view, const QString& field);
/// Lets rows be dragged inside the view: `over` decides on the data row under the pointer
/// (-1: none), `drop` receives it.
void ArrastarLinhas(TMvGridDBTableView& view, std::function<void(int dataRow, bool& accept)> over,
                    std::function<void(int dataRow)> drop);

} // namespace dashboardgrade
