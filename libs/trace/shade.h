#pragma once

#include "color/linear_rgb.h"
#include "geom/vec3f.h"

namespace qm {

/// The values of a tracer material at one point of a surface.
struct Shade {
  bool has_nt = false;
  Vec3f nt{0, 0, 1};  ///< The normal map's unit normal, in tangent space.
  LinearRgb base{};
  float alpha = 1;
  float metallic = 0;
  float roughness = 0.5f;  ///< Perceptual; the BSDF squares it.
  LinearRgb emission{};
  float transmission = 0;
  float ior = 1.5f;
};

inline float luminance(LinearRgb c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }
inline float max3(LinearRgb c) { return std::max({c.r, c.g, c.b}); }
inline float length(Vec3f v) { return std::sqrt(dot(v, v)); }

/// `v` at unit length when its length is finite and above 1e-30, else `fallback`.
inline Vec3f unit_or(Vec3f v, Vec3f fallback) {
  const float l = length(v);
  return std::isfinite(l) && l > 1e-30f ? v * (1 / l) : fallback;
}

}  // namespace qm
