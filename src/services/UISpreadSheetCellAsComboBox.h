#pragma once
// A rule that turns the editor of some cells of the import sheet into a list (found with
// dynamic_cast): asked when editing of the focused cell begins.

#include <QStringList>

namespace mv::sheet {
struct CellContext;
}

/// The editor a cell gets: a list of Items when Ativo.
struct TComboBoxProperties {
    bool Ativo = false;
    QStringList Items;
};

class ISpreadSheetCellAsComboBox {
public:
    // {18A1BE9F-7798-4A41-B810-92B3ABB1E1FE}
    virtual ~ISpreadSheetCellAsComboBox() = default;
    virtual void ApplyComboBoxToCell(const mv::sheet::CellContext& ACell, TComboBoxProperties& ACustomProperties) = 0;
};
