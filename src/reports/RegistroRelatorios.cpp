/*
 * Makes the database report generator window creatable by its class name.
 */
#include "RegistroRelatorios.h"

#include "FormClassRegistry.h"
#include "UFMGeradorRelatorioDB.h"

void RegistrarRelatorios()
{
    mv::registerFormClass<TFMGeradorRelatorioDB>();
}
