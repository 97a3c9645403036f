/*
 * Lets an importer read the files that a model file names, as long as they lie in that file's
 * folder. A name is first reduced to a path by its text alone, then the links on that path are
 * followed to see where it really ends. Both must stay inside before anything is read. The
 * importer sees a refusal as a missing file, not as an error, and only a link that leads out
 * leaves a warning.
 */
#include "engine/files/companion_files.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "base/folder.h"
#include "base/path_text.h"
#include "base/text.h"
#include "engine/files/paths.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxShownReferenceChars = 80;

/// Whether a link on the way from the folder of `model_path` to `path`, a path below that folder, leads out of it,
/// both found where `locate` finds them. A path that leads nowhere is the reader's to refuse.
bool links_out_of_folder(const FileLocator& locate, std::string_view model_path, const std::string& path) {
  const fs::path parent = fs::path(model_path).parent_path();
  // A bare file name such as "chair.obj" has an empty parent, for which "." stands in.
  const std::optional<std::string> folder = locate(parent.empty() ? "." : parent.string());
  const std::optional<std::string> resolved = folder ? locate(path) : std::nullopt;
  if (!resolved) return false;
  return !lies_below(*resolved, *folder);
}

}  // namespace

std::optional<std::string> resolve_companion_path(std::string_view model_path, std::string_view reference) {
  constexpr std::string_view kScheme = "file://";
  if (reference.starts_with(kScheme)) reference.remove_prefix(kScheme.size());
  const std::string relative = replace_all(reference, "\\", "/");
  // Tested after the backslashes are turned, so a name that begins with one counts as absolute
  // too.
  if (!is_usable_path(relative) || relative.starts_with('/') || !is_valid_utf8(relative)) return std::nullopt;

  // Walks the components without touching the disk: "tex/../img/./a.png" becomes "img/a.png",
  // while "tex/../../a.png" meets its second ".." with nothing left to drop and is refused.
  std::vector<std::string_view> kept;
  for (const std::string_view component : split(relative, '/')) {
    if (component == "..") {
      if (kept.empty()) return std::nullopt;
      kept.pop_back();
    } else if (!component.empty() && component != ".") {
      kept.push_back(component);
    }
  }
  // Reached by names such as "." or "tex/..", which stand for the folder itself.
  if (kept.empty()) return std::nullopt;
  return sibling_path(model_path, join(kept, "/"));
}

FileAccess companion_reader(FileReader read, FileLocator locate, std::string model_path,
                            std::vector<std::string>& left_out) {
  // The reader owns its functions and the path, but holds `left_out` by reference.
  return [read = std::move(read), locate = std::move(locate), model_path = std::move(model_path),
          &left_out](std::string_view name) -> std::optional<Bytes> {
    const auto path = resolve_companion_path(model_path, name);
    if (!path) return std::nullopt;
    if (links_out_of_folder(locate, model_path, *path)) {
      std::string warning = fmt::format("{} left out: it links to a file outside the model's folder",
                                        quoted_text(first_chars(name, kMaxShownReferenceChars)));
      // An importer may ask for one file many times, so a warning is added once. Names that agree
      // in their first 80 characters share it.
      if (std::ranges::find(left_out, warning) == left_out.end()) left_out.push_back(std::move(warning));
      return std::nullopt;
    }
    auto bytes = read(*path, kMaxCompanionFileBytes);
    return bytes ? std::optional(*std::move(bytes)) : std::nullopt;
  };
}

}  // namespace qm
