#include "Zarvik.Melvane.Funcoes.Projeto.h"

#include "FormatSettings.h"

double CalcularHorasEstimadas(double qtde, const QDateTime& setup, double hrsUni)
{
    const QTime t = setup.isValid() ? setup.time() : QTime(0, 0);
    return t.hour() + t.minute() / 60.0 + t.second() / 3600.0 + qtde * hrsUni;
}

double CalcularHorasEstimadas(double qtde, double setupDays, double hrsUni)
{
    // Read as the setup field reads a stored day count (a negative count keeps its fraction as
    // the time of day; a count out of the date range is no time), so both give the same hours.
    return CalcularHorasEstimadas(qtde, mv::data::fromDayNumber(setupDays), hrsUni);
}
