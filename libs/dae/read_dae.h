#pragma once

#include "base/bytes.h"
#include "dae/document.h"
#include "dae/error.h"

namespace qm {

/// Reads a COLLADA 1.4 text: its unit and up axis, images, materials with their common-profile effects, meshes, and
/// the nodes of its library and its visual scene. Whatever else it holds is passed over.
DaeResult<DaeDocument> read_dae(ByteView text);

}  // namespace qm
