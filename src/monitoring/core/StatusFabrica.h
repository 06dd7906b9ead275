#pragma once
// The pure rules of the "Status da fábrica" tab: a machine's status picture and the text of a
// queued task, away from the widgets that show them.

#include "Zarvik.Objetos.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

/// Picture 0..8 of the board: the row by the sensor (a machine not sensorized takes the first
/// whatever its sensor says), the column by the work state.
int IndiceImagemStatus(bool pSensorizada, EStatusSensor pSensor, EStatusProcesso pProcesso);

/// What DescritivoTarefa reads of a queue row (the queue statement's columns).
struct TDadosTarefa {
    QVariant CodEmpresa;
    QString CodOsCompleto;
    QString Subtitulo;
    double QtdePecas = 0;
    double OperacaoCodigo = 0;
    QString NDesenho;
    QString RevisaoDesenho;
    QString PosicaoDesenho;
    QString TipoServico;
    QString Codigo;
    QDateTime FimAnterior; ///< TAPONTAMENTO_FIM_DATA; null when none
    QString NomeMaquinaAnterior;
    int MaquinaTravada = 0;
    QString MaquinaNome;
    QTime TempoSetup;
    QString EstimativaUni;
    QString TotalHrs;
};

/// The four lines of a task, each trimmed, joined by a carriage return.
QString DescritivoTarefa(const TDadosTarefa& pTarefa);
