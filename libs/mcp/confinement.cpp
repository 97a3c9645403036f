#include "mcp/confinement.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "base/file.h"
#include "base/folder.h"
#include "base/text.h"
#include "engine/files/paths.h"
#include "json/json.h"

namespace qm::mcp {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxParamDepth = 32;
constexpr const char* kInvalidPath = "invalid path";

/// `path`, which is absolute, with the links resolved in as much of it as exists.
Result<fs::path, std::error_code> without_links(const fs::path& whole) {
  auto [path, missing] = split_at_existing(whole);
  std::error_code error;
  path = fs::canonical(path, error);
  if (error) return fail(error);
  for (const fs::path& name : missing) path /= name;
  return path;
}

/// Replaces each text named "path" in `value` by what `resolve` makes of it.
template <class Resolve>
Result<void> paths_in_place(Json& value, const Resolve& resolve, int depth) {
  if (depth > kMaxParamDepth) return fail("parameters nest too deeply");
  if (!value.is_structured()) return {};
  for (auto item = value.begin(); item != value.end(); ++item) {
    if (value.is_object() && item.key() == "path" && item->is_string()) {
      *item = QM_TRY(resolve(item->get_ref<const std::string&>()));
    } else {
      QM_TRY(paths_in_place(*item, resolve, depth + 1));
    }
  }
  return {};
}

}  // namespace

Result<std::string> canonical_root_folder(const std::string& folder) {
  std::error_code error;
  const fs::path root = fs::canonical(folder, error);
  if (error) return fail(fmt::format("--root {}: {}", folder, os_error_text(error.value())));
  if (!fs::is_directory(root, error)) return fail(fmt::format("--root {}: not a directory", folder));
  return root.string();
}

Result<std::string> resolve_confined_path(const RootFolder& root, std::string_view text) {
  if (text.empty()) return fail("empty path");
  if (!is_usable_path(text)) return fail(kInvalidPath);
  if (!root) return std::string(text);

  if (std::ranges::count(split(text, '/'), "..") > 0) {
    return fail(fmt::format("`{}`: `..` is not allowed (paths are confined to {})", text, *root));
  }
  const auto path = without_links(fs::path(*root) / text);
  if (!path) return fail(fmt::format("`{}`: {}", text, os_error_text(path.error().value())));
  // The root itself does not count: a file that is named after it, such as its temporary, would lie beside it.
  if (!lies_below(*path, *root)) return fail(fmt::format("`{}`: outside the allowed root {}", text, *root));
  // Commands trim their paths, and would then open another file than the one that was checked.
  if (trim_end(path->native()) != path->native()) return fail(kInvalidPath);
  return path->string();
}

Result<Json> confine_param_paths(const RootFolder& root, Json params) {
  const auto confined = [&](std::string_view text) { return resolve_confined_path(root, text); };
  QM_TRY(paths_in_place(params, confined, 0));
  return params;
}

Result<Json> anchor_param_paths(const std::string& folder, Json params) {
  // An empty path stays empty, for the receiver to refuse in its own words.
  const auto anchored = [&](std::string_view text) -> Result<std::string> {
    if (text.empty() || fs::path(text).is_absolute()) return std::string(text);
    return (fs::path(folder) / text).string();
  };
  QM_TRY(paths_in_place(params, anchored, 0));
  return params;
}

}  // namespace qm::mcp
