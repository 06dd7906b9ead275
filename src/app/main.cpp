#include "RegistroServicos.h"
#include "ZarvikMelvane.h"

int main(int argc, char** argv)
{
    RegistrarJanelasServicos();
    return ExecutarPrograma(argc, argv);
}
