#include "HeapTuning.h"
#include "ZarvikMelvane.h"

int main(int argc, char** argv)
{
    mv::keepFreedMemoryForReuse();
    return ExecutarPrograma(argc, argv);
}
