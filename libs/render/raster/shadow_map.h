#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "geom/aabb.h"
#include "geom/vec.h"
#include "mesh/render_mesh.h"

namespace qm {

/// The box, square to the sun's rays, in which shadows are cast.
struct ShadowFrustum {
  Vec3 axis_u;     ///< Level, across the light.
  Vec3 axis_v;     ///< Across the light too.
  Vec3 light_dir;  ///< The way that the light travels.
  Vec3 min, max;   ///< Along those three axes.

  constexpr Vec3 to_light(const Vec3& point) const {
    return {dot(point, axis_u), dot(point, axis_v), dot(point, light_dir)};
  }
};

enum class ShadowReach { Scene, SceneAndGround };

/// The frustum around a scene, and around its shadow on the plane z = 0 if that is asked for. None when the sun is not
/// above the horizon or the box is empty or not finite.
std::optional<ShadowFrustum> shadow_frustum(const Aabb& scene, const Vec3& to_sun, ShadowReach reach);

enum class ShadowCasters { Faces, FacesAndEdges };

/// The depth of the scene as the sun sees it. Hidden and translucent faces cast no shadow.
class ShadowMap {
 public:
  /// Draws a map of 16..4096 texels a side, on all cores.
  ShadowMap(const RenderMesh& mesh, const ShadowFrustum& frustum, int size, ShadowCasters casters);

  /// How far behind the stored depth a surface with this unit normal may lie and not shadow itself.
  double bias(const std::optional<Vec3>& normal) const;

  /// The share of the 3 × 3 texels around `point` through which the sun reaches it. Beyond the map all is lit.
  float lit_fraction(const Vec3& point, double bias) const;

 private:
  class Strip;

  /// A world point as (column, row, depth along the light).
  Vec3 to_texels(const Vec3& point) const {
    const Vec3 seen = frustum_.to_light(point);
    return {(seen.x - frustum_.min.x) * texels_per_unit_.x, (seen.y - frustum_.min.y) * texels_per_unit_.y, seen.z};
  }

  ShadowFrustum frustum_;
  int size_;
  Vec2 texels_per_unit_;
  std::unique_ptr<float[]> depths_;  ///< Row by row; infinite where nothing stands in the light.
};

/// The map that a picture is drawn with; none when there is no frustum or no memory for it.
std::optional<ShadowMap> sun_shadow_map(const RenderMesh& mesh, const Vec3& to_sun, ShadowReach reach,
                                        ShadowCasters casters);

}  // namespace qm
