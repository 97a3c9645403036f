/*
 * Fetches an update package over HTTP into a folder chosen for the kind of installation.
 * `download_update_package` makes the folder and resets the counters, and `stream_package` then
 * feeds each piece of the body to a `PartialPackage`, which is committed only after the transfer
 * ended well. `DownloadProgress` is shared with the caller: its counters are written here, and its
 * cancel flag is only read.
 */
#include "ui/update/package_download.h"

#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "net/http.h"
#include "ui/update/feed_fetch.h"
#include "ui/update/partial_package.h"

namespace qm::ui::update {
namespace {

namespace fs = std::filesystem;

UpdateError io_error(const fs::path& path, const std::error_code& error) {
  return {UpdateError::Io{fmt::format("{}: {}", path.string(), error.message())}};
}

/// The name the package is saved under: the feed's, unless that is the running program's own file.
std::string saved_name(const Download& download, const DownloadPlace& place, const fs::path& folder) {
  // With /opt/q.AppImage running and q.AppImage named by the feed, the package becomes
  // /opt/q.AppImage.new. The paths are compared as text, so both must be spelled alike.
  if (place.keep_clear && folder / download.file == *place.keep_clear) return download.file + ".new";
  return download.file;
}

/// Removes a private download folder unless the download in it succeeded.
struct FolderGuard {
  // Set only for a private folder, as a shared one may hold other files.
  std::optional<fs::path> folder;
  ~FolderGuard() {
    std::error_code ignored;
    if (folder) fs::remove_all(*folder, ignored);
  }
};

Result<fs::path, UpdateError> stream_package(const Download& download, const fs::path& folder, const std::string& name,
                                             std::string_view version, DownloadProgress& progress) {
  auto package = QM_TRY(PartialPackage::create(folder, download, name));
  if (progress.cancel) return fail(UpdateError{UpdateError::Cancelled{}});

  net::Options options = update_http_agent(version, true);
  // One byte over the size is read, so that a longer body is a mismatch rather than a failed transfer.
  options.max_body = static_cast<std::size_t>(download.size + 1);
  // The callback can only answer false, so the real reason for stopping is kept here.
  std::optional<UpdateError> stopped;
  options.on_body = [&](ByteView piece) {
    if (const auto appended = package.append(piece); !appended) {
      stopped = appended.error();
      return false;
    }
    progress.received = package.received();
    if (progress.cancel) {
      stopped = UpdateError{UpdateError::Cancelled{}};
      return false;
    }
    return true;
  };
  // `on_body` runs only when bytes arrive, so a cancel during a silence has to be seen through
  // this one.
  options.cancelled = [&] { return progress.cancel.load(); };

  const auto answer = net::exchange({.url = download.url}, options);
  // A write that failed ends the download whatever the transfer did after it.
  QM_TRY(package.settle());
  // The reason found by the callback comes before the transfer's own error, which may be no more
  // than its result. A cancel that comes after a complete transfer is ignored here, and the
  // package is committed.
  if (stopped) return fail(std::move(*stopped));
  if (!answer && progress.cancel) return fail(UpdateError{UpdateError::Cancelled{}});
  if (!answer) return fail(UpdateError{UpdateError::Network{fmt::format("{}: {}", download.url, answer.error().text)}});
  return package.commit();
}

}  // namespace

DownloadPlace update_download_folder(const std::optional<InstallKind>& kind, std::string_view version) {
  if (const auto* image = kind ? std::get_if<install::AppImage>(&*kind) : nullptr) {
    // A bare file name has no parent path and goes on to the temporary folder below.
    if (image->path.has_parent_path()) return {.folder = image->path.parent_path(), .keep_clear = image->path};
  }
  if (kind && std::holds_alternative<install::Flatpak>(*kind)) {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache) {
      return {.folder = fs::path(cache) / "quillmere-updates"};
    }
  }
  std::error_code error;
  fs::path temporary = fs::temp_directory_path(error);
  if (error) temporary = "/tmp";
  return {.folder = std::move(temporary), .private_for = std::string(version)};
}

Result<fs::path, UpdateError> download_update_package(const Download& download, const DownloadPlace& place,
                                                      std::string_view version, DownloadProgress& progress) {
  std::error_code error;
  fs::create_directories(place.folder, error);
  if (error) return fail(io_error(place.folder, error));
  FolderGuard guard;
  fs::path folder = place.folder;
  // The guard is armed as soon as the folder exists, so every failure from here on removes it.
  if (place.private_for) guard.folder = folder = QM_TRY(make_private_download_folder(place.folder, *place.private_for));

  // The cancel flag is not reset, so one set before the call still ends the download before its
  // request.
  progress.total = download.size;
  progress.received = 0;
  auto path = QM_TRY(stream_package(download, folder, saved_name(download, place, folder), version, progress));
  // Without this the guard would delete the finished package on return.
  guard.folder.reset();
  return path;
}

}  // namespace qm::ui::update
