#pragma once

#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "dae/document.h"
#include "dae/error.h"

namespace qm {

/// What a `DaeLimitExceeded` names when the meshes hold more polygons and line segments than `max_primitives`.
inline constexpr std::string_view kDaePrimitives = "primitives";

struct DaeReadOptions {
  /// A reader that has no use for normals still has them read and checked, but not kept.
  bool keep_normals = true;
  /// The most polygons and line segments that the meshes may hold together. The read stops as soon as they pass it,
  /// before a text of strips or fans has grown a document many times its size.
  std::uint64_t max_primitives = UINT64_MAX;
};

/// Reads a COLLADA 1.4 text: its unit and up axis, images, materials with their common-profile effects, meshes, and
/// the nodes of its library and its visual scene. Whatever else it holds is passed over.
DaeResult<DaeDocument> read_dae(ByteView text, const DaeReadOptions& options = {});

}  // namespace qm
