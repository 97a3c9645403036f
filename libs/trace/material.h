#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "color/color.h"
#include "color/linear_rgb.h"
#include "render/texture/decoded_texture.h"
#include "trace/shade.h"

// The materials that the path tracer shades with: linear colours, numbers in range and decoded images shared by all
// the materials of a scene that name them.
namespace qm {

struct Material;
struct Model;

using SharedTexture = std::shared_ptr<const DecodedTexture>;

struct TraceMaterial {
  SharedTexture base_texture{};                ///< sRGB; its alpha multiplies `alpha`.
  SharedTexture metallic_roughness_texture{};  ///< Green scales roughness, blue metallic.
  SharedTexture normal_texture{};              ///< In tangent space.
  SharedTexture emission_texture{};            ///< sRGB; multiplies `emission`.
  LinearRgb base{};
  float alpha = 1;
  float metallic = 0;
  float roughness = 0.5f;
  float normal_scale = 1;
  LinearRgb emission{};  ///< Radiance, strength included.
  float transmission = 0;
  float ior = 1.5f;
};

/// The decoded images of one scene build by name, absences included; at most 4096 names.
struct TraceTextureCache {
  std::map<std::string, SharedTexture, std::less<>> entries;
};

SharedTexture texture_lookup(TraceTextureCache& cache, const Model& model, const std::string& name);

TraceMaterial trace_material_from(const Model& model, const Material& material, TraceTextureCache& cache);

/// A flat colour: linearised red, green and blue, and the coverage of `alpha` (0..1).
TraceMaterial plain_trace_material(LinearRgb base, float alpha, float roughness);

/// The material values at a texture coordinate.
Shade mat_shade(const TraceMaterial& material, Vec2f uv);

/// Whether some part of the material may let light through without glass.
bool mat_has_alpha(const TraceMaterial& material);
float mat_alpha_at(const TraceMaterial& material, Vec2f uv);

}  // namespace qm
