#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/session.h"
#include "io/import/reader.h"

// The files that a model file names: textures, material libraries, buffers. The names come from whoever made that
// file, so they are followed only within its own folder.
namespace qm {

/// The path that `reference` stands for beside the file at `model_path`. It may begin with "file://" and use
/// backslashes. None when it is absolute, climbs out of the folder or names nothing.
std::optional<std::string> resolve_companion_path(std::string_view model_path, std::string_view reference);

/// The most that a companion file may hold: 256 MiB.
inline constexpr std::uint64_t kMaxCompanionFileBytes = std::uint64_t{256} << 20;

/// What an importer of the file at `model_path` reads its other files with, through `read`, each of up to
/// `kMaxCompanionFileBytes`. One that is refused, too large or cannot be read is missing. So is one that a link leads
/// to outside the model's folder, as `locate` finds where `read` would read; and `left_out`, which the reader's use
/// must not outlive, gets a warning naming it.
FileAccess companion_reader(FileReader read, FileLocator locate, std::string model_path,
                            std::vector<std::string>& left_out);

}  // namespace qm
