#pragma once

#include <optional>

#include "geom/mat.h"
#include "geom/vec.h"
#include "model/core/entities.h"
#include "model/core/ids.h"

namespace qm {

/// Whether the map is finite, within range and has two axes that are not parallel.
bool uv_map_is_valid(const UvMap& map);

/// Whether the map is valid and stays so when its axes are projected onto a plane with this unit normal.
bool uv_map_fits_plane(const UvMap& map, const Vec3& normal);

/// The map of a side that has none: from the world's origin, with u horizontal and v up the plane.
UvMap uv_axes_from_normal(const Vec3& normal);

/// The map under which points keep their texture coordinates when `transform` carries them.
std::optional<UvMap> transform_uv_map(const UvMap& map, const Mat4& transform);

/// The map in effect on one side: the stored one while it fits the face's plane, else the default.
UvMap face_uv(const Face& face, FaceSide side);

/// The same; none when there is no such face.
std::optional<UvMap> face_uv(const Entities& entities, FaceId face, FaceSide side);

struct FaceUvMaps {
  UvMap front;
  UvMap back;
};

/// Carries the maps of many faces by one transform, which is inverted only once.
class UvCarrier {
 public:
  explicit UvCarrier(const Mat4& transform);

  std::optional<UvMap> carry(const UvMap& map) const;
  FaceUvMaps world_maps(const Face& face) const;

 private:
  Mat4 transform_;
  bool is_identity_;
  std::optional<Mat4> for_axes_;  ///< The transposed inverse.
};

}  // namespace qm
