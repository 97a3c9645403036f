#include "model/core/chunk_memory.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/fixtures/sanitizers.h"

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

}  // namespace
}  // namespace qm
