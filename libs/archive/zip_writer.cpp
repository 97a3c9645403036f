#include "archive/zip_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <libdeflate.h>
#include <zip.h>

#include "archive/checksum.h"
#include "archive/zip_handle.h"
#include "base/check.h"

namespace qm {
namespace {

constexpr int kDeflateLevel = 6;
constexpr zip_uint16_t kDosMidnight = 0x0000;
constexpr zip_uint16_t kDosFirstOfJanuary1980 = 0x0021;
constexpr zip_uint32_t kRegularFileMode = 0100644;

using SourceHandle = std::unique_ptr<zip_source_t, void (*)(zip_source_t*)>;

/// Hands libzip an entry in its finished form, so that it copies the bytes and packs nothing itself.
class PackedSource {
 public:
  explicit PackedSource(const NewZipEntry& entry) : entry_(entry), checksum_(crc32_of(entry.content)) {}

  zip_int32_t method() const { return entry_.deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE; }

  static zip_int64_t serve(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& source = *static_cast<PackedSource*>(self);
    switch (command) {
      case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_READABLE;
      case ZIP_SOURCE_STAT: return source.describe(*static_cast<zip_stat_t*>(data));
      case ZIP_SOURCE_OPEN: return source.rewind();
      case ZIP_SOURCE_READ: return source.read({static_cast<std::uint8_t*>(data), length});
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_FREE: return 0;
      default: return -1;
    }
  }

 private:
  zip_int64_t describe(zip_stat_t& stat) const {
    zip_stat_init(&stat);
    stat.valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
    stat.size = entry_.content.size();
    stat.comp_size = entry_.compressed_size();
    stat.comp_method = static_cast<zip_uint16_t>(method());
    stat.crc = checksum_;
    return sizeof stat;
  }

  zip_int64_t rewind() {
    unread_ = entry_.deflated ? ByteView(*entry_.deflated) : entry_.content;
    return 0;
  }

  zip_int64_t read(std::span<std::uint8_t> out) {
    const ByteView piece = unread_.first(std::min(out.size(), unread_.size()));
    // A copy of byte spans is not always turned into a block copy, and an entry can be tens of megabytes.
    if (!piece.empty()) std::memcpy(out.data(), piece.data(), piece.size());
    unread_ = unread_.subspan(piece.size());
    return static_cast<zip_int64_t>(piece.size());
  }

  const NewZipEntry& entry_;
  std::uint32_t checksum_;
  ByteView unread_;
};

bool add_entry(zip_t* archive, const std::string& name, PackedSource& packed) {
  zip_source_t* source = zip_source_function(archive, PackedSource::serve, &packed);
  const zip_int64_t added = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
  if (added < 0) {
    zip_source_free(source);
    return false;
  }
  const auto index = static_cast<zip_uint64_t>(added);
  return zip_set_file_compression(archive, index, packed.method(), 0) == 0 &&
         zip_file_set_dostime(archive, index, kDosMidnight, kDosFirstOfJanuary1980, 0) == 0 &&
         zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, kRegularFileMode << 16) == 0;
}

/// A new archive that is written to `buffer` when it is closed.
ZipHandle create_archive(zip_source_t* buffer) {
  ZipHandle archive(buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, nullptr) : nullptr);
  if (!archive) throw std::bad_alloc();
  zip_source_keep(buffer);
  return archive;
}

Bytes content_of(zip_source_t* buffer) {
  zip_stat_t stat;
  QM_CHECK(zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0);
  Bytes bytes(stat.size);
  QM_CHECK(zip_source_read(buffer, bytes.data(), bytes.size()) == std::ssize(bytes));
  return bytes;
}

}  // namespace

Bytes deflate_bytes(ByteView content) {
  const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
      libdeflate_alloc_compressor(kDeflateLevel), libdeflate_free_compressor);
  if (!compressor) throw std::bad_alloc();
  // Left uninitialised, the part of the worst case that is not needed costs no memory.
  const std::size_t bound = libdeflate_deflate_compress_bound(compressor.get(), content.size());
  const auto packed = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
  const std::size_t size =
      libdeflate_deflate_compress(compressor.get(), content.data(), content.size(), packed.get(), bound);
  QM_CHECK(size != 0);
  return {packed.get(), packed.get() + size};
}

Result<Bytes> write_zip(std::span<const NewZipEntry> entries) {
  QM_CHECK(!entries.empty());
  std::vector<PackedSource> sources(entries.begin(), entries.end());
  const SourceHandle buffer(zip_source_buffer_create(nullptr, 0, 0, nullptr), zip_source_free);
  ZipHandle archive = create_archive(buffer.get());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!add_entry(archive.get(), entries[i].name, sources[i])) return fail(std::string(zip_strerror(archive.get())));
  }
  if (zip_close(archive.get()) != 0) return fail(std::string(zip_strerror(archive.get())));
  static_cast<void>(archive.release());  // Closing has freed it.
  return content_of(buffer.get());
}

}  // namespace qm
