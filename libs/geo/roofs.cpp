/*
 * Fits flat or gable roofs to the surface heights inside a footprint and builds the closed solid
 * under such a roof. `fit_roof` turns grid cells into samples above the ground, fits the whole
 * outline through `fit_part_roof`, then tries straight cuts and fits both sides of each in the
 * same way. Squared residuals, summed over the same samples, decide between the results.
 * `roof_faces` works later from an outline and its chosen shape, and takes its top heights from
 * `roof_height`, so walls and roof meet. Ridge and cut directions both come from `dominant_axis`.
 */
#include "geo/roofs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/overloaded.h"
#include "geo/answer.h"
#include "geom/grid_vote.h"
#include "geom/plan_clip.h"
#include "geom/polygon.h"

namespace qm::geo {
namespace {

constexpr double kQuarterTurn = std::numbers::pi / 2;
constexpr double kAxisTolerance = 0.08726646259971647;  // 5° in radians.
constexpr double kLowestEave = 1.8;
constexpr double kHighestRoof = 60;
// A fitted line that falls 0.25 m per metre is rejected as a gable; one that falls exactly 0.3 m
// is kept.
constexpr double kSteepestFlatFall = -0.3;  // Gable slopes flatter than this are taken as flat.

/// The value at `share` of the way through `sorted`, the index rounded half away from zero.
double at_share(const std::vector<double>& sorted, double share) {
  // `sorted` must not be empty, or the size less one wraps around. With 10 values a share of 0.9
  // gives 8.1 and so index 8; with 2 values a share of 0.5 picks the upper one.
  return sorted[static_cast<std::size_t>(std::round(static_cast<double>(sorted.size() - 1) * share))];
}

double distance_to_segment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a, ap = p - a;
  const double length2 = ab.x * ab.x + ab.y * ab.y;
  // Clamping keeps the nearest point on the segment instead of its endless line. An edge of no
  // length falls back to its start, which avoids dividing by zero.
  const double t = length2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / length2, 0.0, 1.0) : 0.0;
  const Vec2 d = p - (a + ab * t);
  return std::hypot(d.x, d.y);
}

double distance_to_outline(const std::vector<Vec2>& outline, Vec2 p) {
  double best = INFINITY;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    best = std::min(best, distance_to_segment(p, outline[i], outline[(i + 1) % outline.size()]));
  }
  return best;
}

/// The signed distance of a point from the ridge line.
double across_ridge(const GableRoof& roof, Vec2 p) {
  // The cross product is a distance in metres only because `ridge_dir` is a unit vector. It is
  // positive to the left of that direction.
  return (p.y - roof.ridge_point.y) * roof.ridge_dir.x - (p.x - roof.ridge_point.x) * roof.ridge_dir.y;
}

double top_height(const RoofShape& shape) {
  return std::visit(Overloaded{[](const FlatRoof& flat) { return flat.height; },
                               [](const GableRoof& gable) { return gable.ridge_height; }},
                    shape);
}

}  // namespace

double roof_height(const RoofShape& shape, Vec2 point) {
  return std::visit(Overloaded{[](const FlatRoof& flat) { return flat.height; },
                               [&](const GableRoof& gable) {
                                 return gable.ridge_height - std::abs(across_ridge(gable, point)) * gable.slope;
                               }},
                    shape);
}

Vec2 dominant_axis(const std::vector<Vec2>& outline) {
  std::vector<WeightedAngle> edges;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const Vec2 d = outline[(i + 1) % outline.size()] - outline[i];
    const double length = std::hypot(d.x, d.y);
    if (!(length > 1e-6)) continue;
    // Folding by quarter turns lets parallel and perpendicular walls vote together: a rectangle
    // with edges at 10°, 100°, −170° and −80° gives 10° four times. `fmod` keeps the sign of its
    // input, hence the correction for negative angles.
    double angle = std::fmod(std::atan2(d.y, d.x), kQuarterTurn);
    if (angle < 0) angle += kQuarterTurn;
    edges.push_back({angle, length});
  }
  const double angle = grid_vote(edges, kAxisTolerance).value_or(GridVote{}).angle;
  return {std::cos(angle), std::sin(angle)};
}

std::optional<RoofFit> fit_part_roof(const std::vector<Vec2>& outline, const std::vector<HeightSample>& samples) {
  if (samples.size() < 2) return std::nullopt;
  const double n = static_cast<double>(samples.size());
  std::vector<double> heights;
  for (const HeightSample& sample : samples) heights.push_back(sample.z);
  std::ranges::stable_sort(heights);
  // The median keeps a few chimneys or stray cells from moving a flat roof.
  const double median = at_share(heights, 0.5);
  double flat_error = 0;
  for (const double z : heights) flat_error += (z - median) * (z - median);

  const Vec2 centre = vertex_mean(outline);
  const Vec2 axis = dominant_axis(outline);
  std::optional<RoofFit> gable;
  // The ridge may run along the main axis or across it, so both are fitted and the smaller error
  // wins.
  for (const Vec2 u : {axis, Vec2{-axis.y, axis.x}}) {
    double low = INFINITY, high = -INFINITY;
    for (const Vec2 p : outline) {
      const double across = (p.y - centre.y) * u.x - (p.x - centre.x) * u.y;
      low = std::min(low, across), high = std::max(high, across);
    }
    // The ridge is fixed midway between the outline's extremes across `u`, not searched for.
    // Extremes of −3 and 5 put it 1 m to the left of the vertex mean.
    const double middle = (low + high) / 2;
    const GableRoof line{u, {centre.x - u.y * middle, centre.y + u.x * middle}};
    std::vector<double> d;
    double mean_d = 0, mean_z = 0;
    for (const HeightSample& sample : samples) {
      d.push_back(std::abs(across_ridge(line, {sample.x, sample.y})));
      mean_d += d.back(), mean_z += sample.z;
    }
    mean_d /= n, mean_z /= n;
    double sdd = 0, sdz = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      sdd += (d[i] - mean_d) * (d[i] - mean_d);
      sdz += (samples[i].z - mean_z) * (d[i] - mean_d);
    }
    // Samples all equally far from the ridge cannot determine a slope, and the division below
    // would blow up.
    if (sdd < 1e-6) continue;
    // Least squares of height against distance from the ridge: `a` is the height at the ridge and
    // `b` the change per metre, negative for a falling roof.
    const double b = sdz / sdd, a = mean_z - b * mean_d;
    // The last test is the height at the eaves. A ridge at 8 m with `b` at −0.5 over a 10 m span
    // gives 8 − 2.5 = 5.5 m, which passes.
    if (!(b <= kSteepestFlatFall) || !std::isfinite(a) || !std::isfinite(b) || a + b * (high - low) / 2 < kLowestEave) {
      continue;
    }
    double error = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
      error += (a + b * d[i] - samples[i].z) * (a + b * d[i] - samples[i].z);
    if (!gable || error < gable->error) {
      gable = RoofFit{GableRoof{u, line.ridge_point, std::min(a, kHighestRoof), -b}, error};
    }
  }
  // A gable has more freedom to follow noise, so it must at least halve the flat error. Perfectly
  // level samples have a flat error of 0 and stay flat.
  if (gable && gable->error < 0.5 * flat_error) return gable;
  return RoofFit{FlatRoof{std::clamp(median, kLowestEave, kHighestRoof)}, flat_error};
}

std::optional<std::vector<RoofPart>> fit_roof(const BuildingFootprint& footprint, const HeightGrid& surface,
                                              double ground_height) {
  const std::vector<Vec2>& outline = footprint.outline;
  if (surface.width == 0 || surface.height == 0 || !(surface.cell_x > 0) || !(surface.cell_y > 0) ||
      !std::isfinite(ground_height) || outline.size() < 3) {
    return std::nullopt;
  }
  const auto block = grid_window(surface, outline, 0);
  if (!block) return std::nullopt;
  // Three quarters of the larger cell side exceeds half a cell's diagonal, so a cell whose centre
  // is this far from the outline lies wholly inside it and holds no wall edge. Cells of 0.5 m need
  // 0.375 m.
  const double wall_margin = 0.75 * std::max(surface.cell_x, surface.cell_y);
  std::vector<HeightSample> inside, clear_of_walls;
  for (std::size_t row = block->first_row; row <= block->last_row; ++row) {
    for (std::size_t column = block->first_column; column <= block->last_column; ++column) {
      const double z = surface.heights[row * surface.width + column] - ground_height;
      if (!std::isfinite(z)) continue;
      const Vec2 centre = cell_centre(surface, column, row);
      if (!ring_contains(outline, centre)) continue;
      inside.push_back({centre.x, centre.y, z});
      if (distance_to_outline(outline, centre) >= wall_margin) clear_of_walls.push_back(inside.back());
    }
  }
  // A small or narrow building may have few cells clear of its walls; then all cells inside are
  // used.
  const std::vector<HeightSample>& samples = clear_of_walls.size() >= 6 ? clear_of_walls : inside;
  if (samples.size() < 2) return std::nullopt;
  std::vector<double> heights;
  for (const HeightSample& sample : samples) heights.push_back(sample.z);
  std::ranges::stable_sort(heights);
  // Using the 90% height instead of the maximum keeps a few high cells from passing for a
  // building.
  if (at_share(heights, 0.9) < 1.0) return std::nullopt;

  const auto whole = fit_part_roof(outline, samples);
  if (!whole) return std::nullopt;

  struct Split {
    std::vector<Vec2> first, second;
    RoofFit first_fit, second_fit;
  };
  std::optional<Split> best;
  const Vec2 axis = dominant_axis(outline);
  for (const Vec2 u : {axis, Vec2{-axis.y, axis.x}}) {
    const auto along = [&](Vec2 p) { return p.x * u.x + p.y * u.y; };
    double low = INFINITY, high = -INFINITY;
    for (const Vec2 p : outline) low = std::min(low, along(p)), high = std::max(high, along(p));
    for (int step = 0;; ++step) {
      // Each side keeps at least 2.5 m along `u`, so an outline shorter than 5 m is not cut that
      // way. A 10 m outline is tried at 2.5, 3, … 7.5 m, 11 cuts in all.
      const double t = low + 2.5 + 0.5 * step;
      if (!(t <= high - 2.5)) break;
      std::vector<Vec2> first = clip_half_plane(outline, u.x, u.y, t),
                        second = clip_half_plane(outline, -u.x, -u.y, -t);
      std::vector<HeightSample> first_samples, second_samples;
      for (const HeightSample& sample : samples) {
        (along({sample.x, sample.y}) < t ? first_samples : second_samples).push_back(sample);
      }
      // Each side needs an area and at least 6 samples, since a fit to very few points has a small
      // error whatever the roof is.
      if (first.size() <= 2 || second.size() <= 2 || first_samples.size() <= 5 || second_samples.size() <= 5) continue;
      auto first_fit = fit_part_roof(first, first_samples), second_fit = fit_part_roof(second, second_samples);
      if (!first_fit || !second_fit) continue;
      if (!best || first_fit->error + second_fit->error < best->first_fit.error + best->second_fit.error) {
        best = Split{std::move(first), std::move(second), *first_fit, *second_fit};
      }
    }
  }
  // Two fits nearly always beat one, so a split must halve the error and also show a real
  // difference: another kind of roof, or tops more than 1.5 m apart. Flat parts at 3 m and 6 m are
  // split; at 6 m and 7 m they stay one.
  if (best && best->first_fit.error + best->second_fit.error < 0.5 * whole->error &&
      (best->first_fit.shape.index() != best->second_fit.shape.index() ||
       std::abs(top_height(best->first_fit.shape) - top_height(best->second_fit.shape)) > 1.5)) {
    return std::vector<RoofPart>{{std::move(best->first), best->first_fit.shape},
                                 {std::move(best->second), best->second_fit.shape}};
  }
  return std::vector<RoofPart>{{outline, whole->shape}};
}

std::vector<std::vector<Vec3>> roof_faces(const std::vector<Vec2>& outline, const RoofShape& shape) {
  if (outline.size() < 3) return {};
  std::vector<Vec2> ring = outline;
  // The windings below all assume a counter-clockwise ring.
  if (polygon_area_2d(ring) < 0) std::ranges::reverse(ring);
  const auto lifted = [&](Vec2 p) { return Vec3{p.x, p.y, roof_height(shape, p)}; };

  std::vector<std::vector<Vec3>> faces;
  std::vector<Vec3> floor;
  // Walked backwards, the floor faces down, out of the solid.
  for (auto p = ring.rbegin(); p != ring.rend(); ++p) floor.push_back({p->x, p->y, 0});
  faces.push_back(std::move(floor));

  const GableRoof* gable = std::get_if<GableRoof>(&shape);
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Vec2 p = ring[i], q = ring[(i + 1) % ring.size()];
    std::vector<Vec3> wall{{p.x, p.y, 0}, {q.x, q.y, 0}, lifted(q)};
    if (gable) {
      const double dp = across_ridge(*gable, p), dq = across_ridge(*gable, q);
      // Where an edge crosses the ridge, the wall needs a peak there, or a gap would open under
      // the slopes. With `dp` 3 and `dq` −1 the peak lies 3/4 of the way from `p`. A corner on the
      // ridge needs none, as lifting it already gives the ridge height.
      if ((dp > 0 && dq < 0) || (dp < 0 && dq > 0)) {
        const Vec2 ridge = p + (q - p) * (dp / (dp - dq));
        wall.push_back({ridge.x, ridge.y, gable->ridge_height});
      }
    }
    wall.push_back(lifted(p));
    faces.push_back(std::move(wall));
  }

  const auto roof_piece = [&](const std::vector<Vec2>& piece) {
    if (piece.size() < 3) return;
    std::vector<Vec3> face;
    for (const Vec2 p : piece) face.push_back(lifted(p));
    faces.push_back(std::move(face));
  };
  if (gable) {
    const Vec2 r = gable->ridge_dir, o = gable->ridge_point;
    // The offset of the ridge line for the normal (r.y, −r.x). The ring is cut along it so that
    // each slope becomes a flat polygon of its own.
    const double c = o.x * r.y - o.y * r.x;
    roof_piece(clip_half_plane(ring, r.y, -r.x, c));
    roof_piece(clip_half_plane(ring, -r.y, r.x, -c));
  } else {
    roof_piece(ring);
  }
  return faces;
}

}  // namespace qm::geo
