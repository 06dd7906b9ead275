#include "RegistersStandIn.h"

RegistersStandIn::RegistersStandIn(const QString& rowsSql)
{
    m_stand = std::make_unique<StandInServer>(QStringLiteral("TSMSistema"), rowsSql, StandInServer::Setup());
    m_stand->logInClient();
}

RegistersStandIn::~RegistersStandIn()
{
    StandInServer::logOutClient();
}
