/*
 * Makes, shrinks and samples latitude-longitude panoramas. Painting asks for the radiance along
 * the direction of each texel, and the inverse mapping finds the texel for a direction again, so
 * the two mappings have to change together. New images start from `uniform_environment`, whose
 * least size of one texel keeps the index arithmetic valid.
 */
#include "render/light/environment_image.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/parallel.h"
#include "geom/easing.h"
#include "render/texture/texel_pair.h"

namespace qm {
namespace {

LinearRgb texel(const EnvironmentImage& image, std::uint32_t column, std::uint32_t row) {
  return image.pixels[std::size_t{row} * image.width + column];
}

LinearRgb studio_floor(Vec3f d) {
  // Dividing by the steepness finds where the ray meets a plane one unit below. The floor of 0.05
  // keeps that point within 20 units near the horizon, where the division would otherwise run
  // away.
  const float steepness = std::max(-d.z, 0.05f);
  const auto square = static_cast<int>(std::floor(d.x / steepness) + std::floor(d.y / steepness));
  // Comparing with 0 also works for negative sums, whose odd remainder is -1.
  return LinearRgb{1, 1, 0.95f} * (square % 2 == 0 ? 0.32f : 0.22f);
}

/// A round light that fades from its axis to the direction whose cosine with the axis is `rim`.
LinearRgb soft_light(Vec3f d, Vec3f axis, float rim, LinearRgb light) {
  // With a rim of 0.94, a cosine of 0.97 gives half the light.
  return light * std::clamp((dot(d, axis) - rim) / (1 - rim), 0.0f, 1.0f);
}

LinearRgb studio_radiance(Vec3f d) {
  // The upper half darkens from (0.55, 0.6, 0.7) at the horizon to (0.18, 0.22, 0.32) at the
  // zenith.
  LinearRgb light = d.z >= 0 ? LinearRgb{0.55f, 0.6f, 0.7f} - LinearRgb{0.37f, 0.38f, 0.38f} * d.z : studio_floor(d);
  light += soft_light(d, {0.62915117f, 0.5292859f, 0.56923205f}, 0.94f, {9, 7.5f, 5.5f});
  light += soft_light(d, {-0.81373346f, -0.4649906f, 0.34874293f}, 0.8f, {0.6f, 0.8f, 1.3f});
  // Within the first two bounds a unit vector has an x beyond 0.97 on one side or the other, so
  // the last test only picks +x over -x.
  if (std::abs(d.z) < 0.12f && std::abs(d.y) < 0.2f && d.x > 0.97f) light += {30, 30, 28};
  return light;
}

}  // namespace

Vec3f panorama_direction(Vec2f place) {
  const float from_zenith = place.y * kPiF;
  // The place (0.25, 0.5) gives a quarter turn, which is +y.
  const float azimuth = (0.5f - place.x) * 2 * kPiF;
  return {std::sin(from_zenith) * std::cos(azimuth), std::sin(from_zenith) * std::sin(azimuth), std::cos(from_zenith)};
}

Vec2f panorama_place(Vec3f direction) {
  const Vec3f d = normalized_or(direction, kZenith);
  // The clamp guards `acos` against a z that rounding has pushed past 1, which would give NaN.
  return {0.5f - std::atan2(d.y, d.x) / (2 * kPiF), std::acos(std::clamp(d.z, -1.0f, 1.0f)) / kPiF};
}

EnvironmentImage paint_environment(std::uint32_t width, std::uint32_t height, FunctionRef<LinearRgb(Vec3f)> radiance) {
  EnvironmentImage image = uniform_environment(width, height, {});
  const auto centre = [](std::size_t index, std::uint32_t count) {
    return (static_cast<float>(index) + 0.5f) / static_cast<float>(count);
  };
  // Each row writes only its own texels, so no lock is needed, but `radiance` may be called from
  // several threads at once.
  parallel_for(image.height, [&](std::size_t row) {
    for (std::size_t column = 0; column < image.width; ++column) {
      const Vec3f direction = panorama_direction({centre(column, image.width), centre(row, image.height)});
      image.pixels[row * image.width + column] = radiance(direction).clamped(0, kBrightestTexel);
    }
  });
  return image;
}

EnvironmentImage uniform_environment(std::uint32_t width, std::uint32_t height, LinearRgb radiance) {
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  return {width, height, std::vector(std::size_t{width} * height, radiance.clamped(0, kBrightestTexel))};
}

EnvironmentImage studio_environment_image(std::uint32_t width) {
  width = std::clamp(width, 16u, 1024u);
  return paint_environment(width, width / 2, [](Vec3f direction) { return studio_radiance(direction); });
}

EnvironmentImage downsample_environment(const EnvironmentImage& image) {
  EnvironmentImage half = uniform_environment(image.width / 2, image.height / 2, {});
  for (std::uint32_t row = 0; row < half.height; ++row) {
    const std::uint32_t top = 2 * row;
    // In an image one texel high or wide, this minimum and the wrap below read the same texel
    // twice. An odd last row or column is dropped: 5 columns give 2, made from the first 4.
    const std::uint32_t bottom = std::min(top + 1, image.height - 1);
    for (std::uint32_t column = 0; column < half.width; ++column) {
      const std::uint32_t left = 2 * column;
      const std::uint32_t right = (left + 1) % image.width;
      half.pixels[std::size_t{row} * half.width + column] = (texel(image, left, top) + texel(image, right, top) +
                                                             texel(image, left, bottom) + texel(image, right, bottom)) /
                                                            4;
    }
  }
  return half;
}

LinearRgb environment_bilinear(const EnvironmentImage& image, Vec2f place) {
  // A coordinate that is not finite is replaced before it can become a texel index. Columns wrap
  // around the horizon, while rows stop at the poles.
  const TexelPair columns = repeating_texels(std::isfinite(place.x) ? fract(place.x) : 0, image.width);
  const TexelPair rows = clamped_texels(std::isfinite(place.y) ? std::clamp(place.y, 0.0f, 1.0f) : 0.5f, image.height);
  const auto along = [&](std::uint32_t row) {
    return mix(texel(image, columns.first, row), texel(image, columns.second, row), columns.fraction);
  };
  return mix(along(rows.first), along(rows.second), rows.fraction);
}

}  // namespace qm
