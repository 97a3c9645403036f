#pragma once

#include <cstdint>

#include "color/color.h"
#include "color/linear_rgb.h"
#include "geom/vec3f.h"
#include "model/core/material.h"
#include "render/lookup_table.h"

// The metallic-roughness surface: GGX microfacets with height-correlated visibility, Schlick's Fresnel term and a
// Lambert lobe. Directions are unit vectors that point away from the surface.

namespace qm {

struct PbrSurface {
  LinearRgb base_color;  ///< The albedo of a dielectric, the specular colour of a metal.
  float metallic = 0;
  float roughness = 0.5f;
  float f0 = 0.04f;     ///< The reflectance of the dielectric part, seen head on.
  float occlusion = 1;  ///< Dims the ambient light only.
};

/// The head-on reflectance of a dielectric with this index of refraction.
float dielectric_f0(float ior);

/// The share of light that a surface of reflectance `f0` reflects at an angle with this cosine.
float fresnel_schlick(float f0, float cosine);

/// What is left of a base colour when a dielectric lets part of the light through.
LinearRgb untransmitted_color(LinearRgb base_color, float metallic, float transmission);

/// The light that a material gives off, before any emission map.
LinearRgb emitted_light(const Pbr& pbr);

/// The axes of a surface in which a normal map is given.
struct TangentFrame {
  Vec3f tangent, bitangent, normal;

  /// The normal that a texel of a normal map stands for, with its slope times `scale`.
  Vec3f bent_normal(const RgbaF& texel, float scale) const;
};

/// The mirror image of `v` about `normal`.
inline Vec3f reflect_about(Vec3f v, Vec3f normal) { return normal * (2 * dot(normal, v)) - v; }

/// The radiance towards the eye from one distant light of the given irradiance.
LinearRgb pbr_direct_light(const PbrSurface& surface, Vec3f normal, Vec3f to_eye, Vec3f to_light, LinearRgb light);

/// The radiance towards the eye from the surroundings, by the split sum: `diffuse` is their irradiance over π, and
/// `specular` their prefiltered radiance in the mirror direction.
LinearRgb pbr_ambient_light(const PbrSurface& surface, Vec3f normal, Vec3f to_eye, LinearRgb diffuse,
                            LinearRgb specular);

/// The density of GGX microfacets that lean from the normal by this cosine.
float ggx_distribution(float alpha_squared, float cosine);

/// Microfacet normal `index` of `count` that are spread evenly over the GGX distribution about +z.
Vec3f ggx_sample_normal(float alpha, std::uint32_t index, std::uint32_t count);

/// The specular reflectance under even light is F0 × scale + bias.
struct BrdfTerms {
  float scale = 0, bias = 0;
};

inline constexpr std::size_t kBrdfLutSize = 32;

/// The split-sum table, with texel centres by roughness (rows) and by the cosine of the view angle (columns).
const LookupTable<BrdfTerms>& brdf_lut();

BrdfTerms brdf_lut_sample(float view_cosine, float roughness);

}  // namespace qm
