#include "URegistroCadastros.h"
#include "ZarvikMelvane.h"

int main(int argc, char** argv)
{
    RegistrarCadastros();
    return ExecutarPrograma(argc, argv);
}
