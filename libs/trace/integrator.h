#pragma once

#include <cstdint>

#include "color/linear_rgb.h"
#include "geom/vec3f.h"
#include "trace/rng.h"
#include "trace/settings.h"

// The light that arrives along one camera ray: a path tracer with next-event estimation towards the sun, the
// environment and one emitting triangle per bounce, weighted by multiple importance, with stochastic transparency,
// Russian roulette and a firefly clamp. Besides the colour it gives the denoiser's albedo and normal.
namespace qm {

struct TraceScene;

struct IntegratorOptions {
  std::uint32_t max_bounces = 8;
  float clamp = 0;  ///< The most luminance an indirect contribution carries; 0 is off.
  LightStrategy strategy = LightStrategy::Mis;
};

struct PathOut {
  LinearRgb color{};
  LinearRgb albedo{};
  Vec3f normal{};  ///< World space; zero where the path saw no surface.
};

/// One sample of the light along `origin + t direction`; the direction need not be of unit length.
PathOut trace_path(const TraceScene& scene, Vec3f origin, Vec3f direction, Pcg32& random,
                   const IntegratorOptions& options);

}  // namespace qm
