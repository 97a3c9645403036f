#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"
#include "ui/update/feed.h"

namespace qm::ui::update {

/// A package as it arrives: its partial file "{name}.part" in the download folder, hashed and counted chunk by chunk.
/// The writing and the hash run on threads of their own, beside the transfer, at most a few chunks behind it; a write
/// that fails is the package's error as soon as it is seen. Unless it is committed, the partial file is removed when
/// this goes.
class PartialPackage {
 public:
  /// Creates the partial file afresh, never through a link planted at its name. The package is saved as
  /// `saved_name`, or else as the feed's file name.
  static Result<PartialPackage, UpdateError> create(const std::filesystem::path& folder, const Download& download,
                                                    std::string_view saved_name = {});

  PartialPackage(PartialPackage&& other) noexcept;
  PartialPackage& operator=(PartialPackage&&) = delete;
  ~PartialPackage();

  /// Hands `chunk` on to be hashed and written; a package that grows past the feed's size is a mismatch at once.
  Result<void, UpdateError> append(ByteView chunk);
  /// Bytes taken so far.
  [[nodiscard]] std::uint64_t received() const { return received_; }
  /// Waits until every chunk taken is written and hashed: the error of a write that failed, whatever came after it.
  Result<void, UpdateError> settle();
  /// Flushes the file to the disk and, when its size and digest are the feed's, renames it to its final name.
  Result<std::filesystem::path, UpdateError> commit();

 private:
  struct Stream;

  PartialPackage(int fd, std::filesystem::path partial, std::filesystem::path final_path, const Download& download);

  int fd_ = -1;
  std::filesystem::path partial_;
  std::filesystem::path final_;
  std::string file_;
  std::string sha256_;
  std::uint64_t size_ = 0;
  std::uint64_t received_ = 0;
  std::unique_ptr<Stream> stream_;
};

/// A new folder of the user's alone (mode 0700) under `parent`, named for the release without its build metadata.
Result<std::filesystem::path, UpdateError> make_private_download_folder(const std::filesystem::path& parent,
                                                                        std::string_view version);

}  // namespace qm::ui::update
