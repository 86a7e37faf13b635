#pragma once

// How this process hands the memory it frees back to the system. The C
// library's allocator keeps freed memory for reuse, gives the threads that
// allocate heaps of their own, and hands back the free end of a thread's
// heap only when that thread frees a large block. A long transcript
// (hundreds of thousands of lines read on the store's thread, laid out on
// the main one) would leave the application as large as it was at its
// largest, long after the transcript was left.
//
// Where the allocator offers none of this, both calls do nothing.

namespace corvane::FreedMemory {

// Once, first thing in main(), before any thread starts: all threads share
// the one heap, the one that returnNow() can shrink whole.
void configure();

// Hands the free pages of the heap back to the system. It walks the free
// memory, so it is for after a large structure was dropped, not for every
// release.
void returnNow();

} // namespace corvane::FreedMemory
