/*
 * Finds the texture map of one face side by inverting the file's matrix, which leads from texture
 * to plane coordinates. The plane axes come from the side's own direction, or from the face's
 * normal when that is unusable. An affine matrix is inverted directly; otherwise each outer point
 * is carried back to texture coordinates and a map is built from the pairs.
 */
#include "io/skp/side_uv_map.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/core/face_uv.h"
#include "model/edit/texture_placement.h"

namespace qm {
namespace {

constexpr double kMinDirection = 1e-9;
constexpr double kMinScale = 1e-12;
constexpr double kMinAffineDeterminant = 1e-18;

/// The side's matrix is used only for these two kinds of mapping.
bool is_projected_kind(std::int32_t kind) { return kind == 1 || kind == 3; }

// Inverts the matrix when its projective terms m[2] and m[5] are exactly zero. With a = (2, 0) and
// b = (0, 4), det is 8 and the map's axes become u / 2 and v / 4, so two units along u advance the
// texture by one.
std::optional<UvMap> affine_map(const std::array<double, 12>& m, const Vec3& u, const Vec3& v, const Vec3& normal) {
  if (m[2] != 0 || m[5] != 0 || !std::isfinite(m[8]) || std::abs(m[8]) <= kMinScale) return std::nullopt;
  const Vec2 a{m[0] / m[8], m[1] / m[8]};
  const Vec2 b{m[3] / m[8], m[4] / m[8]};
  const Vec2 t{m[6] / m[8], m[7] / m[8]};
  const double det = a.x * b.y - a.y * b.x;
  if (!std::isfinite(det) || std::abs(det) <= kMinAffineDeterminant) return std::nullopt;
  const UvMap map{t.x * u + t.y * v, (b.y * u - b.x * v) / det, (a.x * v - a.y * u) / det};
  return uv_map_fits_plane(map, normal) ? std::optional(map) : std::nullopt;
}

}  // namespace

// Multiplying out the projective division leaves two linear equations in the texture coordinates,
// solved by Cramer's rule. The determinant is compared with the squared largest coefficient, so
// scaling the whole matrix does not change the verdict.
std::optional<Vec2> plane_point_to_uv(const std::array<double, 9>& h, const Vec3& a_axis, const Vec3& b_axis,
                                      const Vec3& p) {
  const double x = dot(a_axis, p);
  const double y = dot(b_axis, p);
  const double a = h[0] - h[2] * x;
  const double b = h[3] - h[5] * x;
  const double c = h[1] - h[2] * y;
  const double d = h[4] - h[5] * y;
  const double r0 = h[8] * x - h[6];
  const double r1 = h[8] * y - h[7];
  const double det = a * d - b * c;
  const double m = std::max({std::abs(a), std::abs(b), std::abs(c), std::abs(d)});
  if (!std::isfinite(det) || m == 0 || std::abs(det) <= kMinScale * m * m) return std::nullopt;
  const Vec2 uv{(d * r0 - b * r1) / det, (a * r1 - c * r0) / det};
  if (!is_finite(uv)) return std::nullopt;
  return uv;
}

std::optional<std::pair<Vec3, Vec3>> projection_basis(const Vec3& direction) {
  const double size = length(direction);
  if (!std::isfinite(size) || size < kMinScale || !is_finite(direction / size)) return std::nullopt;
  const UvMap axes = uv_axes_from_normal(direction / size);
  return std::pair{axes.u, axes.v};
}

std::optional<UvMap> skp_side_uv_map(const SkpTextureSide& side, const Vec3& normal, std::span<const Vec3> outer) {
  if (!is_projected_kind(side.kind)) return std::nullopt;
  const std::array<double, 12>& m = side.coords;
  const Vec3 given{m[9], m[10], m[11]};
  const bool usable = is_finite(given) && length(given) > kMinDirection;
  const auto basis = projection_basis(usable ? given : normal);
  if (!basis) return std::nullopt;
  const auto& [u, v] = *basis;
  if (const auto map = affine_map(m, u, v, normal)) return map;

  const std::array<double, 9> h{m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]};
  std::vector<Vec2> coords;
  coords.reserve(outer.size());
  // One point without a finite preimage gives up the whole map.
  for (const Vec3& point : outer) {
    const std::optional<Vec2> uv = plane_point_to_uv(h, u, v, point);
    if (!uv) return std::nullopt;
    coords.push_back(*uv);
  }
  return uv_map_from_coords(outer, coords, normal);
}

}  // namespace qm
