#pragma once

#include <optional>
#include <string>
#include <vector>

#include "geom/segment.h"
#include "mesh/render_mesh.h"
#include "model/core/ids.h"

namespace qm {

struct Model;

/// Where a section plane, at each of its placements, cuts the uncut mesh of the whole model.
std::vector<Segment> section_slice_segments(const Model& model, const RenderMesh& mesh, SectionId id);

/// Those cuts as an SVG drawing in inches, seen from the side that the plane keeps. None for an unknown plane.
std::optional<std::string> write_svg(const Model& model, const RenderMesh& mesh, SectionId id);

}  // namespace qm
