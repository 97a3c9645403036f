/*
 * Checks Sha256 against published vectors, against libsodium and against the sha256sum command.
 * Both routines go through the first two comparisons, with data given whole and in pieces, and the
 * default one through the third. Hash objects are used again after finish_hex, so these tests also
 * rely on it resetting the state.
 */
#include "ui/update/sha256.h"

#include <cstdio>
#include <fstream>
#include <random>

#include <gtest/gtest.h>
#include <sodium.h>

namespace qm::ui::update {
namespace {

constexpr Sha256::Routine kRoutines[] = {Sha256::Routine::Fastest, Sha256::Routine::Portable};

std::string libsodium_hex(ByteView data) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  EXPECT_EQ(crypto_hash_sha256(digest, data.data(), data.size()), 0);
  // Two hex digits for each of the 32 bytes and the closing null: 65 characters.
  char text[2 * crypto_hash_sha256_BYTES + 1];
  sodium_bin2hex(text, sizeof text, digest, sizeof digest);
  return text;
}

Bytes random_bytes(std::mt19937& random, std::size_t size) {
  Bytes data(size);
  for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
  return data;
}

TEST(Sha256, MatchesTheStandardVectors) {
  // The messages are 0, 3, 56, 112 and 1,000,000 bytes long. At 56 bytes the padding no longer
  // fits in the first 64-byte block.
  const struct {
    std::string message;
    std::string_view digest;
  } vectors[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrs"
       "tu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto routine : kRoutines) {
    // One hash for all of them: each digest starts the next message afresh.
    Sha256 hash(routine);
    for (const auto& [message, digest] : vectors) {
      hash.update(bytes_of(message));
      EXPECT_EQ(hash.finish_hex(), digest) << message.size() << " bytes, routine " << int(routine);
    }
  }
}

TEST(Sha256, AgreesWithLibsodiumOverLengthsAndSplits) {
  // The fixed seed gives the same data, lengths and splits on each run, so a failure can be
  // repeated.
  std::mt19937 random(11);
  // Padding takes at least 9 bytes, one marker and eight of length. So 55 bytes still fit one
  // block (55 + 9 = 64) and 56 need a second; 119 and 120 are the same edge one block later.
  std::vector<std::size_t> lengths{0, 1, 55, 56, 63, 64, 65, 119, 120, 127, 128, 129, (5 << 20) + 13};
  for (int i = 0; i < 40; ++i) lengths.push_back(random() % 2000);
  for (const std::size_t length : lengths) {
    const Bytes data = random_bytes(random, length);
    const std::string expected = libsodium_hex(data);
    for (const auto routine : kRoutines) {
      // Whole, then in pieces of odd sizes that straddle the blocks, empty ones among them.
      Sha256 hash(routine);
      hash.update(data);
      EXPECT_EQ(hash.finish_hex(), expected) << length << " bytes whole, routine " << int(routine);
      // Pieces run from 0 to 70,000 bytes for long data and from 0 to 129 for short. An empty
      // piece leaves `at` where it is, and the loop draws again.
      const std::size_t largest = length > 4096 ? 70'001 : 130;
      for (std::size_t at = 0; at < length;) {
        const std::size_t piece = std::min<std::size_t>(random() % largest, length - at);
        hash.update(ByteView(data).subspan(at, piece));
        at += piece;
      }
      EXPECT_EQ(hash.finish_hex(), expected) << length << " bytes in pieces, routine " << int(routine);
    }
  }
}

TEST(Sha256, StreamedPiecesAgreeWithSha256sum) {
  std::mt19937 random(7);
  const Bytes data = random_bytes(random, 1'000'003);
  const std::string path = ::testing::TempDir() + "sha256_stream.bin";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));

  Sha256 hash;
  // Pieces grow as 1, 4, 13, 40, so they start at offsets 0, 1, 5 and 18, out of step with the
  // blocks. The last is cut to what is left.
  for (std::size_t at = 0, piece = 1; at < data.size(); at += piece, piece = piece * 3 + 1) {
    hash.update(ByteView(data).subspan(at, std::min(piece, data.size() - at)));
  }
  std::string expected(64, ' ');
  FILE* sum = popen(("sha256sum '" + path + "'").c_str(), "r");
  ASSERT_TRUE(sum);
  // sha256sum prints the 64 hex digits before the file name, so reading 64 characters takes just
  // the digest.
  ASSERT_EQ(std::fread(expected.data(), 1, expected.size(), sum), expected.size());
  // pclose waits for the command to end, so the file is removed after it has been read.
  pclose(sum);
  std::remove(path.c_str());
  EXPECT_EQ(hash.finish_hex(), expected);
}

}  // namespace
}  // namespace qm::ui::update
