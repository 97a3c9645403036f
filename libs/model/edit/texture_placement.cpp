/*
 * Converts texture maps between three forms: stored origin and axes, a placement of shift, turn
 * and scale, and sample points with coordinates. A map's u and v are gradients: a coordinate is
 * the dot product of an axis with the offset from the origin, so longer axes draw a smaller
 * texture. Placements are measured against the default axes of the plane's normal, so both
 * directions need the same normal. Face maps are optional per side, and a side without one uses
 * the default projection.
 */
#include "model/edit/texture_placement.h"

#include <algorithm>
#include <cmath>

#include "geom/plane.h"
#include "geom/polygon.h"
#include "model/core/face_uv.h"

namespace qm {
namespace {

/// How much longer a texture is drawn along an axis whose part in the plane is `along`.
double axis_scale(Vec2 along) {
  const double size = std::hypot(along.x, along.y);
  // An axis of length 0.5 gives a scale of 2. One that vanishes in the plane gives 1 instead of a
  // division by almost zero.
  return size > 1e-9 && std::isfinite(size) ? 1 / size : 1;
}

/// A 3x3 matrix as its columns.
struct Columns {
  Vec3 a;
  Vec3 b;
  Vec3 c;

  double determinant() const { return dot(a, cross(b, c)); }

  /// Cramer's rule.
  Vec3 solve(const Vec3& right) const {
    // Each component puts `right` in place of one column. The determinant must not be zero, which
    // `fit_affine` checks first.
    return Vec3{dot(right, cross(b, c)), dot(a, cross(right, c)), dot(a, cross(b, right))} / determinant();
  }
};

/// The least-squares fit of both texture coordinates as (x, y, 1) . u and (x, y, 1) . v.
struct AffineFit {
  Vec3 u;
  Vec3 v;
};

// Builds the normal equations, whose one matrix serves both coordinates. `coords` must be at least
// as long as `places`.
std::optional<AffineFit> fit_affine(std::span<const Vec2> places, std::span<const Vec2> coords) {
  Columns sums;
  Vec3 sum_u;
  Vec3 sum_v;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const Vec3 row = at_height(places[i], 1);
    sums = {sums.a + row * row.x, sums.b + row * row.y, sums.c + row};
    sum_u += row * coords[i].x;
    sum_v += row * coords[i].y;
  }
  // The largest entry of such a matrix is on its diagonal.
  const double largest = std::max({sums.a.x, sums.b.y, sums.c.z});
  const double determinant = sums.determinant();
  // The determinant grows with the cube of the entries, so the limit does too. Points on one line
  // bring it down to rounding error.
  if (!std::isfinite(determinant) || std::abs(determinant) <= 1e-12 * largest * largest * largest) return std::nullopt;
  return AffineFit{sums.solve(sum_u), sums.solve(sum_v)};
}

std::optional<UvMap> carry_side(const std::optional<UvMap>& stored, bool create, const Vec3& normal,
                                const Mat4& transform) {
  if (!stored && !create) return std::nullopt;
  // A stored map that doesn't fit the plane gives way to the default one before it is carried.
  const UvMap start = stored && uv_map_fits_plane(*stored, normal) ? *stored : uv_axes_from_normal(normal);
  if (std::optional<UvMap> carried = transform_uv_map(start, transform)) return carried;
  // If the transform yields no map, a side that had one keeps its starting map, and one that had
  // none stays on the default.
  return stored ? std::optional(start) : std::nullopt;
}

std::optional<FaceUv> unless_empty(const FaceUv& uv) { return uv.front || uv.back ? std::optional(uv) : std::nullopt; }

}  // namespace

std::optional<UvMap> uv_map_from_placement(const UvPlacement& placement, const Vec3& normal) {
  const UvMap axes = uv_axes_from_normal(normal);
  const double c = std::cos(placement.rotation);
  const double s = std::sin(placement.rotation);
  const UvMap map{placement.origin, (c * axes.u + s * axes.v) / placement.scale.x,
                  (c * axes.v - s * axes.u) / placement.scale.y};
  return uv_map_is_valid(map) ? std::optional(map) : std::nullopt;
}

// The turn is read from u alone; v gives only its scale. A map with u = 0.5 along the default v
// axis comes back as a quarter turn with a u scale of 2.
UvPlacement uv_map_placement(const UvMap& map, const Vec3& normal, const Vec3& point) {
  const Vec3 unit = vec3_normalize_checked(normal).value_or(kUnitZ);
  const UvMap axes = uv_axes_from_normal(unit);
  const Vec2 u{dot(map.u, axes.u), dot(map.u, axes.v)};
  const Vec2 v{dot(map.v, axes.u), dot(map.v, axes.v)};
  return {map.origin - dot(map.origin - point, unit) * unit, std::atan2(u.y, u.x), {axis_scale(u), axis_scale(v)}};
}

std::optional<UvMap> uv_map_from_coords(std::span<const Vec3> points, std::span<const Vec2> coords,
                                        const Vec3& normal) {
  const std::optional<Vec3> unit = vec3_normalize_checked(normal);
  const std::size_t count = std::min(points.size(), coords.size());
  // Each coordinate has three unknowns, so fewer than three points can't settle it.
  if (!unit || count < 3 || !all_finite(points.first(count)) || !all_finite(coords.first(count))) return std::nullopt;

  PlaneBasis basis(Plane{*unit, 0});
  // Measuring from the first point keeps the numbers in the sums small when the face lies far from
  // the model's origin.
  basis.origin = points.front();
  const std::optional<AffineFit> fit = fit_affine(basis.to_2d(points.first(count)), coords);
  if (!fit) return std::nullopt;

  // The origin is where the lines u = 0 and v = 0 meet.
  const Vec3 meeting = cross(fit->u, fit->v);
  // With u = 0.5x - 1 and v = 0.5y - 1 the cross product is (0.5, 0.5, 0.25), which meets at (2,
  // 2). Its z is zero when both gradients are parallel.
  if (!std::isfinite(meeting.z) || std::abs(meeting.z) < 1e-300) return std::nullopt;
  const UvMap map{basis.to_3d(meeting.xy() / meeting.z), basis.u * fit->u.x + basis.v * fit->u.y,
                  basis.u * fit->v.x + basis.v * fit->v.y};
  return uv_map_fits_plane(map, *unit) ? std::optional(map) : std::nullopt;
}

FaceSides painted_sides(const FaceAttrs& attrs) {
  return {.front = attrs.front_material.has_value(), .back = attrs.back_material.has_value()};
}

std::optional<FaceUv> carry_face_uv_maps(const Vec3& normal, const SharedOptional<FaceUv>& uv, FaceSides create,
                                         const Mat4& transform) {
  const FaceUv stored = uv.value_or({});
  return unless_empty({carry_side(stored.front, create.front, normal, transform),
                       carry_side(stored.back, create.back, normal, transform)});
}

ModelResult<> set_face_uv(Entities& entities, FaceId face, FaceSide side, const std::optional<UvMap>& map) {
  QM_TRY(require_entity(entities, face));
  if (map && !uv_map_fits_plane(*map, entities.faces.at(face).plane.normal)) {
    return fail(ModelError::degenerate("texture map"));
  }
  // Asked for only after the checks, so a refused map leaves the face untouched.
  FaceAttrs& attrs = entities.faces.at_mut(face).attrs;
  FaceUv uv = attrs.uv.value_or({});
  (side == FaceSide::Front ? uv.front : uv.back) = map;
  // Clearing the last map leaves the attribute empty, not holding two empty sides.
  attrs.uv = unless_empty(uv);
  return {};
}

}  // namespace qm
