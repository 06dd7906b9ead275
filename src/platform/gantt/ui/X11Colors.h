#pragma once
// The X11 colour names with their X11 values, ordered by name. They differ from the SVG names
// Qt knows for a few colours: X11 "Green" is #00FF00, "Gray" #BEBEBE, "Maroon" #B03060 and
// "Purple" #A020F0.

#include <QColor>
#include <QString>
#include <vector>

namespace mv::gantt {

struct NamedColor {
    QString name;
    QColor color;
};

const std::vector<NamedColor>& x11Colors();
/// The X11 name of the colour, or "" when it has none.
QString x11ColorName(const QColor& color);

} // namespace mv::gantt
