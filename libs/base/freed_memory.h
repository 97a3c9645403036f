#pragma once

namespace qm {

/// Has the allocator keep what the program frees, up to a bound, for what it allocates next, instead of handing it
/// back to the system, which clears each page again as it is first written. An import, a large edit or an undo step
/// on a model of a million faces frees and takes back hundreds of megabytes of small records and working lists.
/// Called once, as a program starts.
void keep_freed_memory();

/// Where freed memory is kept, opens the calling thread's heap, once, for what it will take. The allocator grows the
/// heaps of threads other than the first by opening their next pages as each allocation needs them, a page or two at a
/// time, and while it does no other thread of the process can take in a fresh page: reading a model on eight threads
/// made thousands of such calls. Called by each thread of the pool as it starts a piece of a parallel loop.
void open_thread_heap();

/// Hands the freed memory that is kept back to the system, for when the work it was kept for is gone: a document
/// closed or replaced, from the heaps of every thread of the pool too. Costs a walk over the free lists, a few
/// milliseconds for a gigabyte.
void give_back_freed_memory();

}  // namespace qm
