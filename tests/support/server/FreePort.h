#pragma once
// A loopback TCP port that nobody listens on when asked, for a server process that a test starts
// with explicit ports (the process binds it a moment later).

#include <QtGlobal>

namespace e2e {

quint16 freePort();

} // namespace e2e
