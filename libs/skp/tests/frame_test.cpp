/*
 * Checks the lowest layer of the reader on small hand-made byte streams: the two header strings,
 * the string encoding, checked counts, the file size limit and the recognition of embedded images.
 * Most expectations compare whole error messages, offsets included, so they also fix the order in
 * which the checks run. An offset names the place where the faulty value starts, not where reading
 * stopped.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mman.h>

#include "skp/byte_reader.h"
#include "skp/model.h"
#include "skp/read_objects.h"
#include "skp/sniff_image.h"
#include "skp/tests/fixtures/fixture_images.h"
#include "skp/tests/fixtures/skp_writer.h"

namespace qm {
namespace {

std::string read_error(ByteView bytes) {
  const SkpResult<SkpModel> model = skp_read_model(bytes, true);
  return model ? "read" : fmt_skp_error(model.error());
}

// Title and version take 3 marker bytes, 1 length byte and 2 bytes per character. "SketchUp Model"
// thus takes 32 bytes and "{1}" 10, which gives the offsets 32 and 42 expected below.
Bytes header_only(std::string_view title, std::string_view version) {
  SkpStream s;
  s.string(title);
  s.string(version);
  return s.bytes();
}

TEST(SkpFrame, RecognisesFilesByTheirFirstString) {
  Bytes zip{0x50, 0x4B, 0x03, 0x04, 'a', 'n', 'y'};
  Bytes cut = header_only("SketchUp Model", "{1}");
  // Keeps exactly the title, so the file is recognised and then ends where the version's 3-byte
  // marker should be.
  cut.resize(32);
  const struct {
    Bytes bytes;
    std::string error;
  } cases[]{
      {{}, "not a .skp file"},
      {{0xFF, 0xFE, 0xFF}, "not a .skp file"},
      {Bytes(64, 0), "not a .skp file"},
      {zip, ".skp files of the newer ZIP form are not supported yet"},
      {header_only("SketchUp model", "{1}"), "not a .skp file"},
      {cut, "unexpected end of file at byte 32 (needed 3 more byte(s)); the file is truncated or damaged"},
      {header_only("SketchUp Model", "{1}"),
       "unexpected end of file at byte 42 (needed 16 more byte(s)); the file is truncated or damaged"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(c.bytes), c.error);
}

TEST(SkpFrame, VersionTextLosesAllItsBraces) {
  for (const auto& [stored, version] : {std::pair{"{{5.0}}", "5.0"}, {"7.1", "7.1"}, {"{}", ""}}) {
    const Bytes bytes = header_only("SketchUp Model", stored);
    SkpReader reader(bytes);
    EXPECT_EQ(reader.result(skp_read_header(reader)).value(), version);
  }
}

std::string string_result(const Bytes& bytes) {
  SkpReader reader(bytes);
  const SkpResult<std::string> text = reader.result(read_skp_string(reader));
  return text ? *text : fmt_skp_error(text.error());
}

// The number given to string_units is the width of the length field in bytes. An unpaired
// surrogate becomes U+FFFD and leaves the following 'A' intact, while D83C DF33 join to U+1F333.
TEST(SkpFrame, StringsTakeThreeLengthWidthsAndDecodeUtf16) {
  SkpStream empty_short;
  empty_short.string_units({}, 1);
  SkpStream empty_wide;
  empty_wide.string_units({}, 2);
  SkpStream lone_surrogate;
  lone_surrogate.string_units({0xD800, 'A'}, 1);
  SkpStream pair;
  pair.string_units({0xD83C, 0xDF33, 0xE9}, 4);
  SkpStream bad_marker;
  bad_marker.u8(0xFF);
  bad_marker.u8(0xFE);
  bad_marker.u8(0xFE);
  bad_marker.u8(0);
  SkpStream short_units;
  short_units.string_units({'a', 'b'}, 1);
  // Two characters need 4 bytes from offset 4 and only 3 are left, hence "needed 1 more".
  short_units.bytes().pop_back();
  EXPECT_EQ(string_result(empty_short.bytes()), "");
  EXPECT_EQ(string_result(empty_wide.bytes()), "");
  EXPECT_EQ(string_result(lone_surrogate.bytes()), "\uFFFDA");
  EXPECT_EQ(string_result(pair.bytes()), "\U0001F333é");
  EXPECT_EQ(string_result(bad_marker.bytes()), "damaged .skp file at byte 0: expected a Unicode string (FF FE FF)");
  EXPECT_EQ(string_result(short_units.bytes()),
            "unexpected end of file at byte 4 (needed 1 more byte(s)); the file is truncated or damaged");
}

TEST(SkpFrame, StringLengthIsLimitedAtItsMarker) {
  for (const std::uint32_t length : {4'194'304u, 4'194'305u}) {
    SkpStream s;
    s.zeros(5);
    s.u8(0xFF);
    s.u8(0xFE);
    s.u8(0xFF);
    // A length byte of FF passes on to a 16-bit length, and FFFF there to the 32-bit one that
    // follows.
    s.u8(0xFF);
    s.u16(0xFFFF);
    s.u32(length);
    // Room for exactly the limit. The longer string lacks its last 2 bytes, yet must report the
    // limit and not the end of the file, so the length is checked first. The 5 skipped bytes show
    // that the error points at the marker.
    s.zeros(2 * 4'194'304);
    SkpReader reader(s.bytes());
    ASSERT_TRUE(reader.skip(5));
    const SkpResult<std::string> text = reader.result(read_skp_string(reader));
    if (length == 4'194'304u) {
      EXPECT_EQ(text.value().size(), 4'194'304u);
    } else {
      EXPECT_EQ(text.error(), SkpError(SkpLimitExceeded{5, "string length", 4'194'304}));
    }
  }
}

TEST(SkpFrame, CountsAreCheckedBeforeTheirElements) {
  const auto count = [](std::int32_t n, std::size_t following) {
    SkpStream s;
    s.zeros(2);
    s.i32(n);
    s.zeros(following);
    SkpReader reader(s.bytes());
    EXPECT_TRUE(reader.skip(2));
    // Allows 100 elements of at least 2 bytes each. A count of 10 thus needs 20 bytes after it,
    // and with 19 it fails at the count itself, before any element is read.
    const SkpResult<std::uint64_t> read = reader.result(read_count(reader, "scene pages", 100, 2));
    return read ? std::to_string(*read) : fmt_skp_error(read.error());
  };
  EXPECT_EQ(count(-1, 0), "damaged .skp file at byte 2: negative scene pages (-1)");
  EXPECT_EQ(count(101, 1000), ".skp file at byte 2: scene pages exceeds the limit of 100");
  EXPECT_EQ(count(10, 19),
            "unexpected end of file at byte 2 (needed 1 more byte(s)); the file is truncated or damaged");
  EXPECT_EQ(count(10, 20), "10");
}

TEST(SkpFrame, FileSizeIsLimitedAfterTheHeader) {
  constexpr std::size_t kLimit = std::size_t{1} << 30;
  // Pages that are never written take no memory.
  void* pages = mmap(nullptr, kLimit + 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  auto* data = static_cast<std::uint8_t*>(pages);
  const Bytes header = header_only("SketchUp Model", "{1}");
  std::copy(header.begin(), header.end(), data);
  EXPECT_EQ(read_error({data, kLimit + 1}), ".skp file at byte 0: file size exceeds the limit of 1073741824");
  // At exactly the limit the size is accepted. Reading goes past the 42 header bytes and the 16
  // after them, and stops at 58, where the untouched pages hold zeros and no string marker.
  EXPECT_THAT(read_error({data, kLimit}),
              testing::StartsWith("damaged .skp file at byte 58: expected a Unicode string"));
  // Spoils the title's marker. The file is still too large, but recognition comes first and
  // decides the message.
  data[0] = 0;
  EXPECT_EQ(read_error({data, kLimit + 1}), "not a .skp file");
  munmap(pages, kLimit + 1);
}

TEST(SkpFrame, SniffsImageKindAndSize) {
  Bytes bmp(26, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  bmp[18] = 10;
  // A negative height marks a bitmap stored from the top row down, so the size must come out as
  // 200.
  const std::int32_t minus_200 = -200;
  std::memcpy(bmp.data() + 22, &minus_200, 4);
  // The scan starts right after the JPEG's opening marker, with no frame header before it to give
  // a size, so only the kind is known.
  Bytes sos{0xFF, 0xD8, 0xFF, 0xDA, 0, 8, 0, 0, 0, 0, 0, 0, 0};
  Bytes png = fixture_png(5, 3);
  const struct {
    Bytes bytes;
    std::uint32_t hint;
    std::optional<SniffedImage> image;
  } cases[]{
      {png, 0, SniffedImage{ImageKind::Png, true, 5, 3}},
      {Bytes(png.begin(), png.begin() + 16), 0, SniffedImage{ImageKind::Png}},
      {fixture_jpeg(), 0, SniffedImage{ImageKind::Jpeg, true, 8, 4}},
      {sos, 0, SniffedImage{ImageKind::Jpeg}},
      {bmp, 0, SniffedImage{ImageKind::Bmp, true, 10, 200}},
      {Bytes(18, 0), 7, SniffedImage{ImageKind::Tga, true, 0, 0}},
      {Bytes(18, 0), 4, std::nullopt},
      {Bytes(1, 0xFF), 7, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(sniff_image(c.bytes, c.hint), c.image);
}

}  // namespace
}  // namespace qm
