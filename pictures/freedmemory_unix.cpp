#include "pictures/freedmemory.h"

#include <malloc.h>

namespace pictures {

void shareHeapBetweenDecoders() {
    constexpr int kKeptBlockBytes = 64 << 20;
    mallopt(M_ARENA_MAX, 1);
    // Setting either threshold also stops glibc from moving them as blocks come and go.
    mallopt(M_MMAP_THRESHOLD, kKeptBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kKeptBlockBytes);
}

void returnFreedMemory() {
    malloc_trim(0);
}

} // namespace pictures
