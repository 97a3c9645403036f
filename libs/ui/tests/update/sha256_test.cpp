#include "ui/update/sha256.h"

#include <cstdio>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

namespace qm::ui::update {
namespace {

TEST(Sha256, MatchesTheStandardVectors) {
  Sha256 hash;
  EXPECT_EQ(hash.finish_hex(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  hash.update(bytes_of("abc"));
  EXPECT_EQ(hash.finish_hex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, StreamedPiecesAgreeWithSha256sum) {
  std::mt19937 random(7);
  Bytes data(1'000'003);
  for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
  const std::string path = ::testing::TempDir() + "sha256_stream.bin";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));

  Sha256 hash;
  for (std::size_t at = 0, piece = 1; at < data.size(); at += piece, piece = piece * 3 + 1) {
    hash.update(ByteView(data).subspan(at, std::min(piece, data.size() - at)));
  }
  std::string expected(64, ' ');
  FILE* sum = popen(("sha256sum '" + path + "'").c_str(), "r");
  ASSERT_TRUE(sum);
  ASSERT_EQ(std::fread(expected.data(), 1, expected.size(), sum), expected.size());
  pclose(sum);
  std::remove(path.c_str());
  EXPECT_EQ(hash.finish_hex(), expected);
}

}  // namespace
}  // namespace qm::ui::update
