// The twin of trace/denoise.cpp and render/light/tone_map.cpp; a change here must be made there too.
// What turns the tracer's accumulators into a picture: the edge-avoiding à-trous denoiser on the irradiance divided
// by the albedo (a first pass and one for each step width), and the pass that exposes, tone-maps and encodes the
// mean or the denoised colour. ENTRY_dn_init, ENTRY_dn_step or ENTRY_resolve chooses the pass.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(std140, binding = 0) uniform TracePost {
  uvec4 size;  // width, height, step width, bit 0: resolve the denoised colour
  vec4 f;      // exposure factor, tone map (0 ACES, 1 neutral, 2 linear)
} Q;
layout(std430, binding = 1) readonly buffer TraceAccum { vec4 accum[]; };
layout(std430, binding = 2) readonly buffer DenoiseSource { vec4 src[]; };
layout(std430, binding = 3) buffer DenoiseTarget { vec4 dst[]; };
layout(rgba8, binding = 0) writeonly uniform image2D out_tex;

// ALBEDO_OFFSET, KERNEL, NORMAL_SQUARINGS, ALBEDO_SIGMA2, SIGMA_L and LUMINANCE_SLACK come ahead of this text from
// trace/constants.h.

bool finite(float x) { return abs(x) <= 3.0e38; }
float sanitize1(float x) { return finite(x) && x > 0.0 ? x : 0.0; }
vec3 sanitize(vec3 c) { return vec3(sanitize1(c.r), sanitize1(c.g), sanitize1(c.b)); }
float lum(vec3 c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

vec3 albedo_of(uint p) {
  vec4 a = accum[3u * p + 1u];
  return a.w > 0.0 ? a.xyz / a.w : vec3(1.0);
}

vec3 normal_of(uint p) {
  float weight = accum[3u * p + 1u].w;
  if (!(weight > 0.0)) return vec3(0.0);
  vec3 n = accum[3u * p + 2u].xyz / weight;
  float l = length(n);
  return finite(l) && l > 1e-30 ? n / l : vec3(0.0);
}

#if defined(ENTRY_dn_init)
void main() {
  uvec2 at = gl_GlobalInvocationID.xy;
  if (at.x >= Q.size.x || at.y >= Q.size.y) return;
  uint p = at.y * Q.size.x + at.x;
  vec4 c = accum[3u * p];
  float weight = accum[3u * p + 1u].w;
  if (!(weight > 0.0)) {
    dst[p] = vec4(0.0);
    return;
  }
  vec3 mean = c.xyz / weight;
  vec3 a = albedo_of(p);
  float m = lum(mean);
  float v = max(c.w / weight - m * m, 0.0) / weight;
  float s = 1.0 / (lum(a) + ALBEDO_OFFSET);
  dst[p] = vec4(mean / (a + ALBEDO_OFFSET), finite(v) ? v * s * s : 0.0);
}
#endif

#if defined(ENTRY_dn_step)
void main() {
  uvec2 at = gl_GlobalInvocationID.xy;
  if (at.x >= Q.size.x || at.y >= Q.size.y) return;
  uint width = Q.size.x, height = Q.size.y;
  int step = int(Q.size.z);
  uint p = at.y * width + at.x;
  vec4 ci = src[p];
  vec3 ni = normal_of(p), ai = albedo_of(p);
  bool has_ni = ni != vec3(0.0);
  float li = lum(ci.xyz);
  float sigma = sqrt(max(ci.w, 0.0));
  vec3 sum = vec3(0.0);
  float sum_var = 0.0, sum_w = 0.0;
  for (int ky = 0; ky < 5; ++ky) {
    int y = int(at.y) + (ky - 2) * step;
    if (y < 0 || y >= int(height)) continue;
    for (int kx = 0; kx < 5; ++kx) {
      int x = int(at.x) + (kx - 2) * step;
      if (x < 0 || x >= int(width)) continue;
      uint q = uint(y) * width + uint(x);
      vec3 nj = normal_of(q);
      bool has_nj = nj != vec3(0.0);
      float wn;
      if (has_ni && has_nj) {
        wn = max(dot(ni, nj), 0.0);
        for (int i = 0; i < NORMAL_SQUARINGS; ++i) wn *= wn;
      } else {
        wn = has_ni == has_nj ? 1.0 : 0.0;
      }
      if (wn == 0.0) continue;
      vec4 cj = src[q];
      vec3 da = ai - albedo_of(q);
      float wa = exp(-dot(da, da) / ALBEDO_SIGMA2);
      float wl = exp(-abs(li - lum(cj.xyz)) / (SIGMA_L * sigma + LUMINANCE_SLACK));
      float w = KERNEL[kx] * KERNEL[ky] * wn * wa * wl;
      if (!finite(w)) continue;
      sum += cj.xyz * w;
      sum_var += w * w * cj.w;
      sum_w += w;
    }
  }
  dst[p] = sum_w > 0.0 ? vec4(sum / sum_w, sum_var / (sum_w * sum_w)) : ci;
}
#endif

#if defined(ENTRY_resolve)
vec3 aces(vec3 x) { return clamp(x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0); }

vec3 neutral(vec3 c) {
  float x_min = min(c.r, min(c.g, c.b));
  float offset = x_min < 0.08 ? x_min - 6.25 * x_min * x_min : 0.04;
  c -= offset;
  float peak = max(c.r, max(c.g, c.b));
  if (peak < 0.76) return c;
  float d = 0.24;
  float new_peak = 1.0 - d * d / (peak + d - 0.76);
  c *= new_peak / peak;
  float g = 1.0 - 1.0 / (0.15 * (peak - new_peak) + 1.0);
  return mix(c, vec3(new_peak), g);
}

float encode_srgb(float x) { return x <= 0.0031308 ? 12.92 * x : 1.055 * pow(x, 1.0 / 2.4) - 0.055; }

void main() {
  uvec2 at = gl_GlobalInvocationID.xy;
  if (at.x >= Q.size.x || at.y >= Q.size.y) return;
  uint p = at.y * Q.size.x + at.x;
  float weight = accum[3u * p + 1u].w;
  vec3 colour = weight > 0.0 ? accum[3u * p].xyz / weight : vec3(0.0);
  if ((Q.size.w & 1u) != 0u) colour = src[p].xyz * (albedo_of(p) + ALBEDO_OFFSET);
  vec3 x = sanitize(colour) * Q.f.x;
  if (Q.f.y < 0.5) {
    x = aces(x);
  } else if (Q.f.y < 1.5) {
    x = neutral(x);
  }
  x = clamp(x, 0.0, 1.0);
  imageStore(out_tex, ivec2(at), vec4(encode_srgb(x.r), encode_srgb(x.g), encode_srgb(x.b), 1.0));
}
#endif
