/*
 * Takes paths apart as plain text, without touching the file system. The name functions share
 * file_name(), which ignores trailing slashes, and stem_length(), which splits at the last dot.
 */
#include "base/path_text.h"

#include <filesystem>

#include "base/text.h"

namespace qm {
namespace {

/// Empty when the path ends in no name.
std::string_view file_name(std::string_view path) {
  while (path.ends_with('/') || path.ends_with("/.")) path.remove_suffix(1);
  const std::string_view name = path.substr(path.rfind('/') + 1);
  return name == "." || name == ".." ? std::string_view() : name;
}

// "a.tar.gz" has the stem "a.tar"; ".profile" is all stem, since a leading dot starts no
// extension.
std::size_t stem_length(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == 0 || dot == std::string_view::npos ? name.size() : dot;
}

}  // namespace

std::string path_display_name(std::string_view path) {
  const std::string_view name = file_name(path);
  // A path without a name, such as "/" or "..", is shown whole.
  return lossy_utf8(name.empty() ? path : name);
}

std::string lower_extension(std::string_view path) {
  const std::string_view name = file_name(path);
  const std::size_t stem = stem_length(name);
  return stem < name.size() ? ascii_lower(name.substr(stem + 1)) : std::string();
}

bool ends_with_ignoring_ascii_case(std::string_view path, std::string_view end) {
  // The size check comes first, as the subtraction would wrap for a path shorter than `end`.
  return path.size() >= end.size() && equal_ignoring_ascii_case(path.substr(path.size() - end.size()), end);
}

std::string file_stem_or_model(std::string_view path) {
  const std::string_view name = file_name(path);
  return std::string(name.empty() ? "model" : name.substr(0, stem_length(name)));
}

std::string sibling_path(std::string_view path, std::string_view name) {
  // "a/b.obj" with "c.mtl" gives "a/c.mtl"; an absolute `name` replaces the directory altogether.
  return std::filesystem::path(path).parent_path() / name;
}

}  // namespace qm
