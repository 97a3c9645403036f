#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/args.h"
#include "engine/error.h"
#include "geom/vec.h"

// The arguments that shapes and turns have in common.
namespace qm {

/// The argument `key` as a unit vector.
EngineResult<std::optional<Vec3>> optional_direction(const Args& args, std::string_view key);

/// The same, and +z when it is absent.
EngineResult<Vec3> direction_or_up(const Args& args, std::string_view key);

/// The required `angle` in degrees, from a number or from a text such as "45°" or "1:2".
EngineResult<double> angle_in_degrees(const Args& args);

/// An `angle` in radians; fails beyond a million degrees either way.
EngineResult<double> bounded_radians(const Args& args, double degrees);

/// The number of a curve's edges, from `least` to `kMaxArcSegments`.
EngineResult<std::uint64_t> segment_count(const Args& args, std::string_view key, std::uint64_t least,
                                          std::uint64_t fallback);

}  // namespace qm
