#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "geom/vec.h"
#include "model/core/model_error.h"

// Where the plants of a row or a bed go: one every spacing along a line, or a triangular grid inside an outline, each
// moved a little at random but the same for the same seed. Lengths are inches.
namespace qm {

inline constexpr double kMinScatterSpacing = 0.5;
inline constexpr std::size_t kMaxScatterPlants = 5000;
/// Jitter is a fraction of the spacing.
inline constexpr double kMaxScatterJitter = 0.5;

/// A plant of a row, with the direction of the line where it stands, in radians from +x in plan.
struct LinePosition {
  Vec3 point;
  double heading = 0;
  bool operator==(const LinePosition&) const = default;
};

/// The seeded random number of `key`, from 0 to 1.
double scatter_random(std::uint64_t seed, std::uint64_t key);

/// A grid point every `spacing` on rows `spacing` × √3/2 apart within the outline's bounds, kept where it or its
/// jittered place lies inside the outline in plan, on the outline's plane.
ModelResult<std::vector<Vec3>> scatter_area(std::span<const Vec3> boundary, std::uint64_t seed, double spacing,
                                            double jitter);

/// A plant at the start of the line and then every `spacing` along it, across its corners.
ModelResult<std::vector<LinePosition>> scatter_line(std::span<const Vec3> line, std::uint64_t seed, double spacing,
                                                    double jitter);

}  // namespace qm
