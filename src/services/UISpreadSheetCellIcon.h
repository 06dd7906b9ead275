#pragma once
// A rule that draws over the cells of the import sheet (found with dynamic_cast). The painter's
// brush holds the cell's background colour when it is called.

class QPainter;
class QRect;

class ISpreadSheetCellIcon {
public:
    // {AE16D423-7945-42B3-BD76-57C1D65A5E78}
    virtual ~ISpreadSheetCellIcon() = default;
    virtual void ApplyIcon(QPainter& ACanvas, const QRect& ARect) = 0;
};
