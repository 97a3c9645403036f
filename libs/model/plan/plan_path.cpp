/*
 * Builds plan polylines with running lengths and answers questions about places along them.
 * plan_polyline checks and cleans the points, and the other functions rely on what it ensures: at
 * least two points and ascending stations. Lookups find the segment under a station, then derive a
 * point or an offset direction from it. ribbon_outline combines the offset directions at all
 * corners into a closed band.
 */
#include "model/plan/plan_path.h"

#include <algorithm>
#include <cmath>

#include "geom/polygon.h"
#include "model/core/tolerances.h"

namespace qm {
namespace {

constexpr double kMaxMagnitude = 1e9;
// Half of the 0.001 that separates neighbouring points, so the ranges around two corners do not
// overlap.
constexpr double kOnStation = 0.0005;
constexpr double kMaxMitre = 4;
constexpr std::size_t kMaxPiecesPerInterval = 10'000;

/// The segment a station lies on: the last whose start is at or below it, held to the last segment.
std::size_t segment_at(const PlanPath& path, double station) {
  // With stations 0, 10, 25, station 10 gives segment 1, and 30 is held to segment 1 as well. NaN
  // compares false with everything and would land at the end, so it is sent to segment 0.
  const auto above = std::upper_bound(path.stations.begin(), path.stations.end(), station);
  std::size_t k = above == path.stations.begin() ? 0 : static_cast<std::size_t>(above - path.stations.begin()) - 1;
  if (std::isnan(station)) k = 0;
  return std::min(k, path.points.size() - 2);
}

// Points that coincide have no direction, so +x stands in. The negated comparison also catches a
// NaN length.
Vec2 direction_of(Vec2 a, Vec2 b) {
  const double len = distance(a, b);
  if (!(len > 1e-12) || !std::isfinite(len)) return {1, 0};
  return (b - a) * (1 / len);
}

bool is_closed(const PlanPath& path) {
  return path.points.size() >= 3 && distance(path.points.back(), path.points.front()) <= kTolerance;
}

// Takes the unit directions before and after a corner and divides the sum of their left normals by
// 1 + cos of the turn. A left turn from (1, 0) to (0, 1) gives (-1, 1), length 1.414. When the
// path doubles back the divisor nears zero, so the normal of the first direction is used instead.
Vec2 mitre(Vec2 a, Vec2 b) {
  const double k = 1 + dot(a, b);
  Vec2 v = k > 1e-9 ? Vec2{-(a.y + b.y), a.x + b.x} * (1 / k) : Vec2{-a.y, a.x};
  if (const double len = length(v); len > kMaxMitre) v = v * (kMaxMitre / len);
  return v;
}

}  // namespace

ModelResult<PlanPath> closed_plan_path(std::span<const Vec2> ring) {
  std::vector<Vec2> closed(ring.begin(), ring.end());
  // If the ring already repeats its first point, plan_polyline drops this extra copy. The copy
  // counts towards kMaxPathPoints.
  if (!closed.empty()) closed.push_back(closed.front());
  return plan_polyline(closed);
}

ModelResult<PlanPath> plan_polyline(std::span<const Vec2> points) {
  if (points.size() > kMaxPathPoints) return fail(ModelError::limit_exceeded("polyline points"));
  for (const Vec2 p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return fail(ModelError::non_finite());
  }
  for (const Vec2 p : points) {
    if (std::abs(p.x) > kMaxMagnitude || std::abs(p.y) > kMaxMagnitude) return fail(ModelError::out_of_range());
  }
  PlanPath path;
  for (const Vec2 p : points) {
    // Compares with the last point kept, not the last one read, so a run of tiny steps still
    // advances: 0, 0.0006, 0.0012 keeps 0 and 0.0012.
    if (path.points.empty() || distance(p, path.points.back()) > kTolerance) path.points.push_back(p);
  }
  if (path.points.size() < 2) return fail(ModelError::degenerate("the path needs two distinct points"));
  path.stations.push_back(0);
  for (std::size_t i = 1; i < path.points.size(); ++i) {
    path.stations.push_back(path.stations.back() + distance(path.points[i - 1], path.points[i]));
  }
  return path;
}

Vec2 path_point_at(const PlanPath& path, double station) {
  const std::size_t k = segment_at(path, station);
  const Vec2 direction = direction_of(path.points[k], path.points[k + 1]);
  const double along = std::clamp(station - path.stations[k], 0.0, path.stations[k + 1] - path.stations[k]);
  return path.points[k] + direction * along;
}

Vec2 path_miter_at(const PlanPath& path, double station) {
  const std::vector<Vec2>& p = path.points;
  const std::size_t n = p.size();
  // Corners are looked for first, because a segment alone knows only one of the two directions
  // that meet there.
  const auto on = std::ranges::find_if(path.stations, [&](double s) { return std::abs(s - station) <= kOnStation; });
  if (on != path.stations.end()) {
    const auto k = static_cast<std::size_t>(on - path.stations.begin());
    const Vec2 first = direction_of(p[0], p[1]);
    const Vec2 last = direction_of(p[n - 2], p[n - 1]);
    // Both ends of a closed path get the same mitre, so the offset line closes without a gap.
    if (k == 0) return is_closed(path) ? mitre(last, first) : mitre(first, first);
    if (k == n - 1) return is_closed(path) ? mitre(last, first) : mitre(last, last);
    return mitre(direction_of(p[k - 1], p[k]), direction_of(p[k], p[k + 1]));
  }
  const std::size_t k = segment_at(path, station);
  const Vec2 along = direction_of(p[k], p[k + 1]);
  return mitre(along, along);
}

// Gathers the ends, corners and extra stations, sorts them, merges near repeats and then divides
// the gaps.
ModelResult<std::vector<double>> path_stations(const PlanPath& path, double from, double to,
                                               std::span<const double> extra, double spacing) {
  const double start = std::isnan(from) ? 0 : std::max(from, 0.0);
  const double end = std::min(to, path.stations.back());
  std::vector<double> wanted{start, end};
  for (const double s : path.stations) {
    if (s > start && s < end) wanted.push_back(s);
  }
  for (const double s : extra) {
    if (std::isfinite(s) && s > start && s < end) wanted.push_back(s);
  }
  std::ranges::sort(wanted);
  std::vector<double> kept;
  for (const double s : wanted) {
    if (kept.empty() || std::abs(s - kept.back()) > kTolerance) kept.push_back(s);
  }
  if (std::isfinite(spacing) && spacing > kTolerance) {
    std::vector<double> spaced;
    for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
      const double a = kept[i];
      const double b = kept[i + 1];
      spaced.push_back(a);
      // A gap of 10 with spacing 4 gives ceil(2.5) = 3 equal pieces, not two of 4 and a rest. The
      // clamp also keeps the value in range for the cast below.
      const double pieces = std::clamp(std::ceil((b - a) / spacing), 1.0, double{kMaxPiecesPerInterval});
      const auto count = static_cast<std::size_t>(pieces);
      for (std::size_t j = 1; j < count; ++j) spaced.push_back(a + (b - a) * static_cast<double>(j) / pieces);
      // Checked after each gap, so the list cannot grow far past the limit before it fails.
      if (spaced.size() > kMaxPathStations) return fail(ModelError::limit_exceeded("path stations"));
    }
    spaced.push_back(kept.back());
    kept = std::move(spaced);
  }
  if (kept.size() > kMaxPathStations) return fail(ModelError::limit_exceeded("path stations"));
  return kept;
}

std::vector<Vec2> ribbon_outline(const PlanPath& path, double near, double far) {
  const std::size_t m = std::min(path.points.size(), path.stations.size());
  std::vector<Vec2> outline;
  for (std::size_t i = 0; i < m; ++i) outline.push_back(path.points[i] + path_miter_at(path, path.stations[i]) * near);
  for (std::size_t i = m; i-- > 0;) outline.push_back(path.points[i] + path_miter_at(path, path.stations[i]) * far);
  // The winding depends on which offset is larger, so a clockwise outline is turned round.
  if (outline.size() > 2 && polygon_area_2d(outline) < 0) std::ranges::reverse(outline);
  return outline;
}

}  // namespace qm
