/*
 * Asks glibc's malloc_trim to return freed heap memory to the system.
 */
#include "services/freedmemory.h"

#include <malloc.h>

namespace services {

void returnFreedMemory() {
    malloc_trim(0);
}

} // namespace services
