// The twin of trace/material_shade.h; a change here must be made there too.
// Textures and materials of the path tracer on the graphics card.

vec4 texel_rgba(uint word) {
  return vec4(float(word & 0xFFu), float((word >> 8u) & 0xFFu), float((word >> 16u) & 0xFFu), float(word >> 24u)) /
         255.0;
}

float wrapped(float x) {
  if (!finite(x)) return 0.0;
  float w = x - floor(x);
  return w >= 1.0 ? 0.0 : w;
}

vec4 texture_sample(uint image, vec2 uv) {
  uint first = texels[4u * image], width = texels[4u * image + 1u], height = texels[4u * image + 2u];
  if (width == 0u || height == 0u) return vec4(1.0);
  float x = wrapped(uv.x) * float(width) - 0.5;
  float y = (1.0 - wrapped(uv.y)) * float(height) - 0.5;
  float x0f = floor(x), y0f = floor(y);
  float fx = x - x0f, fy = y - y0f;
  int w = int(width), h = int(height);
  uint x0 = uint(((int(x0f) % w) + w) % w), x1 = uint(((int(x0f) + 1) % w + w) % w);
  uint y0 = uint(((int(y0f) % h) + h) % h), y1 = uint(((int(y0f) + 1) % h + h) % h);
  vec4 a = texel_rgba(texels[first + y0 * width + x0]), b = texel_rgba(texels[first + y0 * width + x1]);
  vec4 c = texel_rgba(texels[first + y1 * width + x0]), e = texel_rgba(texels[first + y1 * width + x1]);
  return mix(mix(a, b, fx), mix(c, e, fx), fy);
}

float decode_srgb(float c) { return c <= 0.04045 ? c / 12.92 : pow((max(c, 0.0) + 0.055) / 1.055, 2.4); }
vec3 decode_srgb3(vec3 c) { return vec3(decode_srgb(c.r), decode_srgb(c.g), decode_srgb(c.b)); }

struct Shade {
  vec3 base;
  float alpha, metallic, roughness;
  vec3 emission;
  float transmission, ior;
  bool has_nt;
  vec3 nt;
};

uint material_at(uint m) { return material_base() + 4u * m; }

Shade material_shade(uint m, vec2 uv) {
  uint at = material_at(m);
  uvec4 w0 = shade_at(at), w1 = shade_at(at + 1u), w2 = shade_at(at + 2u), tex = shade_at(at + 3u);
  Shade s;
  s.base = f3(w0);
  s.alpha = uintBitsToFloat(w0.w);
  if (tex.x != NONE) {
    vec4 t = texture_sample(tex.x, uv);
    s.base = decode_srgb3(t.rgb);
    s.alpha *= t.a;
  }
  s.metallic = uintBitsToFloat(w1.x);
  s.roughness = uintBitsToFloat(w1.y);
  if (tex.y != NONE) {
    vec4 t = texture_sample(tex.y, uv);
    s.roughness *= t.g;
    s.metallic *= t.b;
  }
  s.emission = f3(w2);
  if (tex.w != NONE) s.emission *= decode_srgb3(texture_sample(tex.w, uv).rgb);
  s.has_nt = false;
  s.nt = vec3(0.0, 0.0, 1.0);
  if (tex.z != NONE) {
    vec4 t = texture_sample(tex.z, uv);
    float k = uintBitsToFloat(w1.z);
    vec3 n = vec3((2.0 * t.r - 1.0) * k, (2.0 * t.g - 1.0) * k, max(2.0 * t.b - 1.0, 0.001));
    float l = length(n);
    if (finite(l) && l > 1e-30) {
      s.nt = n * (1.0 / l);
      s.has_nt = true;
    }
  }
  s.base = min(sanitize(s.base), vec3(1.0));
  s.alpha = finite(s.alpha) ? clamp01(s.alpha) : 1.0;
  s.metallic = finite(s.metallic) ? clamp01(s.metallic) : 0.0;
  s.roughness = finite(s.roughness) ? clamp01(s.roughness) : 0.5;
  s.emission = sanitize(s.emission);
  s.transmission = uintBitsToFloat(w1.w);
  s.ior = uintBitsToFloat(w2.w);
  return s;
}

bool material_has_alpha(uint m) {
  uint at = material_at(m);
  uint image = shade_at(at + 3u).x;
  return uintBitsToFloat(shade_at(at).w) < 1.0 || (image != NONE && texels[4u * image + 3u] != 0u);
}

float material_alpha_at(uint m, vec2 uv) {
  uint at = material_at(m);
  float alpha = uintBitsToFloat(shade_at(at).w);
  uint image = shade_at(at + 3u).x;
  if (image != NONE && texels[4u * image + 3u] != 0u) alpha *= texture_sample(image, uv).a;
  return alpha;
}
