/*
 * Tests the archive code by writing archives in memory with write_zip, then reading them back
 * through ZipReader or picking single fields out of the raw directory bytes. Damaged archives are
 * made by changing or cutting a good one, and read_error demands that the three ways of reading
 * agree on the error. Checksums are held against zlib's crc32, which shares no code with crc32_of.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <zlib.h>

#include "archive/checksum.h"
#include "archive/entry_name.h"
#include "archive/zip_reader.h"
#include "archive/zip_writer.h"

namespace qm {
namespace {

using testing::StartsWith;

// 200,007 bytes, or 0x00030D47: more than one 64 KiB block of the streamed read, and a size whose
// third byte matters to the damage tests.
const std::string kText = std::string(200'000, 'a') + "the end";

Bytes archive_of_text() {
  const NewZipEntry entries[]{{"a.txt", bytes_of(kText), deflate_bytes(bytes_of(kText))}};
  return write_zip(entries).value();
}

/// Where the first record of the directory begins.
std::size_t directory_of(const Bytes& archive) { return text_of(archive).rfind("PK\1\2"); }

/// The error of reading the first entry, which must be the same whether it is read as bytes or as text.
std::string read_error(const Bytes& archive) {
  auto reader = ZipReader::open(archive);
  if (!reader) return reader.error();
  const auto content = reader->read(reader->entries().front());
  const auto text = reader->read_text(reader->entries().front());
  const auto mapped = reader->read_mapped_text(reader->entries().front());
  const std::string error = content ? "no error" : content.error();
  EXPECT_EQ(text ? "no error" : text.error(), error);
  EXPECT_EQ(mapped ? "no error" : mapped.error(), error);
  return error;
}

TEST(Zip, EntriesComeBackInOrder) {
  // Covers both methods with and without content; an empty deflated entry still has a few packed
  // bytes.
  const std::vector<NewZipEntry> entries{
      {"z/été.txt", bytes_of(kText), deflate_bytes(bytes_of(kText))},
      {"stored", bytes_of(kText)},
      {"empty"},
      {"empty deflated", {}, deflate_bytes({})},
  };
  const Bytes archive = write_zip(entries).value();
  ZipReader reader = ZipReader::open(archive).value();
  ASSERT_EQ(reader.entries().size(), entries.size());
  for (const ZipEntry& entry : reader.entries()) {
    const NewZipEntry& given = entries[entry.index];
    EXPECT_EQ(entry.name, given.name);
    EXPECT_EQ(entry.compressed_size, given.compressed_size());
    // Compared inside EXPECT_TRUE, so that a failure prints the name and not 200,007 characters.
    EXPECT_TRUE(text_of(reader.read(entry).value()) == text_of(given.content)) << entry.name;
    EXPECT_TRUE(reader.read_text(entry).value() == text_of(given.content)) << entry.name;
    EXPECT_TRUE(reader.read_mapped_text(entry).value().text() == text_of(given.content)) << entry.name;
  }
}

TEST(Zip, EntriesArePlainFilesWithAFixedDate) {
  using namespace std::string_view_literals;
  const Bytes archive = archive_of_text();
  const std::string_view record = text_of(archive).substr(directory_of(archive));
  // The numbers are little-endian: method 8 is deflate, the time is midnight, and date 0x0021 is 1
  // January 1980.
  EXPECT_EQ(record.substr(10, 6), "\x08\0\0\0\x21\0"sv) << "method, time and date";
  EXPECT_EQ(record.substr(30, 2), "\0\0"sv) << "no extra fields";
  // The mode fills the upper half of the attributes: 0100644 is 0x81A4, stored as 00 00 A4 81.
  EXPECT_EQ(record.substr(38, 4), "\0\0\xa4\x81"sv) << "mode 0100644";
}

TEST(Zip, EveryEntryCarriesTheChecksumOfItsContent) {
  const std::vector<NewZipEntry> entries{{"packed", bytes_of(kText), deflate_bytes(bytes_of(kText))},
                                         {"stored", bytes_of(kText)}};
  const Bytes archive = write_zip(entries).value();
  // Reads a little-endian number from its last byte back to its first: 47 0D 03 00 gives
  // 0x00030D47.
  const auto number_at = [&](std::size_t offset, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = value << 8 | archive[offset + i];
    return value;
  };
  const auto expected = static_cast<std::uint32_t>(crc32(0, bytes_of(kText).data(), static_cast<uInt>(kText.size())));
  std::size_t record = number_at(archive.size() - 6, 4);  // where the end record says the directory begins
  for (const NewZipEntry& entry : entries) {
    EXPECT_EQ(number_at(record + 16, 4), expected) << entry.name;
    // A record is 46 fixed bytes and its name, as long as it has no extra field or comment:
    // "packed" takes 52.
    record += 46 + number_at(record + 28, 2);
  }
}

TEST(Zip, ARepeatedNameIsRefused) {
  // write_zip passes no overwrite flag, so libzip refuses the second name.
  const NewZipEntry entries[]{{"a.txt", bytes_of(kText)}, {"a.txt", bytes_of(kText)}};
  const Result<Bytes> archive = write_zip(entries);
  ASSERT_FALSE(archive);
  EXPECT_FALSE(archive.error().empty());
}

TEST(Zip, ADirectoryThatLiesIsFoundOut) {
  // Offsets within a directory record, of the CRC-32 and of the unpacked size.
  constexpr std::size_t kChecksum = 16, kSize = 24;
  const auto with_byte = [](std::size_t offset, std::uint8_t value) {
    Bytes archive = archive_of_text();
    archive[directory_of(archive) + offset] = value;
    return archive;
  };
  // The size becomes 0x0D47, or 3,399, so the data runs past what is declared.
  EXPECT_EQ(read_error(with_byte(kSize + 2, 0)), "a.txt: size does not match the directory");
  // The size becomes 0x70030D47, more than the packed bytes could ever yield, so the one-call way
  // is passed over and the streamed read finds too little.
  EXPECT_EQ(read_error(with_byte(kSize + 3, 0x70)), "a.txt: size does not match the directory");
  EXPECT_EQ(read_error(with_byte(kChecksum, 0)), "a.txt: CRC error");
}

TEST(Zip, ATruncatedArchiveIsRefused) {
  const Bytes archive = archive_of_text();
  // The end record lies last, so every shorter prefix lacks some of it. Size 0 is the case that
  // open_archive turns away itself.
  for (std::size_t size = 0; size < archive.size(); ++size) {
    EXPECT_THAT(read_error({archive.begin(), archive.begin() + size}), StartsWith("invalid Zip archive: "));
  }
}

TEST(Zip, ChecksumsOfLargeDataJoinTheirPieces) {
  Bytes data(3'500'000);
  std::uint32_t state = 1;
  for (std::uint8_t& byte : data) byte = static_cast<std::uint8_t>((state = state * 1'103'515'245 + 12'345) >> 24);
  // A piece is 1 << 20 bytes: these sizes give no data, one piece, a second piece of one byte,
  // three full pieces, and three with a last one of 354,272 bytes.
  for (const std::size_t size : {0, 1, 1 << 20, (1 << 20) + 1, 3 << 20, 3'500'000}) {
    const ByteView part = ByteView(data).first(size);
    EXPECT_EQ(crc32_of(part), crc32(0, part.data(), static_cast<uInt>(part.size()))) << size;
  }
}

TEST(Zip, ChecksumsAgreeAtEveryLengthAndStart) {
  // Across the sizes where the wide steps begin, end and leave a tail, and from starts that no step is aligned to.
  Bytes data(2'000);
  std::uint32_t state = 7;
  for (std::uint8_t& byte : data) byte = static_cast<std::uint8_t>((state = state * 1'103'515'245 + 12'345) >> 24);
  for (std::size_t start = 0; start < 4; ++start) {
    // Where the processor has the wide multiply it starts at 512 bytes: 511 goes to the library
    // whole, 512 is two steps, and 513 leaves a tail of one byte.
    for (std::size_t size = 0; start + size <= data.size(); ++size) {
      const ByteView part = ByteView(data).subspan(start, size);
      ASSERT_EQ(crc32_of(part), crc32(0, part.data(), static_cast<uInt>(part.size()))) << start << " " << size;
    }
  }
}

TEST(EntryName, OnlyPlainRelativePathsAreSafe) {
  // "..a" passes because only a part that is exactly ".." is refused.
  for (const char* name : {"a.png", "sub/b.png", "..a", "été"}) EXPECT_TRUE(is_safe_entry_name(name)) << name;
  // The last name holds U+0085, a control character outside ASCII that takes two bytes in UTF-8.
  for (const char* name : {"", "/a", "a/", "a//b", ".", "a/../b", "a\\b", "a\nb", "a\u0085"}) {
    EXPECT_FALSE(is_safe_entry_name(name)) << name;
  }
  EXPECT_TRUE(is_safe_entry_name(std::string(1024, 'a')));
  EXPECT_FALSE(is_safe_entry_name(std::string(1025, 'a')));
}

}  // namespace
}  // namespace qm
