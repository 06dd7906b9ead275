#pragma once
// What a machine's sensor reports and what its open time log says, as two enumerations with their
// technical and display texts. The helpers are never instantiated.

#include <QString>

enum class EStatusSensor { ssTrabalhando = 0, ssParado = 1, ssErro = 2 };
enum class EStatusProcesso { spParado = 0, spSetup = 1, spTrabalhando = 2, spManutencao = 3 };

class TStatusSensorHelper {
public:
    TStatusSensorHelper() = delete;
    /// Trimmed of characters below 33 and compared without regard to case; anything unknown is ssParado.
    static EStatusSensor FromString(const QString& pStatus);
    /// Empty outside the enumeration.
    static QString ToString(EStatusSensor pStatus);
    static QString ToText(EStatusSensor pStatus);
};

class TStatusProcessoHelper {
public:
    TStatusProcessoHelper() = delete;
    /// Exact, case-sensitive and untrimmed; anything unknown is spParado.
    static EStatusProcesso FromString(const QString& pStatus);
    /// Empty outside the enumeration.
    static QString ToString(EStatusProcesso pStatus);
    static QString ToText(EStatusProcesso pStatus);
};
