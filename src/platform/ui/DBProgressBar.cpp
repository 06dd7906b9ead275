/*
 * Shows the bound field's number on the bar at each link refresh; no record, a null field or a
 * value that is not a finite number shows the minimum.
 */
#include "DBProgressBar.h"

#include "Field.h"

#include <algorithm>
#include <cmath>

namespace mv {

DBProgressBar::DBProgressBar(QWidget* parent) : DBControl<QProgressBar>(parent)
{
    setRange(0, 100);
    setFormat(QStringLiteral("%p%"));
    setTextVisible(true);
    m_link.onRefresh = [this] { refreshFromField(); };
    m_link.refresh();
}

void DBProgressBar::refreshFromField()
{
    const data::Field* f = field();
    bool number = false;
    const double v = m_link.hasRecord() && f && !f->isNull() ? f->value().toDouble(&number) : 0.0;
    if (!number || !std::isfinite(v)) {
        setValue(minimum());
        return;
    }
    // Rounded, then held in range: 42.6 shows 43, 150 shows 100.
    setValue(int(std::clamp(std::round(v), double(minimum()), double(maximum()))));
}

} // namespace mv
