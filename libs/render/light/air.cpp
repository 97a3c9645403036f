/*
 * Works out how much sunlight, band by band, survives its way through the atmosphere. `AirPath`
 * finds where a ray ends, on the ground or at the top of the air, and sums the amounts of air,
 * aerosol and ozone along it; `Air` holds the strength of each per band and turns those amounts
 * into transmittance. Sunlight at arbitrary points comes from a table of such sums, shared by all
 * `Air` objects because it does not depend on turbidity. Points are measured from the planet's
 * centre.
 */
#include "render/light/air.h"

#include <array>
#include <cstddef>
#include <utility>

#include "geom/easing.h"
#include "render/lookup_table.h"

namespace qm {
namespace {

constexpr double kTopRadius = kPlanetRadius + kAtmosphereHeight;

// Interpolates linearly between knots: 475 nm lies midway between 0.12 and 0.65, which gives
// 0.385e-6. The wavelength must lie within 380..720, as the search stops only at a knot that is
// not below it.
double ozone_absorption_at(double nm) {
  constexpr std::array<std::pair<double, double>, 9> kKnots{{{380, 0},
                                                             {400, 0.005},
                                                             {450, 0.12},
                                                             {500, 0.65},
                                                             {550, 1.65},
                                                             {600, 2.55},
                                                             {650, 1.25},
                                                             {700, 0.45},
                                                             {720, 0.3}}};
  std::size_t above = 1;
  while (kKnots[above].first < nm) ++above;
  const auto [from_nm, from] = kKnots[above - 1];
  const auto [to_nm, to] = kKnots[above];
  return 1e-6 * mix(from, to, (nm - from_nm) / (to_nm - from_nm));
}

// The optical depth table: rows by the square root of the altitude, columns by the cosine of the zenith angle.
constexpr std::size_t kLastDepthRow = 31;
constexpr std::size_t kLastDepthColumn = 255;
constexpr double kLowestSunZ = -0.35;

// Squaring the level packs the rows close to the ground, where density changes fastest.
// `Air::sunlight_at` inverts this mapping, so the two must change together.
AirPath depth_table_path(std::size_t row, std::size_t column) {
  const double level = static_cast<double>(row) / kLastDepthRow;
  const double z = mix(kLowestSunZ, 1.0, static_cast<double>(column) / kLastDepthColumn);
  return {{0, 0, kPlanetRadius + level * level * kAtmosphereHeight}, direction_at_height(z)};
}

// The search for a clear column ends because the last one looks straight up. In row 0 the columns
// up to 66 look below the horizon and take the value of column 67.
LookupTable<AirAmounts> build_optical_depth_table() {
  const auto depth_to_space = [](std::size_t row, std::size_t column) {
    // Cells below the horizon repeat the lowest one above it, so that interpolation stays smooth there.
    while (depth_table_path(row, column).ground_point()) ++column;
    return depth_table_path(row, column).optical_depth();
  };
  return {kLastDepthRow + 1, kLastDepthColumn + 1, depth_to_space};
}

const LookupTable<AirAmounts>& optical_depth_table() {
  static const LookupTable<AirAmounts> table = build_optical_depth_table();
  return table;
}

}  // namespace

Air::Air(float turbidity) {
  // Built now rather than by the first lookup, which comes from inside a parallel loop that the others would wait in.
  optical_depth_table();

  // Preetham's relation of turbidity to aerosol load, relative to a clear day's.
  const double aerosol = 6.3e-5 * std::max(0.04608 * turbidity - 0.04586, 0.0) / 0.06934;
  for (std::size_t band = 0; band < kSpectrumBands; ++band) {
    const double nm = band_wavelength(band);
    rayleigh_scattering[band] = 1.35e-5 * std::pow(550 / nm, 4);
    mie_scattering[band] = aerosol * std::pow(550 / nm, 1.3);
    // Scattering is nine tenths of the extinction; the remaining tenth is absorbed.
    mie_extinction[band] = mie_scattering[band] / 0.9;
    ozone_absorption[band] = ozone_absorption_at(nm);
  }
}

Spectrum Air::spectral_transmittance(const AirAmounts& depth) const {
  return make_spectrum([&](std::size_t band) {
    return std::exp(-(depth.rayleigh * rayleigh_scattering[band] + depth.mie * mie_extinction[band] +
                      depth.ozone * ozone_absorption[band]));
  });
}

// A sun below the horizon is treated as one on it, so this does not fall to zero after sunset. The
// path is summed directly, without the table.
Spectrum Air::sunlight_on_ground(double sun_z) const {
  return spectral_transmittance(AirPath(kSkyObserver, direction_at_height(std::max(sun_z, 0.0))).optical_depth());
}

Spectrum Air::sunlight_at(const Vec3& point, const Vec3& to_sun) const {
  const double altitude = altitude_of(point);
  const double sun_z = dot(point, to_sun) / length(point);
  // Seen from higher up, the horizon dips below the horizontal, so a point in the air keeps its
  // sunlight after the ground beneath has lost it. The table's lowest column bounds the sun's
  // height as well.
  const double horizon_z = -direction_at_height(kPlanetRadius / (kPlanetRadius + altitude)).x;
  if (sun_z < std::max(kLowestSunZ, horizon_z)) return {};
  return spectral_transmittance(
      optical_depth_table().sample(std::sqrt(altitude / kAtmosphereHeight) * kLastDepthRow,
                                   (sun_z - kLowestSunZ) / (1 - kLowestSunZ) * kLastDepthColumn));
}

// The direction must be a unit vector, since its dot product with the start is used as a distance.
// A ray whose closest point to the centre lies behind it cannot hit the ground. One that does ends
// at the near crossing, half a chord before the closest point; any other runs half a chord past
// it, to the top of the air.
AirPath::AirPath(const Vec3& start, const Vec3& direction) : start_(start), direction_(direction) {
  const double to_closest = -dot(start, direction);
  const double closest_squared = dot(start, start) - to_closest * to_closest;
  const double in_ground_squared = kPlanetRadius * kPlanetRadius - closest_squared;
  hits_ground_ = to_closest > 0 && in_ground_squared >= 0;
  length_ = hits_ground_
                ? std::max(0.0, to_closest - std::sqrt(in_ground_squared))
                : std::max(0.0, to_closest + std::sqrt(std::max(kTopRadius * kTopRadius - closest_squared, 0.0)));
}

std::optional<Vec3> AirPath::ground_point() const {
  if (!hits_ground_) return std::nullopt;
  return start_ + direction_ * length_;
}

AirAmounts AirPath::optical_depth() const {
  // Only the sum that `march` returns is wanted, so nothing is done at each step.
  return march(40, [](const Step&) {});
}

// Densities are relative: air and aerosol are 1 at the ground and thin out exponentially, while
// ozone peaks at 25,000, is half that at 17,500 and vanishes below 10,000 and above 40,000.
AirAmounts AirPath::density_at(const Vec3& point) {
  const double altitude = altitude_of(point);
  return {.rayleigh = std::exp(-altitude / 8000),
          .mie = std::exp(-altitude / 1200),
          .ozone = std::max(0.0, 1 - std::abs(altitude - 25'000) / 15'000)};
}

}  // namespace qm
