#include "Zarvik.Melvane.Funcoes.Projeto.h"

#include <cmath>

double CalcularHorasEstimadas(double qtde, const QDateTime& setup, double hrsUni)
{
    const QTime t = setup.isValid() ? setup.time() : QTime(0, 0);
    return t.hour() + t.minute() / 60.0 + t.second() / 3600.0 + qtde * hrsUni;
}

double CalcularHorasEstimadas(double qtde, double setupDays, double hrsUni)
{
    if (!std::isfinite(setupDays))
        setupDays = 0;
    // The time of day of the fraction, to the whole millisecond, as a date-time would hold it.
    const double fraction = std::fabs(setupDays - std::trunc(setupDays));
    long long ms = std::llround(fraction * 86400000.0);
    if (ms >= 86400000)
        ms = 0;
    const QTime t = QTime(0, 0).addMSecs(int(ms));
    return t.hour() + t.minute() / 60.0 + t.second() / 3600.0 + qtde * hrsUni;
}
