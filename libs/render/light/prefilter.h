#pragma once

#include <array>
#include <span>
#include <vector>

#include "color/linear_rgb.h"
#include "geom/vec3f.h"
#include "render/light/environment_image.h"

// A panorama made ready to light surfaces with. A rotation turns it about +z, in radians.

namespace qm {

/// The panorama as surfaces of roughness 0, 0.2 … 1 mirror it: itself, then five levels that halve in size.
std::vector<EnvironmentImage> prefilter_environment(const EnvironmentImage& panorama);

/// The radiance that a surface of this roughness mirrors from `direction`.
LinearRgb environment_radiance(std::span<const EnvironmentImage> levels, float rotation, Vec3f direction,
                               float roughness);

/// Diffuse light as real spherical harmonics of order 2, convolved with the cosine lobe and divided by π.
using ShCoefficients = std::array<LinearRgb, 9>;

ShCoefficients sh_project_environment(std::span<const EnvironmentImage> levels, float rotation);

/// The irradiance over π on a surface with this unit normal.
LinearRgb sh_irradiance(const ShCoefficients& sh, Vec3f normal);

}  // namespace qm
