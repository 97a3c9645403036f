/*
 * Turns a model's materials into the linear values and decoded images that shading reads at each
 * hit. Images go through one cache shared by the materials of a build, so a name used twice yields
 * the same decoded texture. Numbers are brought into range partly here and partly in `mat_shade`,
 * which clamps again after the texels are multiplied in.
 */
#include "trace/material.h"

#include <algorithm>
#include <cmath>

#include "model/core/material.h"
#include "model/core/materials.h"
#include "model/core/model.h"
#include "trace/constants.h"
#include "trace/material_shade.h"

namespace qm {
namespace {

SharedTexture optional_lookup(TraceTextureCache& cache, const Model& model, const std::optional<std::string>& name) {
  return name ? texture_lookup(cache, model, *name) : nullptr;
}

// NaN, infinite, zero and negative sizes all fail, and the material then keeps its flat colour.
bool usable_repeat(double size) { return std::isfinite(size) && size >= 1e-6 && size <= 1e9; }

}  // namespace

// A missing or undecodable image is stored as null too, so later lookups of that name don't try it
// again.
SharedTexture texture_lookup(TraceTextureCache& cache, const Model& model, const std::string& name) {
  if (const auto found = cache.entries.find(name); found != cache.entries.end()) return found->second;
  SharedTexture texture;
  if (const ImageBytes* bytes = model.texture_images.get(name)) {
    if (auto decoded = decode_texture_image(**bytes)) {
      texture = std::make_shared<const DecodedTexture>(*std::move(decoded));
    }
  }
  // Once the cache is full the texture is still returned, but a new name is decoded afresh at each
  // lookup.
  if (cache.entries.size() < trace::kMaxCachedTextures) cache.entries.emplace(name, texture);
  return texture;
}

TraceMaterial trace_material_from(const Model& model, const Material& material, TraceTextureCache& cache) {
  const Pbr pbr = sanitize_pbr(material.pbr);
  TraceMaterial m;
  m.alpha = std::isfinite(material.alpha) ? std::clamp(material.alpha, 0.0f, 1.0f) : 1.0f;
  if (const auto& texture = material.texture;
      texture && usable_repeat(texture->width) && usable_repeat(texture->height) && !texture->image.empty()) {
    m.base_texture = texture_lookup(cache, model, texture->image);
  }
  // Shading replaces this colour with the base texture's, so it shows only where that pointer is
  // null.
  m.base = decode_srgb_pixel(material.color);
  m.metallic = pbr.metallic;
  m.roughness = pbr.roughness;
  m.normal_scale = pbr.normal_scale;
  m.transmission = pbr.transmission;
  m.ior = pbr.ior;
  m.metallic_roughness_texture = optional_lookup(cache, model, pbr.metallic_roughness_map);
  m.normal_texture = optional_lookup(cache, model, pbr.normal_map);
  // Black borrows the emission's own alpha, so the comparison rests on red, green and blue alone.
  const Rgba8 black{0, 0, 0, pbr.emission.a};
  if (pbr.emission_strength > 0 && (pbr.emission != black || pbr.emission_map)) {
    // An infinite strength passes the test above and becomes 0 here.
    const float strength =
        std::isfinite(pbr.emission_strength) && pbr.emission_strength > 0 ? pbr.emission_strength : 0;
    m.emission = decode_srgb_pixel(pbr.emission) * strength;
    m.emission_texture = optional_lookup(cache, model, pbr.emission_map);
  }
  return m;
}

TraceMaterial plain_trace_material(LinearRgb base, float alpha, float roughness) {
  TraceMaterial m;
  m.base = base.map([](float c) { return std::isfinite(c) && c > 0 ? c : 0.0f; });
  m.alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f;
  m.roughness = roughness;
  m.ior = trace::kDefaultIor;
  return m;
}

Shade mat_shade(const TraceMaterial& m, Vec2f uv) { return mat_shade(m, mat_prefetch(m, uv)); }

bool mat_has_alpha(const TraceMaterial& m) { return m.alpha < 1 || (m.base_texture && m.base_texture->has_alpha); }

// The same product as `mat_shade` forms, without reading the other textures: 0.5 over a texel of
// 0.5 gives 0.25.
float mat_alpha_at(const TraceMaterial& m, Vec2f uv) {
  float alpha = m.alpha;
  if (m.base_texture && m.base_texture->has_alpha) alpha *= m.base_texture->sample({uv.x, uv.y, 0})[3];
  return alpha;
}

}  // namespace qm
