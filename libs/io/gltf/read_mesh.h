#pragma once

#include <cstdint>

#include "io/gltf/document.h"
#include "io/io_error.h"
#include "model/core/entities.h"

namespace qm {

/// Adds the triangles of a mesh as faces. Neighbours that lie in one plane and share their material and texture become
/// one face, and an edge across which the file's normals run on is made soft.
IoResult<> import_gltf_mesh(GltfDocument& document, std::uint64_t index, Entities& entities);

}  // namespace qm
