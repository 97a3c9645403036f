#include "geom/outline_boolean.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <ranges>

#include <clipper.hpp>
#include <dlfcn.h>

#include "base/check.h"
#include "geom/integer_grid.h"
#include "geom/polygon.h"

namespace qm {
namespace {

namespace clipper = ClipperLib;

/// Whether this thread's strictly simple booleans make their last pass, which parts each ring of the result at the
/// points where it meets itself. It starts true so that it lies in the initialised thread data: a program whose
/// thread-local data are all zeros at the start can be linked by ld 2.40 with the first page that it protects after
/// relocation left unmapped, and then fails to load.
thread_local bool parting_kept = true;

/// Leaves that pass out while it lives.
class PartingLeftOut {
 public:
  PartingLeftOut() { parting_kept = false; }
  ~PartingLeftOut() { parting_kept = true; }
  PartingLeftOut(const PartingLeftOut&) = delete;
  PartingLeftOut& operator=(const PartingLeftOut&) = delete;
};

/// Up to this size, Clipper computes in 64 bits.
constexpr int kGridBits = 29;
constexpr double kMinOffset = 1e-9;
/// A corner narrower than this, in radians, is cut off rather than drawn out to a point.
constexpr double kSharpestMiter = 0.5;
/// The angle that each segment of a round corner spans, in radians.
constexpr double kRoundStep = 0.25;

bool shapes_finite(std::span<const Shape> shapes) {
  return std::ranges::all_of(shapes | std::views::join, [](const Ring& ring) { return all_finite(ring); });
}

std::vector<Shape> copy_of(std::span<const Shape> shapes) { return {shapes.begin(), shapes.end()}; }

clipper::Path to_path(std::span<const Vec2> points, const IntegerGrid& grid) {
  clipper::Path path;
  path.reserve(points.size());
  for (const Vec2 point : points) {
    const auto [x, y] = grid.snap(point);
    path.emplace_back(x, y);
  }
  return path;
}

Ring to_ring(const clipper::Path& path, const IntegerGrid& grid) {
  Ring ring;
  ring.reserve(path.size());
  for (const clipper::IntPoint& point : path) ring.push_back(grid.position({point.X, point.Y}));
  return ring;
}

/// Clipper nests islands within holes; here each is a shape of its own.
std::vector<Shape> to_shapes(const clipper::PolyTree& tree, const IntegerGrid& grid) {
  std::vector<Shape> shapes;
  for (const clipper::PolyNode* node = tree.GetFirst(); node != nullptr; node = node->GetNext()) {
    if (node->IsHole()) continue;
    Shape& shape = shapes.emplace_back(1, to_ring(node->Contour, grid));
    for (const clipper::PolyNode* hole : node->Childs) shape.push_back(to_ring(hole->Contour, grid));
  }
  return shapes;
}

clipper::ClipType clip_type(OutlineRule rule) {
  switch (rule) {
    case OutlineRule::Intersection: return clipper::ctIntersection;
    case OutlineRule::Union: return clipper::ctUnion;
    case OutlineRule::Difference: return clipper::ctDifference;
  }
  QM_UNREACHABLE();
}

/// Whether the ring passes through one point twice, looked up in a table of the points seen so far. The grid's
/// coordinates lie within 2^30 of zero, so both fit in one key, and no key is all ones.
bool ring_meets_itself(const clipper::Path& ring, std::vector<std::uint64_t>& table) {
  constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
  constexpr clipper::cInt kReach = clipper::cInt{1} << 31;
  std::size_t size = 16;
  while (size < 2 * ring.size()) size *= 2;
  table.assign(size, kEmpty);
  const int shift = 64 - std::countr_zero(size);
  for (const clipper::IntPoint& point : ring) {
    QM_CHECK(std::abs(point.X) < kReach && std::abs(point.Y) < kReach);
    const std::uint64_t key =
        static_cast<std::uint64_t>(point.X + kReach) << 32 | static_cast<std::uint64_t>(point.Y + kReach);
    for (std::size_t slot = (key * 0x9E3779B97F4A7C15) >> shift;; slot = (slot + 1) & (size - 1)) {
      if (table[slot] == key) return true;
      if (table[slot] == kEmpty) {
        table[slot] = key;
        break;
      }
    }
  }
  return false;
}

/// Whether some ring of the result passes through one point twice: only there does parting rings change anything.
bool any_ring_meets_itself(const clipper::PolyTree& tree) {
  std::vector<std::uint64_t> table;
  for (const clipper::PolyNode* node = tree.GetFirst(); node != nullptr; node = node->GetNext())
    if (ring_meets_itself(node->Contour, table)) return true;
  return false;
}

std::vector<Shape> overlay(std::span<const Shape> subject, std::span<const Shape> clip, OutlineRule rule) {
  Aabb2 bounds = outline_bounds(subject).value_or(Aabb2{});
  if (const auto more = outline_bounds(clip)) {
    bounds.add(more->min);
    bounds.add(more->max);
  }
  const auto grid = IntegerGrid::covering(bounds, kGridBits);
  if (!grid) return {};

  std::vector<clipper::Path> subject_paths, clip_paths;
  for (const Ring& ring : subject | std::views::join) subject_paths.push_back(to_path(ring, *grid));
  for (const Ring& ring : clip | std::views::join) clip_paths.push_back(to_path(ring, *grid));
  const auto run = [&](clipper::PolyTree& tree) {
    // Rings become faces, so none may touch itself.
    clipper::Clipper engine(clipper::ioStrictlySimple);
    engine.AddPaths(subject_paths, clipper::ptSubject, true);
    engine.AddPaths(clip_paths, clipper::ptClip, true);
    engine.Execute(clip_type(rule), tree, clipper::pftNonZero);
  };
  clipper::PolyTree tree;
  {
    const PartingLeftOut left_out;
    run(tree);
  }
  if (!any_ring_meets_itself(tree)) return to_shapes(tree, *grid);
  clipper::PolyTree parted;
  run(parted);
  return to_shapes(parted, *grid);
}

/// Moves the lines that `add_paths` gives it sideways by `distance`.
template <class AddPaths>
std::vector<Shape> offset_paths(const Aabb2& bounds, double distance, AddPaths add_paths) {
  const double longest_miter = 1 / std::sin(kSharpestMiter / 2);
  const auto grid = IntegerGrid::covering(bounds.grown(longest_miter * std::abs(distance)), kGridBits);
  if (!grid) return {};
  const double steps = distance * grid->scale();
  clipper::ClipperOffset engine(longest_miter, std::abs(steps) * (1 - std::cos(kRoundStep / 2)));
  add_paths(engine, *grid);
  clipper::PolyTree tree;
  engine.Execute(tree, steps);
  return to_shapes(tree, *grid);
}

std::vector<Shape> offset(std::span<const Shape> shapes, double distance, clipper::JoinType join) {
  if (!shapes_finite(shapes) || !std::isfinite(distance)) return {};
  if (std::abs(distance) < kMinOffset) return copy_of(shapes);
  const auto bounds = outline_bounds(shapes);
  if (!bounds) return {};
  return offset_paths(*bounds, distance, [&](clipper::ClipperOffset& engine, const IntegerGrid& grid) {
    for (const Shape& shape : shapes) {
      for (const Ring& ring : shape) {
        // Clipper tells a hole by its winding, a shape by its place in the list.
        clipper::Path path = to_path(ring, grid);
        if (clipper::Orientation(path) != (&ring == &shape.front())) clipper::ReversePath(path);
        engine.AddPath(path, join, clipper::etClosedPolygon);
      }
    }
  });
}

std::vector<Shape> stroke(std::span<const Vec2> points, double width, clipper::JoinType join, clipper::EndType end) {
  if (points.size() < 2 || !all_finite(points) || !(width > 0 && width < kInfinity)) return {};
  return offset_paths(aabb_of(points), width / 2, [&](clipper::ClipperOffset& engine, const IntegerGrid& grid) {
    engine.AddPath(to_path(points, grid), join, end);
  });
}

}  // namespace

}  // namespace qm

// Clipper's last pass of a strictly simple boolean compares every point of each ring of the result with every other
// one, looking for a point that the ring passes twice, and parts the ring there; on rings of tens of thousands of
// points it costs seconds and almost always finds none. The library calls it through its table of symbols, so this
// definition takes its place in the program: while `PartingLeftOut` lives it does nothing, so that `overlay` can look
// for such points itself, in one sort, and run the boolean again with the pass only where a ring has one. Otherwise
// it hands over to the library's own. Were the library linked so that it called its own, the result would be the
// same, only slower.
//
// No option of the library leaves out that pass alone. A strict boolean differs from a plain one in its sweep too:
// where two edges of the result meet at the top of a row, both rings get a point there (a square whose side a
// triangle's corner touches keeps that point), and the tops of the edges that end are kept for the horizontal edges
// that pass them. Keeping collinear points instead is no substitute either, since it also keeps those of the input,
// which a strict boolean drops.
void ClipperLib::Clipper::DoSimplePolygons() {
  if (!qm::parting_kept) return;
  using Pass = void (*)(Clipper*);
  static const auto library = reinterpret_cast<Pass>(dlsym(RTLD_NEXT, "_ZN10ClipperLib7Clipper16DoSimplePolygonsEv"));
  QM_CHECK(library != nullptr);
  library(this);
}

namespace qm {

std::vector<Shape> outline_boolean(std::span<const Shape> subject, std::span<const Shape> clip, OutlineRule rule) {
  if (!shapes_finite(subject) || !shapes_finite(clip)) return {};
  if (clip.empty() && rule != OutlineRule::Intersection) return copy_of(subject);
  if (subject.empty() && rule == OutlineRule::Union) return copy_of(clip);
  return overlay(subject, clip, rule);
}

std::vector<Shape> outline_union(std::span<const std::vector<Shape>> lists) {
  std::vector<Shape> all;
  for (const auto& shapes : lists) all.insert(all.end(), shapes.begin(), shapes.end());
  if (!shapes_finite(all)) return {};
  return overlay(all, {}, OutlineRule::Union);
}

std::vector<Shape> outline_offset(std::span<const Shape> shapes, double distance) {
  return offset(shapes, distance, clipper::jtMiter);
}

std::vector<Shape> outline_offset_round(std::span<const Shape> shapes, double distance) {
  return offset(shapes, distance, clipper::jtRound);
}

/// A corner of a shape's ring and how far `outline_offset` may carry the points that it makes there, for each unit
/// of the distance: the miter of the corner, or the longest allowed.
struct CornerReach {
  Vec2 corner;
  double reach = 1;
};

/// The corners of all rings; none when a side is too short to have a direction, so that a corner might turn any way.
std::optional<std::vector<CornerReach>> corner_reaches(const Shape& shape) {
  const double longest_miter = 1 / std::sin(kSharpestMiter / 2);
  std::vector<CornerReach> corners;
  for (const Ring& ring : shape) {
    std::vector<std::pair<Vec2, Vec2>> sides;  // Start and direction.
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Vec2 side = ring[(i + 1) % ring.size()] - ring[i];
      if (side == Vec2{}) continue;
      const auto direction = vec2_normalize_checked(side);
      if (!direction) return std::nullopt;
      sides.emplace_back(ring[i], *direction);
    }
    for (std::size_t i = 0; i < sides.size(); ++i) {
      const auto& [corner, out] = sides[(i + 1) % sides.size()];
      const double r = 1 + dot(sides[i].second, out);
      corners.push_back({corner, r * longest_miter * longest_miter > 2 ? std::sqrt(2 / r) : longest_miter});
    }
  }
  return corners;
}

bool outline_survives_shrinking(const Shape& shape, double distance) {
  const std::vector<Shape> whole{shape};
  const auto bounds = outline_bounds(whole);
  const auto corners = corner_reaches(shape);
  if (bounds && corners && shapes_finite(whole) && distance > kMinOffset && distance < kInfinity) {
    // Shrinking moves each side by `distance` and makes the points of each corner within its reach of the corner, so
    // a point inside the shape beyond both from every side and corner winds around the shrunk rings as it does
    // around the shape's, and stays. A few such points are looked for just inside the outer ring, spread along it.
    const double rounding = 1e-6 * qm::distance(bounds->min, bounds->max);
    const auto stays = [&](Vec2 point) {
      if (!outline_contains(whole, point) || !(outline_distance(whole, point) > 1.01 * distance + rounding))
        return false;
      return std::ranges::all_of(*corners, [&](const CornerReach& c) {
        return qm::distance(point, c.corner) > 1.01 * c.reach * distance + rounding;
      });
    };
    const Ring& outer = shape.front();
    const double turn = polygon_area_2d(outer) > 0 ? 1 : -1;
    constexpr std::size_t kTries = 64;
    const std::size_t step = std::max<std::size_t>(1, outer.size() / kTries);
    for (std::size_t i = 0; i < outer.size(); i += step) {
      const Vec2 a = outer[i], b = outer[(i + 1) % outer.size()];
      const auto along = vec2_normalize_checked(b - a);
      if (!along) continue;
      const Vec2 inward{-along->y * turn, along->x * turn};
      for (const double depth : {1.05, 1.3, 1.6, 2.0, 3.0, 5.0})
        if (stays((a + b) / 2 + inward * (depth * distance))) return true;
    }
  }
  return !outline_offset(whole, -distance).empty();
}

std::vector<Shape> outline_round_corners(std::span<const Shape> shapes, double radius) {
  std::vector<Shape> rounded = copy_of(shapes);
  for (const double distance : {radius, -radius, -radius, radius}) rounded = outline_offset_round(rounded, distance);
  return rounded;
}

std::vector<Shape> stroke_polyline(std::span<const Vec2> points, double width) {
  return stroke(points, width, clipper::jtMiter, clipper::etOpenButt);
}

std::vector<Shape> stroke_polyline_round(std::span<const Vec2> points, double width) {
  return stroke(points, width, clipper::jtRound, clipper::etOpenRound);
}

}  // namespace qm
