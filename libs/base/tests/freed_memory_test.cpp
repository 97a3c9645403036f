#include "base/freed_memory.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/parallel.h"
#include "base/tests/fixtures/resident_memory.h"
#include "base/tests/fixtures/sanitizers.h"

namespace qm {
namespace {

TEST(FreedMemory, WhatIsKeptForTheNextEditIsGivenBackOnRequest) {
  if (under_a_sanitizer()) GTEST_SKIP() << "the sanitizer's allocator keeps memory its own way";
  keep_freed_memory();
  constexpr std::size_t kBlock = 4096, kBlocks = 32 * 1024;  // 128 MB of small records, as a large model frees them
  {
    std::vector<std::unique_ptr<std::byte[]>> blocks;
    blocks.reserve(kBlocks);
    for (std::size_t i = 0; i < kBlocks; ++i) {
      blocks.emplace_back(new std::byte[kBlock]);
      blocks.back()[0] = blocks.back()[kBlock - 1] = std::byte{1};
    }
  }
  const std::size_t kept = resident_bytes();
  give_back_freed_memory();
  const std::size_t given_back = resident_bytes();
  EXPECT_GT(kept, given_back + kBlock * kBlocks / 2) << kept << " resident before, " << given_back << " after";
}

TEST(FreedMemory, WhatThePoolsThreadsFreedIsGivenBackToo) {
  if (under_a_sanitizer()) GTEST_SKIP() << "the sanitizer's allocator keeps memory its own way";
  keep_freed_memory();
  // Each piece of work writes and frees 8 MB of small records on whichever thread takes it, as a reader or a render
  // does, and lasts long enough for the pool's threads to take up a share.
  constexpr std::size_t kBlock = 4096, kBlocks = 2048;
  const std::thread::id caller = std::this_thread::get_id();
  std::mutex lock;
  std::set<std::thread::id> pool_threads;
  parallel_for(64, [&](std::size_t) {
    if (std::this_thread::get_id() != caller) {
      const std::scoped_lock taken(lock);
      pool_threads.insert(std::this_thread::get_id());
    }
    std::vector<std::unique_ptr<std::byte[]>> blocks;
    blocks.reserve(kBlocks);
    for (std::size_t i = 0; i < kBlocks; ++i) {
      blocks.emplace_back(new std::byte[kBlock]);
      blocks.back()[0] = blocks.back()[kBlock - 1] = std::byte{1};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
  if (pool_threads.empty()) GTEST_SKIP() << "no thread of the pool took part";

  // Each pool thread that took part keeps at least one piece's 8 MB; they leave the loop's work moments after it ends.
  const std::size_t kept = resident_bytes();
  const std::size_t expected_back = pool_threads.size() * kBlock * kBlocks / 2;
  std::size_t given_back = kept;
  for (int wait = 0; wait < 100 && given_back + expected_back > kept; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    give_back_freed_memory();
    given_back = resident_bytes();
  }
  EXPECT_LE(given_back + expected_back, kept)
      << kept << " resident before, " << given_back << " after, " << pool_threads.size() << " pool threads";
}

TEST(FreedMemory, WhatAThreadOutsideThePoolFreedIsGivenBackOnceItHasLeftItsHeap) {
  if (under_a_sanitizer()) GTEST_SKIP() << "the sanitizer's allocator keeps memory its own way";
  keep_freed_memory();
  // Freed in the order they were taken, the records end up as the free top of the thread's heap, which outlives the
  // thread, as a render's or a download's would.
  constexpr std::size_t kBlock = 4096, kBlocks = 8192;
  std::thread([] {
    {
      std::vector<std::unique_ptr<std::byte[]>> blocks;
      blocks.reserve(kBlocks);
      for (std::size_t i = 0; i < kBlocks; ++i) {
        blocks.emplace_back(new std::byte[kBlock]);
        blocks.back()[0] = blocks.back()[kBlock - 1] = std::byte{1};
      }
    }
    leave_thread_heap();
  }).join();
  const std::size_t kept = resident_bytes();
  give_back_freed_memory();
  const std::size_t given_back = resident_bytes();
  EXPECT_GT(kept, given_back + kBlock * kBlocks / 2) << kept << " resident before, " << given_back << " after";
}

TEST(FreedMemory, ThreadsThatComeAndGoOneAfterAnotherKeepNoMoreThanOneOfThem) {
  if (under_a_sanitizer()) GTEST_SKIP() << "the sanitizer's allocator keeps memory its own way";
  keep_freed_memory();
  give_back_freed_memory();
  // Each writes and frees 32 KB, as a connection that answers one request does, and they follow each other into the
  // same heap.
  const auto come_and_go = [](int threads) {
    for (int i = 0; i < threads; ++i) {
      std::thread([] {
        {
          std::vector<std::unique_ptr<std::byte[]>> blocks;
          for (int block = 0; block < 8; ++block) {
            blocks.emplace_back(new std::byte[4096]);
            blocks.back()[0] = blocks.back()[4095] = std::byte{1};
          }
        }
        leave_thread_heap();
      }).join();
    }
  };
  come_and_go(50);
  const std::size_t after_the_first = resident_bytes();
  come_and_go(500);
  EXPECT_LT(resident_bytes(), after_the_first + (std::size_t{2} << 20)) << resident_bytes() - after_the_first;
  give_back_freed_memory();
}

}  // namespace
}  // namespace qm
