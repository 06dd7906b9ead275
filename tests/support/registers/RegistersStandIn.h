#pragma once
// The register windows' fixture: the stand-in server with the whole schema and its own register
// providers, the test's rows, a logged-in connection module that the windows use (opened with
// the helpers of RecordWindows.h) and the program's texts and icons while it lives.

#include "ProgramLook.h"
#include "StandInServer.h"

#include <QVariant>
#include <memory>

class RegistersStandIn {
public:
    /// Runs `rowsSql` on the fresh database before the server starts; `setup` may replace its
    /// providers and methods.
    explicit RegistersStandIn(const QString& rowsSql = QString(), const StandInServer::Setup& setup = {});
    ~RegistersStandIn();

    StandInServer& stand() { return *m_stand; }
    QVariant scalar(const QString& sql) const { return m_stand->scalar(sql); }
    void exec(const QString& sql) const { m_stand->exec(sql); }

private:
    ProgramLook m_look;
    std::unique_ptr<StandInServer> m_stand;
};
