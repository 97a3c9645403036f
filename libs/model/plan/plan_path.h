#pragma once

#include <span>
#include <vector>

#include "geom/vec.h"
#include "model/core/model_error.h"

// A plan polyline measured along its length, which paths, steps, walls and edging are laid out on. A station is a
// plan distance along it from its first point, in inches.

namespace qm {

inline constexpr std::size_t kMaxPathPoints = 10'000;
inline constexpr std::size_t kMaxPathStations = 100'000;

struct PlanPath {
  /// At least two, consecutive ones more than 0.001 apart.
  std::vector<Vec2> points;
  /// One for each point: 0, then the running plan length.
  std::vector<double> stations;
  bool operator==(const PlanPath&) const = default;
};

/// The points without repeats, with their stations.
ModelResult<PlanPath> plan_polyline(std::span<const Vec2> points);

/// The ring as a path that ends where it starts.
ModelResult<PlanPath> closed_plan_path(std::span<const Vec2> ring);

/// The point at a station, held to the path's ends.
Vec2 path_point_at(const PlanPath& path, double station);

/// The direction to offset the path to its left at a station: the left normal on a run, the mitre at a corner (its
/// length 1 / cos of half the turn, at most 4). A path whose ends meet is mitred there too.
Vec2 path_miter_at(const PlanPath& path, double station);

/// The stations from `from` to `to` at which a builder samples the path: its corners and the extra stations as they
/// are, and no gap wider than `spacing`. Fails past `kMaxPathStations`.
ModelResult<std::vector<double>> path_stations(const PlanPath& path, double from, double to,
                                               std::span<const double> extra, double spacing);

/// The counter-clockwise plan outline of the band between two offsets of the path to its left (negative to its
/// right): the points moved by `near` in path order, then by `far` back.
std::vector<Vec2> ribbon_outline(const PlanPath& path, double near, double far);

}  // namespace qm
