#pragma once
// Colours are stored as 0x00BBGGRR integers (the low byte is red), as the stored rows and the
// Windows programs that share them keep them.

#include <QColor>

namespace mv::gantt {

inline QColor colorFromColorRef(int value)
{
    const auto v = quint32(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

inline int colorRefFromColor(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

} // namespace mv::gantt
