#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"
#include "engine/session.h"

/// The files that an extension may touch: only inside its own folder, by relative paths.
namespace qm::ext {

inline constexpr std::uint64_t kMaxDataFileBytes = 67'108'864;

/// The absolute path of `relative` inside `folder`, every link resolved; refused when it leads outside.
Result<std::string> resolve_in_extension_folder(const std::string& folder, std::string_view relative);

/// A whole regular file of at most `limit` bytes; a pipe, a device or a folder is refused without waiting for it.
/// The error says why without the path: "larger than N bytes" or the system's words.
Result<Bytes, FileReadError> read_file_at_most(const std::string& path, std::uint64_t limit);

/// Writes `relative` below `data_folder`, creating the folders on the way; never through a link or out of the folder,
/// and no folder is made before that is known.
/// Gives the path written.
Result<std::string> write_in_data_folder(const std::string& data_folder, std::string_view relative, ByteView bytes);

}  // namespace qm::ext
