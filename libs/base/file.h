#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"

namespace qm {

/// Why a file could not be read or written.
struct FileError {
  /// The path that failed, as valid UTF-8.
  std::string path;
  /// The system's words, or "file size exceeds the limit of N".
  std::string reason;
  /// The system's error number, or 0.
  int error_number = 0;
  /// Set when the file is larger than this many bytes.
  std::optional<std::uint64_t> exceeded_limit;
  /// Set when the path names a folder, a pipe, a device or a socket where a file was wanted.
  bool not_regular_file = false;

  /// "path: reason".
  std::string message() const;
  bool operator==(const FileError&) const = default;
};

/// The system's words for an error number, as "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

/// Reads a whole file of at most `limit` bytes. The limit holds for devices and pipes too.
Result<Bytes, FileError> read_file_limited(const std::string& path, std::uint64_t limit);

/// Reads a whole regular file of at most `limit` bytes. Anything else that the path names is refused as "is not a
/// regular file", without waiting for a writer of a named pipe.
Result<Bytes, FileError> read_regular_file_limited(const std::string& path, std::uint64_t limit);

/// Reads an open file to its end, under the same rule. `name` stands for the path in errors.
Result<Bytes, FileError> read_descriptor_limited(int descriptor, std::string_view name, std::uint64_t limit);

/// Replaces the file at `path`. Whatever happens, a crash or a full disk included, it holds the old bytes or the new.
/// A link at `path` is replaced, not followed: `linked_file` finds the file that it names. A file that was made
/// read-only is left as it was, and the write refused.
Result<void, FileError> write_file_atomic(const std::string& path, ByteView bytes);

/// The file that a link at `path` names, through every link on the way; `path` itself when it is no link, or when no
/// file stands at the end of its links.
std::string linked_file(const std::string& path);

/// Replaces the file at `to` with a copy of the file at `from`, under the same rule: a copy that fails on the way
/// leaves what `to` held. The copy takes the permissions of `from`, and replaces a copy made of a read-only file
/// before it, which is read-only too.
Result<void, FileError> copy_file_atomic(const std::string& from, const std::string& to);

/// Writes all of `bytes`, going on after interruptions. The error is the system's error number.
Result<void, int> write_all(int descriptor, ByteView bytes);

/// An open file or socket, closed with its owner.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  FileDescriptor& operator=(FileDescriptor other) noexcept {
    std::swap(descriptor_, other.descriptor_);
    return *this;
  }
  ~FileDescriptor();

  explicit operator bool() const { return descriptor_ >= 0; }
  int get() const { return descriptor_; }

 private:
  int descriptor_ = -1;
};

}  // namespace qm
