#include "infer/curves.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <unordered_set>

#include "geom/arc.h"
#include "geom/plane.h"
#include "model/core/entities.h"
#include "model/core/tolerances.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

constexpr std::size_t kMaxCentres = 10'000;
constexpr std::size_t kMaxChains = 10'000;
constexpr std::size_t kMaxPolylinePoints = 100'000;

constexpr std::size_t kFewestArcSegments = 3;
constexpr std::size_t kFewestCircleSegments = 6;

// Radians.
constexpr double kSlightestTurn = 0.0001;
constexpr double kTurnTolerance = 0.001;
constexpr double kSharpestArcTurn = kPi / 4 + kTurnTolerance;

/// How far two lengths of about `size` may differ and still count as equal.
double slack(double size) { return std::max(0.001 * size, kTolerance); }

/// The change of direction from one segment to the next.
struct Turn {
  double angle = 0;
  Vec3 axis;

  bool matches(const Turn& other) const {
    return dot(axis, other.axis) > kParallelNormalCosine && std::abs(angle - other.angle) <= kTurnTolerance;
  }
};

/// The segments of a polyline, counted round and round.
class Segments {
 public:
  Segments(std::span<const Vec3> points, std::size_t count) : points_(points), count_(count) {}

  std::size_t count() const { return count_; }
  const Vec3& point(std::size_t i) const { return points_[i % points_.size()]; }
  bool has_direction(std::size_t i) const { return vec3_normalize_checked(vector(i)).has_value(); }

  bool equally_long(std::size_t i, std::size_t j) const {
    const double a = length(vector(i));
    const double b = length(vector(j));
    return std::abs(a - b) <= slack(std::max(a, b));
  }

  /// From segment `i` to the next; none when they run straight on or back.
  std::optional<Turn> turn_after(std::size_t i) const {
    const auto from = vec3_normalize_checked(vector(i));
    const auto to = vec3_normalize_checked(vector(i + 1));
    if (!from || !to) return std::nullopt;
    const Vec3 normal = cross(*from, *to);
    const auto axis = vec3_normalize_checked(normal);
    const double angle = std::atan2(length(normal), dot(*from, *to));
    return axis && angle > kSlightestTurn ? std::optional(Turn{angle, *axis}) : std::nullopt;
  }

  bool turn_alike(std::size_t i, std::size_t j) const {
    const auto a = turn_after(i);
    const auto b = turn_after(j);
    return a && b && a->matches(*b);
  }

 private:
  Vec3 vector(std::size_t i) const { return point(i % count_ + 1) - point(i % count_); }

  std::span<const Vec3> points_;
  std::size_t count_;
};

bool is_regular_loop(const Segments& loop) {
  for (std::size_t i = 0; i < loop.count(); ++i) {
    if (!loop.equally_long(i, 0) || !loop.turn_alike(i, 0)) return false;
  }
  return true;
}

/// The first segment that does not carry on an arc from the one before, so that no run is cut at the loop's seam.
std::size_t first_break(const Segments& loop) {
  for (std::size_t i = 0; i < loop.count(); ++i) {
    const std::size_t before = i + loop.count() - 1;
    if (!loop.equally_long(before, i) || !loop.turn_alike(before, i)) return i;
  }
  return 0;
}

/// How many segments from `first` on, `limit` at most, are equally long and turn alike and gently.
std::size_t run_length(const Segments& segments, std::size_t first, std::size_t limit) {
  std::optional<Turn> reference;
  std::size_t count = 1;
  for (; count < limit && segments.equally_long(first + count, first); ++count) {
    const auto turn = segments.turn_after(first + count - 1);
    if (!turn || turn->angle > kSharpestArcTurn || (reference && !turn->matches(*reference))) break;
    if (!reference) reference = turn;
  }
  return count;
}

std::vector<Vec3> run_centres(const Segments& segments, std::size_t start) {
  std::vector<Vec3> centres;
  const std::size_t end = start + segments.count();
  for (std::size_t first = start; first < end && centres.size() < kMaxCentres;) {
    const std::size_t count = run_length(segments, first, end - first);
    if (count >= kFewestArcSegments) {
      std::vector<Vec3> run;
      for (std::size_t i = first; i <= first + count; ++i) run.push_back(segments.point(i));
      if (const auto centre = circle_centre_fit(run)) centres.push_back(*centre);
    }
    first += count;
  }
  return centres;
}

/// Centres in the order of their arrival, without those that coincide with an earlier one.
class CentreList {
 public:
  bool full() const { return centres_.size() == kMaxCentres; }
  std::vector<Vec3> take() { return std::move(centres_); }

  void offer(std::span<const Vec3> centres) {
    for (const Vec3& centre : centres) {
      if (full() || !is_finite(centre) || holds(centre)) continue;
      centres_.push_back(centre);
      by_height_.emplace(dot(centre, kOblique), centre);
    }
  }

 private:
  /// No longer than a unit vector, and along no direction in which people lay out rows of circles.
  static constexpr Vec3 kOblique{0.7317, 0.5263, 0.4319};

  bool holds(const Vec3& centre) const {
    const double height = dot(centre, kOblique);
    return std::any_of(by_height_.lower_bound(height - kLooseTolerance),
                       by_height_.upper_bound(height + kLooseTolerance),
                       [&](const auto& entry) { return distance(entry.second, centre) <= kTolerance; });
  }

  std::vector<Vec3> centres_;
  std::multimap<double, Vec3> by_height_;
};

/// Follows edges through the vertices at which exactly two meet, each edge once.
class ChainWalker {
 public:
  explicit ChainWalker(const Entities& entities) : entities_(entities) {}

  struct Chain {
    std::vector<Vec3> points;
    PolylineEnds ends = PolylineEnds::Open;
  };

  /// None when the edge is alone or belongs to a chain that was given before.
  std::optional<Chain> chain_through(EdgeId id, const Edge& edge) {
    if (!passes(edge.v[0]) && !passes(edge.v[1])) return std::nullopt;
    if (!visited_.insert(id).second) return std::nullopt;
    Chain chain{{position(edge.v[0]), position(edge.v[1])}};
    if (walk(edge.v[1], id, edge.v[0], chain.points)) {
      chain.points.pop_back();
      chain.ends = PolylineEnds::Closed;
    } else {
      std::ranges::reverse(chain.points);
      walk(edge.v[0], id, edge.v[1], chain.points);
      std::ranges::reverse(chain.points);
    }
    return chain;
  }

 private:
  bool passes(VertexId vertex) const { return entities_.vertices.at(vertex).edges.size() == 2; }
  const Vec3& position(VertexId vertex) const { return entities_.vertices.at(vertex).position; }

  /// Appends the vertices beyond `at`, going away from `edge`. True when the walk closes on `stop`.
  bool walk(VertexId at, EdgeId edge, VertexId stop, std::vector<Vec3>& points) {
    for (std::size_t steps = 0; steps < kMaxPolylinePoints && passes(at); ++steps) {
      if (at == stop) return true;
      const auto& edges = entities_.vertices.at(at).edges;
      edge = edges[edges[0] == edge ? 1 : 0];
      if (!visited_.insert(edge).second) break;
      at = entities_.edges.at(edge).other_end(at);
      points.push_back(position(at));
    }
    return false;
  }

  const Entities& entities_;
  std::unordered_set<EdgeId> visited_;
};

void offer_chain_centres(const Entities& entities, CentreList& centres) {
  ChainWalker walker(entities);
  std::size_t chains = 0;
  for (const auto& [id, edge] : entities.edges) {
    const auto chain = walker.chain_through(id, edge);
    if (!chain) continue;
    centres.offer(arc_centres_in_polyline(chain->points, chain->ends));
    if (++chains == kMaxChains) return;
  }
}

}  // namespace

void append_loop_centres(const Entities& entities, const Face& face, std::vector<Vec3>& centres) {
  for_each_loop(face, [&](const Loop& loop) {
    // A triangle holds no arc, and meshes are full of them.
    if (loop.size() <= kFewestArcSegments) return;
    const std::vector<Vec3> found = arc_centres_in_polyline(loop_points(entities, loop), PolylineEnds::Closed);
    centres.insert(centres.end(), found.begin(), found.end());
  });
}

std::vector<Vec3> curve_centres(const Entities& entities) {
  std::vector<Vec3> loop_centres;
  for (const auto& [id, face] : entities.faces) append_loop_centres(entities, face, loop_centres);
  return curve_centres(entities, loop_centres);
}

std::vector<Vec3> curve_centres(const Entities& entities, std::span<const Vec3> loop_centres) {
  CentreList centres;
  for (const auto& [id, curve] : entities.curves) {
    if (const ArcData* arc = curve.arc()) centres.offer({&arc->center, 1});
  }
  offer_chain_centres(entities, centres);
  centres.offer(loop_centres);
  return centres.take();
}

std::vector<Vec3> arc_centres_in_polyline(std::span<const Vec3> points, PolylineEnds ends) {
  if (points.size() <= kFewestArcSegments || points.size() > kMaxPolylinePoints) return {};
  if (ends == PolylineEnds::Open) return run_centres(Segments(points, points.size() - 1), 0);

  const Segments loop(points, points.size());
  if (!loop.has_direction(0) || !loop.has_direction(1)) return {};
  if (loop.count() < kFewestCircleSegments || !is_regular_loop(loop)) return run_centres(loop, first_break(loop));
  const auto centre = circle_centre_fit(points);
  return centre ? std::vector{*centre} : std::vector<Vec3>{};
}

std::optional<Vec3> circle_centre_fit(std::span<const Vec3> points) {
  const std::size_t count = points.size();
  if (count < 3) return std::nullopt;
  const bool open = distance(points.front(), points.back()) > kTolerance;
  const auto centre = open ? circumcentre(points[0], points[count / 2], points.back())
                           : circumcentre(points[0], points[count / 3], points[2 * count / 3]);
  if (!centre) return std::nullopt;
  const double radius = distance(*centre, points[0]);
  const auto on_circle = [&](const Vec3& point) {
    return std::abs(distance(point, *centre) - radius) <= slack(radius);
  };
  return radius > kTolerance && std::ranges::all_of(points, on_circle) ? centre : std::nullopt;
}

}  // namespace qm
