/*
 * Holds a package under a temporary name until its size and digest are proved. `append` passes
 * chunks to a `PieceRing`, whose two workers write and hash them while the caller counts the
 * bytes. The workers' results, the write error and the digest, may be read only once the ring is
 * drained, so `settle` comes before each use of them. The package owns the file handle, and `fd_`
 * at -1 marks one that was moved from or committed, with nothing left to clean up.
 */
#include "ui/update/partial_package.h"

#include <cerrno>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/text.h"
#include "ui/update/piece_ring.h"
#include "ui/update/sha256.h"

namespace qm::ui::update {
namespace {

std::string system_text(int error) { return std::system_category().message(error); }

UpdateError io_failure(const std::filesystem::path& path, int error) {
  return {UpdateError::Io{fmt::format("{}: {}", path.string(), system_text(error))}};
}

// Hex digits match in either case, so "AB12" equals "ab12".
bool same_digest(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

}  // namespace

/// The partial file's handle and the threads that write and hash beside the transfer. The threads hold this by its
/// address, which a move of the package keeps.
struct PartialPackage::Stream {
  // Borrowed: the package closes it, after this object is gone.
  int fd;
  std::filesystem::path partial;
  Sha256 hash;
  /// Set by the writing thread, which then stops; read once the ring is drained.
  std::optional<UpdateError> write_failure;
  /// Last, so that its threads are joined before what they use goes.
  PieceRing ring;

  Stream(int handle, std::filesystem::path path)
      : fd(handle),
        partial(std::move(path)),
        ring({{.thread_name = "quillmere-update-write", .take = [this](ByteView chunk) { return write(chunk); }},
              {.thread_name = "quillmere-update-hash", .take = [this](ByteView chunk) {
                 // Always true, so hashing goes on even when the writing thread has stopped.
                 hash.update(chunk);
                 return true;
               }}}) {}

  bool write(ByteView chunk) {
    // A write may take only part of a chunk: of 65536 bytes it may take 40960, and the next round
    // writes the other 24576.
    for (ByteView rest = chunk; !rest.empty();) {
      const ssize_t written = ::write(fd, rest.data(), rest.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) {
        write_failure = io_failure(partial, errno);
        return false;
      }
      // Trying again after a write of nothing could loop for ever.
      if (written == 0) {
        write_failure = UpdateError{UpdateError::Io{fmt::format("{}: failed to write whole buffer", partial.string())}};
        return false;
      }
      rest = rest.subspan(static_cast<std::size_t>(written));
    }
    return true;
  }
};

Result<PartialPackage, UpdateError> PartialPackage::create(const std::filesystem::path& folder,
                                                           const Download& download, std::string_view saved_name) {
  const std::string name(saved_name.empty() ? std::string_view(download.file) : saved_name);
  std::filesystem::path partial = folder / (name + ".part");
  // Truncation drops what an earlier attempt left under this name, so that no old bytes stay
  // behind the new ones.
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(io_failure(partial, errno));
  // Both names lie in one folder, as in q.deb.part and q.deb, so the rename in `commit` doesn't
  // cross file systems.
  return PartialPackage(fd, std::move(partial), folder / name, download);
}

// `stream_` copies the member `partial_`, as the parameter has been moved from by then. This
// relies on `stream_` being declared after it.
PartialPackage::PartialPackage(int fd, std::filesystem::path partial, std::filesystem::path final_path,
                               const Download& download)
    : fd_(fd),
      partial_(std::move(partial)),
      final_(std::move(final_path)),
      file_(download.file),
      sha256_(download.sha256),
      size_(download.size),
      stream_(std::make_unique<Stream>(fd, partial_)) {}

// The source is left with -1, so its destructor neither closes the handle nor removes the file
// that now belongs here.
PartialPackage::PartialPackage(PartialPackage&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      partial_(std::move(other.partial_)),
      final_(std::move(other.final_)),
      file_(std::move(other.file_)),
      sha256_(std::move(other.sha256_)),
      size_(other.size_),
      received_(other.received_),
      stream_(std::move(other.stream_)) {}

PartialPackage::~PartialPackage() {
  if (fd_ < 0) return;
  // The threads stop, whatever they were doing, before their file goes.
  stream_.reset();
  ::close(fd_);
  ::unlink(partial_.c_str());
}

Result<void, UpdateError> PartialPackage::append(ByteView chunk) {
  // A write that failed stops the writing thread; its error is the package's.
  if (!stream_->ring.put(chunk)) QM_TRY(settle());
  // The sum stops at the largest value instead of wrapping round to a small one that would pass
  // the size check.
  received_ = chunk.size() > std::numeric_limits<std::uint64_t>::max() - received_
                  ? std::numeric_limits<std::uint64_t>::max()
                  : received_ + chunk.size();
  // With a size of 100 and 90 bytes received, a chunk of 20 gives 110 and fails here. A package
  // that is too short shows only in `commit`.
  if (received_ > size_) {
    // What was taken is written first, as a write that fails comes before the count.
    QM_TRY(settle());
    return fail(UpdateError{UpdateError::Mismatch{file_}});
  }
  return {};
}

// Draining comes first because the writing thread may set its error until then. Calling this again
// is harmless and gives the same error.
Result<void, UpdateError> PartialPackage::settle() {
  stream_->ring.drain();
  if (stream_->write_failure) return fail(*stream_->write_failure);
  return {};
}

Result<std::filesystem::path, UpdateError> PartialPackage::commit() {
  QM_TRY(settle());
  // The data is flushed before the rename, so that the final name doesn't stand for content that
  // has yet to reach the disk.
  if (::fsync(fd_) != 0) return fail(io_failure(partial_, errno));
  if (received_ != size_ || !same_digest(stream_->hash.finish_hex(), sha256_))
    return fail(UpdateError{UpdateError::Mismatch{file_}});
  // Replaces a file already at the final name. If this or a check above fails, `fd_` stays open
  // and the destructor removes the partial file.
  if (::rename(partial_.c_str(), final_.c_str()) != 0) return fail(io_failure(final_, errno));
  // The threads are joined before the handle is closed. `append` and `settle` use `stream_`, so
  // neither may be called after this.
  stream_.reset();
  ::close(std::exchange(fd_, -1));
  return final_;
}

Result<std::filesystem::path, UpdateError> make_private_download_folder(const std::filesystem::path& parent,
                                                                        std::string_view version) {
  std::error_code error;
  std::filesystem::create_directories(parent, error);
  if (error) return fail(UpdateError{UpdateError::Io{fmt::format("{}: {}", parent.string(), error.message())}});
  // "2.0.0+linux" gives "2.0.0"; without a plus sign the whole text is kept.
  const std::string_view release = version.substr(0, version.find('+'));
  std::string pattern = (parent / fmt::format("quillmere-update-{}-XXXXXX", trim(release))).string();
  // Fills in the X's within `pattern` itself, which then holds the real folder name.
  if (::mkdtemp(pattern.data()) == nullptr) return fail(io_failure(parent, errno));
  return std::filesystem::path(pattern);
}

}  // namespace qm::ui::update
