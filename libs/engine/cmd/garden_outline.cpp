/*
 * Finds the plan outline that a garden command works on, as a list of 2D points in world inches.
 * An explicit `outline` argument is converted from the active context; otherwise the plot
 * boundary, the zones and the model bounds are tried in turn, each only when the one before gives
 * nothing. The boundary's edges are flattened to plan segments and chained end to end, with
 * EndIndex finding the next segment without searching them all. Zones and bounds give only an
 * axis-aligned rectangle. Everything here reads the model and changes nothing.
 */
#include "engine/cmd/garden_outline.h"

#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "engine/cmd/sun_hours/sun_hours_result.h"
#include "engine/edit_context.h"
#include "engine/session.h"
#include "geom/aabb.h"
#include "model/core/attributes.h"
#include "model/core/walk.h"
#include "model/garden/garden_project.h"
#include "model/garden/zones.h"

namespace qm {
namespace {

/// The ends of the segments, filed by the cell of the join tolerance that each lies in.
class EndIndex {
 public:
  // Files both ends of each segment, since a segment may be drawn in either direction. The
  // segments themselves are not kept, so first_near must be given the same span again for its
  // indices to hold.
  explicit EndIndex(std::span<const std::array<Vec2, 2>> segments) {
    for (std::size_t i = 0; i < segments.size(); ++i)
      for (int end = 0; end < 2; ++end) cells_[cell_of(segments[i][end])].push_back({i, end});
  }

  struct End {
    std::size_t segment;
    int end;
  };

  /// The end of the lowest-numbered segment not yet taken that lies within the tolerance of `point`.
  std::optional<End> first_near(Vec2 point, std::span<const std::array<Vec2, 2>> segments,
                                const std::vector<bool>& taken) const {
    std::optional<End> best;
    const Cell centre = cell_of(point);
    // Cells are as wide as the join tolerance, so an end within reach lies in the point's own cell
    // or one of its eight neighbours. Ends at 0.0009 and 0.0011 fall in cells 0 and 1 though only
    // 0.0002 apart, which is why one cell is not enough.
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        const auto found = cells_.find({centre.x + dx, centre.y + dy});
        if (found == cells_.end()) continue;
        for (const End& end : found->second) {
          // The lowest segment number wins whatever the order in which cells are visited, which
          // keeps the ring the same from run to run. When both ends of one segment are near, the
          // first one found stays.
          if (taken[end.segment] || (best && best->segment <= end.segment)) continue;
          const Vec2 at = segments[end.segment][end.end];
          if (std::hypot(at.x - point.x, at.y - point.y) <= kOutlineJoinTolerance) best = end;
        }
      }
    }
    return best;
  }

 private:
  struct Cell {
    std::int64_t x = 0, y = 0;
    bool operator==(const Cell&) const = default;
  };
  struct CellHash {
    std::size_t operator()(const Cell& cell) const {
      // The unsigned constant makes the product unsigned, so negative cells wrap without signed
      // overflow. Collisions cost only time, as the map still compares cells for equality.
      return std::hash<std::int64_t>{}(cell.x * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(cell.y));
    }
  };

  static std::int64_t cell_coordinate(double value) {
    // The tests below are negated so that NaN, which fails every comparison, is caught by the
    // first one instead of reaching the integer cast, which is undefined for such values. The end
    // cells sit at half the integer range, leaving room for the step of one that first_near takes
    // to either side.
    const double cell = std::floor(value / kOutlineJoinTolerance);
    // Far-off or broken points share the end cells; they are still compared by distance.
    if (!(cell > -0x1p62)) return std::numeric_limits<std::int64_t>::min() / 2;
    if (!(cell < 0x1p62)) return std::numeric_limits<std::int64_t>::max() / 2;
    return static_cast<std::int64_t>(cell);
  }
  static Cell cell_of(Vec2 point) { return {cell_coordinate(point.x), cell_coordinate(point.y)}; }

  std::unordered_map<Cell, std::vector<End>, CellHash> cells_;
};

bool near(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y) <= kOutlineJoinTolerance; }

// Gives the corners counterclockwise from the lowest x and y. NaN is skipped for each coordinate
// on its own. Without points the corners would stay infinite, so callers pass at least one.
std::vector<Vec2> extent_rectangle(std::span<const Vec2> points) {
  double min_x = kInfinity, min_y = kInfinity, max_x = -kInfinity, max_y = -kInfinity;
  for (const Vec2 point : points) {
    if (!std::isnan(point.x)) min_x = std::min(min_x, point.x), max_x = std::max(max_x, point.x);
    if (!std::isnan(point.y)) min_y = std::min(min_y, point.y), max_y = std::max(max_y, point.y);
  }
  return {{min_x, min_y}, {max_x, min_y}, {max_x, max_y}, {min_x, max_y}};
}

std::optional<std::vector<Vec2>> plot_boundary_ring(const Model& model) {
  const auto boundary = find_plot_boundary(model);
  if (!boundary) return std::nullopt;
  // A boundary that does not close gives none, just like a missing one, and garden_outline then
  // goes on to the zones.
  return chain_plan_ring(plot_boundary_segments(model, *boundary));
}

std::vector<Vec2> zone_points(const Model& model) {
  std::vector<Vec2> points;
  for (const auto& [id, instance] : model.root.instances) {
    if (const std::optional<ZoneEntry> zone = zone_entry(model, instance))
      points.insert(points.end(), zone->outline.begin(), zone->outline.end());
  }
  return points;
}

/// The visible model's extent, less the root instances that `leave_out` picks.
Aabb bounds_without(const Model& model, const InstanceTest& leave_out) {
  // The test is run once on the root instances and the walk then compares addresses. A nested
  // instance is thus never left out on its own account, even if `leave_out` would pick it.
  std::unordered_set<const ComponentInstance*> left_out;
  for (const auto& [id, instance] : model.root.instances)
    if (leave_out(instance)) left_out.insert(&instance);
  return model_bounds(model, TreeScope{},
                      {.visibility = Visibility::VisibleOnly,
                       .skip = [&](const ComponentInstance& instance) { return left_out.contains(&instance); }});
}

/// Where the garden lies in a model without a boundary or zones: on its terrains, when it shows any, so that a crown or
/// a hedge reaching past the ground does not widen it; else the whole model, but for the last sun-hours map, which the
/// next one replaces.
Aabb garden_bounds(const Model& model) {
  const Aabb ground =
      bounds_without(model, [&](const ComponentInstance& instance) { return !is_terrain(model, instance); });
  if (!ground.empty()) return ground;
  return bounds_without(model, [&](const ComponentInstance& instance) {
    return lookup_attribute(model.attributes, instance.definition, kSunHoursDictionary, "days") != nullptr;
  });
}

}  // namespace

std::vector<std::array<Vec2, 2>> plot_boundary_segments(const Model& model, InstanceId boundary) {
  std::vector<std::array<Vec2, 2>> segments;
  walk_entities(model, SubtreeScope{{boundary}}, {}, [&](const Visit& visit) {
    for (const auto& [id, edge] : visit.entities->edges) {
      // Vertices are brought into world space before the height is dropped, so a tilted or nested
      // group is projected as it stands in the model.
      const Vec3 a = mat4_transform_point(visit.transform, visit.entities->vertices.at(edge.v[0]).position);
      const Vec3 b = mat4_transform_point(visit.transform, visit.entities->vertices.at(edge.v[1]).position);
      segments.push_back({Vec2{a.x, a.y}, Vec2{b.x, b.y}});
    }
  });
  return segments;
}

// Take a square with segments (0,0)-(10,0), (10,10)-(10,0), (10,10)-(0,10) and (0,10)-(0,0). The
// ring starts with the first two points; the second segment matches by its end 1, so its other end
// (10,10) is added, then (0,10). The last segment leads back to (0,0), and the four points are
// returned without repeating the first.
std::optional<std::vector<Vec2>> chain_plan_ring(std::span<const std::array<Vec2, 2>> segments) {
  if (segments.empty()) return std::nullopt;
  const EndIndex ends(segments);
  std::vector<bool> taken(segments.size(), false);
  // Without this the first segment's own end would be found as its continuation.
  taken[0] = true;
  std::vector<Vec2> ring{segments[0][0], segments[0][1]};
  while (ring.size() < kMaxOutlineRingPoints) {
    const auto next = ends.first_near(ring.back(), segments, taken);
    // The chain stops at a loose end. There is no going back to try another branch, so a wrong
    // turn at a fork also gives none.
    if (!next) return std::nullopt;
    taken[next->segment] = true;
    const Vec2 point = segments[next->segment][1 - next->end];
    if (near(point, ring.front())) {
      // Two segments over the same pair of points come back to the start with only two points in
      // the ring, which encloses no area.
      if (ring.size() < 3) return std::nullopt;
      return ring;
    }
    ring.push_back(point);
  }
  return std::nullopt;
}

EngineResult<std::vector<Vec2>> garden_outline(std::string_view command, const Session& session, const Args& args) {
  // An explicit null counts as not given and falls through to the model.
  if (const Json* given = args.find("outline"); given && !given->is_null()) {
    const std::vector<Vec3> points = QM_TRY(args.points("outline"));
    if (points.size() < 3) return invalid_params(command, "`outline` needs at least three points");
    std::vector<Vec2> outline;
    for (const Vec3& point : points) {
      const Vec3 world = context_to_world(session, point);
      outline.push_back({world.x, world.y});
    }
    return outline;
  }
  const Model& model = session.model;
  if (auto ring = plot_boundary_ring(model)) return std::move(*ring);
  if (const std::vector<Vec2> zones = zone_points(model); !zones.empty()) return extent_rectangle(zones);

  const Aabb bounds = garden_bounds(model);
  if (bounds.empty() || !std::isfinite(bounds.min.x) || !std::isfinite(bounds.min.y) || !std::isfinite(bounds.max.x) ||
      !std::isfinite(bounds.max.y))
    return invalid_params(command, "the model is empty: there is no garden to measure");
  // Two opposite corners are enough, as extent_rectangle fills in the other two.
  const Vec2 corners[] = {{bounds.min.x, bounds.min.y}, {bounds.max.x, bounds.max.y}};
  return extent_rectangle(corners);
}

}  // namespace qm
