/*
 * Checks that `parallel_workers` starts one call for each thread, that an exception thrown in a
 * call comes out at the caller, and that a thread waiting in `parallel_join` is given none of the
 * calls. The first two tests share a helper that deals out indices from an atomic counter, with
 * `with_threads` setting the number of threads around it.
 */
#include "base/parallel.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qm {
namespace {

/// Calls of `parallel_workers` that take the indices below `count` one at a time from one counter; how many calls ran.
int take_all(std::size_t count, const std::function<void(std::size_t)>& body) {
  std::atomic<std::size_t> next = 0;
  std::atomic<int> calls = 0;
  parallel_workers([&] {
    calls.fetch_add(1);
    // `next++` gives each index to one call alone; a call ends on its first index at or past
    // `count`.
    for (std::size_t i = next++; i < count; i = next++) body(i);
  });
  return calls.load();
}

TEST(ParallelWorkers, OneCallForEachThreadTakesAllTheWork) {
  std::vector<std::size_t> taken;
  with_threads(1, [&] { EXPECT_EQ(take_all(6, [&](std::size_t i) { taken.push_back(i); }), 1); });
  EXPECT_EQ(taken, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));

  // Several calls count here at once, so the elements are atomic; an index lost or taken twice
  // would show as a count other than 1.
  std::vector<std::atomic<int>> runs(10'000);
  with_threads(8, [&] { EXPECT_EQ(take_all(runs.size(), [&](std::size_t i) { runs[i].fetch_add(1); }), 8); });
  std::vector<int> counts;
  for (const std::atomic<int>& r : runs) counts.push_back(r.load());
  EXPECT_THAT(counts, testing::Each(1));
}

TEST(ParallelWorkers, AFailureReachesTheCaller) {
  for (const int threads : {1, 8}) {
    with_threads(threads, [&] {
      EXPECT_THROW(take_all(1000,
                            [](std::size_t i) {
                              if (i == 10) throw std::runtime_error("index 10");
                            }),
                   std::runtime_error);
    });
  }
}

TEST(ParallelWorkers, AThreadWaitingInAJoinTakesUpNoneOfTheCalls) {
  const std::thread::id joining = std::this_thread::get_id();
  std::atomic<bool> started = false, taken_up = false;
  with_threads(2, [&] {
    parallel_join(
        [&] {
          while (!started) std::this_thread::yield();
        },
        [&] {
          // The first branch spins until this is set, so both branches must be running at once; it
          // then ends and its thread is left waiting.
          started = true;
          // 200 sleeps of at least 200 µs make 40 ms of work, time enough for a waiting thread to
          // be drawn in.
          std::atomic<int> left = 200;
          parallel_workers([&] {
            if (std::this_thread::get_id() == joining) taken_up = true;
            while (left.fetch_sub(1) > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
          });
        });
  });
  EXPECT_FALSE(taken_up) << "the joining thread would wait for all the work";
}

}  // namespace
}  // namespace qm
