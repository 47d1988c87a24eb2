#include "pictures/freedmemory.h"

namespace pictures {

// Windows' heap serves every thread, gives a block of more than about half a megabyte its own
// pages and returns them when it is freed.
void shareHeapBetweenDecoders() {}
void returnFreedMemory() {}

} // namespace pictures
