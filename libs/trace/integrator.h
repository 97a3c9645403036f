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
namespace trace_backgrounds {
struct Physical;
}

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

/// Three unit vectors at right angles: a tangent, a bitangent and a normal.
struct Basis {
  Vec3f t, b, n;
  Vec3f to_local(Vec3f v) const { return {dot(v, t), dot(v, b), dot(v, n)}; }
  Vec3f to_world(Vec3f v) const { return t * v.x + b * v.y + n * v.z; }
};

/// What every path through one scene with one set of options shares, worked out once for all of them.
struct PathSetup {
  PathSetup(const TraceScene& scene, const IntegratorOptions& options);

  const TraceScene& scene;
  IntegratorOptions options;
  float extent = 1;   ///< The length of the scene's box, at least 1.
  float sun_pdf = 0;  ///< The density of a direction drawn in the sun's cone.
  Basis sun_frame{};  ///< Around the sun's direction, its normal.
  /// The sun's disc lies wholly under a surface whose unit normal `n` has `sun_below_cos * dot(n, direction) +
  /// sun_below_sin < 0`, with room for the rounding of a direction drawn in it; never when the disc is not small.
  float sun_below_cos = 0, sun_below_sin = 1;
  const trace_backgrounds::Physical* physical = nullptr;  ///< The physical sky that camera rays see, if they do.
};

/// One sample of the light along `origin + t direction`; the direction need not be of unit length.
PathOut trace_path(const PathSetup& setup, Vec3f origin, Vec3f direction, Pcg32& random);
PathOut trace_path(const TraceScene& scene, Vec3f origin, Vec3f direction, Pcg32& random,
                   const IntegratorOptions& options);

}  // namespace qm
