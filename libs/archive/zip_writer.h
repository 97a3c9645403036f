#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/bytes.h"
#include "base/result.h"

namespace qm {

/// One entry of an archive that is about to be written.
struct NewZipEntry {
  /// UTF-8, with slashes between folders.
  std::string name;
  /// Borrowed until the archive is written.
  ByteView content;
  /// The content as `deflate_bytes` packs it. Without it the entry is stored as it is.
  std::optional<Bytes> deflated;

  /// How many bytes the content takes in the archive.
  std::uint64_t compressed_size() const { return deflated ? deflated->size() : content.size(); }
};

/// A raw Deflate stream of `content`, at level 6.
Bytes deflate_bytes(ByteView content);

/// A ZIP archive of at least one entry, in the order given. Each is a plain file dated 1 January 1980, so that the same
/// entries always give the same bytes.
Result<Bytes> write_zip(std::span<const NewZipEntry> entries);

}  // namespace qm
