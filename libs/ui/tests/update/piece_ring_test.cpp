#include "ui/update/piece_ring.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace qm::ui::update {
namespace {

/// What one worker was handed, in order.
struct Taken {
  std::mutex lock;
  std::string bytes;
  std::size_t largest = 0;

  bool take(ByteView piece) {
    const std::scoped_lock held(lock);
    bytes += text_of(piece);
    largest = std::max(largest, piece.size());
    return true;
  }
};

std::string random_text(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string text(size, '\0');
  for (char& c : text) c = static_cast<char>(random());
  return text;
}

TEST(PieceRing, EveryWorkerTakesEveryByteInOrder) {
  // Pieces on both sides of a buffer's size, many times the ring, for a quick worker and one that keeps the ring full.
  const std::size_t sizes[] = {1, 65'535, 65'536, 65'537, 200'000, 3, 0, 131'072, 7};
  std::string sent;
  Taken quick;
  Taken slow;
  {
    PieceRing ring({{.thread_name = "quick", .take = [&](ByteView piece) { return quick.take(piece); }},
                    {.thread_name = "slow", .take = [&](ByteView piece) {
                       std::this_thread::sleep_for(std::chrono::microseconds(200));
                       return slow.take(piece);
                     }}});
    for (unsigned round = 0; round < 6; ++round) {
      for (const std::size_t size : sizes) {
        const std::string piece = random_text(size, round * 100 + static_cast<unsigned>(size));
        // Each piece is copied in, so the caller may reuse its bytes at once.
        EXPECT_TRUE(ring.put(bytes_of(piece)));
        sent += piece;
      }
    }
    ring.drain();
    // Once drained, everything sent has been taken, before the ring goes.
    EXPECT_EQ(quick.bytes.size(), sent.size());
    EXPECT_EQ(slow.bytes.size(), sent.size());
  }
  EXPECT_TRUE(quick.bytes == sent);
  EXPECT_TRUE(slow.bytes == sent);
  EXPECT_LE(quick.largest, PieceRing::kBufferBytes);
}

TEST(PieceRing, AWorkerThatStopsHoldsUpNoOne) {
  const std::string piece = random_text(PieceRing::kBufferBytes, 1);
  std::atomic<int> stopping_took = 0;
  Taken rest;
  PieceRing ring({{.thread_name = "stopping", .take = [&](ByteView) { return ++stopping_took < 3; }},
                  {.thread_name = "rest", .take = [&](ByteView bytes) { return rest.take(bytes); }}});
  bool going = true;
  // Far more pieces than the ring holds: were the stopped worker waited for, this would never end.
  for (int i = 0; i < 10 * static_cast<int>(PieceRing::kBuffers); ++i) going = ring.put(bytes_of(piece)) && going;
  ring.drain();
  EXPECT_FALSE(going);
  EXPECT_FALSE(ring.put(bytes_of(piece)));
  EXPECT_EQ(stopping_took, 3);
  ring.drain();
  EXPECT_EQ(rest.bytes.size(), (10 * PieceRing::kBuffers + 1) * piece.size());
}

TEST(PieceRing, WhatAWorkerThrowsReachesTheCaller) {
  const std::string piece(1000, 'p');
  PieceRing ring({{.thread_name = "failing", .take = [](ByteView) -> bool { throw std::runtime_error("broken"); }},
                  {.thread_name = "fine", .take = [](ByteView) { return true; }}});
  std::optional<std::string> thrown;
  try {
    ring.put(bytes_of(piece));
    ring.drain();
  } catch (const std::runtime_error& error) {
    thrown = error.what();
  }
  EXPECT_EQ(thrown, "broken");
  EXPECT_THROW(ring.put(bytes_of(piece)), std::runtime_error);
}

TEST(PieceRing, GoingAwayLeavesWhatIsNotTakenYet) {
  const std::string piece(100, 'p');
  std::atomic<std::size_t> took = 0;
  {
    PieceRing ring({{.thread_name = "slow", .take = [&](ByteView) {
                       std::this_thread::sleep_for(std::chrono::milliseconds(50));
                       ++took;
                       return true;
                     }}});
    for (std::size_t i = 0; i < PieceRing::kBuffers; ++i) ASSERT_TRUE(ring.put(bytes_of(piece)));
  }
  // The worker finished the piece it was on and was joined; the rest was dropped.
  EXPECT_LT(took, PieceRing::kBuffers);
}

}  // namespace
}  // namespace qm::ui::update
