#pragma once

#include <algorithm>
#include <cmath>

#include "trace/material.h"
#include "trace/sample_math.h"

// The twin of ui/gpu/trace/trace_materials.glsl; a change here must be made there too.
// A hit's material values, inlined where a path reads them, so that its texels are asked for while the hit's point is
// worked out and the values are written where the surface keeps them.
namespace qm {

/// Where each texture of a material is read at one texture coordinate; none where the material has no such texture.
struct MaterialTexels {
  TexelQuad base, metallic_roughness, emission, normal;
};

/// Finds the texels that `mat_shade` reads at `uv` and asks memory for them, which it would otherwise wait for one
/// texture after another.
inline MaterialTexels mat_prefetch(const TraceMaterial& m, Vec2f uv) {
  // A material's images are often of one size, as its colour, roughness and normals painted together are, and then
  // the coordinate falls in the same place of each.
  const DecodedTexture* placed = nullptr;
  TexelPlace place;
  // Each texture's texels are written where the result keeps them, in the one record that the function returns: a
  // record of its own, copied there, would be read back in wide pieces just after it was written pointer by pointer,
  // which the processor cannot hand on from the writes and so waits for.
  const auto locate = [&](const SharedTexture& texture) {
    TexelQuad quad;
    if (texture) {
      if (!placed || !texture->same_size(*placed)) {
        place = texture->place({uv.x, uv.y, 0});
        placed = texture.get();
      }
      quad = texture->texels_at(place);
      DecodedTexture::prefetch(quad);
    }
    return quad;
  };
  return {locate(m.base_texture), locate(m.metallic_roughness_texture), locate(m.emission_texture),
          locate(m.normal_texture)};
}

/// The material values at texels that `mat_prefetch` found, written into `s` where its caller keeps them: worked out
/// in a record of its own and copied there, they would be read back in wide pieces across the narrower writes just
/// made, which the processor cannot hand on and waits for.
inline void mat_shade(const TraceMaterial& m, const MaterialTexels& texels, Shade& s) {
  const auto sample = [](const TexelQuad& quad) { return DecodedTexture::sample(quad); };
  s.has_nt = false;
  s.nt = {0, 0, 1};
  s.base = m.base;
  s.alpha = m.alpha;
  if (m.base_texture) {
    const RgbaF t = sample(texels.base);
    s.base = {srgb_decode(t[0]), srgb_decode(t[1]), srgb_decode(t[2])};
    s.alpha *= t[3];
  }
  s.metallic = m.metallic;
  s.roughness = m.roughness;
  if (m.metallic_roughness_texture) {
    const RgbaF t = sample(texels.metallic_roughness);
    s.roughness *= t[1];
    s.metallic *= t[2];
  }
  s.emission = m.emission;
  if (m.emission_texture) {
    const RgbaF t = sample(texels.emission);
    s.emission = s.emission * LinearRgb{srgb_decode(t[0]), srgb_decode(t[1]), srgb_decode(t[2])};
  }
  if (m.normal_texture) {
    const RgbaF t = sample(texels.normal);
    const float k = m.normal_scale;
    const Vec3f n{(2 * t[0] - 1) * k, (2 * t[1] - 1) * k, std::max(2 * t[2] - 1, 0.001f)};
    const float l = length(n);
    if (std::isfinite(l) && l > 1e-30f) {
      s.nt = n * (1 / l);
      s.has_nt = true;
    }
  }
  s.base = s.base.map([](float c) { return std::isfinite(c) && c > 0 ? std::min(c, 1.0f) : 0.0f; });
  s.alpha = std::isfinite(s.alpha) ? std::clamp(s.alpha, 0.0f, 1.0f) : 1.0f;
  s.metallic = std::isfinite(s.metallic) ? std::clamp(s.metallic, 0.0f, 1.0f) : 0.0f;
  s.roughness = std::isfinite(s.roughness) ? std::clamp(s.roughness, 0.0f, 1.0f) : 0.5f;
  s.emission = s.emission.map([](float c) { return std::isfinite(c) && c > 0 ? c : 0.0f; });
  s.transmission = m.transmission;
  s.ior = m.ior;
}

/// The material values at texels that `mat_prefetch` found.
inline Shade mat_shade(const TraceMaterial& m, const MaterialTexels& texels) {
  Shade s;
  mat_shade(m, texels, s);
  return s;
}

}  // namespace qm
