#include "model/core/chunk_memory.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <malloc.h>

#include "base/parallel.h"
#include "base/tests/fixtures/sanitizers.h"
#include "model/core/entities.h"
#include "model/edit/erase.h"
#include "model/tests/fixtures/shapes.h"

namespace qm {
namespace {

// A chunk of about ten faces.
constexpr std::size_t kChunkBytes = 1500;

TEST(ChunkMemory, AFreedBlockIsHandedOutAgainOnlyOnTheThreadThatFreedIt) {
  if (under_address_sanitizer()) GTEST_SKIP() << "under the sanitizer every block goes back to its allocator";
  void* block = take_chunk_memory(kChunkBytes);
  std::memset(block, 1, kChunkBytes);
  give_chunk_memory(block, kChunkBytes);

  void* elsewhere = nullptr;
  std::thread([&] {
    elsewhere = take_chunk_memory(kChunkBytes);
    give_chunk_memory(elsewhere, kChunkBytes);
  }).join();
  EXPECT_NE(elsewhere, block);

  // A size within the allocator's step of the freed one takes the same block, whole.
  void* again = take_chunk_memory(kChunkBytes - 4);
  EXPECT_EQ(again, block);
  std::memset(again, 2, kChunkBytes);
  give_chunk_memory(again, kChunkBytes - 4);
}

TEST(ChunkMemory, AThreadKeepsABoundedAmount) {
  if (under_address_sanitizer()) GTEST_SKIP() << "under the sanitizer every block goes back to its allocator";
  // Far more than one thread keeps: the blocks freed last go back to the allocator, and the first handed out again
  // is the last one kept.
  constexpr std::size_t kBlocks = 20'000;
  std::thread([] {
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < kBlocks; ++i) blocks.push_back(take_chunk_memory(kChunkBytes));
    for (void* block : blocks) give_chunk_memory(block, kChunkBytes);
    void* first = take_chunk_memory(kChunkBytes);
    const auto kept = std::find(blocks.begin(), blocks.end(), first) - blocks.begin();
    EXPECT_GT(kept, 1'000);
    EXPECT_LT(kept, static_cast<std::ptrdiff_t>(kBlocks / 2));
    give_chunk_memory(first, kChunkBytes);
  }).join();
}

/// The bytes that the allocator has handed out and not had back, on all threads.
std::int64_t heap_in_use() { return static_cast<std::int64_t>(mallinfo2().uordblks); }

/// Whether the allocator's counts follow this program's blocks: a sanitizer's allocator keeps its own.
bool heap_is_counted() {
  // Blocks of the sizes that chunks take: a single large one would be mapped apart from the heap.
  constexpr std::size_t kProbes = 256;
  constexpr std::size_t kProbeBytes = 4096;
  const std::int64_t before = heap_in_use();
  std::vector<void*> probes;
  for (std::size_t i = 0; i < kProbes; ++i) probes.push_back(::operator new(kProbeBytes));
  const bool counted = heap_in_use() - before >= static_cast<std::int64_t>(kProbes * kProbeBytes);
  for (void* probe : probes) ::operator delete(probe);
  return counted;
}

/// The most that a thread keeps, as the memory promises, with room for the allocator's own headers.
constexpr std::int64_t kKeptAtMost = (std::int64_t{8} << 20) * 17 / 16;

// Writes the holder's mark over a whole block, and tells whether the block still holds it whole.
void stamp(void* block, std::size_t bytes, unsigned char mark) { std::memset(block, mark, bytes); }
bool holds_stamp(const void* block, std::size_t bytes, unsigned char mark) {
  const auto* bytes_of = static_cast<const unsigned char*>(block);
  return std::all_of(bytes_of, bytes_of + bytes, [&](unsigned char b) { return b == mark; });
}

TEST(ChunkMemory, BlocksHandedBetweenThreadsAreNeverHandedOutTwice) {
  // Each round the producer takes a batch and hands it over; the consumer checks and frees it, and then both take a
  // batch at the same time. A block that both were given, or that the consumer's shelf gave back while still listed
  // elsewhere, shows as a stamp overwritten by the other thread.
  constexpr int kRounds = 100;
  constexpr std::size_t kBatch = 64;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<void*> handed;
  int rounds_handed = 0;
  int rounds_checked = 0;
  std::atomic<int> faults = 0;

  // Many short turns of taking, stamping, checking and freeing, so that the two threads' turns overlap often.
  const auto take_and_check = [&](unsigned char mark) {
    constexpr int kTurns = 250;
    constexpr std::size_t kHeld = 4;
    for (int turn = 0; turn < kTurns; ++turn) {
      std::array<void*, kHeld> held{};
      for (void*& block : held) {
        block = take_chunk_memory(kChunkBytes);
        stamp(block, kChunkBytes, mark);
      }
      for (void* block : held) {
        faults += !holds_stamp(block, kChunkBytes, mark);
        give_chunk_memory(block, kChunkBytes);
      }
    }
  };

  std::thread producer([&] {
    for (int round = 0; round < kRounds; ++round) {
      std::vector<void*> batch;
      for (std::size_t i = 0; i < kBatch; ++i) {
        batch.push_back(take_chunk_memory(kChunkBytes));
        stamp(batch.back(), kChunkBytes, 0xA5);
      }
      {
        const std::lock_guard guard(lock);
        handed = std::move(batch);
        ++rounds_handed;
      }
      changed.notify_all();
      take_and_check(0x11);
      std::unique_lock wait(lock);
      changed.wait(wait, [&] { return rounds_checked == round + 1; });
    }
  });
  std::set<void*> reused;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<void*> batch;
    {
      std::unique_lock wait(lock);
      changed.wait(wait, [&] { return rounds_handed == round + 1; });
      batch = std::move(handed);
    }
    for (void* block : batch) {
      faults += !holds_stamp(block, kChunkBytes, 0xA5);
      give_chunk_memory(block, kChunkBytes);
    }
    // What the consumer freed it takes again itself, while the producer takes its own.
    void* again = take_chunk_memory(kChunkBytes);
    if (std::ranges::find(batch, again) != batch.end()) reused.insert(again);
    give_chunk_memory(again, kChunkBytes);
    take_and_check(0x22);
    {
      const std::lock_guard guard(lock);
      ++rounds_checked;
    }
    changed.notify_all();
  }
  producer.join();
  EXPECT_EQ(faults, 0);
  if (!under_address_sanitizer()) {
    EXPECT_FALSE(reused.empty()) << "a block freed here is taken again here first";
  }
}

TEST(ChunkMemory, WhatOneThreadFreesForOthersStaysWithinItsCap) {
  if (!heap_is_counted()) GTEST_SKIP() << "the sanitizer's allocator counts apart";
  // The parallel loops take records, as a document is built on workers, and this thread lets them all go, far more
  // than it may keep. Each round runs on a pool of another size, so that the pool grows and shrinks.
  constexpr std::size_t kRecordBytes = 4000;
  constexpr std::size_t kPieces = 64;
  constexpr std::size_t kBlocksEach = 100;
  const std::int64_t before = heap_in_use();
  for (const int threads : {2, 8, 3, 6, 1, 4, 8, 2}) {
    std::vector<std::vector<void*>> taken(kPieces);
    with_threads(threads, [&] {
      parallel_for(kPieces, [&](std::size_t piece) {
        for (std::size_t i = 0; i < kBlocksEach; ++i) {
          taken[piece].push_back(take_chunk_memory(kRecordBytes));
          stamp(taken[piece].back(), kRecordBytes, static_cast<unsigned char>(piece));
        }
      });
    });
    for (std::size_t piece = 0; piece < kPieces; ++piece) {
      for (void* block : taken[piece]) {
        EXPECT_TRUE(holds_stamp(block, kRecordBytes, static_cast<unsigned char>(piece)));
        give_chunk_memory(block, kRecordBytes);
      }
    }
  }
  // Eight rounds of 25 MB were let go here; the workers freed nothing, so only this thread's shelf holds any.
  EXPECT_LE(heap_in_use() - before, kKeptAtMost);
}

TEST(ChunkMemory, AThreadThatEndsGivesBackAllItKept) {
  if (!heap_is_counted()) GTEST_SKIP() << "the sanitizer's allocator counts apart";
  // A holder made before the thread's first record outlives the thread's shelf, and lets its records go, and takes
  // one more, after the shelf is gone.
  struct LateHolder {
    std::vector<void*> blocks;
    ~LateHolder() {
      for (void* block : blocks) give_chunk_memory(block, kChunkBytes);
      give_chunk_memory(take_chunk_memory(kChunkBytes), kChunkBytes);
    }
  };
  const std::int64_t before = heap_in_use();
  std::int64_t kept = 0;
  std::thread([&] {
    thread_local LateHolder late;
    std::vector<void*> blocks;
    for (int i = 0; i < 20'000; ++i) blocks.push_back(take_chunk_memory(kChunkBytes));
    late.blocks.assign(blocks.begin(), blocks.begin() + 1000);
    for (auto block = blocks.begin() + 1000; block != blocks.end(); ++block) give_chunk_memory(*block, kChunkBytes);
    kept = heap_in_use() - before;
  }).join();
  EXPECT_LE(kept, kKeptAtMost + 1000 * static_cast<std::int64_t>(kChunkBytes) * 17 / 16);
  // Room for what the runtime keeps of an ended thread; far less than the megabytes the thread held.
  EXPECT_LT(heap_in_use() - before, std::int64_t{256} << 10);
}

TEST(ChunkMemory, ModelsBuiltAndLetGoOnOtherThreadsStayWhole) {
  // A document built on a worker that then ends is edited here while another thread reads a copy of it. Most edits
  // are undone by putting back the state before them; after the last two the old state is let go here first, so that
  // the records only the reader still holds go with its copy, on its thread.
  constexpr int kSide = 60;
  constexpr double kFaceArea = 10.0 * 10.0;
  Entities document;
  std::thread([&] { add_face_grid(document, kSide, kSide); }).join();

  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const double area_before = total_area(document);
    double read_area = 0;
    std::string read_fault;
    std::thread reader([copy = document, &read_area, &read_fault] {
      read_area = total_area(copy);
      read_fault = first_fault(copy);
    });
    {
      const Entities before = document;
      // The faces of every third row go, a different third each round; the last two rounds keep their edits.
      std::vector<EntityId> faces;
      for (const auto& [id, face] : document.faces) {
        double low = kSide * 10.0;
        for (const EdgeUse& use : face.outer) {
          for (const VertexId end : document.edges.at(use.edge).v) {
            low = std::min(low, document.vertices.at(end).position.y);
          }
        }
        if (std::lround(low / 10) % 3 == round % 3) faces.push_back(id);
      }
      EXPECT_EQ(faces.size(), static_cast<std::size_t>(kSide * kSide / 3));
      ASSERT_TRUE(erase_geometry(document, faces));
      EXPECT_DOUBLE_EQ(total_area(document), area_before - static_cast<double>(faces.size()) * kFaceArea);
      EXPECT_EQ(first_fault(document), "");
      if (round < 4) document = before;
    }
    reader.join();
    EXPECT_DOUBLE_EQ(read_area, area_before);
    EXPECT_EQ(read_fault, "");
  }
  EXPECT_DOUBLE_EQ(total_area(document), kSide * kSide / 3 * kFaceArea);
}

TEST(ChunkMemory, ThePoolsThreadsGiveTheirBlocksBackWhenTheyGoIdle) {
  if (!heap_is_counted()) GTEST_SKIP() << "the sanitizer's allocator counts apart";
  // Each piece of work takes far more blocks than a thread keeps and lets them go, as a large edit does; each lasts
  // long enough for the pool's threads to take up a share.
  const std::int64_t before = heap_in_use();
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> pool_took_part = false;
  parallel_for(64, [&](std::size_t) {
    if (std::this_thread::get_id() != caller) pool_took_part = true;
    std::vector<void*> blocks;
    for (std::int64_t bytes = 0; bytes < 2 * kKeptAtMost; bytes += static_cast<std::int64_t>(kChunkBytes))
      blocks.push_back(take_chunk_memory(kChunkBytes));
    for (void* block : blocks) give_chunk_memory(block, kChunkBytes);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
  if (!pool_took_part) GTEST_SKIP() << "no thread of the pool took part";

  // A thread leaves the loop's work moments after the loop ends; then only the thread that started it keeps blocks.
  const std::int64_t kept = heap_in_use() - before;
  std::int64_t still_kept = kept;
  for (int wait = 0; wait < 100 && still_kept > kKeptAtMost; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    still_kept = heap_in_use() - before;
  }
  EXPECT_LE(still_kept, kKeptAtMost) << kept << " bytes kept after the loop";
}

}  // namespace
}  // namespace qm
