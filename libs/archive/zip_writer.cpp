/*
 * Packs content with libdeflate and builds a whole ZIP archive in memory through libzip. write_zip
 * gives libzip a PackedSource to pull each entry from and one ArchiveSink to push the archive
 * into; both answer its callback commands in a static serve. Adding an entry only registers its
 * source, and the content moves during zip_close, so the entries, sources and sink must all live
 * until then. After a good close the bytes are taken from the sink; after a failure the handle
 * discards the archive.
 */
#include "archive/zip_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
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
// A DOS date holds the years since 1980 from bit 9, the month from bit 5 and the day below: 0, 1
// and 1 make 0x21. Being fixed, it keeps the clock out of the archive.
constexpr zip_uint16_t kDosFirstOfJanuary1980 = 0x0021;
constexpr zip_uint32_t kRegularFileMode = 0100644;

using SourceHandle = std::unique_ptr<zip_source_t, void (*)(zip_source_t*)>;

/// Hands libzip an entry in its finished form, so that it copies the bytes and packs nothing itself. libzip works out
/// the checksum of a stored entry itself as it copies it, whatever it is told, so only a packed one's is given.
class PackedSource {
 public:
  // Keeps a reference, so the entry must outlive the source. The checksum is that of the unpacked
  // content, which is what ZIP records.
  explicit PackedSource(const NewZipEntry& entry)
      : entry_(entry), checksum_(entry.deflated ? crc32_of(entry.content) : 0) {}

  // Used both to describe the source and to set the entry's compression. The two must agree, or
  // libzip would repack the data.
  zip_int32_t method() const { return entry_.deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE; }

  // `self` is the pointer given to zip_source_function. libzip does not own the object behind it,
  // so closing and freeing have nothing to do.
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
    // The checksum counts as given only when its flag is set, so the 0 of a stored entry is never
    // taken for one.
    stat.valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | (entry_.deflated ? ZIP_STAT_CRC : 0);
    stat.size = entry_.content.size();
    stat.comp_size = entry_.compressed_size();
    stat.comp_method = static_cast<zip_uint16_t>(method());
    stat.crc = checksum_;
    // libzip expects the size of the structure as the answer to this command.
    return sizeof stat;
  }

  zip_int64_t rewind() {
    // Each opening starts over from the first byte.
    unread_ = entry_.deflated ? ByteView(*entry_.deflated) : entry_.content;
    return 0;
  }

  zip_int64_t read(std::span<std::uint8_t> out) {
    // A 200-byte entry read through a 128-byte buffer gives 128, 72 and then 0, which tells libzip
    // that the data has ended.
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
    // libzip takes the source over only when the entry is added; until then it must be freed here.
    // A null source is accepted.
    zip_source_free(source);
    return false;
  }
  const auto index = static_cast<zip_uint64_t>(added);
  return zip_set_file_compression(archive, index, packed.method(), 0) == 0 &&
         zip_file_set_dostime(archive, index, kDosMidnight, kDosFirstOfJanuary1980, 0) == 0 &&
         zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, kRegularFileMode << 16) == 0;
}

/// Where libzip writes the archive: straight into the bytes that are returned, reserved at the size the entries will
/// take, so that nothing is copied out or cleared first.
class ArchiveSink {
 public:
  // A name is stored twice, in the local header and in the directory: "a.txt" with 300 packed
  // bytes takes 30 + 46 + 10 + 300, and the end record 22 more. Should libzip write more than
  // this, the bytes simply grow.
  explicit ArchiveSink(std::span<const NewZipEntry> entries) {
    constexpr std::size_t kLocalHeader = 30, kDirectoryRecord = 46, kEndRecord = 22;
    std::size_t size = kEndRecord;
    for (const NewZipEntry& entry : entries) {
      size += kLocalHeader + kDirectoryRecord + 2 * entry.name.size() + entry.compressed_size();
    }
    bytes_.reserve(size);
    zip_error_init(&error_);
  }
  ~ArchiveSink() { zip_error_fini(&error_); }
  // libzip holds this object's address, so it must stay where it is.
  ArchiveSink(const ArchiveSink&) = delete;
  ArchiveSink& operator=(const ArchiveSink&) = delete;

  Bytes take() { return std::move(bytes_); }

  static zip_int64_t serve(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& sink = *static_cast<ArchiveSink*>(self);
    switch (command) {
      case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_WRITABLE;
      case ZIP_SOURCE_STAT: return sink.describe(*static_cast<zip_stat_t*>(data));
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&sink.error_, data, length);
      case ZIP_SOURCE_OPEN: sink.read_at_ = 0; return 0;
      case ZIP_SOURCE_READ: return sink.read({static_cast<std::uint8_t*>(data), length});
      case ZIP_SOURCE_SEEK: return sink.seek(sink.read_at_, data, length);
      case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(sink.read_at_);
      case ZIP_SOURCE_BEGIN_WRITE:
      case ZIP_SOURCE_ROLLBACK_WRITE:
      case ZIP_SOURCE_REMOVE:
        // Clearing keeps the capacity that the constructor reserved.
        sink.bytes_.clear();
        sink.write_at_ = 0;
        return 0;
      case ZIP_SOURCE_WRITE: return sink.write({static_cast<const std::uint8_t*>(data), length});
      case ZIP_SOURCE_SEEK_WRITE: return sink.seek(sink.write_at_, data, length);
      case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(sink.write_at_);
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_COMMIT_WRITE:
      case ZIP_SOURCE_FREE: return 0;
      default: zip_error_set(&sink.error_, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  }

 private:
  zip_int64_t describe(zip_stat_t& stat) const {
    zip_stat_init(&stat);
    stat.valid = ZIP_STAT_SIZE;
    stat.size = bytes_.size();
    return sizeof stat;
  }

  zip_int64_t read(std::span<std::uint8_t> out) {
    // The inner minimum keeps the subtraction from wrapping when the position lies past the end;
    // the read then gives 0.
    const std::size_t count = std::min(out.size(), bytes_.size() - std::min(read_at_, bytes_.size()));
    if (count != 0) std::memcpy(out.data(), bytes_.data() + read_at_, count);
    read_at_ += count;
    return static_cast<zip_int64_t>(count);
  }

  /// Headers are written again over their first form once an entry's sizes are known; the rest goes on the end.
  zip_int64_t write(ByteView data) {
    // Closes any gap first, so that the subtraction below cannot wrap.
    if (write_at_ > bytes_.size()) bytes_.resize(write_at_);
    // With 100 bytes held and the position at 90, a write of 30 replaces 10, appends 20 and leaves
    // the position at 120.
    const std::size_t over = std::min(data.size(), bytes_.size() - write_at_);
    if (over != 0) std::memcpy(bytes_.data() + write_at_, data.data(), over);
    bytes_.insert(bytes_.end(), data.begin() + static_cast<std::ptrdiff_t>(over), data.end());
    write_at_ += data.size();
    return static_cast<zip_int64_t>(data.size());
  }

  // Serves the read and the write position alike. A refused seek leaves the position as it was and
  // its reason in `error_`, where libzip asks for it.
  zip_int64_t seek(std::size_t& position, void* data, zip_uint64_t length) {
    const zip_int64_t to = zip_source_seek_compute_offset(position, bytes_.size(), data, length, &error_);
    if (to < 0) return -1;
    position = static_cast<std::size_t>(to);
    return 0;
  }

  Bytes bytes_;
  std::size_t read_at_ = 0;
  std::size_t write_at_ = 0;
  zip_error_t error_;
};

/// A new archive that is written to `sink` when it is closed.
ZipHandle create_archive(zip_source_t* sink) {
  ZipHandle archive(sink ? zip_open_from_source(sink, ZIP_TRUNCATE, nullptr) : nullptr);
  if (!archive) throw std::bad_alloc();
  // The open archive takes over one reference and the caller's handle frees another, so a second
  // is needed.
  zip_source_keep(sink);
  return archive;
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
  // A buffer of the bound's size always suffices, and even empty content packs to at least one
  // byte, so 0 cannot be a normal result.
  QM_CHECK(size != 0);
  return {packed.get(), packed.get() + size};
}

Result<Bytes> write_zip(std::span<const NewZipEntry> entries) {
  // libzip writes no archive at all when there are no entries.
  QM_CHECK(!entries.empty());
  // Built whole before any is added, since libzip keeps the address of each and a growing vector
  // would move them.
  std::vector<PackedSource> sources(entries.begin(), entries.end());
  // Declared before its source and the archive, so that it is destroyed after them: freeing either
  // can still call serve.
  ArchiveSink sink(entries);
  const SourceHandle sink_source(zip_source_function_create(ArchiveSink::serve, &sink, nullptr), zip_source_free);
  ZipHandle archive = create_archive(sink_source.get());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!add_entry(archive.get(), entries[i].name, sources[i])) return fail(std::string(zip_strerror(archive.get())));
  }
  // A failed close leaves the archive open, so the handle still has to discard it.
  if (zip_close(archive.get()) != 0) return fail(std::string(zip_strerror(archive.get())));
  static_cast<void>(archive.release());  // Closing has freed it.
  return sink.take();
}

}  // namespace qm
