#pragma once
// The windows of the services layer that the menu tree, the welcome tiles and the dashboard
// open by class name.

void RegistrarJanelasServicos();
