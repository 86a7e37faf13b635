#pragma once

// How this process hands the memory it frees back to the system. The C
// library's allocator keeps freed memory for reuse: after a large block is
// freed it raises the size from which blocks get mappings of their own (so
// the next large blocks come from the heap and stay there), every thread
// that allocates gets a heap of its own, and a heap shrinks only from its
// end. A long transcript (hundreds of thousands of lines read on the store's
// thread, laid out on the main one) would then leave the application as
// large as it was at its largest, long after the transcript was left.
//
// Where the allocator offers none of this, both calls do nothing.

namespace corvane::FreedMemory {

// Once, first thing in main(), before any thread starts: blocks of 1 MiB and
// more always get mappings of their own, returned whole when freed, and all
// threads share the one heap that returnNow() shrinks.
void configure();

// Hands the free pages inside the heap back to the system. It walks the free
// memory, so it is for after a large structure was dropped, not for every
// release.
void returnNow();

} // namespace corvane::FreedMemory
