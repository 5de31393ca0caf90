#include "platform/Allocator.h"

#include <cstdlib> // defines __GLIBC__ on glibc systems

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Allocator {
void tune() {
#if defined(__GLIBC__)
    mallopt(M_MXFAST, 0);
#endif
}

void releaseFree() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
} // namespace Allocator
