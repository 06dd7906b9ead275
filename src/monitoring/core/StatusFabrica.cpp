#include "StatusFabrica.h"

#include <QLocale>

#include <bit>

int IndiceImagemStatus(bool pSensorizada, EStatusSensor pSensor, EStatusProcesso pProcesso)
{
    int linha = 0;
    if (pSensorizada && pSensor == EStatusSensor::ssErro)
        linha = 1;
    else if (pSensorizada && pSensor == EStatusSensor::ssTrabalhando)
        linha = 2;
    int coluna = 0;
    if (pProcesso == EStatusProcesso::spManutencao)
        coluna = 1;
    else if (pProcesso == EStatusProcesso::spSetup || pProcesso == EStatusProcesso::spTrabalhando)
        coluna = 2;
    return linha * 3 + coluna;
}

namespace {

// A board step writes these for every task of a queue: by hand, two digits a field, neither
// through the calendar's formats nor through a printf (both cost more than the rest of the text).
QString digitos(std::initializer_list<int> campos, const char* separadores)
{
    QString s(qsizetype(campos.size() * 3 - 1), Qt::Uninitialized);
    QChar* p = s.data();
    for (const int v : campos) {
        if (p != s.data())
            *p++ = QLatin1Char(*separadores++);
        const int c = qBound(0, v, 99);
        *p++ = QLatin1Char(char('0' + c / 10));
        *p++ = QLatin1Char(char('0' + c % 10));
    }
    return s;
}

QString dataHora(const QDateTime& v)
{
    const QDate d = v.date();
    const QTime h = v.time();
    return digitos({d.day(), d.month(), d.year() % 100, h.hour(), h.minute()}, "// :");
}

QString hora(const QTime& h)
{
    return digitos({h.hour(), h.minute(), h.second()}, "::");
}

// A queue's tasks share a few quantities: each is formatted once as it comes.
QString quantidade(double v)
{
    static const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
    thread_local quint64 ultima = 0;
    thread_local QString texto;
    const quint64 bits = std::bit_cast<quint64>(v);
    if (texto.isNull() || bits != ultima) {
        texto = ptBR.toString(v, 'f', 2);
        ultima = bits;
    }
    return texto;
}

} // namespace

QString DescritivoTarefa(const TDadosTarefa& t)
{
    // One text built in place: a list of lines joined, and the locale's number formatting,
    // were most of the copy of a queue.
    QString texto;
    texto.reserve(256);
    bool primeira = true;
    const auto linha = [&texto, &primeira](QString l) {
        if (!primeira)
            texto += QLatin1Char('\r');
        primeira = false;
        texto += std::move(l).trimmed();
    };
    linha(t.CodEmpresa.toString() + QStringLiteral(" - OS: ") + t.CodOsCompleto + QStringLiteral(" - ") + t.Subtitulo
          + QStringLiteral(" - Qtde.: ") + quantidade(t.QtdePecas));
    linha(QStringLiteral("OP:") + QString::number(qRound64(t.OperacaoCodigo)) + QStringLiteral(" - [") + t.NDesenho.trimmed()
          + QStringLiteral("(") + t.RevisaoDesenho.trimmed() + QStringLiteral(")(") + t.PosicaoDesenho.trimmed()
          + QStringLiteral(")]") + QStringLiteral(" - ") + t.TipoServico + QStringLiteral(" - Nº Proc.:") + t.Codigo);
    // a date of 1999 or before is the empty date of the old databases
    if (t.FimAnterior.isValid() && t.FimAnterior.date().year() > 1999)
        linha(QStringLiteral("Ultimo Apontamento: ") + dataHora(t.FimAnterior) + QStringLiteral(" Maquina: ") + t.NomeMaquinaAnterior);
    else
        linha(QStringLiteral("Sem Apontamento"));
    QString travada;
    if (t.MaquinaTravada == 1)
        travada = QStringLiteral("Travada na Máquina: ") + t.MaquinaNome;
    linha(travada + QStringLiteral(" Setup : ") + hora(t.TempoSetup.isValid() ? t.TempoSetup : QTime(0, 0))
          + QStringLiteral(" Unit.: ") + t.EstimativaUni + QStringLiteral(" Total Op.: ") + t.TotalHrs);
    return texto;
}
