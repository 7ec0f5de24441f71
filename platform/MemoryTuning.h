#pragma once
// How the C library's allocator treats large blocks in this process.

namespace Platform {

// Keeps freed blocks of up to 32 MB in the heap for the next use instead of mapping and unmapping
// each one: a shown message makes several copies of its text (a megabyte each for a large mail), and
// every unmap stops all threads of the process for a TLB flush. Call first in main(), before threads.
void keepLargeBlocksInHeap();

} // namespace Platform
