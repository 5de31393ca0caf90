#include "platform/Allocator.h"

#include <cstdlib> // defines __GLIBC__ on glibc systems

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Allocator {
void tune() {
#if defined(__GLIBC__)
    mallopt(M_MXFAST, 0);
    // glibc raises its threshold for mapping a block of its own each time
    // such a block is freed, so after the first large save every buffer of
    // a save (record texts, compression, sealing) comes from the heaps of
    // the threads that made it, and each save leaves more of them resident.
    // A fixed threshold gives those buffers back when they are freed; the
    // trim threshold keeps the heaps from holding much above their top.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
}

void releaseFree() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
} // namespace Allocator
