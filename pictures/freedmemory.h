#pragma once

namespace pictures {

// Sets the allocator up for decoding pictures on several threads. Every thread allocates from
// one heap, so that a decoder's buffer of tens of megabytes, freed on one thread, serves the next
// decode on any thread instead of staying in the first one's own heap; and blocks of up to 64 MB
// stay in that heap once freed, instead of going back to the system to be faulted in again, page
// by page, at the next decode. Larger blocks still come from the system and go back to it. Call
// before any other thread starts.
void shareHeapBetweenDecoders();

// Gives memory that the program has freed back to the system: the decoders' buffers, once the
// pictures are loaded.
void returnFreedMemory();

} // namespace pictures
