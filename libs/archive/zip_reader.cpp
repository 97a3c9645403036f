#include "archive/zip_reader.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <libdeflate.h>
#include <zip.h>

#include "archive/checksum.h"
#include "base/scope_exit.h"
#include "base/touch_pages.h"

namespace qm {
namespace {

/// The most that is set aside for an entry before any of its data has arrived.
constexpr std::uint64_t kFirstReservationBytes = std::uint64_t{64} << 20;

std::string refusal(zip_error_t* error) {
  const int code = zip_error_code_zip(error);
  const bool unsupported =
      code == ZIP_ER_MULTIDISK || code == ZIP_ER_COMPNOTSUPP || code == ZIP_ER_ENCRNOTSUPP || code == ZIP_ER_NOPASSWD;
  return fmt::format("{} Zip archive: {}", unsupported ? "unsupported" : "invalid", zip_error_strerror(error));
}

Result<ZipHandle> open_archive(ByteView bytes) {
  zip_error_t error;
  zip_error_init_with_code(&error, ZIP_ER_NOZIP);
  const ScopeExit release_error([&] { zip_error_fini(&error); });
  // libzip would take no bytes at all for a new archive.
  zip_source_t* source = bytes.empty() ? nullptr : zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) return fail(refusal(&error));
  ZipHandle archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (archive) return archive;
  zip_source_free(source);
  return fail(refusal(&error));
}

/// Deflate yields at most this many bytes for each byte of its stream.
constexpr std::uint64_t kMostInflation = 1032;

/// An entry's deflated data as it lies in the archive, with the checksum of what it unpacks to.
struct PackedEntry {
  Bytes data;
  std::uint32_t crc = 0;
};

/// The packed data of an entry that can be unpacked in one call: deflated, unencrypted, and no larger than the whole
/// archive (`archive_bytes`), whatever its directory says. None otherwise, so that libzip's own way can say why.
std::optional<PackedEntry> packed_whole(zip_t* archive, std::uint64_t archive_bytes, const ZipEntry& entry) {
  zip_stat_t stat;
  if (zip_stat_index(archive, entry.index, 0, &stat) != 0) return std::nullopt;
  constexpr zip_uint64_t kNeeded = ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_CRC;
  if ((stat.valid & kNeeded) != kNeeded || stat.comp_method != ZIP_CM_DEFLATE ||
      stat.encryption_method != ZIP_EM_NONE || entry.compressed_size > archive_bytes ||
      entry.size / kMostInflation > entry.compressed_size) {
    return std::nullopt;
  }
  const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(archive, entry.index, ZIP_FL_COMPRESSED),
                                                               zip_fclose);
  if (!file) return std::nullopt;
  PackedEntry packed{Bytes(entry.compressed_size), stat.crc};
  if (zip_fread(file.get(), packed.data.data(), packed.data.size()) != static_cast<zip_int64_t>(packed.data.size())) {
    return std::nullopt;
  }
  return packed;
}

/// Unpacks `packed` in one call, much faster than libzip's own way, and says whether it filled `out` exactly and
/// matches its checksum.
bool inflate_exactly(const PackedEntry& packed, std::span<std::uint8_t> out) {
  const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
      libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
  std::size_t unpacked = 0;
  return inflater &&
         libdeflate_deflate_decompress(inflater.get(), packed.data.data(), packed.data.size(), out.data(), out.size(),
                                       &unpacked) == LIBDEFLATE_SUCCESS &&
         unpacked == out.size() && crc32_of(out) == packed.crc;
}

}  // namespace

Result<ZipReader> ZipReader::open(ByteView bytes) {
  ZipReader reader(QM_TRY(open_archive(bytes)), bytes.size());
  zip_t* archive = reader.archive_.get();
  const auto count = static_cast<std::uint64_t>(zip_get_num_entries(archive, 0));
  for (std::uint64_t index = 0; index < count; ++index) {
    zip_stat_t entry;
    if (zip_stat_index(archive, index, 0, &entry) != 0) return fail(refusal(zip_get_error(archive)));
    ZipEntry row{entry.name, entry.size, entry.comp_size, index, std::nullopt};
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
      row.unix_mode = attributes >> 16;
    }
    reader.entries_.push_back(std::move(row));
  }
  return reader;
}

Result<Bytes> ZipReader::read(const ZipEntry& entry) {
  if (const std::optional<PackedEntry> packed = packed_whole(archive_.get(), archive_bytes_, entry)) {
    Bytes bytes(entry.size);
    if (inflate_exactly(*packed, bytes)) return bytes;
  }
  const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(archive_.get(), entry.index, 0),
                                                               zip_fclose);
  if (!file) return fail(refusal(zip_get_error(archive_.get())));
  const auto size_mismatch = [&] { return fail(fmt::format("{}: size does not match the directory", entry.name)); };

  Bytes bytes;
  bytes.reserve(std::min(entry.size, kFirstReservationBytes));
  std::array<std::uint8_t, 1 << 16> block;
  while (const zip_int64_t count = zip_fread(file.get(), block.data(), block.size())) {
    if (count < 0) {
      // libzip compares the sizes itself when the data ends.
      if (zip_error_code_zip(zip_file_get_error(file.get())) == ZIP_ER_INCONS) return size_mismatch();
      return fail(fmt::format("{}: {}", entry.name, zip_file_strerror(file.get())));
    }
    const std::uint64_t size = bytes.size() + static_cast<std::uint64_t>(count);
    if (size > entry.size) return size_mismatch();
    if (size > bytes.capacity()) bytes.reserve(std::min(entry.size, 4 * size));
    bytes.insert(bytes.end(), block.begin(), block.begin() + count);
  }
  if (bytes.size() != entry.size) return size_mismatch();
  return bytes;
}

template <class Text, class MakeText>
Result<Text> ZipReader::read_into(const ZipEntry& entry, MakeText make_text) {
  if (const std::optional<PackedEntry> packed = packed_whole(archive_.get(), archive_bytes_, entry)) {
    Text text = make_text(entry.size);
    // Every byte is written by the unpacking; the pages are made ready on all cores first.
    touch_pages(text.data(), text.size());
    if (inflate_exactly(*packed, {reinterpret_cast<std::uint8_t*>(text.data()), text.size()})) return text;
  }
  const Bytes bytes = QM_TRY(read(entry));
  Text text = make_text(bytes.size());
  std::ranges::copy(bytes, reinterpret_cast<std::uint8_t*>(text.data()));
  return text;
}

Result<std::string> ZipReader::read_text(const ZipEntry& entry) {
  return read_into<std::string>(entry, [](std::size_t size) {
    std::string text;
    text.resize_and_overwrite(size, [](char*, std::size_t all) { return all; });
    return text;
  });
}

Result<MappedText> ZipReader::read_mapped_text(const ZipEntry& entry) {
  return read_into<MappedText>(entry, [](std::size_t size) { return MappedText(size); });
}

}  // namespace qm
