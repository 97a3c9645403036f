#pragma once

#include <cstdint>
#include <vector>

#include "base/function_ref.h"
#include "color/linear_rgb.h"
#include "geom/vec3f.h"

namespace qm {

/// The most radiance that a texel holds, which a half-precision float can still store.
inline constexpr float kBrightestTexel = 65'000;

/// A latitude-longitude panorama of radiance, never empty. Its rows run from the zenith down; its middle looks along
/// +x, and its columns advance towards -y.
struct EnvironmentImage {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::vector<LinearRgb> pixels{LinearRgb{}};  ///< Row by row, each channel within 0..`kBrightestTexel`.
};

/// The unit direction at a place (u, v) of a panorama, both in 0..1.
Vec3f panorama_direction(Vec2f place);

/// The place of a direction; the zenith's for one that has no length.
Vec2f panorama_place(Vec3f direction);

/// The panorama whose texels hold `radiance` of their direction, painted on all cores. A size of 0 counts as 1.
EnvironmentImage paint_environment(std::uint32_t width, std::uint32_t height, FunctionRef<LinearRgb(Vec3f)> radiance);

EnvironmentImage uniform_environment(std::uint32_t width, std::uint32_t height, LinearRgb radiance);

/// The built-in studio, 16..1024 texels wide: a warm key light, a blue fill and a rim light over a checkered floor.
EnvironmentImage studio_environment_image(std::uint32_t width);

/// The panorama at half its size.
EnvironmentImage downsample_environment(const EnvironmentImage& image);

/// The filtered radiance at a place; u wraps around.
LinearRgb environment_bilinear(const EnvironmentImage& image, Vec2f place);

}  // namespace qm
