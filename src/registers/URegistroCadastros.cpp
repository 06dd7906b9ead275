/*
 * Registers fifteen register windows with the form-class registry so they can be created by class
 * name, and queues a Qt post-routine that unregisters four of them. RegistrarCadastros is meant to
 * run once. Each call would register every class again and queue the routine again.
 */
#include "URegistroCadastros.h"

#include "FormClassRegistry.h"
#include "UFMCliente.h"
#include "UFMDepartamento.h"
#include "UFMDiasExcecao.h"
#include "UFMEmpresa.h"
#include "UFMFuncionario.h"
#include "UFMGrupoNaoConformidade.h"
#include "UFMGrupoRecurso.h"
#include "UFMGrupoServicoTerceiro.h"
#include "UFMGrupoProduto.h"
#include "UFMMotivoParada.h"
#include "UFMProduto.h"
#include "UFMRecurso.h"
#include "UFMReferencia.h"
#include "UFMTurnoMaquina.h"
#include "UFMUsuario.h"

#include <QCoreApplication>

namespace {
// Looks up each class by the name its Qt meta-object reports. The routine takes no arguments and
// returns nothing, which is the shape qAddPostRoutine requires.
void DesregistrarCadastros()
{
    mv::unregisterFormClass(QString::fromLatin1(TFMReferencia::staticMetaObject.className()));
    mv::unregisterFormClass(QString::fromLatin1(TFMGrupoNaoConformidade::staticMetaObject.className()));
    mv::unregisterFormClass(QString::fromLatin1(TFMDepartamento::staticMetaObject.className()));
    mv::unregisterFormClass(QString::fromLatin1(TFMGrupoServicoTerceiro::staticMetaObject.className()));
}
} // namespace

// The post-routine runs when the QCoreApplication object is destroyed, so this must be called
// after that object exists.
void RegistrarCadastros()
{
    mv::registerFormClass<TFMMotivoParada>();
    mv::registerFormClass<TFMReferencia>();
    mv::registerFormClass<TFMGrupoNaoConformidade>();
    mv::registerFormClass<TFMFuncionario>();
    mv::registerFormClass<TFMEmpresa>();
    mv::registerFormClass<TFMGrupoProduto>();
    mv::registerFormClass<TFMTurnoMaquina>();
    mv::registerFormClass<TFMDiasExcecao>();
    mv::registerFormClass<TFMRecurso>();
    mv::registerFormClass<TFMGrupoRecurso>();
    mv::registerFormClass<TFMCliente>();
    mv::registerFormClass<TFMProduto>();
    mv::registerFormClass<TFMUsuario>();
    mv::registerFormClass<TFMDepartamento>();
    mv::registerFormClass<TFMGrupoServicoTerceiro>();
    // these four are unregistered when the program ends
    qAddPostRoutine(DesregistrarCadastros);
}
