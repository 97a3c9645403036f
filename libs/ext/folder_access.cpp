#include "ext/folder_access.h"

#include <filesystem>

#include <fmt/format.h>

#include "base/file.h"
#include "ext/manifest.h"

namespace qm::ext {

namespace {

namespace fs = std::filesystem;

bool inside(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

}  // namespace

Result<std::string> resolve_in_extension_folder(const std::string& folder, std::string_view relative) {
  if (auto checked = check_relative_path(relative); !checked) return fail("path " + checked.error());
  std::error_code error;
  const fs::path root = fs::canonical(folder, error);
  if (error) return fail(fmt::format("{}: {}", folder, os_error_text(error.value())));
  const fs::path resolved = fs::canonical(fs::path(folder) / fs::path(std::string(relative)), error);
  if (error) return fail(fmt::format("{}: {}", relative, os_error_text(error.value())));
  if (!inside(resolved, root)) return fail(fmt::format("{}: outside the extension folder", relative));
  return resolved.string();
}

std::string read_failure_reason(const FileError& error) {
  return error.exceeded_limit ? fmt::format("larger than {} bytes", *error.exceeded_limit) : error.reason;
}

Result<Bytes> read_file_at_most(const std::string& path, std::uint64_t limit) {
  return map_error(read_file_limited(path, limit), read_failure_reason);
}

Result<std::string> write_in_data_folder(const std::string& data_folder, std::string_view relative, ByteView bytes) {
  if (auto checked = check_relative_path(relative); !checked) return fail("path " + checked.error());
  if (bytes.size() > kMaxDataFileBytes) return fail(fmt::format("{}: too large", relative));
  const fs::path target = fs::path(data_folder) / fs::path(std::string(relative));
  const fs::path parent = target.parent_path();
  std::error_code error;
  fs::create_directories(parent, error);
  if (error) return fail(fmt::format("{}: {}", relative, os_error_text(error.value())));
  const fs::path root = fs::canonical(data_folder, error);
  if (error) return fail(fmt::format("{}: {}", relative, os_error_text(error.value())));
  const fs::path resolved_parent = fs::canonical(parent, error);
  if (error) return fail(fmt::format("{}: {}", relative, os_error_text(error.value())));
  if (!inside(resolved_parent, root)) return fail(fmt::format("{}: outside the extension's data folder", relative));
  const fs::path final_path = resolved_parent / target.filename();
  if (fs::is_symlink(fs::symlink_status(final_path, error)))
    return fail(fmt::format("{}: is a symbolic link", relative));
  // The file is written whole or not at all; O_NOFOLLOW on the temporary keeps links out.
  if (auto written = write_file_atomic(final_path.string(), bytes); !written) {
    return fail(fmt::format("{}: {}", relative, written.error().reason));
  }
  return final_path.string();
}

}  // namespace qm::ext
