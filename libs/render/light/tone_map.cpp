#include "render/light/tone_map.h"

#include <algorithm>
#include <cmath>

#include "geom/easing.h"

// The twin of the resolve pass in ui/gpu/trace/trace_post.comp.glsl and of ui/gpu/shaders/environment.glsl; a change
// here must be made there too.
namespace qm {
namespace {

/// Far beyond where every curve has reached white, and small enough to be squared.
constexpr float kBlindingLight = 1e18f;
constexpr float kMaxExposureStops = 20;

/// Narkowicz's fit of the ACES filmic curve.
float aces(float c) { return c * (2.51f * c + 0.03f) / (c * (2.43f * c + 0.59f) + 0.14f); }

/// The Khronos PBR Neutral curve, which leaves all but the brightest colours as they are.
LinearRgb neutral(LinearRgb light) {
  const float darkest = light.min_channel();
  const LinearRgb shifted = light - LinearRgb::grey(darkest < 0.08f ? darkest - 6.25f * darkest * darkest : 0.04f);
  const float peak = shifted.max_channel();
  if (peak < 0.76f) return shifted;
  const float new_peak = 1 - 0.0576f / (peak - 0.52f);
  const float desaturation = 1 - 1 / (0.15f * (peak - new_peak) + 1);
  return mix(shifted * (new_peak / peak), LinearRgb::grey(new_peak), desaturation);
}

}  // namespace

LinearRgb tone_map_pixel(LinearRgb light, ToneMap curve) {
  light = light.clamped(0, kBlindingLight);
  switch (curve) {
    case ToneMap::Aces: light = light.map(aces); break;
    case ToneMap::Neutral: light = neutral(light); break;
    case ToneMap::Linear: break;
  }
  return light.clamped(0, 1);
}

float exposure_factor(float stops) {
  return std::isfinite(stops) ? std::exp2(std::clamp(stops, -kMaxExposureStops, kMaxExposureStops)) : 1.0f;
}

}  // namespace qm
