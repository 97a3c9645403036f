#include "base/parallel.h"

#include <algorithm>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "base/check.h"

namespace qm {

void parallel_for(std::size_t count, FunctionRef<void(std::size_t)> body) {
  if (count == 0) return;
  if (count == 1) return body(0);
  // Isolated, so that a thread which waits here while it holds a lock takes up no outer task that wants the same lock.
  tbb::this_task_arena::isolate([&] { tbb::parallel_for(std::size_t{0}, count, body); });
}

void parallel_runs(std::size_t count, std::size_t run_length, FunctionRef<void(std::size_t, std::size_t)> body) {
  QM_CHECK(run_length > 0);
  parallel_for((count + run_length - 1) / run_length,
               [&](std::size_t run) { body(run * run_length, std::min(count, (run + 1) * run_length)); });
}

void with_threads(int threads, FunctionRef<void()> work) { tbb::task_arena(threads).execute(work); }

}  // namespace qm
