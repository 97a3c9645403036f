#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include "geom/vec.h"
#include "render/light/spectrum.h"

// The planet's atmosphere. Lengths are metres, and points are measured from the planet's centre.

namespace qm {

inline constexpr double kPlanetRadius = 6'360'000;
inline constexpr double kAtmosphereHeight = 100'000;
/// Where the sky is seen from: two metres above the ground.
inline constexpr Vec3 kSkyObserver{0, 0, kPlanetRadius + 2};
/// The turbidity of a clear day, under which the sun at the zenith is white.
inline constexpr float kClearTurbidity = 2.5f;

/// How much there is of each thing that dims light: a density relative to its peak, or that summed along a path.
struct AirAmounts {
  double rayleigh = 0, mie = 0, ozone = 0;

  friend AirAmounts operator+(const AirAmounts& a, const AirAmounts& b) {
    return {a.rayleigh + b.rayleigh, a.mie + b.mie, a.ozone + b.ozone};
  }
  friend AirAmounts operator-(const AirAmounts& a, const AirAmounts& b) { return a + b * -1; }
  friend AirAmounts operator*(const AirAmounts& a, double s) { return {a.rayleigh * s, a.mie * s, a.ozone * s}; }
};

/// What air of one turbidity does to each band of light, per metre at peak density.
struct Air {
  explicit Air(float turbidity);

  /// The share of light that passes an optical depth.
  Spectrum spectral_transmittance(const AirAmounts& depth) const;

  /// The share of sunlight that reaches the observer when the cosine of the sun's zenith angle is `sun_z`.
  Spectrum sunlight_on_ground(double sun_z) const;

  /// The share of sunlight that reaches `point`, from a table; none in the planet's shadow.
  Spectrum sunlight_at(const Vec3& point, const Vec3& to_sun) const;

  Spectrum rayleigh_scattering;
  Spectrum mie_scattering;
  Spectrum mie_extinction;
  Spectrum ozone_absorption;
};

/// A straight path through the air that ends at the ground or in space.
class AirPath {
 public:
  /// One step of the path, described at its middle.
  struct Step {
    Vec3 point;
    double length;
    AirAmounts density;
    AirAmounts depth;  ///< From the start of the path.
  };

  AirPath(const Vec3& start, const Vec3& direction);

  /// Where the path meets the ground, if it does.
  std::optional<Vec3> ground_point() const;

  /// Visits the path in steps that lengthen away from its start, and returns its whole optical depth.
  template <class Visit>
  AirAmounts march(int steps, Visit visit) const {
    AirAmounts depth;
    double from = 0;
    for (int k = 1; k <= steps; ++k) {
      const double to = length_ * (k * k) / (steps * steps);
      const Vec3 point = start_ + direction_ * ((from + to) / 2);
      const AirAmounts density = density_at(point);
      const AirAmounts share = density * (to - from);
      visit(Step{point, to - from, density, depth + share * 0.5});
      depth = depth + share;
      from = to;
    }
    return depth;
  }

  AirAmounts optical_depth() const;

 private:
  static AirAmounts density_at(const Vec3& point);

  Vec3 start_;
  Vec3 direction_;
  double length_;
  bool hits_ground_;
};

/// The height of a point above the ground, never negative.
inline double altitude_of(const Vec3& point) { return std::max(length(point) - kPlanetRadius, 0.0); }

/// The unit direction in the xz plane that has the height `z`.
inline Vec3 direction_at_height(double z) { return {std::sqrt(std::max(1 - z * z, 0.0)), 0, z}; }

}  // namespace qm
