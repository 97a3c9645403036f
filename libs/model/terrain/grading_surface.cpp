/*
 * Answers what height a pad's design surface has at a plan point, and what height the ground
 * should take on or around a set of pads. Pads are first checked and their outlines cleaned, after
 * which the height functions work without reporting errors. Each kind of surface has its own rule,
 * chosen by a visit on the variant, and a pad with no surface yields no height, which leaves the
 * ground as it is.
 */
#include "model/terrain/grading_surface.h"

#include <algorithm>
#include <cmath>

#include "base/overloaded.h"
#include "geom/polygon.h"
#include "model/core/tolerances.h"
#include "model/terrain/draped_area.h"

namespace qm {
namespace {

constexpr double kMaxHeight = 1e9;
constexpr double kMinBatter = 1e-6;

/// The parameter of the point of segment ab nearest p, in 0..1; 0 for a segment of no length.
double nearest_on_segment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const double len2 = dot(ab, ab);
  // Written as a negation so that a length that is not a number also gives 0 instead of a bad
  // division.
  if (!(len2 > 0)) return 0;
  return std::clamp(dot(p - a, ab) / len2, 0.0, 1.0);
}

// Works in two steps: the nearest point of the path gives a station, and the heights are
// interpolated at that station. With stations 0, 10, 20 and heights 0, 1, 3, a point beside
// station 15 gets 1 + 0.5 * 2 = 2.
double profile_height(const PathProfile& profile, Vec2 p) {
  const PlanPath& path = profile.path;
  double station = 0;
  double best = kInfinity;
  for (std::size_t k = 0; k < path.stations.size() && k + 1 < path.points.size(); ++k) {
    const Vec2 a = path.points[k];
    const Vec2 b = path.points[k + 1];
    const double t = nearest_on_segment(p, a, b);
    const double d = distance(p, a + (b - a) * t);
    // The strict comparison gives a point equally near two segments to the earlier one.
    if (d < best) {
      best = d;
      station = path.stations[k] + distance(a, b) * t;
    }
  }
  const std::vector<double>& h = profile.heights;
  const std::size_t m = std::min(h.size(), path.stations.size());
  if (m == 0) return 0;
  const auto u = static_cast<std::size_t>(std::ranges::count_if(path.stations.begin(),
                                                                path.stations.begin() + static_cast<std::ptrdiff_t>(m),
                                                                [&](double s) { return s <= station; }));
  // The index names the upper end of the interval and is kept at 1 or more, so that i - 1 is
  // valid. At the last station it stays on the last interval instead of running past it.
  const std::size_t i = u == 0 ? 1 : std::min(u, std::max<std::size_t>(m - 1, 1));
  if (i >= h.size() || i >= path.stations.size()) return h[i - 1];
  const double a = path.stations[i - 1];
  const double b = path.stations[i];
  if (!(b - a > 0)) return h[i - 1];
  return h[i - 1] + std::clamp((station - a) / (b - a), 0.0, 1.0) * (h[i] - h[i - 1]);
}

double basin_depth(const std::vector<std::pair<double, double>>& depths, double d) {
  if (depths.empty()) return 0;
  if (depths.size() == 1) return depths.front().second;
  const auto u =
      static_cast<std::size_t>(std::ranges::count_if(depths, [&](const auto& pair) { return pair.first <= d; }));
  // Pairs must be in rising order of distance for the count to find the interval. From (0, 0) and
  // (10, 5), distance 4 gives depth 2. The last slope runs on beyond the table, so distance 20
  // gives 10, and it is the floor in basin_height that ends the descent.
  const std::size_t i = u == 0 ? 1 : std::min(u, depths.size() - 1);
  const auto [d0, z0] = depths[i - 1];
  const auto [d1, z1] = depths[i];
  if (!(d1 - d0 > 0)) return z0;
  return z0 + (d - d0) / (d1 - d0) * (z1 - z0);
}

double basin_height(const BasinSurface& basin, Vec2 p) {
  const bool inside = basin.ring.size() >= 3 && ring_contains(basin.ring, p);
  // Outside the ring the distance counts as 0, so the bank starts from the table's value at the
  // edge.
  const double d = inside ? ring_distance(basin.ring, p) : 0;
  const double floor = basin.z0 + basin.gx * (p.x - basin.x0) + basin.gy * (p.y - basin.y0);
  const double bank = basin.rim - basin_depth(basin.depths, d);
  if (std::isnan(floor)) return std::min(basin.rim, bank);
  // The higher of bank and floor holds, but never above the rim. With rim 10 and floor 7, a depth
  // of 2 gives 8 and a depth of 4 gives 7.
  return std::min(basin.rim, std::max(bank, floor));
}

bool finite_and_within(double value) { return std::isfinite(value) && std::abs(value) <= kMaxHeight; }

}  // namespace

std::optional<double> grade_surface_height(const GradeSurface& surface, Vec2 p) {
  return std::visit(Overloaded{
                        [&](const PlaneSurface& s) -> std::optional<double> {
                          return s.z0 + s.gx * (p.x - s.x0) + s.gy * (p.y - s.y0);
                        },
                        [&](const PathProfile& s) -> std::optional<double> { return profile_height(s, p); },
                        [](const NoSurface&) -> std::optional<double> { return std::nullopt; },
                        [&](const BasinSurface& s) -> std::optional<double> { return basin_height(s, p); },
                    },
                    surface);
}

ModelResult<GradingPad> checked_grading_pad(std::span<const Vec2> outline, GradeSurface surface) {
  // The ring is always made counter-clockwise, whichever way the outline was drawn.
  PlanRing ring = QM_TRY(plan_outline(outline, true));
  QM_TRY(std::visit(
      Overloaded{
          [](const PlaneSurface& s) -> ModelResult<> {
            if (!std::isfinite(s.x0) || !std::isfinite(s.y0) || !std::isfinite(s.gx) || !std::isfinite(s.gy) ||
                !finite_and_within(s.z0)) {
              return fail(ModelError::non_finite());
            }
            return {};
          },
          [](const PathProfile& s) -> ModelResult<> {
            // There must be one height for each point of the path, as heights and points are
            // matched by index.
            if (s.heights.size() != s.path.points.size() || !std::ranges::all_of(s.heights, finite_and_within)) {
              return fail(ModelError::invalid_model("profile heights"));
            }
            return {};
          },
          [](const NoSurface&) -> ModelResult<> { return {}; },
          [](const BasinSurface& s) -> ModelResult<> {
            const bool numbers = std::isfinite(s.rim) && std::isfinite(s.z0) && std::isfinite(s.x0) &&
                                 std::isfinite(s.y0) && std::isfinite(s.gx) && std::isfinite(s.gy);
            // An empty table passes; its depth is 0 everywhere, so the basin then lies level at
            // its rim.
            const bool table = s.depths.size() <= kMaxBasinDepths && std::ranges::all_of(s.depths, [](const auto& d) {
                                 return std::isfinite(d.first) && d.first >= 0 && std::isfinite(d.second);
                               });
            if (!numbers || !table) return fail(ModelError::invalid_model("basin profile"));
            return {};
          },
      },
      surface));
  return GradingPad{std::move(ring), std::move(surface)};
}

std::pair<double, double> pad_target(std::span<const GradingPad> pads, double batter, Vec2 p, double z) {
  if (pads.empty()) return {z, kInfinity};
  // Every pad is asked whether it holds the point before any edge distance is measured, so a slope
  // never cuts into a pad. Where pads overlap, the first in the list decides.
  for (const GradingPad& pad : pads) {
    const bool holds = pad.outline.size() >= 3 && ring_contains(pad.outline, p);
    if (holds || plan_distance_to_polygon(pad.outline, p) <= kTolerance) {
      return {grade_surface_height(pad.surface, p).value_or(z), 0};
    }
  }
  const GradingPad* nearest = nullptr;
  double best = kInfinity;
  Vec2 edge{};
  for (const GradingPad& pad : pads) {
    const PlanRing& ring = pad.outline;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Vec2 a = ring[i];
      const Vec2 b = ring[(i + 1) % ring.size()];
      const Vec2 q = a + (b - a) * nearest_on_segment(p, a, b);
      if (const double d = distance(p, q); d < best) {
        best = d;
        edge = q;
        nearest = &pad;
      }
    }
  }
  if (!nearest) return {z, best};
  const std::optional<double> h = grade_surface_height(nearest->surface, edge);
  // The nearest pad alone decides: if it has no surface the ground stays, even with a surfaced pad
  // a little further off.
  if (!h) return {z, best};
  // The ground may differ from the edge height by the distance over the batter. With edge height
  // 10, distance 4 and batter 2 it is held between 8 and 12: 15 becomes 12, 5 becomes 8, and 9
  // stays.
  const double slope = best / std::max(batter, kMinBatter);
  if (z < *h - slope) return {*h - slope, best};
  return {std::min(z, *h + slope), best};
}

}  // namespace qm
