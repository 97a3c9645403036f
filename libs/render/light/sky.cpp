/*
 * Builds a sky once for a given sun and then answers radiance queries from it cheaply. The costly
 * scattering integrals fill a table over half the dome; the sun's and the dome's irradiance, the
 * exposure and the ground's radiance are derived from there in a fixed order. Lookups turn a
 * direction into table coordinates, and below the horizon they blend a lit ground plane into the
 * horizon's colour through haze. All stored light already includes the exposure, so readers must
 * not apply it again.
 */
#include "render/light/sky.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "geom/easing.h"
#include "render/light/air.h"
#include "render/light/ground_patchwork.h"
#include "render/light/scattering.h"
#include "render/light/spectrum.h"

// `sky_radiance` is the twin of `sky_seen` in ui/gpu/trace/trace_sky.glsl; a change to one must be made to the other.
namespace qm {
namespace {

constexpr std::size_t kLastElevation = 71;
constexpr std::size_t kLastAzimuth = 47;
constexpr double kSunAngularRadius = 0.00463;

// White is fixed to the overhead sun through clear air, whatever the turbidity of the sky at hand,
// so low suns and hazy air keep their tint.
const SunColorimeter& colorimeter() {
  static const SunColorimeter balanced(Air(kClearTurbidity).sunlight_on_ground(1));
  return balanced;
}

// The sky is symmetric about the vertical plane through the sun, so azimuths from 0 to π suffice.
// Rows follow the square of their index to resolve the horizon: row 1 lies only about 0.018° up.
LookupTable<LinearRgb> radiance_table(const SkyScattering& scattering, double sun_z) {
  const SunColorimeter& colors = colorimeter();
  const auto radiance = [&](std::size_t row, std::size_t column) {
    const double level = static_cast<double>(row) / kLastElevation;
    const double elevation = level * level * kPi / 2;
    const double azimuth = static_cast<double>(column) * kPi / kLastAzimuth;
    const Vec3 view{std::cos(azimuth) * std::cos(elevation), std::sin(azimuth) * std::cos(elevation),
                    std::sin(elevation)};
    return colors.spectrum_to_rgb(scattering.radiance(view, direction_at_height(sun_z)));
  };
  return {kLastElevation + 1, kLastAzimuth + 1, radiance};
}

LinearRgb sun_irradiance(const Air& air, double sun_z) {
  // Fades the sun out as its disc sets. With its centre on the horizon the argument is 0.5, and it
  // reaches 0 when the upper edge is gone.
  const double above_horizon = smoothstep((std::asin(sun_z) + kSunAngularRadius) / (2 * kSunAngularRadius));
  return colorimeter().spectrum_to_rgb(air.sunlight_on_ground(sun_z)) * static_cast<float>(above_horizon);
}

LinearRgb dome_irradiance(const SkyModel& sky) {
  constexpr int kRings = 48;
  constexpr int kSpokes = 96;
  LinearRgb sum;
  for (int ring = 0; ring < kRings; ++ring) {
    const float z = (static_cast<float>(ring) + 0.5f) / kRings;
    const float radius = std::sqrt(1 - z * z);
    for (int spoke = 0; spoke < kSpokes; ++spoke) {
      const float azimuth = (static_cast<float>(spoke) + 0.5f) / kSpokes * 2 * kPiF;
      sum += sky_table_lookup(sky, {radius * std::cos(azimuth), radius * std::sin(azimuth), z}) * z;
    }
  }
  return sum * (2 * kPiF / (kRings * kSpokes));
}

LinearRgb level_irradiance(const SkyModel& sky) { return sky.sun_irr * std::max(sky.sun_dir.z, 0.0f) + sky.sky_irr; }

/// Lifts a dark sky, as the eye would adapt to it.
void adapt_exposure(SkyModel& sky) {
  constexpr double kDaylight = 0.8;
  constexpr double kMostLift = 800;
  const double light = level_irradiance(sky).luminance();
  // The power below 1 lifts dim light only part of the way: light of 0.008 is 100 times too dark
  // and is raised about 40 times, to 0.32. Light of 0.8 or more is left alone, and total darkness
  // gets the largest lift.
  sky.exposure =
      static_cast<float>(light > 0 ? std::min(std::pow(std::max(kDaylight / light, 1.0), 0.8), kMostLift) : kMostLift);
  // The table and both irradiances share one factor, or shadows and sky would no longer match. A
  // second call would brighten them again.
  for (LinearRgb& cell : sky.table.cells()) cell = cell * sky.exposure;
  sky.sun_irr = sky.sun_irr * sky.exposure;
  sky.sky_irr = sky.sky_irr * sky.exposure;
}

LinearRgb haze_of(const Air& air) {
  const auto extinction = [&](std::size_t nm) {
    // Picks the band that holds the wavelength: 680, 560 and 440 nm give bands 15, 9 and 3. A
    // wavelength below 380 would wrap around.
    const std::size_t band = (nm - 380) / 20;
    return static_cast<float>(air.rayleigh_scattering[band] + air.mie_extinction[band]);
  };
  return {extinction(680), extinction(560), extinction(440)};
}

// The length of the ray down to a flat plane: z = -0.5 gives 2000 m. The floor limits it to about
// 1e9 m near the horizon.
float distance_to_ground(float z) { return kGroundViewerHeight / std::max(-z, 1e-6f); }

/// The difference `a` of two azimuths in [-π, π], brought into [-π, π] as `std::remainder(a, 2π)` brings it, without
/// its division: a turn lies within a factor of two of any |a| beyond half of one, so the subtraction is exact.
float within_half_turn(float a) {
  constexpr float kTurn = 2 * kPiF;
  if (a > kPiF) return a - kTurn;
  if (a < -kPiF) return a + kTurn;
  return a;
}

}  // namespace

SkyModel build_sky_model(Vec3f sun_direction, LinearRgb ground_albedo, float turbidity) {
  SkyModel sky;
  sky.sun_dir = normalized_or(sun_direction, kZenith);
  sky.turbidity = std::isfinite(turbidity) ? std::clamp(turbidity, 1.7f, 10.0f) : kClearTurbidity;
  sky.ground_albedo = ground_albedo.map([](float c) { return std::isfinite(c) ? std::clamp(c, 0.0f, 1.0f) : 0.2f; });
  // An exact comparison, made after cleaning, so only the grass colour itself switches the fields
  // on.
  sky.patchwork_ground = sky.ground_albedo == kGrassAlbedo;
  // A vertical sun has no azimuth of its own; zero keeps the lookups steady.
  const bool overhead = std::abs(sky.sun_dir.x) + std::abs(sky.sun_dir.y) <= 1e-9f;
  sky.sun_azimuth = overhead ? 0 : std::atan2(sky.sun_dir.y, sky.sun_dir.x);

  const SkyScattering scattering(sky.turbidity, sky.ground_albedo.luminance());
  const double sun_z = std::clamp<double>(sky.sun_dir.z, -1, 1);
  // The order matters from here on: the dome's irradiance reads the table, the exposure needs both
  // irradiances, and the ground's radiance comes last so that it inherits the brightening.
  sky.table = radiance_table(scattering, sun_z);
  sky.sun_irr = sun_irradiance(scattering.air(), sun_z);
  sky.sky_irr = dome_irradiance(sky);
  adapt_exposure(sky);
  sky.ground_radiance = sky.ground_albedo * level_irradiance(sky) / kPiF;
  sky.haze = haze_of(scattering.air());
  return sky;
}

LinearRgb sky_table_lookup(const SkyModel& sky, Vec3f direction) {
  const Vec3f d = normalized_or(direction, kZenith);
  const float elevation = std::asin(std::clamp(d.z, 0.0f, 1.0f));
  const bool overhead = std::abs(d.x) + std::abs(d.y) <= 1e-12f;
  const float from_sun = overhead ? 0 : within_half_turn(std::atan2(d.y, d.x) - sky.sun_azimuth);
  // Undoes the spacing of radiance_table: an elevation of 22.5° is a quarter of the way up and
  // gives row 0.5 × 71 = 35.5. The absolute value folds both sides of the sun onto the stored
  // half.
  return sky.table.sample(std::sqrt(elevation / (kPiF / 2)) * kLastElevation, std::abs(from_sun) / kPiF * kLastAzimuth);
}

LinearRgb sky_radiance(const SkyModel& sky, Vec3f direction) {
  const Vec3f d = normalized_or(direction, kZenith);
  if (d.z >= 0) return sky_table_lookup(sky, d);

  LinearRgb ground = sky.ground_radiance;
  if (sky.patchwork_ground) {
    const float distance = distance_to_ground(d.z);
    ground = ground * ground_patchwork_tint(d.x * distance, d.y * distance);
  }
  const LinearRgb horizon = sky_table_lookup(sky, {d.x, d.y, 0});
  // Towards the horizon the haze lets nothing through, so the ground fades into the sky without a
  // seam.
  return horizon + (ground - horizon) * haze_transmittance(sky.haze, d.z);
}

LinearRgb sun_share_on_ground(const SkyModel& sky) {
  const LinearRgb sun = sky.sun_irr * std::max(sky.sun_dir.z, 0.0f);
  // The exposure cancels out in this ratio. A channel without light yields 0 instead of a division
  // by zero.
  return sun * level_irradiance(sky).map([](float all) { return all > 0 ? 1 / all : 0.0f; });
}

LinearRgb haze_transmittance(LinearRgb haze, float z) {
  if (!std::isfinite(z) || z >= 0) return {};
  const float distance = distance_to_ground(z);
  // With haze of 1e-5 per metre and z = -0.1 the ray is 10,000 m long and exp(-0.1), about 0.90,
  // gets through.
  return haze.map([=](float c) { return std::isfinite(c) ? std::exp(-std::max(c, 0.0f) * distance) : 0.0f; });
}

EnvironmentImage sky_equirect(const SkyModel& sky, std::uint32_t size) {
  // Clamping comes before halving, so the height is 4 to 2048 and the width exactly twice that; a
  // size of 101 gives 100 × 50.
  const std::uint32_t height = std::clamp(size, 8u, 4096u) / 2;
  return paint_environment(2 * height, height, [&](Vec3f direction) { return sky_radiance(sky, direction); });
}

}  // namespace qm
