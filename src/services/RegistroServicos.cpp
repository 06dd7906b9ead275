/*
 * Registers TFMProjeto so the registry can create it by class name.
 */
#include "RegistroServicos.h"

#include "FormClassRegistry.h"
#include "UFMProjeto.h"

void RegistrarJanelasServicos()
{
    mv::registerFormClass<TFMProjeto>();
}
