#include "StatusFabrica.h"

#include <QLocale>
#include <QStringList>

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

QString DescritivoTarefa(const TDadosTarefa& t)
{
    static const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
    QStringList linhas;
    linhas << t.CodEmpresa.toString() + QStringLiteral(" - OS: ") + t.CodOsCompleto + QStringLiteral(" - ") + t.Subtitulo
            + QStringLiteral(" - Qtde.: ") + ptBR.toString(t.QtdePecas, 'f', 2);
    linhas << QStringLiteral("OP:") + QString::number(qRound64(t.OperacaoCodigo)) + QStringLiteral(" - [") + t.NDesenho.trimmed()
            + QStringLiteral("(") + t.RevisaoDesenho.trimmed() + QStringLiteral(")(") + t.PosicaoDesenho.trimmed()
            + QStringLiteral(")]") + QStringLiteral(" - ") + t.TipoServico + QStringLiteral(" - Nº Proc.:") + t.Codigo;
    // a date of 1999 or before is the empty date of the old databases
    if (t.FimAnterior.isValid() && t.FimAnterior.date().year() > 1999)
        linhas << QStringLiteral("Ultimo Apontamento: ") + t.FimAnterior.toString(QStringLiteral("dd/MM/yy HH:mm"))
                + QStringLiteral(" Maquina: ") + t.NomeMaquinaAnterior;
    else
        linhas << QStringLiteral("Sem Apontamento");
    QString travada;
    if (t.MaquinaTravada == 1)
        travada = QStringLiteral("Travada na Máquina: ") + t.MaquinaNome;
    linhas << travada + QStringLiteral(" Setup : ") + (t.TempoSetup.isValid() ? t.TempoSetup : QTime(0, 0)).toString(QStringLiteral("HH:mm:ss"))
            + QStringLiteral(" Unit.: ") + t.EstimativaUni + QStringLiteral(" Total Op.: ") + t.TotalHrs;
    for (QString& l : linhas)
        l = l.trimmed();
    return linhas.join(QLatin1Char('\r'));
}
