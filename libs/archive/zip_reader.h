#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "archive/zip_handle.h"
#include "base/bytes.h"
#include "base/mapped_text.h"
#include "base/result.h"

namespace qm {

/// One entry as the archive's directory declares it. Nothing here has been checked against the data.
struct ZipEntry {
  std::string name;
  std::uint64_t size = 0;
  std::uint64_t compressed_size = 0;
  /// Its place in the directory.
  std::uint64_t index = 0;
  /// The Unix file mode (type and permission bits), when the archive was made on Unix.
  std::optional<std::uint32_t> unix_mode;
};

/// Reads a ZIP archive that lies in memory. Limits on counts and sizes are the caller's: it sees them in `entries`
/// before anything is unpacked, and no entry ever yields more than it declares.
class ZipReader {
 public:
  /// Reads the directory. `bytes` must outlive the reader.
  static Result<ZipReader> open(ByteView bytes);

  /// In the directory's order, repeated names too.
  std::span<const ZipEntry> entries() const { return entries_; }

  /// Unpacks an entry and checks its size and checksum. Memory is taken as data arrives, or at once for deflated data
  /// that can yield what the directory declares.
  Result<Bytes> read(const ZipEntry& entry);
  /// The same for an entry that is text. A large one is not zeroed before it is unpacked, and its pages are made
  /// ready on all cores.
  Result<std::string> read_text(const ZipEntry& entry);
  /// The same in memory of its own, for a long text that is given back as it is read.
  Result<MappedText> read_mapped_text(const ZipEntry& entry);

 private:
  /// Unpacks a deflated entry into `make_text(size)` where it can be had whole, or else copies it in.
  template <class Text, class MakeText>
  Result<Text> read_into(const ZipEntry& entry, MakeText make_text);

  ZipReader(ZipHandle archive, std::uint64_t archive_bytes)
      : archive_(std::move(archive)), archive_bytes_(archive_bytes) {}

  ZipHandle archive_;
  std::uint64_t archive_bytes_ = 0;
  std::vector<ZipEntry> entries_;
};

}  // namespace qm
