#include "HeapTuning.h"
#include "URegistroCadastros.h"
#include "RegistroServicos.h"
#include "ZarvikMelvane.h"

int main(int argc, char** argv)
{
    mv::keepFreedMemoryForReuse();
    RegistrarCadastros();
    RegistrarJanelasServicos();
    return ExecutarPrograma(argc, argv);
}
