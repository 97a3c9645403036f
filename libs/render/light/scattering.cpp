/*
 * Integrates sunlight scattered by air and aerosols along a line of sight. Light scattered once is
 * summed step by step for each view, while the glow of all further scattering is read from a table
 * that is computed beforehand. The constructor fetches that table from a cache shared by all
 * instances, or builds it by gathering light from 32 directions at each altitude and sun height.
 * The table is indexed through the same knots when it is built and when it is read, so both sides
 * must change together.
 */
#include "render/light/scattering.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#include "geom/easing.h"
#include "render/light/recent_cache.h"

namespace qm {
namespace {

// The multiple-scattering table: rows by the square root of the altitude, columns by the height of the sun, with most
// of them spent near the horizon.
constexpr std::size_t kLastRow = 15;
constexpr std::size_t kLastColumn = 84;
using Knots = std::array<double, 4>;
// Columns 8 to 68 cover sun heights from -0.3 to 0.15, a step of 0.0075 each, against 0.0875 below
// that range and about 0.053 above it.
constexpr Knots kKnotColumns{0, 8, 68, kLastColumn};
constexpr Knots kKnotSunHeights{-1, -0.3, 0.15, 1};

// Piecewise linear, and its own inverse once the knot lists are swapped. Column 38 is halfway
// through the middle piece and gives -0.3 + 0.5 × 0.45 = -0.075.
double remap(double value, const Knots& from, const Knots& to) {
  const std::size_t piece = value <= from[1] ? 0 : value <= from[2] ? 1 : 2;
  return mix(to[piece], to[piece + 1], (value - from[piece]) / (from[piece + 1] - from[piece]));
}

double rayleigh_phase(double cosine) { return 3 / (16 * kPi) * (1 + cosine * cosine); }

/// Cornette and Shanks' phase function of aerosols.
double mie_phase(double cosine) {
  // Strongly forward: light going straight on outweighs light thrown straight back by (1.76 /
  // 0.24)³, about 394 times.
  constexpr double g = 0.76;
  return 3 * (1 - g * g) / (8 * kPi) * (1 + cosine * cosine) /
         ((2 + g * g) * std::pow(1 + g * g - 2 * g * cosine, 1.5));
}

// Equal steps in height cut a sphere into bands of equal area, so all directions carry the same
// weight and a plain mean is enough. For 32 directions the heights run from 0.96875 down to
// -0.96875.
Vec3 fibonacci_direction(int index, int count) {
  constexpr double kGoldenAngle = 2.399963229728653;
  const Vec3 tilt = direction_at_height(1 - (2.0 * index + 1) / count);
  return {tilt.x * std::cos(index * kGoldenAngle), tilt.x * std::sin(index * kGoldenAngle), tilt.z};
}

/// What arrives at a point from all around, summed over directions.
struct Gathered {
  Spectrum sunlight{};  ///< Sunlight that was scattered or reflected once.
  Spectrum returned{};  ///< The share of an even glow that one more scattering sends back.
};

void gather_along(const AirPath& path, const Air& air, const Vec3& to_sun, double ground_luminance, Gathered& sum) {
  const AirAmounts depth = path.march(16, [&](const AirPath::Step& step) {
    const Spectrum passed = air.spectral_transmittance(step.depth);
    const Spectrum sun = air.sunlight_at(step.point, to_sun);
    for (std::size_t band = 0; band < kSpectrumBands; ++band) {
      const double scattered =
          passed[band] * step.length *
          (air.rayleigh_scattering[band] * step.density.rayleigh + air.mie_scattering[band] * step.density.mie);
      sum.returned[band] += scattered;
      // Light is scattered evenly in all directions here, hence 1 / 4π instead of a phase
      // function.
      sum.sunlight[band] += scattered * sun[band] / (4 * kPi);
    }
  });

  const auto ground = path.ground_point();
  const double sun_z = ground ? dot(*ground, to_sun) / length(*ground) : 0;
  // A path that misses the ground also ends here, as does one that meets it where the sun is down.
  if (sun_z <= 0) return;
  const Spectrum passed = air.spectral_transmittance(depth);
  const Spectrum sun = air.sunlight_on_ground(sun_z);
  for (std::size_t band = 0; band < kSpectrumBands; ++band) {
    // The ground is a Lambert reflector: irradiance times albedo over π, dimmed by the air along
    // the whole path.
    sum.sunlight[band] += passed[band] * sun[band] * sun_z * ground_luminance / kPi;
  }
}

LookupTable<Spectrum> build_multiple_scattering(const Air& air, double ground_luminance) {
  constexpr int kDirections = 32;
  const auto glow = [&](std::size_t row, std::size_t column) {
    const double level = static_cast<double>(row) / kLastRow;
    // Squaring crowds the rows towards the ground, where the air is densest, and pairs with the
    // square root in multiple_scattering_at. The last row stays just inside the top of the
    // atmosphere.
    const Vec3 point = kSkyObserver + Vec3{0, 0, level * level * (kAtmosphereHeight - 1)};
    const Vec3 to_sun = direction_at_height(remap(static_cast<double>(column), kKnotColumns, kKnotSunHeights));
    Gathered sum;
    for (int i = 0; i < kDirections; ++i) {
      gather_along(AirPath(point, fibonacci_direction(i, kDirections)), air, to_sun, ground_luminance, sum);
    }
    // The orders of scattering form a geometric series.
    return make_spectrum([&](std::size_t band) {
      // If each scattering returns half of the light, the total is 1 / (1 - 0.5) = 2 times the
      // first order. The cap keeps the divisor at 0.01 or more.
      return sum.sunlight[band] / kDirections / (1 - std::min(sum.returned[band] / kDirections, 0.99));
    });
  };
  return {kLastRow + 1, kLastColumn + 1, glow};
}

}  // namespace

SkyScattering::SkyScattering(float turbidity, double ground_luminance) : air_(turbidity) {
  static RecentCache<std::pair<float, double>, LookupTable<Spectrum>> multiple_scattering_cache(4);
  // The sun is not part of the key because its height is a column of the table. Neither number may
  // be NaN, which equals nothing and would force a rebuild on every call.
  multiple_scattering_ = multiple_scattering_cache.get(
      {turbidity, ground_luminance}, [&] { return build_multiple_scattering(air_, ground_luminance); });
}

Spectrum SkyScattering::radiance(const Vec3& view, const Vec3& to_sun) const {
  // Rounding can push the dot product of two unit vectors slightly past 1.
  const double cosine = std::clamp(dot(view, to_sun), -1.0, 1.0);
  const double by_air = rayleigh_phase(cosine);
  const double by_aerosol = mie_phase(cosine);
  Spectrum sum{};
  AirPath(kSkyObserver, view).march(36, [&](const AirPath::Step& step) {
    const Spectrum passed = air_.spectral_transmittance(step.depth);
    const Spectrum sun = air_.sunlight_at(step.point, to_sun);
    const Spectrum glow = multiple_scattering_at(step.point, to_sun);
    for (std::size_t band = 0; band < kSpectrumBands; ++band) {
      // Direct sunlight is weighted by the phase functions; the glow is already a mean over all
      // directions and takes none.
      sum[band] += passed[band] * step.length *
                   (air_.rayleigh_scattering[band] * step.density.rayleigh * (by_air * sun[band] + glow[band]) +
                    air_.mie_scattering[band] * step.density.mie * (by_aerosol * sun[band] + glow[band]));
    }
  });
  return sum;
}

Spectrum SkyScattering::multiple_scattering_at(const Vec3& point, const Vec3& to_sun) const {
  const double row = std::sqrt(altitude_of(point) / kAtmosphereHeight) * kLastRow;
  // The sun's height is measured against the local vertical, which tilts as the path moves around
  // the planet.
  const double column = remap(dot(point, to_sun) / length(point), kKnotSunHeights, kKnotColumns);
  return multiple_scattering_->sample(row, column, [](const Spectrum& a, const Spectrum& b, double t) {
    return make_spectrum([&](std::size_t band) { return mix(a[band], b[band], t); });
  });
}

}  // namespace qm
