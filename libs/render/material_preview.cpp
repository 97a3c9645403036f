/*
 * Shades a sphere straight from a formula, with no mesh. Each pixel's place gives a surface
 * normal, which a normal map may bend, and the light found for that normal is tone-mapped and
 * encoded, with the soft rim going into the alpha. The material and colour are prepared once,
 * ahead of the pixels that share them.
 */
#include "render/material_preview.h"

#include <algorithm>
#include <cmath>

#include "model/core/materials.h"
#include "render/light/environment.h"
#include "render/light/pbr.h"
#include "render/light/tone_map.h"
#include "render/texture/pattern_layout.h"

namespace qm {
namespace {

constexpr Vec3f kToEye{0, -1, 0};
constexpr Vec3f kToKeyLight{0.5014059f, 0.6016871f, 0.6217433f};
constexpr LinearRgb kKeyLight{2.5f, 2.4f, 2.2f};
/// Glass is shown at least this opaque, or its swatch would vanish.
constexpr float kLeastGlassOpacity = 0.85f;

/// The sphere's normal under a normal map that wraps three times around it.
Vec3f mapped_normal(Vec3f normal, const DecodedTexture& map, float scale) {
  // The point facing the eye gets u = 0.5, and the visible half turn runs from -0.25 to 1.25, so
  // the lookup leaves 0..1 and relies on the map repeating.
  const TextureLookup at{
      .u = 3 * std::atan2(normal.x, -normal.y) / (2 * kPiF) + 0.5f, .v = std::asin(normal.z) / kPiF + 0.5f, .lod = 1};
  // Points the way u grows, which is (1, 0, 0) at the middle of the sphere. At the poles x and y
  // are both 0, and the fallback stands in.
  const Vec3f tangent = normalized_or(Vec3f{-normal.y, normal.x, 0}, {1, 0, 0});
  return TangentFrame{tangent, cross(normal, tangent), normal}.bent_normal(map.sample(at), scale);
}

LinearRgb sphere_light(LinearRgb base, const Pbr& pbr, const SkyLight& studio, Vec3f normal) {
  const PbrSurface surface{untransmitted_color(base, pbr.metallic, pbr.transmission), pbr.metallic, pbr.roughness,
                           dielectric_f0(pbr.ior)};
  const float passed = (1 - fresnel_schlick(surface.f0, std::abs(dot(normal, kToEye)))) * pbr.transmission;
  return pbr_direct_light(surface, normal, kToEye, kToKeyLight, kKeyLight) + emitted_light(pbr) +
         studio.ambient_light(surface, normal, kToEye) + studio.radiance(kToEye, 0.3f) * base * passed;
}

}  // namespace

RgbaImage material_sphere_preview(Rgba8 colour, const Pbr& pbr, const DecodedTexture* normal_map, std::uint32_t size,
                                  float opacity) {
  // The lower bound also keeps the divisor `centre - 1` below at 3 or more.
  const std::uint32_t side = std::clamp(size, 8u, 512u);
  const float centre = static_cast<float>(side) / 2;
  const Pbr material = sanitize_pbr(pbr);
  const LinearRgb base = decode_srgb_pixel(colour);
  const float alpha =
      std::max(static_cast<float>(clamp01(opacity)), material.transmission > 0 ? kLeastGlassOpacity : 0);
  const SkyLight& studio = studio_lighting();

  return paint_pattern(side, [&](std::uint32_t column, std::uint32_t row) {
    // The sphere's radius is one pixel short of half the side. For a side of 8, column 0 falls at
    // -1.17, outside, and column 1 at -0.83.
    const float x = (static_cast<float>(column) + 0.5f - centre) / (centre - 1);
    const float z = (centre - static_cast<float>(row) - 0.5f) / (centre - 1);
    const float radius_squared = x * x + z * z;
    if (radius_squared > 1) return Rgba8{0, 0, 0, 0};

    Vec3f normal{x, -std::sqrt(1 - radius_squared), z};
    if (normal_map) normal = mapped_normal(normal, *normal_map, material.normal_scale);
    // Fades the rim over about one pixel: with a centre of 32, a radius of 0.99 gives a coverage
    // of 0.32.
    const float coverage = std::min((1 - std::sqrt(radius_squared)) * centre, 1.0f);
    return encode_srgb_pixel(tone_map_pixel(sphere_light(base, material, studio, normal), ToneMap::Aces))
        .with_alpha(channel_from_float(coverage * alpha));
  });
}

}  // namespace qm
