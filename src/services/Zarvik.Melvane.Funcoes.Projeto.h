#pragma once
// Routines of the service editor's planning.

#include <QDateTime>

/// Hours of a process: the setup's time of day (hours, minutes and seconds; the date part and the
/// milliseconds are left out, since stored times may carry a base date) plus quantity × hours per unit.
double CalcularHorasEstimadas(double qtde, const QDateTime& setup, double hrsUni);
/// The same with the setup as a stored day count, read as the setup field reads it.
double CalcularHorasEstimadas(double qtde, double setupDays, double hrsUni);
