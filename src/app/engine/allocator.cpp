#include "app/engine/allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ondulix {

void KeepFrameSizedBlocksInTheHeap() {
#if defined(__GLIBC__)
    // 32 MiB is the largest threshold glibc takes: a 3840 x 2160 frame fits.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
#endif
}

}  // namespace ondulix
