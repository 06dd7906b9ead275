#pragma once
// The windows of the report generator that the menu tree opens by class name.

void RegistrarRelatorios();
