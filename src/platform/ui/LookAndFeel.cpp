/*
 * Each setter stores its value and emits changed() only when the value differs, so listeners react
 * once per real change.
 */
#include "LookAndFeel.h"

namespace mv {

void LookAndFeel::setSkinName(const QString& name)
{
    if (name == m_skinName)
        return;
    m_skinName = name;
    Q_EMIT changed();
}

void LookAndFeel::setNativeStyle(bool native)
{
    if (native == m_nativeStyle)
        return;
    m_nativeStyle = native;
    Q_EMIT changed();
}

void LookAndFeel::setTabContentOffset(QPoint offset)
{
    if (offset == m_tabOffset)
        return;
    m_tabOffset = offset;
    Q_EMIT changed();
}

} // namespace mv
