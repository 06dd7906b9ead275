#include "URegistroCadastros.h"

#include "FormClassRegistry.h"
#include "UFMEmpresa.h"
#include "UFMFuncionario.h"
#include "UFMGrupoNaoConformidade.h"
#include "UFMGrupoProduto.h"
#include "UFMMotivoParada.h"
#include "UFMReferencia.h"

#include <QCoreApplication>

namespace {
void DesregistrarCadastros()
{
    mv::unregisterFormClass(QString::fromLatin1(TFMReferencia::staticMetaObject.className()));
    mv::unregisterFormClass(QString::fromLatin1(TFMGrupoNaoConformidade::staticMetaObject.className()));
}
} // namespace

void RegistrarCadastros()
{
    mv::registerFormClass<TFMMotivoParada>();
    mv::registerFormClass<TFMReferencia>();
    mv::registerFormClass<TFMGrupoNaoConformidade>();
    mv::registerFormClass<TFMFuncionario>();
    mv::registerFormClass<TFMEmpresa>();
    mv::registerFormClass<TFMGrupoProduto>();
    // the two are unregistered when the program ends
    qAddPostRoutine(DesregistrarCadastros);
}
