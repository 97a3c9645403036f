/*
 * Turns triangles into flat polygons with holes. Triangles are first linked across the sides they
 * share, then each one that is still free seeds a region that spreads over these links within the
 * plane of the seed. The sides that no second member runs backwards form the boundary, which is
 * traced into loops. Where these do not make one outer loop with holes, the region falls back to
 * its single triangles, so each triangle ends up in exactly one polygon.
 */
#include "io/import/planar_regions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <ranges>
#include <utility>

#include "geom/polygon.h"
#include "model/core/tolerances.h"
#include "model/edit/indexed_mesh.h"

namespace qm {
namespace {

using Indices = std::vector<std::uint32_t>;

constexpr std::uint32_t kNoTriangle = UINT32_MAX;

class RegionGrower {
 public:
  RegionGrower(std::span<const Vec3> positions, std::span<const TriangleIndices> triangles, const JoinTest& may_join)
      : positions_(positions),
        triangles_(triangles),
        neighbours_(triangles.size(), {kNoTriangle, kNoTriangle, kNoTriangle}),
        taken_(triangles.size()) {
    for (const SharedEdge& edge : shared_edges(triangles)) {
      const auto [a, b] = edge.sides;
      // A side starts at its corner, so two triangles wound alike start their common side at
      // different ends: (0,1,2) runs 1 to 2 and (2,1,3) runs 2 to 1. With (1,2,3) both would start
      // at 1, and no link is made.
      const bool wound_alike = triangles[a.triangle][a.corner] != triangles[b.triangle][b.corner];
      if (!wound_alike || (may_join && !may_join(a, b))) continue;
      neighbours_[a.triangle][a.corner] = b.triangle;
      neighbours_[b.triangle][b.corner] = a.triangle;
    }
  }

  bool is_taken(std::uint32_t triangle) const { return taken_[triangle]; }

  /// The seed and the free triangles that can be reached from it within its plane, breadth first; good until the next
  /// call.
  const Indices& grow(std::uint32_t seed) {
    Indices& members = members_;
    members.assign(1, seed);
    taken_[seed] = true;
    const std::optional<Vec3> normal = triangle_normal(positions_, triangles_[seed]);
    const Vec3& origin = positions_[triangles_[seed][0]];
    // A seed without a normal has no plane to compare with and stays alone. The list grows while
    // it is walked, hence the index.
    for (std::size_t next = 0; normal && next < members.size(); ++next) {
      for (const std::uint32_t other : neighbours_[members[next]]) {
        // A triangle refused here stays free and can seed or join a later region.
        if (other == kNoTriangle || taken_[other] || !lies_flat(triangles_[other], origin, *normal)) continue;
        taken_[other] = true;
        members.push_back(other);
      }
    }
    return members;
  }

 private:
  bool lies_flat(const TriangleIndices& triangle, const Vec3& origin, const Vec3& normal) const {
    const auto is_near = [&](std::uint32_t v) { return std::abs(dot(positions_[v] - origin, normal)) <= kTolerance; };
    // Nearness alone would let in a triangle folded back onto the plane, or a tiny steep one. One
    // without area counts as having a zero normal, which gives 0 and is refused.
    return std::ranges::all_of(triangle, is_near) &&
           dot(triangle_normal(positions_, triangle).value_or(Vec3{}), normal) >= kCoplanarCosine;
  }

  std::span<const Vec3> positions_;
  std::span<const TriangleIndices> triangles_;
  std::vector<std::array<std::uint32_t, 3>> neighbours_;
  std::vector<bool> taken_;
  Indices members_;
};

/// For each vertex on the boundary of `members`, the next one; none when the boundary passes a vertex twice.
std::optional<std::map<std::uint32_t, std::uint32_t>> boundary_steps(std::span<const TriangleIndices> triangles,
                                                                     const Indices& members) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sides;
  for (const std::uint32_t member : members) {
    const auto [a, b, c] = triangles[member];
    sides.insert(sides.end(), {{a, b}, {b, c}, {c, a}});
  }
  std::ranges::sort(sides);
  std::map<std::uint32_t, std::uint32_t> steps;
  for (const auto& [from, to] : sides) {
    // An inner side is also there in reverse and drops out. For (0,1,2) and (2,1,3), 1 to 2 and 2
    // to 1 cancel, which leaves the steps 0 to 1, 1 to 3, 3 to 2 and 2 to 0.
    if (std::ranges::binary_search(sides, std::pair(to, from))) continue;
    if (steps.try_emplace(from, to).first->second != to) return std::nullopt;
  }
  return steps;
}

/// Takes the loop through the lowest vertex out of `steps`; none when it does not close.
std::optional<Indices> take_loop(std::map<std::uint32_t, std::uint32_t>& steps) {
  Indices loop;
  // Needs at least one step. Each step is taken out as it is used, so the walk must end: back at
  // the start, or at a vertex with no step left.
  for (std::uint32_t at = steps.begin()->first; loop.empty() || at != loop.front();) {
    const auto step = steps.extract(at);
    if (!step) return std::nullopt;
    loop.push_back(std::exchange(at, step.mapped()));
  }
  return loop;
}

/// The loops of a region's boundary.
struct Outline {
  Indices outer;
  std::vector<Indices> holes;
};

/// None unless the boundary is one outer loop and holes.
std::optional<Outline> outline_of_triangles(std::span<const Vec3> positions, std::span<const TriangleIndices> triangles,
                                            const Indices& members) {
  // There is a normal: the caller passes only regions of more than one triangle, and a seed
  // without a normal does not grow.
  const Vec3 normal = triangle_normal(positions, triangles[members.front()]).value();
  auto steps = boundary_steps(triangles, members);
  Outline outline;
  while (steps && !steps->empty()) {
    std::optional<Indices> loop = take_loop(*steps);
    if (!loop) return std::nullopt;
    // The area vector points along the normal for a counter-clockwise loop, which is the outer
    // one, and against it for a hole.
    const bool is_outer = dot(polygon_area_vector(indexed_points(positions, *loop)), normal) > 0;
    if (is_outer && !outline.outer.empty()) return std::nullopt;
    (is_outer ? outline.outer : outline.holes.emplace_back()) = *std::move(loop);
  }
  // Also reached when the boundary gave no steps at all, as the loop above is then skipped.
  if (outline.outer.empty()) return std::nullopt;
  return outline;
}

}  // namespace

void PlanarRegions::add(std::span<const std::uint32_t> outer, std::span<const std::vector<std::uint32_t>> holes,
                        std::span<const std::uint32_t> triangles) {
  outers_.append(outer);
  for (const std::vector<std::uint32_t>& hole : holes) holes_.append(hole);
  // Pushed after the holes, also when there are none, to keep one entry for each region. Regions
  // with 2, 0 and 1 holes give the ends 2, 2 and 3.
  hole_ends_.push_back(static_cast<std::uint32_t>(holes_.size()));
  triangles_.append(triangles);
}

void PlanarRegions::add_triangle(std::span<const TriangleIndices> triangles, std::uint32_t index) {
  add(triangles[index], {}, std::span(&index, 1));
}

void PlanarRegions::append(const PlanarRegions& more, std::span<const std::uint32_t> numbers) {
  // Taken before anything is appended, so that only the new triangles are renumbered below.
  const std::size_t first = size();
  for (std::size_t region = 0; region < more.size(); ++region) {
    outers_.append(more.outer(region));
    for (std::size_t k = 0; k < more.hole_count(region); ++k) holes_.append(more.hole(region, k));
    // Counted anew, not copied, because `holes_` may already hold the holes of earlier regions.
    hole_ends_.push_back(static_cast<std::uint32_t>(holes_.size()));
    triangles_.append(more.triangles(region));
  }
  // With `numbers` {4, 7, 9}, triangle 1 becomes 7. Vertex indices stay, so both sides must use
  // the same positions.
  for (std::uint32_t& triangle : triangles_.values_from(first)) triangle = numbers[triangle];
}

PlanarRegions merge_coplanar_triangles(std::span<const Vec3> positions, std::span<const TriangleIndices> triangles,
                                       const JoinTest& may_join) {
  RegionGrower grower(positions, triangles, may_join);
  PlanarRegions regions;
  for (std::uint32_t seed = 0; seed < triangles.size(); ++seed) {
    if (grower.is_taken(seed)) continue;
    // Refers to the grower's own list, so it must be used up before the next seed grows.
    const Indices& members = grower.grow(seed);
    if (auto outline = members.size() > 1 ? outline_of_triangles(positions, triangles, members) : std::nullopt) {
      regions.add(outline->outer, outline->holes, members);
    } else {
      for (const std::uint32_t member : members) regions.add_triangle(triangles, member);
    }
  }
  return regions;
}

void append_seamless_regions(const WeldedSoup& soup, std::span<const std::uint32_t> members,
                             CornerCoordinates coordinates_at, PlanarRegions& regions) {
  // Coordinates that differ by more than this at a corner make a seam.
  constexpr double kSeamTolerance = 1e-5;
  const auto agree = [](std::optional<Vec2> a, std::optional<Vec2> b) {
    // Two corners without coordinates agree; one with and one without make a seam.
    if (!a || !b) return !a && !b;
    return std::abs(a->x - b->x) <= kSeamTolerance && std::abs(a->y - b->y) <= kSeamTolerance;
  };
  const auto has_no_seam = [&](TriangleSide a, TriangleSide b) {
    // The sides number triangles by their place in `members`, while `coordinates_at` takes their
    // numbers in the soup.
    const std::uint32_t first = members[a.triangle];
    const std::uint32_t second = members[b.triangle];
    // The two triangles run the side in opposite directions, so the start of one meets the end of
    // the other.
    return agree(coordinates_at(first, a.corner), coordinates_at(second, b.next_corner())) &&
           agree(coordinates_at(first, a.next_corner()), coordinates_at(second, b.corner));
  };
  // The members are all the triangles in their order, as where one material paints the whole mesh: no copy of them
  // and their regions is needed.
  if (regions.empty() && std::ranges::equal(members, std::views::iota(std::uint32_t{0}, static_cast<std::uint32_t>(
                                                                                            soup.triangles.size())))) {
    // Replaces `regions`, which is right only because it is empty. Places and soup numbers are the
    // same here, so nothing needs renumbering.
    regions = merge_coplanar_triangles(soup.positions, soup.triangles, has_no_seam);
    return;
  }
  std::vector<TriangleIndices> triangles;
  triangles.reserve(members.size());
  for (const std::uint32_t member : members) triangles.push_back(soup.triangles[member]);
  regions.append(merge_coplanar_triangles(soup.positions, triangles, has_no_seam), members);
}

}  // namespace qm
