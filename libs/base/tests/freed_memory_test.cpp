#include "base/freed_memory.h"

#include <cstddef>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qm
