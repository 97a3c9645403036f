#pragma once

#include <cstddef>

#include "base/function_ref.h"

// Loops over all cores. A body writes only what belongs to its own indices, so that results never depend on the number
// of threads. An exception from a body is thrown again in the caller.
namespace qm {

/// Calls `body` for each index below `count`.
void parallel_for(std::size_t count, FunctionRef<void(std::size_t)> body);

/// Calls `body(begin, end)` for the runs of `run_length` indices below `count`; the last may be shorter.
void parallel_runs(std::size_t count, std::size_t run_length, FunctionRef<void(std::size_t, std::size_t)> body);

/// Calls `work` once for each thread that the loops may use, side by side where threads are free, and returns when
/// every call has returned: for work that the calls take from a source they share, one piece at a time, in an order
/// of its own. A call may wait for a piece that another call holds, never for another call to start, since the pool
/// may run some of them one after the other on one thread. The calls run apart from the other loops and joins, so that
/// a thread waiting in one of those never takes up a call, which may last as long as the work.
void parallel_workers(FunctionRef<void()> work);

/// Runs `first` and `second`, side by side where a thread is free, and returns when both have finished. An exception
/// from either is thrown again in the caller, once both have stopped. While it waits, the calling thread may take up
/// other tasks of the same loop or join, so the two must not wait for a lock that such a task could hold.
void parallel_join(FunctionRef<void()> first, FunctionRef<void()> second);

/// Runs `work` with its parallel loops held to `threads` threads.
void with_threads(int threads, FunctionRef<void()> work);

}  // namespace qm
