/*
 * Chooses, checks and transforms the texture projections of faces. A stored map is used only while
 * it fits the face's plane; otherwise axes are derived from the normal. For world coordinates the
 * chosen map is then carried by a transform whose inverse is prepared once in the constructor.
 */
#include "model/core/face_uv.h"

#include <cmath>

namespace qm {
namespace {

constexpr double kMaxUvNumber = 1e12;
constexpr double kMinAxisLength = 1e-9;
constexpr double kMinAxisSine = 1e-6;
constexpr double kHorizontalNormalZ = 0.999999999;

// Comparisons with NaN are false, so NaN fails here just as infinity does.
bool within_limit(const Vec3& v) {
  return std::abs(v.x) < kMaxUvNumber && std::abs(v.y) < kMaxUvNumber && std::abs(v.z) < kMaxUvNumber;
}

// The cross product's length is the product of both lengths and the sine of the angle, so the last
// test doesn't depend on scale. Axes (1, 0, 0) and (1, 1e-7, 0) fail: 1e-7 is below about 1e-6.
bool span_a_plane(const Vec3& u, const Vec3& v) {
  const double u_length = length(u);
  const double v_length = length(v);
  return u_length > kMinAxisLength && v_length > kMinAxisLength &&
         length(cross(u, v)) > kMinAxisSine * u_length * v_length;
}

}  // namespace

bool uv_map_is_valid(const UvMap& map) {
  return within_limit(map.origin) && within_limit(map.u) && within_limit(map.v) && span_a_plane(map.u, map.v);
}

bool uv_map_fits_plane(const UvMap& map, const Vec3& normal) {
  return uv_map_is_valid(map) && span_a_plane(perpendicular_part(map.u, normal), perpendicular_part(map.v, normal));
}

UvMap uv_axes_from_normal(const Vec3& normal) {
  const auto n = vec3_normalize_checked(normal);
  // A normal along z, up or down, leaves no distinct horizontal direction to derive, so fixed axes
  // serve.
  if (!n || std::abs(n->z) > kHorizontalNormalZ) return {{}, kUnitX, kUnitY};
  const Vec3 u = vec3_normalize_checked({-n->y, n->x, 0}).value_or(kUnitX);
  // For the normal (0, -1, 0), u is (1, 0, 0) and v is (0, 0, 1).
  return {{}, u, vec3_normalize_checked(cross(*n, u)).value_or(kUnitY)};
}

UvCarrier::UvCarrier(const Mat4& transform) : transform_(transform), is_identity_(transform == Mat4{}) {
  // The inverse transpose keeps dot products: scaling by 2 turns u from 1 to 0.5, so a point moved
  // from 4 to 8 keeps coordinate 4. Without an inverse, carry returns nothing.
  if (const auto inverse = is_identity_ ? transform : mat4_inverse(transform)) for_axes_ = mat4_transpose(*inverse);
}

std::optional<UvMap> UvCarrier::carry(const UvMap& map) const {
  if (!for_axes_) return std::nullopt;
  const UvMap carried{mat4_transform_point(transform_, map.origin), mat4_transform_vector(*for_axes_, map.u),
                      mat4_transform_vector(*for_axes_, map.v)};
  return uv_map_is_valid(carried) ? std::optional(carried) : std::nullopt;
}

FaceUvMaps UvCarrier::world_maps(const Face& face) const {
  const auto world_map = [&](FaceSide side) {
    const UvMap local = face_uv(face, side);
    // If carrying fails, the map stays in local coordinates.
    return is_identity_ ? local : carry(local).value_or(local);
  };
  const UvMap front = world_map(FaceSide::Front);
  // Without stored maps both sides share the default, so the front's result is reused.
  return {front, face.attrs.uv ? world_map(FaceSide::Back) : front};
}

std::optional<UvMap> transform_uv_map(const UvMap& map, const Mat4& transform) {
  return UvCarrier(transform).carry(map);
}

UvMap face_uv(const Face& face, FaceSide side) {
  if (face.attrs.uv) {
    const std::optional<UvMap>& stored = side == FaceSide::Back ? face.attrs.uv->back : face.attrs.uv->front;
    if (stored && uv_map_fits_plane(*stored, face.plane.normal)) return *stored;
  }
  return uv_axes_from_normal(face.plane.normal);
}

std::optional<UvMap> face_uv(const Entities& entities, FaceId face, FaceSide side) {
  const Face* record = face_by_id(entities, face);
  return record ? std::optional(face_uv(*record, side)) : std::nullopt;
}

}  // namespace qm
