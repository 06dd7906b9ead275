#include "FormClassRegistry.h"
#include "HeapTuning.h"
#include "URegistroCadastros.h"
#include "RegistroMonitoramento.h"
#include "RegistroRelatorios.h"
#include "RegistroServicos.h"
#include "UFMAlterarSenha.h"
#include "UFMGerenciamentoST.h"
#include "UFMUsuario.h"
#include "ZarvikMelvane.h"

int main(int argc, char** argv)
{
    mv::keepFreedMemoryForReuse();
    RegistrarCadastros();
    // the users window lives below the shell, where the password dialog is
    TFMUsuario::AbrirAlterarSenha = [](QWidget* dono, const QString& nome, const QString& atual, const QString& digest) {
        TFMAlterarSenha dialogo(dono, nome, atual, digest);
        dialogo.exec();
    };
    RegistrarJanelasServicos();
    RegistrarJanelasMonitoramento();
    // opened only from its welcome tile, which goes through the registry
    mv::registerFormClass<TFMGerenciamentoST>();
    RegistrarRelatorios();
    return ExecutarPrograma(argc, argv);
}
