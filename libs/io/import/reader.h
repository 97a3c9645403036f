#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "model/core/material.h"
#include "model/core/model.h"
#include "model/view/units.h"

// What the reader of every exchange format takes and gives.
namespace qm {

/// The largest file that a reader accepts.
inline constexpr std::uint64_t kMaxImportFileBytes = std::uint64_t{1} << 30;

/// Gives the bytes of a companion file (a material library, a buffer, an image), or none when they cannot be had.
/// `name` is as the imported file writes it, so it may lead anywhere: confining it is up to this function.
using FileAccess = std::function<std::optional<Bytes>(std::string_view name)>;

/// The `FileAccess` of a file that stands alone.
inline std::optional<Bytes> no_companion_files(std::string_view) { return std::nullopt; }

struct ImportOptions {
  /// Joins neighbouring triangles of an STL file that lie in one plane.
  bool merge_coplanar = true;
  /// Puts all that is read into one group.
  bool as_component = false;
  /// Whether up is +y in an OBJ file.
  bool y_up = true;
  /// Of the file's numbers, where the file states none. By default the format's own (`FileFormat::default_unit`).
  std::optional<LengthUnit> unit{};
};

struct ImportResult {
  /// Holds only what was imported.
  Model model{};
  /// What was lost or changed on the way, to be shown to the user.
  std::vector<std::string> warnings{};
  /// The image files that came with it, by the names that its materials use.
  TextureImages images{};
  /// The root as the mesh builder left it, where building its records anew gives them back as they are and they name
  /// no material or tag that the model lacks: while the root shares its geometry with it, it is taken over without
  /// that being checked.
  std::optional<Entities> built_root{};
};

}  // namespace qm
