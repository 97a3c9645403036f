#include "model/core/record_blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace qm {
namespace {

struct Block {
  std::byte* at;
  std::size_t bytes;
  std::uint8_t mark;
};

Block take(std::size_t bytes, std::uint8_t mark) {
  auto* at = static_cast<std::byte*>(allocate_record_block(bytes));
  std::memset(at, mark, bytes);
  return {at, bytes, mark};
}

bool intact(const Block& block) {
  return std::all_of(block.at, block.at + block.bytes, [&](std::byte b) { return b == std::byte{block.mark}; });
}

TEST(RecordBlocks, BlocksOfEverySizeKeepTheirContentsThroughFreeingAndReuse) {
  std::mt19937 random(3);
  // Sizes on both sides of each rounding step, of the largest kept apart, and beyond it; many slabs of the common ones.
  const std::vector<std::size_t> sizes{1, 15, 16, 17, 24, 80, 88, 2816, 4896, 8191, 8192, 8193, 20000};
  std::vector<Block> blocks;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 4000; ++i) {
      const std::size_t bytes = sizes[random() % sizes.size()];
      blocks.push_back(take(bytes, static_cast<std::uint8_t>(random())));
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks.back().at) % kRecordBlockAlignment, 0u);
    }
    ASSERT_TRUE(std::ranges::all_of(blocks, intact));
    // Frees most of them in no order, so that slabs empty and go back while others stay in use.
    std::ranges::shuffle(blocks, random);
    for (std::size_t i = blocks.size() / 8; i < blocks.size(); ++i) free_record_block(blocks[i].at, blocks[i].bytes);
    blocks.resize(blocks.size() / 8);
    ASSERT_TRUE(std::ranges::all_of(blocks, intact));
  }
  for (const Block& block : blocks) free_record_block(block.at, block.bytes);
}

TEST(RecordBlocks, ThreadsFreeWhatOthersTook) {
  constexpr int kThreads = 4;
  constexpr int kBlocks = 3000;
  std::vector<std::vector<Block>> taken(kThreads);
  const auto take_all = [&](int thread) {
    for (int i = 0; i < kBlocks; ++i) {
      taken[thread].push_back(take(i % 2 ? 2816 : 88, static_cast<std::uint8_t>(thread * 31 + i)));
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(take_all, t);
  for (std::thread& thread : threads) thread.join();
  threads.clear();
  for (const auto& blocks : taken) ASSERT_TRUE(std::ranges::all_of(blocks, intact));
  // Each thread frees another's blocks while taking new ones of its own.
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (const Block& block : taken[(t + 1) % kThreads]) {
        free_record_block(block.at, block.bytes);
        const Block mine = take(block.bytes, 0x5a);
        EXPECT_TRUE(intact(mine));
        free_record_block(mine.at, mine.bytes);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace
}  // namespace qm
