#pragma once

#include <cstdint>
#include <string>

#include "base/bytes.h"
#include "base/file.h"
#include "base/result.h"
#include "engine/session.h"
#include "mcp/confinement.h"

// How a program without a window reads and writes files. Every error names the path.
namespace qm::mcp {

inline constexpr std::uint64_t kMaxInputFileBytes = std::uint64_t{1} << 30;

/// Of a picture that is read back, or a file that an imported one refers to.
inline constexpr std::uint64_t kMaxResourceBytes = std::uint64_t{256} << 20;

std::string read_error_text(const FileError& error);

/// Reads a regular file of at most `limit` bytes.
Result<Bytes, FileError> read_regular_file(const std::string& path, std::uint64_t limit);
Result<Bytes> read_input_file(const std::string& path, std::uint64_t limit);

/// Replaces a file whole, or not at all; gives the path.
Result<std::string> write_output_file(const std::string& path, ByteView bytes);

/// The same two, for the paths that `root` allows; the reader takes no more than `limit` bytes of a file.
FileReader confined_reader(RootFolder root, std::uint64_t limit);
FileOutput confined_output(RootFolder root);

/// Where that reader reads a path.
FileLocator confined_locator(RootFolder root);

}  // namespace qm::mcp
