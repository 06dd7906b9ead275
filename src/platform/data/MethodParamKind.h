#pragma once
// The kinds and directions of server-method parameters and their names on the wire
// (docs/protocol.md, 3.2), shared by the client's calls and the stand-in server's registry.

#include <QString>

namespace mv::data {

enum class MethodParamType { Integer, Int64, Double, Boolean, String, DateTime, Stream, Json, Callback };
enum class MethodParamDir { In, Out, InOut, Return };

QString toString(MethodParamType type);
QString toString(MethodParamDir dir);
/// Parses the wire names; false when the text names no type or direction.
bool parseMethodParamType(const QString& text, MethodParamType& out);
bool parseMethodParamDir(const QString& text, MethodParamDir& out);

} // namespace mv::data
