#pragma once

#include <cmath>
#include <optional>
#include <span>

#include "render/raster/band.h"
#include "render/raster/raster_view.h"

namespace qm {

/// The colours of a gradient from where the eye is: the ground may not show from below.
SkyGradient seen_gradient(const Projector& view, const GradientBackground& background);

/// Paints the background that the options ask for: one colour, or sky and ground in one colour a row.
void draw_background(const RasterView& view, std::span<const PixelRun> runs, Band& band);

/// Where a ray meets the ground plane z = 0, if that lies ahead of it.
inline std::optional<Vec3> ground_hit(const Ray& ray) {
  const double t = -ray.origin.z / ray.direction.z;
  if (std::abs(ray.direction.z) < 1e-9 || !(t > 0 && t < kInfinity)) return std::nullopt;
  return ray.at(t);
}

/// `colour` laid over `under` with the opacity `alpha`. Only a plain background can make `under` translucent.
Rgba8 blend_over(Rgba8 colour, float alpha, Rgba8 under);

}  // namespace qm
