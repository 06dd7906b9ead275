#pragma once
// Short unique identifiers: a time stamp in base 34 followed by random characters, 15 in all.

#include <QDateTime>
#include <QString>
#include <functional>

/// The alphabet of identifiers: digits and capital letters without W and Y.
inline constexpr char ZarvikIDAlfabeto[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVXZ";

/// A new 15-character identifier, never equal to one handed out before in this process (while
/// the clock does not go back); safe from any thread.
QString GerarID();

/// The time stamp part of an identifier for the given local date-time, in base 34
/// (units of 86.4 µs since 2012-04-01; earlier times count as 0).
QString GerarIDCarimbo(const QDateTime& Momento);

/// Replaces the clock GerarID reads (an empty function restores QDateTime::currentDateTime);
/// returns the previous one. For tests.
std::function<QDateTime()> setGerarIDClock(std::function<QDateTime()> clock);

/// A secret in the identifiers' form (15 characters of the alphabet), every character drawn
/// from the system's cryptographic generator without bias; raises when it cannot be drawn.
QString GerarChaveAPI();
