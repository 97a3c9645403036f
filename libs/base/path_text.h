#pragma once

#include <string>
#include <string_view>

// The parts of a path, read from its text alone.
namespace qm {

/// The last component, or the whole path when that is no name ("/", "a/..").
std::string path_display_name(std::string_view path);

/// What follows the last dot of the file name, in lower case. A name that only begins with a dot has none.
std::string lower_extension(std::string_view path);

/// Whether the path ends with `end`, an extension such as ".pdf", A to Z matching a to z.
bool ends_with_ignoring_ascii_case(std::string_view path, std::string_view end);

/// The file name without its extension; "model" when the path has no file name.
std::string file_stem_or_model(std::string_view path);

/// The file `name` in the folder of `path`.
std::string sibling_path(std::string_view path, std::string_view name);

}  // namespace qm
