#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "geom/box_tree.h"
#include "model/solids/face_polygon.h"

namespace qm {

class UvCarrier;

/// An edge whose soft, smooth or hidden flag must outlast a solid operation.
struct SolidEdge {
  EdgeAttrs attrs;
  Segment ends;
};

/// The container's soft, smooth and hidden edges, as `transform` carries them.
std::vector<SolidEdge> marked_edges(const Entities& entities, const Mat4& transform = {});

/// A solid in the frame of an operation, with its faces looking outward.
struct SolidOperand {
  std::vector<FacePolygon> faces;
  std::vector<SolidEdge> edges;
  BoxTree face_tree;
  /// Of a solid snapped to another: the plane of each face as the snap last laid the other onto it, which a face
  /// parted since shares with its pieces. Empty where the solid was not snapped.
  std::vector<Plane> laid_planes;

  /// The faces whose bounds come within `kTolerance` of `box`, ascending.
  std::vector<std::uint32_t> faces_near(const Aabb& box) const;

  /// Whether the point lies on a face, within `kTolerance`.
  bool touches(const Vec3& point) const;
};

ModelResult<SolidOperand> build_solid_operand(std::vector<FacePolygon> faces, std::vector<SolidEdge> edges);

/// The operand of a container, which must be a solid. Textures stay where they were on the faces, and sides without a
/// material take `fill`.
ModelResult<SolidOperand> solid_check(const Entities& entities, const Mat4& transform, std::optional<MaterialId> fill);

/// The texture maps of each face of `operand`, which `solid_check` made of `entities` with no transform, as `carrier`
/// takes them into another frame: where `solid_check` would have placed them with that transform.
std::vector<SharedOptional<FaceUv>> carried_texture_maps(const Entities& entities, const SolidOperand& operand,
                                                         const UvCarrier& carrier);

}  // namespace qm
