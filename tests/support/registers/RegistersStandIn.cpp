#include "RegistersStandIn.h"

RegistersStandIn::RegistersStandIn(const QString& rowsSql, const StandInServer::Setup& setup)
{
    m_stand = std::make_unique<StandInServer>(QStringLiteral("TSMSistema"), rowsSql, setup);
    m_stand->logInClient();
}

RegistersStandIn::~RegistersStandIn()
{
    StandInServer::logOutClient();
}
