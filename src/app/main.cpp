#include "HeapTuning.h"
#include "URegistroCadastros.h"
#include "ZarvikMelvane.h"

int main(int argc, char** argv)
{
    mv::keepFreedMemoryForReuse();
    RegistrarCadastros();
    return ExecutarPrograma(argc, argv);
}
