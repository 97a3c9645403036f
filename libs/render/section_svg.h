#pragma once

#include <optional>
#include <string>
#include <vector>

#include "geom/segment.h"
#include "mesh/render_mesh.h"
#include "model/core/ids.h"

namespace qm {

struct Model;

/// Those cuts as an SVG drawing in inches, seen from the side that the plane keeps. None for an unknown plane.
std::optional<std::string> write_svg(const Model& model, const RenderMesh& mesh, SectionId id);

}  // namespace qm
