#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/function_ref.h"
#include "io/import/import_mesh.h"
#include "io/import/planar_regions.h"
#include "io/import/triangle_soup.h"
#include "model/core/entities.h"

namespace qm {

/// The attributes of the face of a region, given its triangles.
using RegionAttrs = FunctionRef<FaceAttrs(std::span<const std::uint32_t> triangles)>;

/// Adds a face for each region of `soup`, without the vertices that only lie along a straight side. All regions of a
/// mesh must come in one call, so that a vertex where a third region ends is kept. A region that the model refuses
/// comes in as its triangles. The edges along `soft_edges`, which is sorted, are made soft and smooth. The regions are
/// let go of before the faces are built.
ModelResult<> add_soup_faces(Entities& entities, const WeldedSoup& soup, PlanarRegions regions, RegionAttrs attrs_of,
                             std::span<const VertexPair> soft_edges, ImportCounters& counters);

}  // namespace qm
