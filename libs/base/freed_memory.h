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

/// Where freed memory is kept, leaves one block of the calling thread's heap to be freed at the next hand-back, which
/// then shortens that heap to its last block in use; once between two hand-backs, so that a second call costs an
/// atomic read. Every thread that allocates for a document calls it when its work is done: the pool's threads as they
/// go idle, the others (renders, previews, downloads, requests) as they end or wait for their next job. Without it a
/// thread's heap keeps its top for as long as the program runs, even once the thread has ended.
void leave_thread_heap();

/// Hands the freed memory that is kept back to the system, for when the work it was kept for is gone: a document
/// closed or replaced, from the heaps of every thread that left one with `leave_thread_heap` too. Costs a walk over the
/// free lists, a few milliseconds for a gigabyte.
void give_back_freed_memory();

}  // namespace qm
