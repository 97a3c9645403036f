#include "base/file.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/function_ref.h"
#include "base/numeric.h"
#include "base/text.h"

namespace qm {
namespace {

constexpr std::string_view kTemporarySuffix = ".tmp-quillmere";
constexpr std::uint64_t kSmallestRead = 64 * 1024;
constexpr std::size_t kCopyBlock = 1 << 20;

auto system_failure(std::string_view path, int error_number) {
  return fail(FileError{.path = lossy_utf8(path), .reason = os_error_text(error_number), .error_number = error_number});
}

auto too_large(std::string_view path, std::uint64_t limit) {
  return fail(FileError{.path = lossy_utf8(path),
                        .reason = fmt::format("file size exceeds the limit of {}", limit),
                        .exceeded_limit = limit});
}

Result<void, FileError> refuse_nul(std::string_view path) {
  if (!path.contains('\0')) return {};
  return fail(FileError{.path = lossy_utf8(path), .reason = "file name contained an unexpected NUL byte"});
}

/// A private file stays private when it is saved again or copied.
void copy_permissions(const std::string& from, int to) {
  struct stat status {};
  if (::stat(from.c_str(), &status) == 0 && S_ISREG(status.st_mode)) ::fchmod(to, status.st_mode & 0777);
}

/// Makes a rename last through a power cut. Not every file system can, and the file is whole either way.
void sync_folder_of(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path() / ".";
  if (const FileDescriptor file{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)}) ::fsync(file.get());
}

/// Fills a new sibling of `path` through `fill`, with the permissions of the file at `permissions_of`, and renames it
/// over `path` once the disk has all of it, so that the path holds the old bytes or the new whatever happens. The
/// sibling is gone again when anything fails.
Result<void, FileError> replace_through_temporary(
    const std::string& path, const std::string& permissions_of,
    FunctionRef<Result<void, FileError>(int file, const std::string& temporary)> fill) {
  const std::string temporary = path + std::string(kTemporarySuffix);
  QM_TRY(refuse_nul(temporary));
  const auto give_up = [&](FileError error) {
    ::unlink(temporary.c_str());
    return fail(std::move(error));
  };

  // Exclusive creation never follows a link that someone planted at the temporary name.
  ::unlink(temporary.c_str());
  const FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!file) return system_failure(temporary, errno);
  copy_permissions(permissions_of, file.get());
  if (auto filled = fill(file.get(), temporary); !filled) return give_up(std::move(filled.error()));
  if (::fsync(file.get()) != 0 && errno != EINVAL) return give_up(system_failure(temporary, errno).error());
  if (::rename(temporary.c_str(), path.c_str()) != 0) return give_up(system_failure(path, errno).error());
  sync_folder_of(path);
  return {};
}

}  // namespace

std::string FileError::message() const { return path + ": " + reason; }

FileDescriptor::~FileDescriptor() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::string os_error_text(int error_number) {
  return fmt::format("{} (os error {})", std::generic_category().message(error_number), error_number);
}

Result<Bytes, FileError> read_descriptor_limited(int descriptor, std::string_view name, std::uint64_t limit) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return system_failure(name, errno);
  const std::uint64_t reported = S_ISREG(status.st_mode) ? status.st_size : 0;
  if (reported > limit) return too_large(name, limit);

  // One byte more than expected shows the end of the file, or that it is too long, without growing the buffer.
  Bytes bytes(reported + 1);
  size_t filled = 0;
  while (true) {
    if (filled == bytes.size()) bytes.resize(std::min(std::max(2 * filled, kSmallestRead), saturating_add(limit, 1)));
    const ssize_t count = ::read(descriptor, bytes.data() + filled, bytes.size() - filled);
    if (count == 0) break;
    if (count < 0 && errno != EINTR) return system_failure(name, errno);
    if (count > 0) filled += count;
    if (filled > limit) return too_large(name, limit);
  }
  bytes.resize(filled);
  return bytes;
}

Result<Bytes, FileError> read_file_limited(const std::string& path, std::uint64_t limit) {
  QM_TRY(refuse_nul(path));
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return system_failure(path, errno);
  return read_descriptor_limited(file.get(), path, limit);
}

Result<Bytes, FileError> read_regular_file_limited(const std::string& path, std::uint64_t limit) {
  QM_TRY(refuse_nul(path));
  // Opening a named pipe waits for a writer unless it is opened without blocking; a regular file reads the same.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file) return system_failure(path, errno);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return system_failure(path, errno);
  if (!S_ISREG(status.st_mode)) {
    return fail(FileError{.path = lossy_utf8(path), .reason = "is not a regular file", .not_regular_file = true});
  }
  return read_descriptor_limited(file.get(), path, limit);
}

Result<void, int> write_all(int descriptor, ByteView bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
    if (count == 0) return fail(EIO);
    if (count < 0 && errno != EINTR) return fail(errno);
    if (count > 0) bytes = bytes.subspan(count);
  }
  return {};
}

Result<void, FileError> write_file_atomic(const std::string& path, ByteView bytes) {
  QM_TRY(refuse_nul(path));
  // A rename needs no right to the file it replaces, so a file that was made read-only is refused here.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
    return system_failure(path, errno);
  }
  return replace_through_temporary(path, path, [&](int file, const std::string& temporary) -> Result<void, FileError> {
    if (const auto written = write_all(file, bytes); !written) return system_failure(temporary, written.error());
    return {};
  });
}

std::string linked_file(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_symlink(path, error)) return path;
  const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
  return error ? path : target.string();
}

Result<void, FileError> copy_file_atomic(const std::string& from, const std::string& to) {
  QM_TRY(refuse_nul(from));
  const FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source) return system_failure(from, errno);
  return replace_through_temporary(to, from, [&](int file, const std::string& temporary) -> Result<void, FileError> {
    Bytes buffer(kCopyBlock);
    while (true) {
      const ssize_t count = ::read(source.get(), buffer.data(), buffer.size());
      if (count == 0) return {};
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return system_failure(from, errno);
      const auto written = write_all(file, ByteView(buffer).first(static_cast<std::size_t>(count)));
      if (!written) return system_failure(temporary, written.error());
    }
  });
}

}  // namespace qm
