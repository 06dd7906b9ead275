#include "ZarvikMelvane.h"

int main(int argc, char** argv)
{
    return ExecutarPrograma(argc, argv);
}
