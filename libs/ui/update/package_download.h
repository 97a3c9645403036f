#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "ui/update/feed.h"
#include "ui/update/install_kind.h"

namespace qm::ui::update {

/// How far a download is, shared by the download thread, which counts, and the window, which shows it and may cancel.
struct DownloadProgress {
  std::atomic<std::uint64_t> received = 0;  ///< Bytes of the package written so far.
  std::atomic<std::uint64_t> total = 0;     ///< The package's size in the feed.
  std::atomic<bool> cancel = false;
};

/// Where a package goes.
struct DownloadPlace {
  std::filesystem::path folder;
  /// Set when `folder` is shared with other users: each download then makes a folder of its own in it, for this
  /// release, and removes it when the download fails.
  std::optional<std::string> private_for;
  /// A file that the package must never take the place of: the running program.
  std::optional<std::filesystem::path> keep_clear;

  bool operator==(const DownloadPlace&) const = default;
};

/// The folder of a running AppImage, the cache of a Flatpak, and for every other kind the temporary folder.
DownloadPlace update_download_folder(const std::optional<InstallKind>& kind, std::string_view version);

/// Downloads `download` into `place`, hashing while it streams, and hands back the verified package's path. It
/// stops within one piece of 64 KiB of a cancel, or within a second while the server says nothing.
Result<std::filesystem::path, UpdateError> download_update_package(const Download& download, const DownloadPlace& place,
                                                                   std::string_view version,
                                                                   DownloadProgress& progress);

}  // namespace qm::ui::update
