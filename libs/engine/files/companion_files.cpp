#include "engine/files/companion_files.h"

#include <vector>

#include "base/path_text.h"
#include "base/text.h"
#include "engine/files/paths.h"

namespace qm {

std::optional<std::string> resolve_companion_path(std::string_view model_path, std::string_view reference) {
  constexpr std::string_view kScheme = "file://";
  if (reference.starts_with(kScheme)) reference.remove_prefix(kScheme.size());
  const std::string relative = replace_all(reference, "\\", "/");
  if (!is_usable_path(relative) || relative.starts_with('/') || !is_valid_utf8(relative)) return std::nullopt;

  std::vector<std::string_view> kept;
  for (const std::string_view component : split(relative, '/')) {
    if (component == "..") {
      if (kept.empty()) return std::nullopt;
      kept.pop_back();
    } else if (!component.empty() && component != ".") {
      kept.push_back(component);
    }
  }
  if (kept.empty()) return std::nullopt;
  return sibling_path(model_path, join(kept, "/"));
}

FileAccess companion_reader(FileReader read, std::string model_path) {
  return [read = std::move(read), model_path = std::move(model_path)](std::string_view name) -> std::optional<Bytes> {
    const auto path = resolve_companion_path(model_path, name);
    if (!path) return std::nullopt;
    auto bytes = read(*path, kMaxCompanionFileBytes);
    return bytes ? std::optional(*std::move(bytes)) : std::nullopt;
  };
}

}  // namespace qm
