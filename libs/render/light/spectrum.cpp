/*
 * Turns spectra into displayable linear sRGB. The constructor folds the eye's response, the sun's
 * spectrum and the sRGB matrix into one weight per band and channel, so a conversion is three
 * weighted sums. Saturated spectra can fall outside the gamut and come out with negative channels,
 * which is why each result passes through the soft clip before it is bounded.
 */
#include "render/light/spectrum.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "geom/easing.h"
#include "geom/vec.h"

namespace qm {
namespace {

constexpr float kBrightestSky = 100'000;

double lobe(double nm, double centre, double width_below, double width_above) {
  const double t = (nm - centre) / (nm < centre ? width_below : width_above);
  return std::exp(-0.5 * t * t);
}

/// The CIE 1931 colour matching functions, in the fit of Wyman, Sloan and Shirley.
Vec3 cie_xyz(double nm) {
  return {
      1.056 * lobe(nm, 599.8, 37.9, 31.0) + 0.362 * lobe(nm, 442.0, 16.0, 26.7) - 0.065 * lobe(nm, 501.1, 20.4, 26.2),
      0.821 * lobe(nm, 568.8, 46.9, 40.5) + 0.286 * lobe(nm, 530.9, 16.3, 31.1),
      1.217 * lobe(nm, 437.0, 11.8, 36.0) + 0.681 * lobe(nm, 459.0, 26.0, 13.8)};
}

/// Planck's law at the temperature of the sun, up to a constant factor.
double sun_power(double nm) { return std::pow(550 / nm, 5) / std::expm1(1.438777e7 / (nm * 5778)); }

double weighted_sum(const Spectrum& weights, const Spectrum& spectrum) {
  return std::inner_product(weights.begin(), weights.end(), spectrum.begin(), 0.0);
}

}  // namespace

LinearRgb gamut_soft_clip(LinearRgb color) {
  constexpr float kKnee = 0.72f;
  constexpr float kHeadroom = 0.22f;

  const auto luminance = static_cast<float>(color.luminance());
  if (!std::isfinite(luminance) || luminance <= 0) return {};
  const LinearRgb grey = LinearRgb::grey(luminance);
  // Mixes towards grey of equal luminance just until the lowest channel reaches 0. With luminance
  // 0.5 and a lowest channel of -0.5 the share kept is 0.5 / 1 = 0.5.
  if (color.min_channel() < 0) color = mix(grey, color, luminance / (luminance - color.min_channel()));

  const float high = color.max_channel();
  const float low = std::max(color.min_channel(), 0.0f);
  if (const float saturation = 1 - low / high; saturation > kKnee) {
    // Saturation above 0.72 approaches 0.94 without passing it; a full 1 becomes about 0.88.
    const float eased = kKnee + kHeadroom * (1 - std::exp(-(saturation - kKnee) / kHeadroom));
    // Solves for the share of colour at which the mix with grey has exactly the eased saturation.
    const float room = high - low - eased * (high - luminance);
    if (room > 0) color = mix(grey, color, std::clamp(eased * luminance / room, 0.0f, 1.0f));
  }
  return color.map([](float c) { return std::max(c, 0.0f); });
}

SunColorimeter::SunColorimeter(const Spectrum& white) {
  constexpr std::array<Vec3, 3> kXyzToSrgb{
      {{3.2404542, -1.5371385, -0.4985314}, {-0.969266, 1.8760108, 0.041556}, {0.0556434, -0.2040259, 1.0572252}}};
  for (std::size_t channel = 0; channel < 3; ++channel) {
    const Spectrum response = make_spectrum([&](std::size_t band) {
      const double nm = band_wavelength(band);
      return dot(kXyzToSrgb[channel], cie_xyz(nm)) * sun_power(nm);
    });
    // Scales each channel on its own, so `white` must give a nonzero sum in all three.
    const double balance = kPi / weighted_sum(response, white);
    weights_[channel] = make_spectrum([&](std::size_t band) { return response[band] * balance; });
  }
}

LinearRgb SunColorimeter::spectrum_to_rgb(const Spectrum& spectrum) const {
  const auto channel = [&](std::size_t c) { return static_cast<float>(weighted_sum(weights_[c], spectrum)); };
  return gamut_soft_clip({channel(0), channel(1), channel(2)}).clamped(0, kBrightestSky);
}

}  // namespace qm
