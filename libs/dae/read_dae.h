#pragma once

#include "base/bytes.h"
#include "dae/document.h"
#include "dae/error.h"

namespace qm {

struct DaeReadOptions {
  /// A reader that has no use for normals still has them read and checked, but not kept.
  bool keep_normals = true;
};

/// Reads a COLLADA 1.4 text: its unit and up axis, images, materials with their common-profile effects, meshes, and
/// the nodes of its library and its visual scene. Whatever else it holds is passed over.
DaeResult<DaeDocument> read_dae(ByteView text, const DaeReadOptions& options = {});

}  // namespace qm
