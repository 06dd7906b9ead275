/*
 * Converts sensor and process statuses between their enumerations and their technical and display
 * texts. Sensor parsing strips characters below 33 from both ends, then compares without regard to
 * case against several spellings. Process parsing matches exact strings only. Both parsers fall
 * back to the stopped value, so a parsed text may come back from ToString spelled differently.
 */
#include "Zarvik.Objetos.h"

#include <QStringList>

namespace {

// Only blanks and control characters go: QString::trimmed() would also take Unicode spaces.
QString aparar(const QString& texto)
{
    // Example: two spaces, "Erro" and a newline yield "Erro"; an all-blank text yields an empty
    // string.
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto.at(inicio).unicode() < 33)
        ++inicio;
    while (fim > inicio && texto.at(fim - 1).unicode() < 33)
        --fim;
    return texto.mid(inicio, fim - inicio);
}

// True when the text equals any accepted spelling ignoring case, so "DSERROR" counts as "dsError";
// an empty list gives false.
bool umDe(const QString& texto, std::initializer_list<const char*> aceitos)
{
    for (const char* a : aceitos)
        if (texto.compare(QLatin1String(a), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

EStatusSensor TStatusSensorHelper::FromString(const QString& pStatus)
{
    const QString texto = aparar(pStatus);
    EStatusSensor resultado = EStatusSensor::ssParado;
    // The three spelling lists are disjoint, so at most one test matches and the order of the
    // tests does not change the result.
    if (umDe(texto, {"dsError", "dsErro", "Erro", "mstError"}))
        resultado = EStatusSensor::ssErro;
    if (umDe(texto, {"dsWorking", "dsTrabalhando", "Trabalhando", "mstWorking"}))
        resultado = EStatusSensor::ssTrabalhando;
    if (umDe(texto, {"dsStoped", "dsParado", "Parada", "mstStop"}))
        resultado = EStatusSensor::ssParado;
    return resultado;
}

QString TStatusSensorHelper::ToString(EStatusSensor pStatus)
{
    switch (pStatus) {
    case EStatusSensor::ssTrabalhando: return QStringLiteral("mstWorking");
    case EStatusSensor::ssParado: return QStringLiteral("mstStop");
    case EStatusSensor::ssErro: return QStringLiteral("mstError");
    }
    // Reached only by a value cast outside the enumeration's three members.
    return {};
}

QString TStatusSensorHelper::ToText(EStatusSensor pStatus)
{
    switch (pStatus) {
    case EStatusSensor::ssTrabalhando: return QStringLiteral("Trabalhando");
    case EStatusSensor::ssParado: return QStringLiteral("Parada");
    case EStatusSensor::ssErro: return QStringLiteral("Erro");
    }
    return {};
}

EStatusProcesso TStatusProcessoHelper::FromString(const QString& pStatus)
{
    if (pStatus == QLatin1String("wsSetup"))
        return EStatusProcesso::spSetup;
    if (pStatus == QLatin1String("wsWorking"))
        return EStatusProcesso::spTrabalhando;
    if (pStatus == QLatin1String("wsMaintenance"))
        return EStatusProcesso::spManutencao;
    // Anything else, including "wsIdle", a different case or surrounding blanks, is spParado.
    return EStatusProcesso::spParado;
}

QString TStatusProcessoHelper::ToString(EStatusProcesso pStatus)
{
    switch (pStatus) {
    case EStatusProcesso::spParado: return QStringLiteral("wsIdle");
    case EStatusProcesso::spSetup: return QStringLiteral("wsSetup");
    case EStatusProcesso::spTrabalhando: return QStringLiteral("wsWorking");
    case EStatusProcesso::spManutencao: return QStringLiteral("wsMaintenance");
    }
    return {};
}

QString TStatusProcessoHelper::ToText(EStatusProcesso pStatus)
{
    switch (pStatus) {
    case EStatusProcesso::spParado: return QStringLiteral("Parada");
    case EStatusProcesso::spSetup: return QStringLiteral("Setup");
    case EStatusProcesso::spTrabalhando: return QStringLiteral("Trabalhando");
    case EStatusProcesso::spManutencao: return QStringLiteral("Manutenção");
    }
    return {};
}
