#pragma once

#include <cstddef>
#include <span>

#include "base/function_ref.h"

// Loops over all cores. A body writes only what belongs to its own indices, so that results never depend on the number
// of threads. An exception from a body is thrown again in the caller.
namespace qm {

/// Calls `body` for each index below `count`.
void parallel_for(std::size_t count, FunctionRef<void(std::size_t)> body);

/// Calls `body(begin, end)` for the runs of `run_length` indices below `count`; the last may be shorter.
void parallel_runs(std::size_t count, std::size_t run_length, FunctionRef<void(std::size_t, std::size_t)> body);

/// Calls `body` for each index of `order`, handing them out one at a time in that order, so that work of very
/// uneven cost, costliest first, leaves no thread with a long piece at the end while the others wait.
void parallel_for_in_order(std::span<const std::size_t> order, FunctionRef<void(std::size_t)> body);

/// Runs `first` and `second`, side by side where a thread is free, and returns when both have finished. An exception
/// from either is thrown again in the caller, once both have stopped. While it waits, the calling thread may take up
/// other tasks of the same loop or join, so the two must not wait for a lock that such a task could hold.
void parallel_join(FunctionRef<void()> first, FunctionRef<void()> second);

/// Runs `work` with its parallel loops held to `threads` threads.
void with_threads(int threads, FunctionRef<void()> work);

}  // namespace qm
