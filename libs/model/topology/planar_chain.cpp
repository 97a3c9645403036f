/*
 * Orders a set of edges into one chain, finds a plane for it and refuses the chain when a point
 * strays from that plane. The normal comes from the area that the points enclose, or from the
 * chord between the ends when there is next to none.
 */
#include "model/topology/planar_chain.h"

#include <cmath>

#include "geom/arc.h"
#include "geom/polygon.h"
#include "model/topology/coplanar.h"
#include "model/topology/curve_chain.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

std::optional<Vec3> chain_normal(std::span<const Vec3> points) {
  constexpr double kNoArea = 1e-9;
  const Vec3 area = polygon_area_vector(points);
  if (length(area) > kNoArea) return vec3_normalize_checked(area);
  // Many planes hold a straight chain; the frame of its chord with the z axis settles on one.
  const std::optional<ChordFrame> frame = chord_frame(points.front(), points.back(), kUnitZ);
  return frame ? std::optional(frame->normal) : std::nullopt;
}

/// Of equally large components the first counts.
Vec3 with_largest_component_positive(const Vec3& v) {
  // Keeps its sign while sizes are compared: (0, -1, 0) yields -1 and is turned round.
  double largest = v.x;
  for (const double component : {v.y, v.z}) {
    if (std::abs(component) > std::abs(largest)) largest = component;
  }
  return largest < 0 ? -v : v;
}

}  // namespace

std::optional<PlanarChain> edge_chain(const Entities& entities, const std::set<EdgeId>& edges) {
  if (edges.empty() || edges.size() > kMaxChainLength) return std::nullopt;
  const std::optional<EdgeChain> chain = order_curve_chain(entities, std::vector(edges.begin(), edges.end()));
  if (!chain) return std::nullopt;

  std::vector<Vec3> points = vertex_positions(entities, chain->vertices);
  const std::optional<Vec3> normal = chain_normal(points);
  const std::optional<Plane> plane = normal ? plane_from_point_normal(points.front(), *normal) : std::nullopt;
  if (!plane || !polygon_lies_in_plane(points, {}, *plane)) return std::nullopt;
  return PlanarChain{std::move(points), with_largest_component_positive(*normal), chain->closed};
}

}  // namespace qm
