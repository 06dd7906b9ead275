#include "HeapTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace mv {

void keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    // Fixed values also stop glibc's own sliding thresholds, which a freed large block moves.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
#endif
}

} // namespace mv
