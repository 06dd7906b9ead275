#pragma once
// The dashboard's clock: the day its week filters and default periods are taken from. The
// program reads the system's; the tests set a fixed one.

#include <QDateTime>
#include <functional>

namespace dashboard {

/// Now, by the clock in force.
QDateTime Agora();
/// Replaces the clock; an empty function restores the system's. Returns the previous one.
std::function<QDateTime()> DefinirRelogio(std::function<QDateTime()> pRelogio);

} // namespace dashboard
