#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "base/bytes.h"
#include "engine/error.h"

// The picture of a sun-hours map: one pixel for each cell of the grid, coloured by its hours of direct sun.
namespace qm {

using Rgb8 = std::array<std::uint8_t, 3>;

/// The colour of `hours` of sun on a scale from deep blue (none) through red and orange to pale yellow (12 or more).
Rgb8 sun_hours_colour(double hours);

/// a + (b − a) × t for each channel, rounded half away from zero and held to 0 to 255.
Rgb8 blend_rgb(const std::array<double, 3>& a, const std::array<double, 3>& b, double t);

/// The RGBA bytes of the map, north up: grid row r is image row `rows` − 1 − r. A cell without ground stays
/// transparent; a cell without hours counts none.
Bytes sun_hours_pixels(std::uint64_t columns, std::uint64_t rows, std::span<const std::optional<double>> ground,
                       std::span<const double> hours);

/// The map's PNG file.
EngineResult<Bytes> encode_map_png(Bytes rgba, std::uint64_t columns, std::uint64_t rows);

}  // namespace qm
