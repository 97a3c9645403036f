#pragma once

#include <cstdint>

#include "color/linear_rgb.h"
#include "geom/vec3f.h"
#include "render/light/environment_image.h"
#include "render/lookup_table.h"

namespace qm {

/// The ground below the horizon is painted as if seen from this high, in metres.
inline constexpr float kGroundViewerHeight = 1000;

/// The physical sky for one sun, ground and turbidity. The sun at the zenith of a clear day has an irradiance of π;
/// dusk and night are brightened part of the way back to that.
struct SkyModel {
  /// Radiance by the square root of the elevation (rows) and by the azimuth away from the sun (columns).
  LookupTable<LinearRgb> table;
  Vec3f sun_dir;  ///< Unit vector towards the sun.
  float turbidity = 0;
  LinearRgb sun_irr;  ///< On a surface that faces the sun.
  LinearRgb sky_irr;  ///< On level ground, from the dome alone.
  LinearRgb ground_albedo;
  LinearRgb ground_radiance;
  LinearRgb haze;                 ///< Extinction near the ground, per metre.
  float exposure = 1;             ///< The brightening that the light above already includes.
  float sun_azimuth = 0;          ///< Radians from +x.
  bool patchwork_ground = false;  ///< The distant ground is broken up into fields.
};

/// Simulates the atmosphere. Unusable input is replaced: the sun by the zenith, the turbidity by a clear day's.
SkyModel build_sky_model(Vec3f sun_direction, LinearRgb ground_albedo, float turbidity);

/// The radiance of the dome; directions below the horizon read the horizon.
LinearRgb sky_table_lookup(const SkyModel& sky, Vec3f direction);

/// The radiance in any direction, with hazy distant ground below the horizon. The sun's disc is not included.
LinearRgb sky_radiance(const SkyModel& sky, Vec3f direction);

/// The share of the light on level ground that comes straight from the sun, which a shadow takes away.
LinearRgb sun_share_on_ground(const SkyModel& sky);

/// The share of the distant ground's light that passes `haze` along a unit direction of height `z`; none upwards.
LinearRgb haze_transmittance(LinearRgb haze, float z);

/// The whole sky as a panorama about `size` texels wide (8..4096).
EnvironmentImage sky_equirect(const SkyModel& sky, std::uint32_t size);

}  // namespace qm
