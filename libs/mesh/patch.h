#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "geom/segment.h"
#include "geom/triangulate.h"
#include "mesh/mesh_options.h"
#include "model/core/walk.h"

namespace qm {

/// A run of one container's faces and edges, cut into triangles in the container's own coordinates. All placements of
/// the container share it. It points into the model.
struct Patch {
  struct Polygon {
    FaceId id;
    const Face* face = nullptr;
    std::uint32_t outer_count = 0;  ///< Its outer loop's points come first, then those of its holes and openings.
    std::uint32_t point_count = 0;
    std::uint32_t triangle_count = 0;
  };

  struct Line {
    EdgeId id;
    const Edge* edge = nullptr;
    Segment ends;
    std::array<const Face*, 2> faces{};  ///< The first two that it bounds, or null.
  };

  std::vector<Polygon> polygons;
  std::vector<Vec3> points;                ///< Polygon after polygon.
  std::vector<TriangleIndices> triangles;  ///< Likewise, each counting from its polygon's first point.
  std::vector<Line> lines;
  /// The materials of the polygons' sides in the order of their first use; none stands for the inherited one.
  std::vector<std::optional<MaterialId>> materials;
  std::uint64_t failed_faces = 0;
};

/// What a walk for a mesh with these options leaves out by itself.
Visibility walk_visibility(const MeshOptions& options);

/// For each container, the patches that hold what the options show of it, in id order.
std::vector<std::vector<Patch>> make_patches(const Model& model, std::span<const Entities* const> containers,
                                             const MeshOptions& options);

}  // namespace qm
