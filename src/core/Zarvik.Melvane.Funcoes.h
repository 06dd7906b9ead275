#pragma once
// Shared utility routines: conditional value, the configuration scrambler, text comparison,
// replacement and splitting, MD5 and GUID texts, the form of a control, hours texts, file size.

#include <QString>
#include <QStringList>
#include <QVariant>

class QWidget;

/// A copy of A when flag is true, else of B.
QVariant IIf(bool flag, const QVariant& A, const QVariant& B);

/// Scrambles / unscrambles a configuration password; any Unicode text round-trips. Blank → "".
/// Descriptografar raises mv::EConvertError on a text that no scrambling produced.
QString Criptografar(const QString& Texto);
QString Descriptografar(const QString& Texto);

/// True when A and B are equal after trimming and upper-casing both in the user's locale.
bool MesmoTexto(const QString& A, const QString& B);

/// Every occurrence of Procurar replaced, left to right, without re-scanning; empty Procurar changes nothing.
QString SubstituirTexto(const QString& Texto, const QString& Procurar, const QString& Substituir);

/// Splits at the separator: leading blanks of each item skipped, quoted parts kept whole
/// (quotes removed), empty items dropped.
QStringList QuebrarTexto(QChar Separador, const QString& Texto);

/// "" for a blank text, else the MD5 of its UTF-8 bytes (not trimmed) as 32 upper-case hex digits.
QString GerarMD5(const QString& Texto);

/// A new random GUID, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
QString GerarGUID();
/// A new random GUID as 32 upper-case hex digits.
QString GerarGUIDSemFormatacao();

/// The form that holds the control, or the control itself when it is one (a window, or an mv::Form such
/// as an MDI child); nullptr for nullptr.
QWidget* ObterFormPai(QWidget* Controle);

/// Replaces the first occurrence of Procurar while one is left (so replacements are re-scanned).
/// Empty Procurar changes nothing; a Substituir containing Procurar gets a single pass.
QString SubstituirTodos(const QString& Texto, const QString& Procurar, const QString& Substituir);

/// "hh:mm:ss" (parts may be missing, empty or not numbers: they count 0; a leading "-" negates) → hours.
double HoraTextoParaHoras(const QString& Texto);
/// Hours → "hh:mm:ss", rounded to the millisecond; hours run past 99 and negatives read "-01:30:00".
/// Raises mv::EConvertError for a value that is not a finite number of hours.
QString HorasParaHoraTexto(double Horas);

/// Size of the file in bytes; -1 when no file matches the path.
qint64 TamanhoArquivo(const QString& Caminho);
