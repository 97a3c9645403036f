/*
 * Decides whether loops are fit to bound a face, with the tests of links before those of shape.
 * check_face looks at the id, the plane and the stored edges, then copies the corners out and
 * hands them to validate_face_loops, which works on corners alone and so serves faces that are not
 * stored. That one judges every loop by itself, then the holes against the outer loop, and
 * searches for crossings last. The first failure ends the work, so a later step may rely on what
 * the earlier ones have shown.
 */
#include "model/topology/face_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>

#include <fmt/core.h>

#include "base/number_text.h"
#include "geom/box_tree.h"
#include "geom/polygon.h"
#include "geom/segment.h"
#include "model/core/id_lists.h"
#include "model/core/tolerances.h"
#include "model/topology/invalid_record.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"

namespace qm {
namespace {

// The most by which the length of a normal may differ from 1: 1.0000005 passes, 1.00001 does not.
constexpr double kNormalLengthTolerance = 1e-6;

/// Inches. Sides that pass closer than this meet.
constexpr double kCrossingTolerance = 1e-5;

/// Sides that follow each other lie together, so they are searched in runs of this many.
constexpr std::size_t kSidesPerRun = 8;

// A straight piece of a loop between two corners. The ids show which sides are neighbours, the
// points serve the geometry.
struct Side {
  std::array<VertexId, 2> vertices;
  Vec3 a;
  Vec3 b;
  // Computed from the two points, which must therefore be declared before it. The margin gives a
  // box to a side along an axis, which would otherwise have no thickness.
  Aabb box = aabb_of(a, b).grown(kTolerance);
};

// Puts the sides of all loops into one list, each loop closed by a side from its last corner to
// its first: corners 0, 1 and 2 give 0-1, 1-2 and 2-0.
std::vector<Side> sides_of(std::span<const LoopCorners> loops) {
  std::vector<Side> sides;
  if (!loops.empty()) sides.reserve(loops.front().points.size());
  for (const LoopCorners& loop : loops) {
    // loop_points leaves out a corner whose vertex is missing while loop_vertices keeps it, so the
    // shorter list sets the bound.
    const std::size_t count = std::min(loop.vertices.size(), loop.points.size());
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t next = (i + 1) % count;
      sides.push_back({{loop.vertices[i], loop.vertices[next]}, loop.points[i], loop.points[next]});
    }
  }
  return sides;
}

bool sides_cross(const Side& first, const Side& second) {
  // Neighbours meet at their common corner by design. The test goes by id, so two vertices at the
  // same place do not count as shared.
  if (std::ranges::find_first_of(first.vertices, second.vertices) != first.vertices.end()) return false;
  const auto contact = intersect_segments(first.a, first.b, second.a, second.b, kCrossingTolerance);
  if (!contact) return false;
  // A contact near one of the four ends is a touch, as when a corner of one loop rests on a side
  // of another.
  const auto is_clear_of_ends = [&](const Vec3& point) {
    return std::ranges::all_of(std::array{first.a, first.b, second.a, second.b},
                               [&](const Vec3& end) { return distance(point, end) > kTolerance; });
  };
  if (const auto* crossing = std::get_if<SegmentCrossing>(&*contact)) return is_clear_of_ends(crossing->point);
  const auto& [start, end] = std::get<SegmentOverlap>(*contact);
  // A common stretch longer than the tolerance is a crossing wherever it lies. A shorter one is
  // judged like a point, by each of its two ends.
  return distance(start.point, end.point) > kTolerance || is_clear_of_ends(start.point) || is_clear_of_ends(end.point);
}

/// Whether a side of `first` crosses a later one of `second`. Both are parts of one list.
bool runs_cross(std::span<const Side> first, std::span<const Side> second) {
  for (const Side& side : first) {
    for (const Side& other : second) {
      // Addresses give the order in the common list, so a pair is tested once and no side meets
      // itself, even when both runs are the same. The box test comes first because it is cheap.
      if (&side < &other && side.box.overlaps(other.box) && sides_cross(side, other)) return true;
    }
  }
  return false;
}

// A NaN in the normal fails as well, since the comparison is then false.
bool is_sound(const Plane& plane) {
  return std::abs(length(plane.normal) - 1) <= kNormalLengthTolerance && std::isfinite(plane.d);
}

/// Loop 0 is the outer one.
Result<void, std::string> validate_loop(const Plane& plane, std::span<const Vec3> points, std::size_t number) {
  for (const Vec3& point : points) {
    const double offset = std::abs(plane.signed_distance(point));
    if (offset > kLooseTolerance) {
      return fail(fmt::format("loop {} vertex off the plane by {}", number, number_text(offset)));
    }
  }
  // Positive when the loop runs counterclockwise as seen against the normal, negative when
  // clockwise. The negated comparisons below also refuse a winding of zero or NaN.
  const double winding = dot(polygon_area_vector(points), plane.normal);
  if (number == 0 && !(winding > 0)) return fail("outer loop winds against the normal");
  if (number > 0 && !(winding < 0)) return fail(fmt::format("hole {} winds with the normal", number));
  return {};
}

// The closed loop is checked first, which proves that each edge exists before it is fetched with
// at().
ModelResult<> check_linked_loop(const Entities& entities, FaceId id, const Loop& loop, std::size_t number) {
  if (const ModelResult<> closed = check_loop(entities, loop); !closed) {
    return invalid_record("{} loop {}: {}", id, number, closed.error().message());
  }
  for (const EdgeUse use : loop) {
    // The link must hold both ways, because lookups such as vertex_faces find faces through the
    // lists of the edges alone.
    if (!lists(entities.edges.at(use.edge).faces, id)) {
      return invalid_record("{} uses {} which does not list it", id, use.edge);
    }
  }
  return {};
}

}  // namespace

std::vector<LoopCorners> face_corners(const Entities& entities, const Face& face) {
  std::vector<LoopCorners> loops;
  for_each_loop(face, [&](const Loop& loop) {
    loops.push_back({loop_vertices(entities, loop), loop_points(entities, loop)});
  });
  return loops;
}

ModelResult<> check_loop(const Entities& entities, const Loop& loop) {
  if (loop.size() < 3) return fail(ModelError::degenerate("loop shorter than 3 edges"));
  const Edge* edge = entities.edges.get(loop.front().edge);
  if (!edge) return fail(ModelError::missing_entity(loop.front().edge));
  // Compares the end of each use with the start of the next, wrapping round: in a loop of four,
  // use 3 is held against use 0. The record of the next edge is carried over as the current one.
  for (std::size_t i = 0; i < loop.size(); ++i) {
    const EdgeUse next = loop[(i + 1) % loop.size()];
    const Edge* next_edge = entities.edges.get(next.edge);
    if (!next_edge) return fail(ModelError::missing_entity(next.edge));
    if (loop[i].end(*edge) != next.start(*next_edge)) return fail(ModelError::degenerate("open loop"));
    edge = next_edge;
  }
  return {};
}

ModelResult<> check_face(const Entities& entities, FaceId id, const Face& face, std::uint64_t id_limit) {
  if (id.value > id_limit) return invalid_record("{} above id counter", id);
  if (!is_sound(face.plane)) return invalid_record("{} has a bad plane", id);
  QM_TRY(check_linked_loop(entities, id, face.outer, 0));
  for (std::size_t i = 0; i < face.inner.size(); ++i) QM_TRY(check_linked_loop(entities, id, face.inner[i], i + 1));
  // Covers an edge that one loop walks twice as well as one that two loops share; the check of
  // each loop by itself finds neither.
  if (const auto edge = repeated_edge(face)) return invalid_record("{} uses {} more than once", id, *edge);
  if (const auto shape = validate_face_loops(face.plane, face_corners(entities, face)); !shape) {
    return invalid_record("{} {}", id, shape.error());
  }
  return {};
}

Result<void, std::string> validate_face_loops(const Plane& plane, std::span<const LoopCorners> loops) {
  if (!is_sound(plane)) return fail("has a bad plane");
  if (loops.empty()) return fail("has no loops");
  for (std::size_t i = 0; i < loops.size(); ++i) QM_TRY(validate_loop(plane, loops[i].points, i));

  const std::vector<Vec3>& outer = loops.front().points;
  double area = polygon_area(outer);
  for (std::size_t hole = 0; hole + 1 < loops.size(); ++hole) {
    const std::vector<Vec3>& points = loops[hole + 1].points;
    // Only the first corner is tried. A hole that runs out through a side of the outer loop is
    // left to the search for crossings.
    if (point_in_polygon(points.front(), plane, outer, {}, kLooseTolerance) == PointInPolygon::Outside) {
      return fail(fmt::format("hole {} lies outside the outer loop", hole));
    }
    area -= polygon_area(points);
  }
  // What remains of the outer area once the holes are taken off must exceed the minimum: 100 less
  // holes of 30 and 20 leaves 50.
  if (!(area > kMinFaceArea)) return fail("has zero area");
  if (!loops_free_of_crossings(loops)) return fail("has self-crossing loops");
  return {};
}

bool loops_free_of_crossings(std::span<const LoopCorners> loops) {
  const std::vector<Side> sides = sides_of(loops);
  // In a triangle every two sides share a corner, so nothing can cross.
  if (sides.size() <= 3) return true;
  const auto run = [&](std::size_t index) {
    const std::span<const Side> rest = std::span(sides).subspan(index * kSidesPerRun);
    return rest.first(std::min(rest.size(), kSidesPerRun));
  };
  if (sides.size() <= kSidesPerRun) return !runs_cross(sides, sides);

  // Rounded up so that a last, partly filled run has a box too: 20 sides make (20 + 7) / 8 = 3
  // runs, the last of 4 sides.
  std::vector<Aabb> boxes((sides.size() + kSidesPerRun - 1) / kSidesPerRun);
  for (std::size_t i = 0; i < sides.size(); ++i) boxes[i / kSidesPerRun].add(sides[i].box);
  const BoxTree tree(boxes);
  bool is_free = true;
  for (std::size_t i = 0; i < boxes.size() && is_free; ++i) {
    // A pair of runs is tested from its lower index only. A run is also tested against itself, or
    // crossings within it would be missed.
    tree.visit_overlapping(boxes[i], [&](std::uint32_t j) { return is_free = j < i || !runs_cross(run(i), run(j)); });
  }
  return is_free;
}

std::optional<EdgeId> repeated_edge(const Face& face) {
  std::vector<EdgeId> edges;
  edges.reserve(face.outer.size());
  for_each_use(face, [&](EdgeUse use) { edges.push_back(use.edge); });
  std::ranges::sort(edges);
  // Sorting has brought equal ids together, so the first repeat found is the lowest.
  const auto repeat = std::ranges::adjacent_find(edges);
  return repeat != edges.end() ? std::optional(*repeat) : std::nullopt;
}

bool keep_face_if_valid(Entities& entities, FaceId face) {
  const Face* record = entities.faces.get(face);
  // An unknown id fails here too and goes on to remove_face. The record must not be used after
  // that call.
  if (record && check_face(entities, face, *record)) return true;
  remove_face(entities, face);
  return false;
}

}  // namespace qm
