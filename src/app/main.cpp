#include "HeapTuning.h"
#include "URegistroCadastros.h"
#include "RegistroMonitoramento.h"
#include "RegistroServicos.h"
#include "ZarvikMelvane.h"

int main(int argc, char** argv)
{
    mv::keepFreedMemoryForReuse();
    RegistrarCadastros();
    RegistrarJanelasServicos();
    RegistrarJanelasMonitoramento();
    return ExecutarPrograma(argc, argv);
}
