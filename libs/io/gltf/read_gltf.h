#pragma once

#include "base/bytes.h"
#include "io/import/reader.h"
#include "io/io_error.h"

namespace qm {

/// Reads one scene of a glTF 2.0 file, text or binary: its triangles as faces, its nodes as groups and components, and
/// its metallic-roughness materials. Animations, skins, cameras and sparse accessors are not read.
IoResult<ImportResult> read_gltf(ByteView bytes, const FileAccess& access, const ImportOptions& options);

}  // namespace qm
