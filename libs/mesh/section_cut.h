#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "color/color.h"
#include "geom/plane.h"
#include "mesh/render_mesh.h"

namespace qm {

struct Model;

/// An active section plane as it cuts one placement of its container, and all that is nested in that.
struct PlacedSectionPlane {
  SectionId id;
  InstancePath path;  ///< To the plane's container.
  Plane plane;        ///< In world coordinates. What lies in front of it is cut away.
};

/// The planes that cut the geometry at the end of `path`, from the root inward.
std::vector<PlacedSectionPlane> section_planes_for_path(const Model& model, std::span<const InstanceId> path);

/// A mesh of the whole model, cut by its active section planes. With a `fill` colour the cuts through closed surfaces
/// are capped by faces, and with a `cut_line` colour all cuts are outlined. What is cut away leaves its vertices and
/// face records behind, unused, and the bounds stay.
RenderMesh section_cut_meshes(const Model& model, RenderMesh mesh, std::optional<Rgba8> fill,
                              std::optional<Rgba8> cut_line);

}  // namespace qm
