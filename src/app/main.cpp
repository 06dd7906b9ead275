#include "HeapTuning.h"
#include "URegistroCadastros.h"
#include "RegistroRelatorios.h"
#include "RegistroServicos.h"
#include "ZarvikMelvane.h"

int main(int argc, char** argv)
{
    mv::keepFreedMemoryForReuse();
    RegistrarCadastros();
    RegistrarJanelasServicos();
    RegistrarRelatorios();
    return ExecutarPrograma(argc, argv);
}
