/*
 * Builds the squares that show section planes and finds the one under a ray. section_plane_quads
 * works out one half size for the whole model and then makes a square for each placement of each
 * plane. pick_section_plane keeps the nearest hit that covers accepts; the hit points into the
 * caller's span, so the quads must outlive it.
 */
#include "engine/view/section_quads.h"

#include <algorithm>
#include <cmath>

#include "engine/drawing_plane.h"
#include "geom/plane.h"
#include "model/core/walk.h"
#include "model/view/sections.h"

namespace qm {
namespace {

/// How far beyond its edges a square is still found, as a share of its side: a press beside the frame grabs it.
constexpr double kGrabMargin = 0.04;

/// For a point in the quad's plane.
bool covers(const SectionPlaneQuad& quad, const Vec3& point) {
  // Both sides are scaled by the length of the edge, which saves normalising it. For an edge of
  // 100, a point up to 54 from the centre along it is accepted.
  const auto within = [&](const Vec3& side) {
    return std::abs(dot(point - quad.origin, side)) <= dot(side, side) * (0.5 + kGrabMargin);
  };
  // Relies on the corner order of section_square: these differences are two adjacent edges, 2u and
  // 2v.
  return within(quad.corners[0] - quad.corners[1]) && within(quad.corners[1] - quad.corners[2]);
}

}  // namespace

double section_half_size(const Model& model) {
  constexpr double kShareOfDiagonal = 0.35;
  // A diagonal of 200 gives 70; one of 40 would give 14 and is raised to 24.
  return std::clamp(kShareOfDiagonal * aabb_diagonal(model_bounds(model)), 24.0, 1e6);
}

std::array<Vec3, 4> section_square(const Vec3& centre, const Vec3& normal, double half_size) {
  const PlaneAxes axes = plane_axes_for_normal(normal);
  const Vec3 u = axes.x * half_size;
  const Vec3 v = axes.y * half_size;
  return {centre + u + v, centre - u + v, centre - u - v, centre + u - v};
}

std::vector<SectionPlaneQuad> section_plane_quads(const Model& model) {
  std::vector<SectionPlaneQuad> quads;
  if (model.sections.planes.empty()) return quads;
  const double half_size = section_half_size(model);
  for (const auto& [id, section] : model.sections.planes) {
    for (const auto& [path, plane] : section_plane_placements(model, id)) {
      // The section's own origin still needs the transform of the path, while the normal comes
      // from the placement.
      const Vec3 origin = mat4_transform_point(path_transform(model, path).value_or(Mat4{}), section.origin);
      quads.push_back({.name = section.name,
                       .path = path,
                       .id = id,
                       .origin = origin,
                       .normal = plane.normal,
                       .corners = section_square(origin, plane.normal, half_size),
                       .active = section.active});
    }
  }
  return quads;
}

std::optional<SectionQuadHit> pick_section_plane(std::span<const SectionPlaneQuad> quads, const Ray& ray) {
  std::optional<SectionQuadHit> nearest;
  for (const SectionPlaneQuad& quad : quads) {
    const auto point = ray_plane_hit(ray, {quad.normal, -dot(quad.normal, quad.origin)});
    if (!point || !covers(quad, *point)) continue;
    // At equal distance the earlier quad stays.
    if (!nearest || distance(*point, ray.origin) < distance(nearest->point, ray.origin)) nearest = {&quad, *point};
  }
  return nearest;
}

}  // namespace qm
