#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/fwd.h"

// Keeps the paths that an agent names inside one folder.
namespace qm::mcp {

/// That folder, as a canonical path. Without one, any path is allowed.
using RootFolder = std::optional<std::string>;

/// The root for the value of `--root`.
Result<std::string> canonical_root_folder(const std::string& folder);

/// The absolute path, free of links, that `text` names below the root. It need not exist yet. Without a root a usable
/// path stays as it is.
Result<std::string> resolve_confined_path(const RootFolder& root, std::string_view text);

/// `params` with each text named "path" resolved, at any depth.
Result<Json> confine_param_paths(const RootFolder& root, Json params);

/// `params` with each relative text named "path" joined to `folder`, at any depth: how a path leaves for another
/// program, whose working folder is not this one's.
Result<Json> anchor_param_paths(const std::string& folder, Json params);

}  // namespace qm::mcp
