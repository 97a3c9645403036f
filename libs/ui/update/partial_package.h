#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"
#include "ui/update/feed.h"
#include "ui/update/sha256.h"

namespace qm::ui::update {

/// A package as it arrives: its partial file "{name}.part" in the download folder, hashed and counted chunk by chunk.
/// Unless it is committed, the partial file is removed when this goes.
class PartialPackage {
 public:
  /// Creates the partial file afresh, never through a link planted at its name. The package is saved as
  /// `saved_name`, or else as the feed's file name.
  static Result<PartialPackage, UpdateError> create(const std::filesystem::path& folder, const Download& download,
                                                    std::string_view saved_name = {});

  PartialPackage(PartialPackage&& other) noexcept;
  PartialPackage& operator=(PartialPackage&&) = delete;
  ~PartialPackage();

  /// Hashes and writes `chunk`; a package that grows past the feed's size is a mismatch at once.
  Result<void, UpdateError> append(ByteView chunk);
  /// Bytes written so far.
  [[nodiscard]] std::uint64_t received() const { return received_; }
  /// Flushes the file to the disk and, when its size and digest are the feed's, renames it to its final name.
  Result<std::filesystem::path, UpdateError> commit();

 private:
  PartialPackage(int fd, std::filesystem::path partial, std::filesystem::path final_path, const Download& download);
  UpdateError io_error(const std::filesystem::path& path, int error) const;

  int fd_ = -1;
  std::filesystem::path partial_;
  std::filesystem::path final_;
  std::string file_;
  std::string sha256_;
  std::uint64_t size_ = 0;
  std::uint64_t received_ = 0;
  Sha256 hash_;
};

/// A new folder of the user's alone (mode 0700) under `parent`, named for the release without its build metadata.
Result<std::filesystem::path, UpdateError> make_private_download_folder(const std::filesystem::path& parent,
                                                                        std::string_view version);

}  // namespace qm::ui::update
