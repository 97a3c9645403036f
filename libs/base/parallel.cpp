#include "base/parallel.h"

#include <algorithm>
#include <atomic>

#include "base/check.h"
#include "base/freed_memory.h"
#include "base/pool_idle.h"

#if defined(__SANITIZE_THREAD__)
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/scope_exit.h"
#else
#include <optional>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#include <tbb/task_scheduler_observer.h>
#endif

namespace qm {

#if defined(__SANITIZE_THREAD__)

// Debian's TBB is built without ThreadSanitizer, which therefore cannot see how its tasks are handed from thread to
// thread and would report every access in every loop. Under the sanitizer the loops run on threads of their own, whose
// start and end it sees, so that the bodies still run side by side and their own races are still found.
namespace {

/// Enough to run bodies side by side, few enough for nested loops.
constexpr unsigned kSanitizedThreads = 4;

thread_local unsigned thread_limit = kSanitizedThreads;

}  // namespace

void parallel_for(std::size_t count, FunctionRef<void(std::size_t)> body) {
  if (count == 0) return;
  if (count == 1) return body(0);
  std::atomic<std::size_t> next = 0;
  std::mutex failure_lock;
  std::exception_ptr failure;
  const unsigned limit = thread_limit;
  const auto work = [&] {
    thread_limit = limit;
    for (std::size_t i = next++; i < count; i = next++) {
      try {
        body(i);
      } catch (...) {
        const std::lock_guard lock(failure_lock);
        if (!failure) failure = std::current_exception();
        next = count;
      }
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (std::size_t helper = 1; helper < std::min<std::size_t>(count, limit); ++helper) helpers.emplace_back(work);
    work();
  }
  if (failure) std::rethrow_exception(failure);
}

void parallel_workers(FunctionRef<void()> work) {
  std::mutex failure_lock;
  std::exception_ptr failure;
  const unsigned limit = thread_limit;
  const auto run = [&] {
    thread_limit = limit;
    try {
      work();
    } catch (...) {
      const std::lock_guard lock(failure_lock);
      if (!failure) failure = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (unsigned helper = 1; helper < limit; ++helper) helpers.emplace_back(run);
    run();
  }
  if (failure) std::rethrow_exception(failure);
}

void parallel_join(FunctionRef<void()> first, FunctionRef<void()> second) {
  // Joins nest as deep as a tree, so a join takes a thread of its own only while the threads that its ancestors
  // started leave room under the limit.
  static thread_local unsigned joins_open = 0;
  if ((2u << joins_open) > thread_limit) {
    first();
    second();
    return;
  }
  const unsigned limit = thread_limit;
  std::exception_ptr failure;
  {
    ++joins_open;
    const ScopeExit close([] { --joins_open; });
    std::jthread helper([&, open = joins_open] {
      thread_limit = limit;
      joins_open = open;
      try {
        second();
      } catch (...) {
        failure = std::current_exception();
      }
    });
    first();
  }
  if (failure) std::rethrow_exception(failure);
}

void with_threads(int threads, FunctionRef<void()> work) {
  const ScopeExit restore(
      [outer = std::exchange(thread_limit, static_cast<unsigned>(std::max(threads, 1)))] { thread_limit = outer; });
  work();
}

#else

namespace {

/// Calls the idle hooks on each pool thread as it leaves the work of the loops that one thread starts.
class PoolIdleWatch final : public tbb::task_scheduler_observer {
 public:
  PoolIdleWatch() { observe(true); }
  explicit PoolIdleWatch(tbb::task_arena& area) : tbb::task_scheduler_observer(area) { observe(true); }
  PoolIdleWatch(const PoolIdleWatch&) = delete;
  PoolIdleWatch& operator=(const PoolIdleWatch&) = delete;
  ~PoolIdleWatch() override { observe(false); }

  void on_scheduler_exit(bool pool_thread) override {
    if (pool_thread) run_pool_thread_idle_hooks();
  }
};

/// The pool takes up the loops of each thread that starts them in a work area of that thread's own, so each such
/// thread watches its own. The pool's threads, which start loops only inside the work of another, hold the places
/// after the first in a work area and are watched already.
void watch_pool_going_idle() {
  if (tbb::this_task_arena::current_thread_index() > 0 || !pool_thread_idle_watched()) return;
  thread_local PoolIdleWatch watch;
}

}  // namespace

void parallel_for(std::size_t count, FunctionRef<void(std::size_t)> body) {
  if (count == 0) return;
  if (count == 1) return body(0);
  watch_pool_going_idle();
  // Isolated, so that a thread which waits here while it holds a lock takes up no outer task that wants the same lock.
  tbb::this_task_arena::isolate([&] {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count), [&](const tbb::blocked_range<std::size_t>& range) {
      open_thread_heap();
      for (std::size_t i = range.begin(); i != range.end(); ++i) body(i);
    });
  });
}

void parallel_workers(FunctionRef<void()> work) {
  // A call may hold its thread for as long as the work lasts. In a work area of their own the calls are not taken up
  // by a thread that waits in a join elsewhere, which would then wait for the work too, nor take up other tasks.
  const int threads = tbb::this_task_arena::max_concurrency();
  tbb::task_arena area(threads);
  area.initialize();
  std::optional<PoolIdleWatch> watch;
  if (pool_thread_idle_watched()) watch.emplace(area);
  // One task for each thread, started one at a time, since the pool's own partitioning would hand out runs of them.
  const auto run = [&](int) {
    open_thread_heap();
    work();
  };
  area.execute([&] { tbb::parallel_for(0, threads, 1, run, tbb::simple_partitioner()); });
}

void parallel_join(FunctionRef<void()> first, FunctionRef<void()> second) {
  // Not isolated, unlike the loops: a join nests as deep as a tree, and a thread that waits for its pair must be free
  // to take up the tasks of the pairs below, or the threads idle while one subtree is still being built.
  // The pool starts the calling thread on the last of the functions it is given, so `first` goes last.
  watch_pool_going_idle();
  tbb::parallel_invoke(
      [&] {
        open_thread_heap();
        second();
      },
      [&] { first(); });
}

void with_threads(int threads, FunctionRef<void()> work) {
  // The calling thread's watch is made first, for its own work area, which outlives this one. The pool's threads in
  // this one are not watched, and the hook is not called for them.
  watch_pool_going_idle();
  tbb::task_arena(threads).execute(work);
}

#endif

void parallel_runs(std::size_t count, std::size_t run_length, FunctionRef<void(std::size_t, std::size_t)> body) {
  QM_CHECK(run_length > 0);
  parallel_for((count + run_length - 1) / run_length,
               [&](std::size_t run) { body(run * run_length, std::min(count, (run + 1) * run_length)); });
}

}  // namespace qm
