#include "model/terrain/draped_area.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <numeric>
#include <optional>
#include <ranges>
#include <unordered_map>
#include <utility>

#include "geom/plan_clip.h"
#include "geom/polygon.h"
#include "geom/segment.h"
#include "geom/triangulate.h"
#include "model/core/tolerances.h"
#include "model/terrain/mesh_overlay.h"
#include "model/terrain/terrain_generators.h"
#include "model/terrain/terrain_index.h"

namespace qm {
namespace {

constexpr double kMaxMagnitude = 1e9;
constexpr double kMinOutlineArea = 1e-6;
/// The share of an area's plan that the terrain's pieces under it may fall short by, to rounding.
constexpr double kCoverShare = 0.999999;
constexpr double kCoverSlack = 1e-6;

ModelError no_area() { return ModelError::degenerate("the outline has no area in plan"); }

bool fits_index(std::size_t index) { return index <= std::numeric_limits<std::uint32_t>::max(); }

}  // namespace

namespace {

/// One face group of a draped area: the part of the area over one terrain triangle.
struct DrapedPiece {
  std::uint64_t triangle = 0;         ///< The terrain triangle under it.
  std::vector<std::size_t> overlaps;  ///< Its overlay pieces, in their order.
  std::vector<Vec2> whole;            ///< The part as one convex polygon, or empty when it needs the overlaps.
};

/// Twice the signed plan area of the triangle (a, b, c).
double doubled_area(Vec2 a, Vec2 b, Vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

double squared_extent(std::span<const Vec2> polygon) {
  double min_x = polygon[0].x, max_x = min_x, min_y = polygon[0].y, max_y = min_y;
  for (const Vec2 p : polygon) {
    min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
  }
  return (max_x - min_x) * (max_x - min_x) + (max_y - min_y) * (max_y - min_y);
}

/// Whether a counter-clockwise polygon is convex: it turns left or runs straight on at every point, never back, and
/// goes round once.
bool is_convex(std::span<const Vec2> polygon) {
  const std::size_t n = polygon.size();
  if (n < 3) return false;
  const double eps = 1e-12 * squared_extent(polygon);
  double turning = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 a = polygon[(i + n - 1) % n], b = polygon[i], c = polygon[(i + 1) % n];
    const Vec2 in{b.x - a.x, b.y - a.y}, out{c.x - b.x, c.y - b.y};
    const double cross = in.x * out.y - in.y * out.x, dot = in.x * out.x + in.y * out.y;
    if (cross < -eps || (cross <= eps && dot < 0)) return false;
    turning += std::atan2(cross, dot);
  }
  return std::abs(turning - 2 * std::numbers::pi) < 1e-6;
}

/// The polygon with each of `extra` that lies inside one of its sides (within `tolerance`) put into that side, so
/// that the faces beside it, which have those points, share its edges whole.
std::vector<Vec2> with_side_points(std::span<const Vec2> polygon, std::span<const Vec2> extra, double tolerance) {
  std::vector<Vec2> out;
  std::vector<std::pair<double, Vec2>> on_side;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Vec2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    out.push_back(a);
    const Vec2 d{b.x - a.x, b.y - a.y};
    const double length2 = d.x * d.x + d.y * d.y;
    if (!(length2 > 0)) continue;
    on_side.clear();
    for (const Vec2 p : extra) {
      const double t = ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / length2;
      const Vec2 foot{a.x + t * d.x, a.y + t * d.y};
      if (distance(p, foot) > tolerance || distance(p, a) <= tolerance || distance(p, b) <= tolerance) continue;
      if (t > 0 && t < 1) on_side.emplace_back(t, p);
    }
    std::ranges::sort(on_side, [](const auto& l, const auto& r) { return l.first < r.first; });
    for (const auto& [t, p] : on_side) {
      if (distance(p, out.back()) > tolerance) out.push_back(p);
    }
  }
  return out;
}

/// Triangles over a convex polygon of `corners` (their plan points `plan`) without a triangle of no area: a fan from
/// the first corner that gives none, or else from an added point at the middle, which `add_middle` makes.
template <typename AddMiddle>
ModelResult<std::vector<TriangleIndices>> convex_triangles(std::span<const Vec2> plan,
                                                           std::span<const std::uint32_t> corners,
                                                           AddMiddle add_middle) {
  const std::size_t n = plan.size();
  const double eps = 1e-12 * squared_extent(plan);
  std::vector<TriangleIndices> out;
  for (std::size_t anchor = 0; anchor < n; ++anchor) {
    bool flat = false;
    for (std::size_t k = 1; k + 1 < n && !flat; ++k) {
      flat = doubled_area(plan[anchor], plan[(anchor + k) % n], plan[(anchor + k + 1) % n]) <= eps;
    }
    if (flat) continue;
    for (std::size_t k = 1; k + 1 < n; ++k) {
      out.push_back({corners[anchor], corners[(anchor + k) % n], corners[(anchor + k + 1) % n]});
    }
    return out;
  }
  Vec2 middle{0, 0};
  for (const Vec2 p : plan) middle = {middle.x + p.x / static_cast<double>(n), middle.y + p.y / static_cast<double>(n)};
  const std::uint32_t m = QM_TRY(add_middle(middle));
  for (std::size_t k = 0; k < n; ++k) {
    if (doubled_area(middle, plan[k], plan[(k + 1) % n]) > eps) out.push_back({m, corners[k], corners[(k + 1) % n]});
  }
  return out;
}

/// Makes each piece of the triangles from `first` on whose triangles meet side to side one polygon, numbered on from
/// `next`: they lie over one terrain triangle, in its plane, and become one face.
void join_into_polygons(TerrainMesh& mesh, std::size_t first, std::uint32_t& next) {
  const std::size_t count = mesh.triangles.size() - first;
  std::vector<std::uint32_t> root(count);
  std::iota(root.begin(), root.end(), 0);
  const auto find = [&](std::uint32_t i) {
    while (root[i] != i) i = root[i] = root[root[i]];
    return i;
  };
  std::unordered_map<std::uint64_t, std::uint32_t> side_user;
  for (std::uint32_t i = 0; i < count; ++i) {
    const TriangleIndices& t = mesh.triangles[first + i];
    for (std::size_t k = 0; k < 3; ++k) {
      const auto [at, added] = side_user.try_emplace(terrain_pair_key(terrain_pair(t[k], t[(k + 1) % 3])), i);
      if (!added) root[find(i)] = find(at->second);
    }
  }
  mesh.triangle_polygons.resize(mesh.triangles.size(), kOwnPolygon);
  std::vector<std::uint32_t> polygon(count, kOwnPolygon);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t& named = polygon[find(i)];
    if (named == kOwnPolygon) named = next++;
    mesh.triangle_polygons[first + i] = named;
  }
}

bool boxes_overlap(std::span<const Vec2> a, std::span<const Vec2> b) {
  const auto [ax0, ax1] = std::ranges::minmax(a | std::views::transform(&Vec2::x));
  const auto [ay0, ay1] = std::ranges::minmax(a | std::views::transform(&Vec2::y));
  const auto [bx0, bx1] = std::ranges::minmax(b | std::views::transform(&Vec2::x));
  const auto [by0, by1] = std::ranges::minmax(b | std::views::transform(&Vec2::y));
  return ax0 <= bx1 && bx0 <= ax1 && ay0 <= by1 && by0 <= ay1;
}

}  // namespace

ModelResult<PlanRing> plan_outline(std::span<const Vec2> points, bool counter_clockwise) {
  if (points.size() > kMaxOutlinePoints) return fail(ModelError::limit_exceeded("outline points"));
  for (const Vec2 p : points) {
    if (!(std::abs(p.x) <= kMaxMagnitude && std::abs(p.y) <= kMaxMagnitude)) return fail(ModelError::non_finite());
  }
  if (points.empty()) return fail(no_area());
  PlanRing ring;
  for (const Vec2 p : points) {
    if (ring.empty() || distance(p, ring.back()) > kTolerance) ring.push_back(p);
  }
  if (ring.size() >= 2 && distance(ring.back(), ring.front()) <= kTolerance) ring.pop_back();
  if (ring.size() < 3) return fail(no_area());
  const double area = polygon_area_2d(ring);
  if (!(std::abs(area) > kMinOutlineArea)) return fail(no_area());
  if ((area > 0) != counter_clockwise) std::ranges::reverse(ring);
  return ring;
}

ModelResult<TerrainMesh> area_on_terrain(const TerrainMesh& terrain, std::span<const Vec2> outline,
                                         std::span<const PlanRing> holes, double offset, const FaceAttrs& attrs) {
  if (!std::isfinite(offset)) return fail(ModelError::non_finite());
  const PlanRing outer = QM_TRY(plan_outline(outline, true));
  std::vector<std::vector<Vec2>> kept;
  for (const PlanRing& hole : holes) {
    if (ModelResult<PlanRing> ring = plan_outline(hole, false)) kept.push_back(std::move(*ring));
  }
  auto triangles = triangulate_core(outer, kept);
  if (!triangles) return fail(from_triangulation(triangles.error()));
  double largest = 1;
  for (const Vec2 p : outer) largest = std::max({largest, std::abs(p.x), std::abs(p.y)});
  const double merge = std::max(1e-10 * largest, 1e-7);

  TerrainMesh shape;
  std::vector<Vec2> plan(outer.begin(), outer.end());
  for (const auto& hole : kept) plan.insert(plan.end(), hole.begin(), hole.end());
  for (const Vec2 p : plan) QM_TRY(add_terrain_point(shape, at_height(p, 0)));
  for (const TriangleIndices& t : *triangles) {
    if (std::ranges::all_of(t, [](std::uint32_t i) { return fits_index(i); })) QM_TRY(add_terrain_triangle(shape, t));
  }
  const double required = mesh_plan_area(shape) * kCoverShare - kCoverSlack;

  const std::vector<std::optional<HeightPlane>> planes = triangle_height_planes(terrain);
  // The area is laid one terrain triangle at a time: the part over a triangle lies in its plane and becomes one face,
  // holes and all, or one for each piece where it falls apart, so that the faces grow with the terrain under the area
  // and not with the thin triangles of its outline. A part that is one convex polygon is filled with one fan; a part
  // that an inner corner of the outline or a hole cuts, with its overlay pieces.
  double covered = 0;
  const std::vector<OverlayPiece> overlaps = QM_TRY(overlay_meshes(shape, terrain, 0));
  std::vector<DrapedPiece> parts;
  std::unordered_map<std::uint64_t, std::size_t> part_of;
  for (std::size_t i = 0; i < overlaps.size(); ++i) {
    const OverlayPiece& piece = overlaps[i];
    if (!planes[piece.second]) continue;
    const auto [at, added] = part_of.try_emplace(piece.second, parts.size());
    if (added) parts.push_back({.triangle = piece.second});
    parts[at->second].overlaps.push_back(i);
    covered += polygon_area_2d(piece.polygon);
  }

  using Side = std::array<double, 4>;
  const auto side_of = [](Vec2 a, Vec2 b) {
    return std::pair(a.x, a.y) < std::pair(b.x, b.y) ? Side{a.x, a.y, b.x, b.y} : Side{b.x, b.y, a.x, a.y};
  };
  const auto plan_corners = [&](std::uint64_t triangle) {
    const TriangleIndices& t = terrain.triangles[triangle];
    std::array<Vec2, 3> c{};
    for (std::size_t k = 0; k < 3; ++k) c[k] = {terrain.points[t[k]].x, terrain.points[t[k]].y};
    if (doubled_area(c[0], c[1], c[2]) < 0) std::swap(c[1], c[2]);
    return c;
  };
  std::map<Side, std::vector<Vec2>> side_points;
  for (DrapedPiece& part : parts) {
    const std::array<Vec2, 3> c = plan_corners(part.triangle);
    const double whole_area = doubled_area(c[0], c[1], c[2]) / 2;
    double sum = 0;
    for (const std::size_t i : part.overlaps) sum += polygon_area_2d(overlaps[i].polygon);
    const double slack = 1e-9 * whole_area;
    if (std::ranges::none_of(kept, [&](const std::vector<Vec2>& hole) { return boxes_overlap(hole, c); })) {
      // The whole triangle only where its corners lie in the area: one that the outline passes by more than the merge
      // would leave a crack beside the triangle next to it, though the sliver it cuts off has next to no area.
      std::vector<Vec2> clipped = clip_to_convex(outer, c);
      const bool corners_in = std::ranges::all_of(c, [&](Vec2 corner) {
        return std::ranges::any_of(clipped, [&](Vec2 p) { return distance(p, corner) <= merge; });
      });
      if (corners_in && std::abs(sum - whole_area) <= slack) {
        part.whole.assign(c.begin(), c.end());
      } else if (is_convex(clipped) && std::abs(polygon_area_2d(clipped) - sum) <= slack) {
        part.whole = std::move(clipped);
      }
    }
    if (!part.whole.empty()) continue;
    for (std::size_t k = 0; k < 3; ++k) {
      const Vec2 a = c[k], b = c[(k + 1) % 3];
      std::vector<Vec2>& on_side = side_points[side_of(a, b)];
      for (const std::size_t i : part.overlaps) {
        for (const Vec2 p : overlaps[i].polygon) {
          if (point_segment_distance_2d(p, a, b) <= merge) on_side.push_back(p);
        }
      }
    }
  }

  TerrainMesh area;
  PlanPointGrid grid(merge);
  std::vector<std::uint32_t> corners;
  std::vector<Vec2> extra;
  std::uint32_t polygons = 0;
  for (const DrapedPiece& part : parts) {
    // Each piece of the part lies in the terrain triangle's plane and is laid as one face, holes and all.
    const std::size_t first = area.triangles.size();
    const HeightPlane& plane = *planes[part.triangle];
    const auto point = [&](Vec2 p) {
      return grid.find_or_add(area.points, at_height(p, plane.c + plane.gx * p.x + plane.gy * p.y + offset));
    };
    const auto add = [&](const TriangleIndices& t) -> ModelResult<> {
      if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) return {};
      return add_terrain_triangle(area, t, attrs);
    };
    if (!part.whole.empty()) {
      const std::array<Vec2, 3> c = plan_corners(part.triangle);
      extra.clear();
      for (std::size_t k = 0; k < 3; ++k) {
        if (const auto found = side_points.find(side_of(c[k], c[(k + 1) % 3])); found != side_points.end()) {
          extra.insert(extra.end(), found->second.begin(), found->second.end());
        }
      }
      const std::vector<Vec2> polygon = with_side_points(part.whole, extra, merge);
      corners.clear();
      for (const Vec2 p : polygon) corners.push_back(QM_TRY(point(p)));
      for (const TriangleIndices& t : QM_TRY(convex_triangles(polygon, corners, point))) QM_TRY(add(t));
    } else {
      for (const std::size_t i : part.overlaps) {
        corners.clear();
        for (const Vec2 p : overlaps[i].polygon) corners.push_back(QM_TRY(point(p)));
        for (std::size_t k = 1; k + 1 < corners.size(); ++k) QM_TRY(add({corners[0], corners[k], corners[k + 1]}));
      }
    }
    join_into_polygons(area, first, polygons);
  }
  if (area.triangles.empty() || covered < required) {
    return fail(ModelError::not_allowed("the area must lie entirely over the terrain"));
  }
  orient_terrain_triangles(area);
  harden_terrain_border(area);
  return area;
}

}  // namespace qm
