#pragma once

// How this process hands the memory it frees back to the system. The C
// library's allocator keeps freed memory for reuse and gives the threads
// that allocate heaps of their own. A long transcript (hundreds of thousands
// of lines read on the store's thread, laid out on the main one) leaves its
// freed memory scattered over those heaps among the blocks that stay, in
// pages that can't be given back: measured with a transcript of 300,000
// lines, the application stayed 20 to 35 MB larger after the transcript was
// left, more after each one. In one heap the freed memory lies together and
// returnNow() gives it back.
//
// Where the allocator offers none of this, both calls do nothing.

namespace corvane::FreedMemory {

// Once, first thing in main(), before any thread starts: all threads share
// the one heap.
void configure();

// Hands the free pages of the heap back to the system. It walks the free
// memory, so it is for after a large structure was dropped, not for every
// release.
void returnNow();

} // namespace corvane::FreedMemory
