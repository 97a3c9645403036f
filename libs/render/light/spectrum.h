#pragma once

#include <array>
#include <cstddef>

#include "color/linear_rgb.h"

namespace qm {

inline constexpr std::size_t kSpectrumBands = 18;

/// One value for each band of visible light, from 380 nm to 720 nm.
using Spectrum = std::array<double, kSpectrumBands>;

/// The wavelength of a band, in nanometres.
constexpr double band_wavelength(std::size_t band) { return 380 + 20 * static_cast<double>(band); }

/// The spectrum whose bands hold `f(band)`.
template <class F>
Spectrum make_spectrum(F f) {
  Spectrum spectrum;
  for (std::size_t band = 0; band < kSpectrumBands; ++band) spectrum[band] = f(band);
  return spectrum;
}

/// Brings a colour inside the sRGB gamut at the same luminance, easing the strongest saturations.
LinearRgb gamut_soft_clip(LinearRgb color);

/// Turns spectra, given as shares of the sun's light, into colours.
class SunColorimeter {
 public:
  /// Balanced so that `white` comes out as π in every channel: what makes a white surface facing it shine at 1.
  explicit SunColorimeter(const Spectrum& white);

  LinearRgb spectrum_to_rgb(const Spectrum& spectrum) const;

 private:
  std::array<Spectrum, 3> weights_;
};

}  // namespace qm
