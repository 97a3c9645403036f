/*
 * Turns the ground and hours of a grid into an RGBA picture and packs that picture as a PNG.
 * sun_hours_pixels takes a colour from sun_hours_colour for each cell with ground, which finds the
 * two stops around the value and mixes them through blend_rgb. encode_map_png then takes over the
 * buffer, so it needs the same column and row counts the pixels were made with.
 */
#include "engine/cmd/sun_hours/map_image.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "image/encode.h"
#include "image/image.h"

namespace qm {
namespace {

struct ColourStop {
  double hours;
  std::array<double, 3> rgb;
};

// Hours must rise strictly from stop to stop: the search takes the first stop at or above the
// value and divides by the gap to the one before.
constexpr ColourStop kStops[]{
    {0, {40, 52, 140}},  {2, {110, 70, 160}}, {4, {214, 92, 92}},
    {6, {240, 160, 50}}, {8, {246, 214, 70}}, {12, {255, 246, 170}},
};

Rgb8 stop_colour(const ColourStop& stop) { return blend_rgb(stop.rgb, stop.rgb, 0); }

}  // namespace

Rgb8 blend_rgb(const std::array<double, 3>& a, const std::array<double, 3>& b, double t) {
  Rgb8 out{};
  for (std::size_t i = 0; i < 3; ++i) {
    const double value = std::round(a[i] + (b[i] - a[i]) * t);
    // NaN is caught first because clamp would let it through, and converting it to an integer is
    // undefined.
    out[i] = static_cast<std::uint8_t>(std::isnan(value) ? 0 : std::clamp(value, 0.0, 255.0));
  }
  return out;
}

Rgb8 sun_hours_colour(double hours) {
  // Infinity also ends here, with the colour for no sun rather than the one for 12 hours.
  if (!std::isfinite(hours)) return stop_colour(kStops[0]);
  const double r = std::max(hours, 0.0);
  if (r > std::prev(std::end(kStops))->hours) return stop_colour(*std::prev(std::end(kStops)));
  for (std::size_t i = 1; i < std::size(kStops); ++i) {
    const ColourStop &lower = kStops[i - 1], &upper = kStops[i];
    // 5 hours lies between the stops at 4 and 6, so t is 0.5 and the colour is (227, 126, 71).
    if (upper.hours >= r) return blend_rgb(lower.rgb, upper.rgb, (r - lower.hours) / (upper.hours - lower.hours));
  }
  return stop_colour(kStops[0]);
}

Bytes sun_hours_pixels(std::uint64_t columns, std::uint64_t rows, std::span<const std::optional<double>> ground,
                       std::span<const double> hours) {
  const std::uint64_t cells = columns * rows;
  Bytes pixels(static_cast<std::size_t>(cells * 4), 0);
  for (std::uint64_t row = 0; row < rows; ++row) {
    for (std::uint64_t column = 0; column < columns; ++column) {
      const std::uint64_t cell = row * columns + column;
      if (cell >= ground.size() || !ground[cell]) continue;
      const Rgb8 colour = sun_hours_colour(cell < hours.size() ? hours[cell] : 0);
      // With 3 rows of 2 columns, cell 0 goes to byte (2 × 2 + 0) × 4 = 16, the start of the
      // bottom image row.
      std::uint8_t* pixel = &pixels[static_cast<std::size_t>(((rows - 1 - row) * columns + column) * 4)];
      std::copy(colour.begin(), colour.end(), pixel);
      pixel[3] = 255;
    }
  }
  return pixels;
}

EngineResult<Bytes> encode_map_png(Bytes rgba, std::uint64_t columns, std::uint64_t rows) {
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint32_t>::max();
  // Tested before the casts below, which would turn 2^32 + 1 columns into 1.
  if (columns > kLargest || rows > kLargest) return failed("map size");
  const auto width = static_cast<std::uint32_t>(columns), height = static_cast<std::uint32_t>(rows);
  if (const auto checked = check_image_size(width, height); !checked) return failed("{}", checked.error().message());
  if (rgba.size() != std::uint64_t{width} * height * 4) return failed("map size");
  const RgbaImage image{.width = width, .height = height, .pixels = std::move(rgba)};
  const auto png = encode_image_png(image);
  if (!png) return failed("{}", png.error().message());
  return *png;
}

}  // namespace qm
