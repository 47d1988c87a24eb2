#pragma once

namespace services {

// Gives memory that the program has freed back to the system, where the allocator would keep
// it: a decoder's buffer of tens of megabytes, freed on one thread, is otherwise kept for that
// thread's later allocations, where no other decode could use it.
void returnFreedMemory();

} // namespace services
