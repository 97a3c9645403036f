#pragma once

#include <string_view>

#include "dae/document.h"
#include "dae/read_values.h"

namespace qm {

/// Reads one geometry's mesh: every primitive as polygons or line segments whose corners index the geometry's
/// positions, normals and first texture coordinates.
DaeResult<DaeGeometry> read_geometry(std::string_view path, const XmlElement& geometry, const DaeIdIndex& ids);

}  // namespace qm
