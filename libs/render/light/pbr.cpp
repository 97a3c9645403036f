/*
 * Works out how a surface with a metallic share and a roughness reflects light. Direct light is
 * evaluated per light from a GGX distribution, Smith masking and Schlick's Fresnel term. Ambient
 * light arrives already filtered and is weighted by two terms from a table, which is filled on
 * first use by sampling the same model. A change to the masking or the Fresnel weight therefore
 * alters both paths.
 */
#include "render/light/pbr.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "geom/easing.h"

namespace qm {
namespace {

// Keeps the view cosine positive for a normal that turns away from the eye, where the sum in the
// visibility term could otherwise go negative.
constexpr float kLeastViewCosine = 1e-4f;

float fresnel_weight(float cosine) {
  const float m = 1 - std::clamp(cosine, 0.0f, 1.0f);
  return m * m * m * m * m;
}

// The specular divisor of 4 times both cosines is already folded in, so callers must not divide by
// it again. With both cosines at 1 the result is 0.25.
float smith_visibility(float alpha_squared, float view_cosine, float light_cosine) {
  const auto masking = [=](float cosine) { return std::sqrt(cosine * cosine * (1 - alpha_squared) + alpha_squared); };
  return 0.5f / std::max(light_cosine * masking(view_cosine) + view_cosine * masking(light_cosine), 1e-8f);
}

LinearRgb head_on_reflectance(const PbrSurface& surface) {
  return mix(LinearRgb::grey(surface.f0), surface.base_color, surface.metallic);
}

/// `index` with its binary digits mirrored about the point.
float radical_inverse(std::uint32_t index) {
  // Index 6 is 110 in binary and gives 0.25 + 0.125 = 0.375.
  float sum = 0;
  for (float digit = 0.5f; index != 0; index >>= 1, digit /= 2) sum += index & 1 ? digit : 0;
  return sum;
}

// Works in a frame whose z axis is the normal. Fresnel is split in two so that the head-on
// reflectance can be applied later, as reflectance * scale + bias, and one table serves all
// colours.
BrdfTerms integrate_brdf(float view_cosine, float roughness) {
  constexpr std::uint32_t kSamples = 128;
  const float alpha = roughness * roughness;
  const Vec3f to_eye{std::sqrt(1 - view_cosine * view_cosine), 0, view_cosine};
  BrdfTerms sum;
  for (std::uint32_t i = 0; i < kSamples; ++i) {
    const Vec3f facet = ggx_sample_normal(alpha, i, kSamples);
    const float light_cosine = reflect_about(to_eye, facet).z;
    // Skipped samples add nothing but still count in the final division, as light lost below the
    // surface.
    if (facet.z <= 0 || light_cosine <= 0) continue;
    const float facing = std::max(dot(to_eye, facet), 0.0f);
    // Facets are drawn in proportion to the distribution times their z, so the distribution
    // cancels out of this weight.
    const float weight =
        smith_visibility(alpha * alpha, view_cosine, light_cosine) * 4 * light_cosine * facing / facet.z;
    sum.scale += weight * (1 - fresnel_weight(facing));
    sum.bias += weight * fresnel_weight(facing);
  }
  return {sum.scale / kSamples, sum.bias / kSamples};
}

}  // namespace

float dielectric_f0(float ior) {
  // An index of 1.5, also used when the input is not finite, gives (0.5 / 2.5) squared, or 0.04.
  const float n = std::isfinite(ior) ? std::clamp(ior, 1.0f, 3.0f) : 1.5f;
  const float amplitude = (n - 1) / (n + 1);
  return amplitude * amplitude;
}

float fresnel_schlick(float f0, float cosine) { return mix(f0, 1.0f, fresnel_weight(cosine)); }

LinearRgb untransmitted_color(LinearRgb base_color, float metallic, float transmission) {
  // This is a switch, not a blend: above 0.5 metallic the transmission is ignored.
  return metallic > 0.5f ? base_color : base_color * (1 - transmission);
}

LinearRgb emitted_light(const Pbr& pbr) { return decode_srgb_pixel(pbr.emission) * pbr.emission_strength; }

Vec3f TangentFrame::bent_normal(const RgbaF& texel, float scale) const {
  // Channels of 0.5 mean no tilt. `scale` acts on the sideways parts only, and the floor of 0.05
  // keeps some of the surface normal even when the texel points inwards.
  return normalized_or(tangent * ((2 * texel[0] - 1) * scale) + bitangent * ((2 * texel[1] - 1) * scale) +
                           normal * std::max(2 * texel[2] - 1, 0.05f),
                       normal);
}

LinearRgb pbr_direct_light(const PbrSurface& surface, Vec3f normal, Vec3f to_eye, Vec3f to_light, LinearRgb light) {
  const float light_cosine = dot(normal, to_light);
  if (light_cosine <= 0) return {};
  const float view_cosine = std::max(dot(normal, to_eye), kLeastViewCosine);
  // Light and eye in opposite directions sum to no length, so the normal stands in.
  const Vec3f halfway = normalized_or(to_light + to_eye, normal);
  // At a roughness of 0 the distribution's numerator would be 0 and the highlight would vanish.
  const float roughness = std::clamp(surface.roughness, 0.045f, 1.0f);
  // Alpha is the roughness squared, here and in the table, so its square is the fourth power.
  const float alpha_squared = roughness * roughness * roughness * roughness;

  const LinearRgb fresnel = mix(head_on_reflectance(surface), LinearRgb::grey(1), fresnel_weight(dot(to_eye, halfway)));
  // Diffuse light gets only what Fresnel does not reflect, and a full metal has none.
  const LinearRgb diffuse = (LinearRgb::grey(1) - fresnel) * surface.base_color * ((1 - surface.metallic) / kPiF);
  const LinearRgb specular = fresnel * (ggx_distribution(alpha_squared, std::max(dot(normal, halfway), 0.0f)) *
                                        smith_visibility(alpha_squared, view_cosine, light_cosine));
  return light * (diffuse + specular) * light_cosine;
}

LinearRgb pbr_ambient_light(const PbrSurface& surface, Vec3f normal, Vec3f to_eye, LinearRgb diffuse,
                            LinearRgb specular) {
  const BrdfTerms terms = brdf_lut_sample(dot(normal, to_eye), surface.roughness);
  const LinearRgb mirrored = head_on_reflectance(surface) * terms.scale + LinearRgb::grey(terms.bias);
  const LinearRgb scattered = (LinearRgb::grey(1) - mirrored) * surface.base_color * (1 - surface.metallic);
  // Occlusion dims ambient light only; the direct path does not use it.
  return (specular * mirrored + diffuse * scattered) * surface.occlusion;
}

float ggx_distribution(float alpha_squared, float cosine) {
  const float spread = cosine * cosine * (alpha_squared - 1) + 1;
  return alpha_squared / std::max(kPiF * spread * spread, 1e-12f);
}

Vec3f ggx_sample_normal(float alpha, std::uint32_t index, std::uint32_t count) {
  const float share = radical_inverse(index);
  // Index 0 gives a share of 0 and a cosine of 1, the normal itself. At alpha 1, a share of 0.75
  // gives a cosine of 0.5.
  const float cosine = std::sqrt(std::max((1 - share) / (1 + (alpha * alpha - 1) * share), 0.0f));
  const float sine = std::sqrt(std::max(1 - cosine * cosine, 0.0f));
  const float azimuth = 2 * kPiF * static_cast<float>(index) / static_cast<float>(count);
  return {sine * std::cos(azimuth), sine * std::sin(azimuth), cosine};
}

const LookupTable<BrdfTerms>& brdf_lut() {
  static const LookupTable<BrdfTerms> table(kBrdfLutSize, kBrdfLutSize, [](std::size_t row, std::size_t column) {
    const auto centre = [](std::size_t texel) { return (static_cast<float>(texel) + 0.5f) / kBrdfLutSize; };
    // Columns hold the view cosine and rows the roughness, an order that `brdf_lut_sample` relies
    // on.
    return integrate_brdf(centre(column), centre(row));
  });
  return table;
}

BrdfTerms brdf_lut_sample(float view_cosine, float roughness) {
  // Entries were computed at texel centres, so half a texel is taken off to make the first centre
  // land on 0.
  return brdf_lut().sample(roughness * kBrdfLutSize - 0.5f, view_cosine * kBrdfLutSize - 0.5f,
                           [](BrdfTerms a, BrdfTerms b, float t) {
                             return BrdfTerms{mix(a.scale, b.scale, t), mix(a.bias, b.bias, t)};
                           });
}

}  // namespace qm
