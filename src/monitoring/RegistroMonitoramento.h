#pragma once
// The windows of the monitoring layer that the menu tree and the welcome tiles open by class name.

void RegistrarJanelasMonitoramento();
