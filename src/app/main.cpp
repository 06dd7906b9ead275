#include "HeapTuning.h"
#include "URegistroCadastros.h"
#include "RegistroMonitoramento.h"
#include "RegistroRelatorios.h"
#include "RegistroServicos.h"
#include "ZarvikMelvane.h"

int main(int argc, char** argv)
{
    mv::keepFreedMemoryForReuse();
    RegistrarCadastros();
    RegistrarJanelasServicos();
    RegistrarJanelasMonitoramento();
    RegistrarRelatorios();
    return ExecutarPrograma(argc, argv);
}
