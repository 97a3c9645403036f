#pragma once

#include <cstdint>
#include <string_view>

#include "dae/document.h"
#include "dae/read_values.h"

namespace qm {

/// How many values the geometries of one document may still copy out of its arrays: a small text can name one large
/// source from any number of geometries.
struct DaeValueBudget {
  std::uint64_t limit = 0;
  std::uint64_t left = 0;
};

/// Reads one geometry's mesh: every primitive as polygons or line segments whose corners index the geometry's
/// positions, normals and first texture coordinates. Without `keep_normals` the normals are read and checked, but
/// neither they nor the corners' normal indices are kept.
DaeResult<DaeGeometry> read_geometry(std::string_view path, const XmlElement& geometry, const DaeIdIndex& ids,
                                     DaeValueBudget& budget, bool keep_normals);

}  // namespace qm
