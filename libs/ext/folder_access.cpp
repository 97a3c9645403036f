#include "ext/folder_access.h"

#include <cerrno>
#include <filesystem>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include "base/file.h"
#include "base/folder.h"
#include "ext/manifest.h"

namespace qm::ext {

namespace {

namespace fs = std::filesystem;

bool in_or_below(const fs::path& path, const fs::path& folder) { return path == folder || lies_below(path, folder); }

/// Makes each of `names` in turn, each inside the one before, below `folder`; a link met on the way is refused rather
/// than followed. The error is the system's error number.
Result<void, int> make_folders_below(const fs::path& folder, const std::vector<fs::path>& names) {
  FileDescriptor current(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!current) return fail(errno);
  for (const fs::path& name : names) {
    if (::mkdirat(current.get(), name.c_str(), 0777) != 0 && errno != EEXIST) return fail(errno);
    FileDescriptor next(::openat(current.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return fail(errno);
    current = std::move(next);
  }
  return {};
}

}  // namespace

Result<std::string> resolve_in_extension_folder(const std::string& folder, std::string_view relative) {
  if (auto checked = check_relative_path(relative); !checked) return fail("path " + checked.error());
  std::error_code error;
  const fs::path root = fs::canonical(folder, error);
  if (error) return fail(fmt::format("{}: {}", folder, os_error_text(error.value())));
  const fs::path resolved = fs::canonical(fs::path(folder) / fs::path(std::string(relative)), error);
  if (error) return fail(fmt::format("{}: {}", relative, os_error_text(error.value())));
  if (!in_or_below(resolved, root)) return fail(fmt::format("{}: outside the extension folder", relative));
  return resolved.string();
}

Result<Bytes, FileReadError> read_file_at_most(const std::string& path, std::uint64_t limit) {
  return map_error(read_regular_file_limited(path, limit), [](const FileError& error) {
    if (!error.exceeded_limit) return FileReadError{error.reason};
    return FileReadError{fmt::format("larger than {} bytes", *error.exceeded_limit), true};
  });
}

Result<std::string> write_in_data_folder(const std::string& data_folder, std::string_view relative, ByteView bytes) {
  if (auto checked = check_relative_path(relative); !checked) return fail("path " + checked.error());
  if (bytes.size() > kMaxDataFileBytes) return fail(fmt::format("{}: too large", relative));
  const auto system_failure = [&](const std::error_code& error) {
    return fail(fmt::format("{}: {}", relative, os_error_text(error.value())));
  };
  const fs::path target = fs::path(data_folder) / fs::path(std::string(relative));
  std::error_code error;
  fs::create_directories(data_folder, error);
  if (error) return system_failure(error);
  const fs::path root = fs::canonical(data_folder, error);
  if (error) return system_failure(error);

  // Where the path leads is settled before anything is made: a link on the way could lead anywhere.
  const auto [existing, missing] = split_at_existing(target.parent_path());
  const fs::path resolved_existing = fs::canonical(existing, error);
  if (error) return system_failure(error);
  if (!in_or_below(resolved_existing, root))
    return fail(fmt::format("{}: outside the extension's data folder", relative));
  if (const auto made = make_folders_below(resolved_existing, missing); !made) {
    return system_failure(std::error_code(made.error(), std::generic_category()));
  }

  // The folders below the existing one were made or opened as folders, not followed as links.
  fs::path final_path = resolved_existing;
  for (const fs::path& name : missing) final_path /= name;
  final_path /= target.filename();
  if (fs::is_symlink(fs::symlink_status(final_path, error)))
    return fail(fmt::format("{}: is a symbolic link", relative));
  // The file is written whole or not at all; O_NOFOLLOW on the temporary keeps links out.
  if (auto written = write_file_atomic(final_path.string(), bytes); !written) {
    return fail(fmt::format("{}: {}", relative, written.error().reason));
  }
  return final_path.string();
}

}  // namespace qm::ext
