/*
 * Registers TFMDashboardProducao with the form class registry.
 */
#include "RegistroMonitoramento.h"

#include "FormClassRegistry.h"
#include "UFMDashboardProducao.h"

void RegistrarJanelasMonitoramento()
{
    mv::registerFormClass<TFMDashboardProducao>();
}
