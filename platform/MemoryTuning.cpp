#include "platform/MemoryTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Platform {

void keepLargeBlocksInHeap()
{
#if defined(__GLIBC__)
    // Only both together paid when measured (either alone did not): the mapping threshold keeps the
    // blocks in the heap, the trim threshold keeps the heap from giving them back after each use.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
#endif
}

} // namespace Platform
