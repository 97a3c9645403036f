// The path tracer on the graphics card: one invocation traces the samples of one pixel and adds them to its three
// accumulators. It walks the same hierarchy, shades with the same materials and BSDF and draws light the same way as
// the processor's tracer, with random numbers of its own, so that the two agree in the mean.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(std140, binding = 0) uniform TraceParams {
  vec4 f[12];
  uvec4 u[7];
} P;
// The hierarchy and the shading records, which grow with the triangles, are read as buffer textures of four words a
// texel: a device lends a shader far larger ones than a storage block, and one program reads any size.
layout(binding = 0) uniform usamplerBuffer trace_bvh;
layout(binding = 1) uniform usamplerBuffer trace_shade;
uvec4 bvh_at(uint i) { return texelFetch(trace_bvh, int(i)); }
uvec4 shade_at(uint i) { return texelFetch(trace_shade, int(i)); }
layout(std430, binding = 3) readonly buffer TraceEnv { vec4 envbuf[]; };
layout(std430, binding = 4) readonly buffer TraceTables { float tables[]; };
layout(std430, binding = 5) readonly buffer TraceTexels { uint texels[]; };
layout(std430, binding = 6) buffer TraceAccum { vec4 accum[]; };

const float PI = 3.14159265358979;
const float TWO_PI_SQUARED = 19.73921;
const float BIG = 3.0e38;
const uint NONE = 0xFFFFFFFFu;
const uint GROUND = 0xFFFFFFFEu;
const uint TRI_THIN = 1u, TRI_GLASS = 2u, TRI_GLASS_FLIP = 4u, TRI_SMOOTH = 8u;
const uint FLAG_ENV = 1u, FLAG_SUN = 2u, FLAG_GROUND = 4u, FLAG_DEBUG = 8u;
const float BARY_EPS = 1e-7;
const float SLAB_SLACK = 1.0000004;
const int MAX_TRANSPARENT = 64;
const int MAX_SHADOW_HITS = 32;
const int STACK_SIZE = 64;
const int MAX_STEPS = 1000000;
const int MAX_PATH_STEPS = 256;
const float MIN_ROUGHNESS = 0.03;
const float MIN_GGX_ALPHA = 1e-3;
const float MIN_LOBE_SHARE = 0.02;
const float SHADING_SLACK = 1e-4;
const float MIN_TRANSMITTANCE = 1e-4;
const float MAX_ROULETTE = 0.95;
const uint ROULETTE_START = 3u;
const float GROUND_ROUGHNESS = 0.9;
const float EPS_RELATIVE = 2e-5;
const float EPS_OF_EXTENT = 1e-6;

// ---- Common functions

bool finite(float x) { return abs(x) <= BIG; }
bool finite3(vec3 v) { return finite(v.x) && finite(v.y) && finite(v.z); }
float lum(vec3 c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }
float max3(vec3 c) { return max(max(c.r, c.g), c.b); }
float sanitize1(float x) { return finite(x) && x > 0.0 ? x : 0.0; }
vec3 sanitize(vec3 c) { return vec3(sanitize1(c.r), sanitize1(c.g), sanitize1(c.b)); }
float clamp01(float x) { return clamp(x, 0.0, 1.0); }
vec3 f3(uvec4 w) { return uintBitsToFloat(w.xyz); }

vec3 unit_or(vec3 v, vec3 fallback) {
  float l = sqrt(dot(v, v));
  return finite(l) && l > 1e-30 ? v * (1.0 / l) : fallback;
}

float power_heuristic(float a, float b) {
  float a2 = a * a;
  if (!finite(a2)) return 1.0;
  float s = a2 + b * b;
  return s > 0.0 && finite(s) ? a2 / s : 0.0;
}

struct Frame {
  vec3 t, b, n;
};

Frame onb(vec3 n) {
  float sign_z = n.z >= 0.0 ? 1.0 : -1.0;
  float a = -1.0 / (sign_z + n.z);
  float b = n.x * n.y * a;
  return Frame(vec3(1.0 + sign_z * n.x * n.x * a, sign_z * b, -sign_z * n.x), vec3(b, sign_z + n.y * n.y * a, -n.y),
               n);
}

Frame onb_tangent(vec3 n, vec3 tangent) {
  vec3 t = tangent - n * dot(n, tangent);
  float l = length(t);
  if (!finite(l) || !(l > 1e-30)) return onb(n);
  vec3 unit = t * (1.0 / l);
  return Frame(unit, cross(n, unit), n);
}

vec3 to_local(Frame f, vec3 v) { return vec3(dot(v, f.t), dot(v, f.b), dot(v, f.n)); }
vec3 to_world(Frame f, vec3 v) { return f.t * v.x + f.b * v.y + f.n * v.z; }

vec3 concentric_disk(float u, float v) {
  float a = 2.0 * u - 1.0, b = 2.0 * v - 1.0;
  if (a == 0.0 && b == 0.0) return vec3(0.0);
  float radius, angle;
  if (abs(a) > abs(b)) {
    radius = a;
    angle = PI / 4.0 * (b / a);
  } else {
    radius = b;
    angle = PI / 2.0 - PI / 4.0 * (a / b);
  }
  return vec3(radius * cos(angle), radius * sin(angle), 0.0);
}

// ---- Random numbers

uint rng_state;

uint pcg_output(uint s) {
  uint w = ((s >> ((s >> 28u) + 4u)) ^ s) * 277803737u;
  return (w >> 22u) ^ w;
}

uint pcg_hash(uint v) { return pcg_output(v * 747796405u + 2891336453u); }

float draw() {
  rng_state = rng_state * 747796405u + 2891336453u;
  return float(pcg_output(rng_state) >> 8u) / 16777216.0;
}

// ---- Parameters

uint image_width() { return P.u[0].x; }
uint image_height() { return P.u[0].y; }
uint node_count() { return P.u[1].x; }
uint triangle_base() { return P.u[1].y; }
uint material_base() { return P.u[1].z; }
uint light_base() { return P.u[1].w; }
uint light_count() { return P.u[2].x; }
uint env_width() { return P.u[2].y; }
uint env_height() { return P.u[2].z; }
uint background_kind() { return P.u[2].w; }
uint flags() { return P.u[5].x; }
bool flag(uint bit) { return (flags() & bit) != 0u; }
float extent() { return P.f[1].w; }
float clamp_value() { return P.f[2].w; }
vec3 sun_dir() { return P.f[5].xyz; }
float sun_cos_max() { return P.f[5].w; }
vec3 sun_radiance() { return P.f[6].xyz; }
float sun_solid_angle() { return P.f[6].w; }
vec3 ground_albedo() { return P.f[7].xyz; }
float ground_z() { return P.f[7].w; }

float eps_at(vec3 p) {
  return EPS_RELATIVE * max(max(max(abs(p.x), abs(p.y)), abs(p.z)), 1.0) + EPS_OF_EXTENT * extent();
}

vec3 offset_point(vec3 p, vec3 ng, vec3 dir, float eps) { return dot(ng, dir) >= 0.0 ? p + ng * eps : p - ng * eps; }

vec3 clamp_indirect(vec3 x, bool indirect) {
  float k = clamp_value();
  if (indirect && k > 0.0) {
    float l = lum(x);
    if (l > k) return x * (k / l);
  }
  return x;
}

// ---- Ray queries

struct Hit {
  float t, u, v;
  uint index;  // A triangle slot, GROUND or NONE.
};

vec3 inverse_direction(vec3 d) {
  vec3 inv;
  for (int a = 0; a < 3; ++a) inv[a] = abs(d[a]) < 1e-30 ? (d[a] < 0.0 ? -1e30 : 1e30) : 1.0 / d[a];
  return inv;
}

// Whether the ray meets the node's box before `limit`. Along an axis that the ray runs exactly parallel to (a
// direction component of ±0) the slab times would put its exit at 0 when it runs along the box's upper face, so
// there the ray is inside for good when its origin lies within the box, both faces included, and never otherwise.
bool enters(vec3 lo, vec3 hi, vec3 o, vec3 inv, bvec3 along, float limit) {
  for (int a = 0; a < 3; ++a) {
    if (along[a] && !(lo[a] <= o[a] && o[a] <= hi[a])) return false;
  }
  precise vec3 t1 = (lo - o) * inv;
  precise vec3 t2 = (hi - o) * inv;
  vec3 near3 = mix(min(t1, t2), vec3(-BIG), along), far3 = mix(max(t1, t2), vec3(BIG), along);
  float near = max(max(max(near3.x, near3.y), near3.z), 0.0);
  float far = min(min(min(far3.x, far3.y), far3.z), limit);
  return far * SLAB_SLACK >= near;
}

// Möller–Trumbore: the distance and the clamped barycentrics of a hit before `limit`, or a negative distance.
vec3 triangle_hit(uint slot, vec3 o, vec3 d, float limit, out float t) {
  uint at = triangle_base() + 3u * slot;
  vec3 v0 = f3(bvh_at(at)), e1 = f3(bvh_at(at + 1u)), e2 = f3(bvh_at(at + 2u));
  t = -1.0;
  precise vec3 p = cross(d, e2);
  precise float det = dot(e1, p);
  if (!(det != 0.0) || !finite(det)) return vec3(0.0);
  precise vec3 s = o - v0;
  precise float u = dot(s, p) / det;
  if (!(u >= -BARY_EPS && u <= 1.0 + BARY_EPS)) return vec3(0.0);
  precise vec3 q = cross(s, e1);
  precise float v = dot(d, q) / det;
  if (!(v >= -BARY_EPS && u + v <= 1.0 + BARY_EPS)) return vec3(0.0);
  precise float th = dot(e2, q) / det;
  if (!(th > 0.0 && th < limit)) return vec3(0.0);
  t = th;
  return vec3(clamp01(u), clamp01(v), 0.0);
}

// A node is (min, offset) and (max, axis << 16 | count); it is read once for each visit.
uint node_offset(uvec4 low) { return low.w; }
uint node_count_of(uvec4 high) { return high.w & 0xFFFFu; }
uint node_axis(uvec4 high) { return min(high.w >> 16u, 2u); }

// The walk of the hierarchy that both ray queries share, nearer child first. It stops at each triangle that the ray
// meets before `limit` and goes on from there when asked again, so that what a shadow ray does at a surface stays out
// of the walk's loops: a device that runs many rays in step runs a loop's whole body for each of them.
uint walk_stack[STACK_SIZE];
int walk_depth, walk_steps;
uint walk_at, walk_next, walk_end;  // The node to visit, and the leaf's triangles still to test.
bool walk_have;
vec3 walk_inv;
bvec3 walk_along;

void walk_begin(vec3 o, vec3 d) {
  walk_have = node_count() != 0u && finite3(o) && finite3(d);
  walk_inv = inverse_direction(d);
  walk_along = equal(d, vec3(0.0));
  walk_depth = walk_steps = 0;
  walk_at = walk_next = walk_end = 0u;
}

// The next triangle that the ray meets before `limit`, in the walk's order; false when there is none.
bool walk_on(vec3 o, vec3 d, float limit, out Hit hit) {
  hit = Hit(limit, 0.0, 0.0, NONE);
  uint nodes = node_count();
  while (true) {
    while (walk_next < walk_end) {
      uint k = walk_next++;
      float t;
      vec3 uv = triangle_hit(k, o, d, limit, t);
      if (t > 0.0) {
        hit = Hit(t, uv.x, uv.y, k);
        return true;
      }
    }
    if (!walk_have || walk_steps >= MAX_STEPS) return false;
    ++walk_steps;
    uint at = walk_at;
    uvec4 low = uvec4(0u), high = uvec4(0u);
    if (at < nodes) {
      low = bvh_at(2u * at);
      high = bvh_at(2u * at + 1u);
    }
    if (at < nodes && enters(f3(low), f3(high), o, walk_inv, walk_along, limit)) {
      uint count = node_count_of(high);
      if (count == 0u) {
        uint first = at + 1u, second = at + node_offset(low);
        if (walk_inv[node_axis(high)] < 0.0) {
          uint swap = first;
          first = second;
          second = swap;
        }
        if (walk_depth < STACK_SIZE) walk_stack[walk_depth++] = second;
        walk_at = first;
        continue;
      }
      walk_next = node_offset(low);
      walk_end = walk_next + count;
    }
    walk_have = walk_depth > 0;
    if (walk_have) walk_at = walk_stack[--walk_depth];
  }
  return false;
}

// Where a ray going down meets the plain ground, or a negative distance.
float ground_hit(vec3 o, vec3 d) {
  if (!flag(FLAG_GROUND) || !(d.z < 0.0) || !(o.z > ground_z())) return -1.0;
  float t = (ground_z() - o.z) / d.z;
  return t > 0.0 && finite(t) ? t : -1.0;
}

Hit closest(vec3 o, vec3 d) {
  float tg = ground_hit(o, d);
  Hit ground = tg > 0.0 ? Hit(tg, 0.0, 0.0, GROUND) : Hit(BIG, 0.0, 0.0, NONE);
  Hit hit = Hit(ground.t, 0.0, 0.0, NONE), next;
  walk_begin(o, d);
  while (walk_on(o, d, hit.t, next)) hit = next;
  return hit.index == NONE ? ground : hit;
}

// ---- Textures and materials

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

// ---- The BSDF

struct Bsdf {
  vec3 base;
  float metallic, alpha, transmission, eta, roughness, f0d;
  bool delta, thin, glass, inside;
  float spec, diff, trans, ms, e_o;
};

float energy_table(uint block, float r, float mu) {
  uint base = P.u[4].z + block * 1024u;
  float fr = finite(r) ? clamp01(r) * 31.0 : 0.0, fm = finite(mu) ? clamp01(mu) * 31.0 : 0.0;
  uint ir = min(uint(floor(fr)), 30u), im = min(uint(floor(fm)), 30u);
  float tr = fr - float(ir), tm = fm - float(im);
  float row0 = tables[base + ir * 32u + im] * (1.0 - tm) + tables[base + ir * 32u + im + 1u] * tm;
  float row1 = tables[base + (ir + 1u) * 32u + im] * (1.0 - tm) + tables[base + (ir + 1u) * 32u + im + 1u] * tm;
  return row0 * (1.0 - tr) + row1 * tr;
}

float energy(float r, float mu) { return energy_table(0u, r, mu); }
float energy_b(float r, float mu) { return energy_table(1u, r, mu); }
float energy_schlick(float r, float mu, float f0) { return clamp01(energy_b(r, mu) + f0 * (energy(r, mu) - energy_b(r, mu))); }

float energy_avg(float r) {
  uint base = P.u[4].z + 2048u;
  float f = finite(r) ? clamp01(r) * 31.0 : 0.0;
  uint i = min(uint(floor(f)), 30u);
  float t = f - float(i);
  return tables[base + i] * (1.0 - t) + tables[base + i + 1u] * t;
}

float pow5(float m) { return m * m * m * m * m; }
float schlick(float f0, float c) { return f0 + (1.0 - f0) * pow5(clamp01(1.0 - c)); }
vec3 schlick3(vec3 f0, float c) { return f0 + (vec3(1.0) - f0) * pow5(clamp01(1.0 - c)); }

float fresnel_dielectric(float cos_i, float eta) {
  float c = clamp01(cos_i);
  if (eta <= 0.0 || abs(eta - 1.0) < 1e-6) return 0.0;
  float s2 = (1.0 - c * c) / (eta * eta);
  if (s2 >= 1.0) return 1.0;
  float ct = sqrt(max(1.0 - s2, 0.0));
  float r_par = (eta * c - ct) / (eta * c + ct);
  float r_perp = (c - eta * ct) / (c + eta * ct);
  float r = (r_par * r_par + r_perp * r_perp) / 2.0;
  return finite(r) ? clamp01(r) : 1.0;
}

float f_diel(Bsdf b, float k) {
  float r = 0.0;
  if (b.glass && !b.thin) {
    r = fresnel_dielectric(k, b.eta);
  } else if (b.f0d > 0.0) {
    r = schlick(b.f0d, k);
  }
  return b.glass && b.thin ? 2.0 * r / (1.0 + r) : r;
}

vec3 f_spec(Bsdf b, float k) { return vec3(f_diel(b, k) * (1.0 - b.metallic)) + schlick3(b.base, k) * b.metallic; }

float spec_albedo_diel(Bsdf b, float mu) {
  if (b.delta || b.glass || b.f0d <= 0.0) return f_diel(b, mu);
  return energy_schlick(b.roughness, mu, b.f0d);
}

float diffuse_weight(Bsdf b, float mu) {
  if (b.inside) return 0.0;
  return (1.0 - b.metallic) * (1.0 - b.transmission) * (1.0 - spec_albedo_diel(b, mu));
}

float spec_albedo_metal(Bsdf b, float mu) {
  if (b.delta) return lum(schlick3(b.base, mu));
  float e = energy(b.roughness, mu), bb = energy_b(b.roughness, mu);
  return lum(vec3(bb) + b.base * (e - bb));
}

vec3 ms_color(Bsdf b) {
  float e_avg = energy_avg(b.roughness);
  float norm = PI * max(1.0 - e_avg, 1e-4);
  vec3 fa = b.base + (vec3(1.0) - b.base) / 21.0;
  return fa * fa * e_avg / max(vec3(1.0) - fa * (1.0 - e_avg), vec3(1e-4)) / norm;
}

Bsdf bsdf_new(Shade s, bool entering, bool thin) {
  Bsdf b;
  float r = clamp01(s.roughness);
  float ior = finite(s.ior) ? clamp(s.ior, 1.0, 3.0) : 1.5;
  float f = (ior - 1.0) / (ior + 1.0);
  b.base = s.base;
  b.metallic = s.metallic;
  b.roughness = r;
  b.glass = s.transmission > 0.0;
  b.alpha = max(r * r, MIN_GGX_ALPHA);
  b.delta = r < MIN_ROUGHNESS;
  b.transmission = clamp01(s.transmission);
  b.eta = thin || entering ? ior : 1.0 / ior;
  b.thin = thin;
  b.inside = b.glass && !thin && !entering;
  b.f0d = f * f;
  b.spec = 1.0;
  b.diff = b.trans = b.ms = 0.0;
  b.e_o = 1.0;
  return b;
}

Bsdf bsdf_prepare(Bsdf b, vec3 wo) {
  float m = b.metallic;
  float f = f_diel(b, wo.z);
  float lb = clamp01(lum(b.base));
  b.e_o = b.delta ? 1.0 : energy(b.roughness, wo.z);
  float spec = (1.0 - m) * spec_albedo_diel(b, wo.z) + m * spec_albedo_metal(b, wo.z);
  float diff = diffuse_weight(b, wo.z) * lb;
  float trans = (1.0 - m) * b.transmission * (1.0 - f) * max(lb, 0.05);
  float ms = 0.0;
  if (m > 0.0 && b.e_o < 1.0) ms = m * (1.0 - b.e_o) * lum(ms_color(b) * (PI * (1.0 - energy_avg(b.roughness))));
  float total = spec + diff + trans + ms;
  if (!(total > 0.0) || !finite(total)) {
    spec = 1.0;
    diff = trans = ms = 0.0;
  } else {
    spec = spec != 0.0 ? max(spec / total, MIN_LOBE_SHARE) : 0.0;
    diff = diff != 0.0 ? max(diff / total, MIN_LOBE_SHARE) : 0.0;
    trans = trans != 0.0 ? max(trans / total, MIN_LOBE_SHARE) : 0.0;
    ms = ms != 0.0 ? max(ms / total, MIN_LOBE_SHARE) : 0.0;
    float sum = spec + diff + trans + ms;
    spec /= sum;
    diff /= sum;
    trans /= sum;
    ms /= sum;
  }
  b.spec = spec;
  b.diff = diff;
  b.trans = trans;
  b.ms = ms;
  return b;
}

bool is_pure_delta(Bsdf b) { return b.delta && b.diff <= 0.0 && b.ms <= 0.0; }

vec3 bsdf_albedo(Bsdf b) {
  float m = b.metallic;
  return min(vec3(b.f0d * (1.0 - m)) + b.base * m + b.base * (1.0 - m) * (1.0 - b.f0d), vec3(1.0));
}

float ggx_d(vec3 h, float a) {
  float a2 = a * a;
  float k = h.z * h.z * (a2 - 1.0) + 1.0;
  float d = a2 / (PI * k * k);
  return finite(d) ? d : 0.0;
}

float ggx_lambda(vec3 w, float a) {
  float z2 = w.z * w.z;
  if (z2 <= 0.0) return BIG;
  return (-1.0 + sqrt(1.0 + a * a * (1.0 - z2) / z2)) / 2.0;
}

float ggx_g1(vec3 w, float a) { return 1.0 / (1.0 + ggx_lambda(w, a)); }

float ggx_g2(vec3 wo, vec3 wi, float a) {
  float g = 1.0 / (1.0 + ggx_lambda(wo, a) + ggx_lambda(wi, a));
  return finite(g) ? g : 0.0;
}

float d_visible(vec3 wo, vec3 h, float a) {
  if (wo.z <= 0.0) return 0.0;
  return ggx_g1(wo, a) * max(dot(wo, h), 0.0) * ggx_d(h, a) / wo.z;
}

vec3 sample_vndf(vec3 wo, float a, float u1, float u2) {
  vec3 vh = unit_or(vec3(a * wo.x, a * wo.y, wo.z), vec3(0.0, 0.0, 1.0));
  float len2 = vh.x * vh.x + vh.y * vh.y;
  vec3 t1 = len2 > 0.0 ? vec3(-vh.y, vh.x, 0.0) * (1.0 / sqrt(len2)) : vec3(1.0, 0.0, 0.0);
  vec3 t2 = cross(vh, t1);
  float r = sqrt(u1), phi = 2.0 * PI * u2;
  float p1 = r * cos(phi);
  float s = (1.0 + vh.z) / 2.0;
  float p2 = (1.0 - s) * sqrt(max(1.0 - p1 * p1, 0.0)) + s * r * sin(phi);
  vec3 nh = t1 * p1 + t2 * p2 + vh * sqrt(max(1.0 - p1 * p1 - p2 * p2, 0.0));
  return unit_or(vec3(a * nh.x, a * nh.y, max(nh.z, 1e-6)), vec3(0.0, 0.0, 1.0));
}

vec3 reflect_about(vec3 w, vec3 n) { return n * (2.0 * dot(w, n)) - w; }

bool refract_dir(vec3 w, vec3 n, float eta, out vec3 r) {
  float ci = dot(n, w);
  float s2 = max(1.0 - ci * ci, 0.0) / (eta * eta);
  r = vec3(0.0);
  if (s2 >= 1.0) return false;
  float ct = sqrt(1.0 - s2);
  vec3 t = w * (-1.0 / eta) + n * (ci / eta - ct);
  float l = length(t);
  if (!finite(l) || !(l > 1e-30)) return false;
  r = t * (1.0 / l);
  return true;
}

// The microfacet reflection from wo into wi, both above the surface: x is D G2 / (4 cos o cos i), y the density of
// drawing wi through a visible normal, z the cosine between wo and the half vector; all 0 where there is no half
// vector or wo faces away from it.
vec3 reflection_lobe(vec3 wo, vec3 wi, float alpha) {
  vec3 sum = wo + wi;
  float l = length(sum);
  if (!finite(l) || !(l > 1e-30)) return vec3(0.0);
  vec3 h = sum * (1.0 / l);
  float k = dot(wo, h);
  if (!(k > 0.0)) return vec3(0.0);
  float d = ggx_d(h, alpha);
  return vec3(d * ggx_g2(wo, wi, alpha) / (4.0 * wo.z * wi.z), d_visible(wo, h, alpha) / (4.0 * k), k);
}

// The value of the rough lobes for o → i, with the density of drawing i in the w component.
vec4 bsdf_eval(Bsdf b, vec3 wo, vec3 wi) {
  if (wo.z <= 0.0 || wi.z == 0.0) return vec4(0.0);
  vec3 f = vec3(0.0);
  float pdf = 0.0;
  float m = b.metallic;
  if (wi.z > 0.0) {
    if (b.diff > 0.0) {
      f += b.base * (diffuse_weight(b, wo.z) / PI);
      pdf += b.diff * wi.z / PI;
    }
    if (b.ms > 0.0) {
      f += ms_color(b) * (m * (1.0 - b.e_o) * (1.0 - energy(b.roughness, wi.z)));
      pdf += b.ms * wi.z / PI;
    }
    if (!b.delta && b.spec > 0.0) {
      vec3 lobe = reflection_lobe(wo, wi, b.alpha);
      if (lobe.z > 0.0) {
        f += f_spec(b, lobe.z) * lobe.x;
        pdf += b.spec * lobe.y;
      }
    }
  } else if (!b.delta && b.trans > 0.0) {
    vec3 tint = b.base * ((1.0 - m) * b.transmission);
    if (b.thin) {
      // Thin glass lets through what it would reflect, mirrored through its sheet.
      vec3 lobe = reflection_lobe(wo, vec3(wi.x, wi.y, -wi.z), b.alpha);
      if (lobe.z > 0.0) {
        f += tint * ((1.0 - f_diel(b, lobe.z)) * lobe.x);
        pdf += b.trans * lobe.y;
      }
    } else {
      vec3 h = unit_or(wo + wi * b.eta, vec3(0.0, 0.0, 1.0));
      if (h.z < 0.0) h = -h;
      float co = dot(wo, h), ci = dot(wi, h);
      if (co > 0.0 && ci < 0.0) {
        float dd = ci + co / b.eta;
        if (dd * dd > 1e-12) {
          float fr = fresnel_dielectric(co, b.eta);
          float d = ggx_d(h, b.alpha);
          f += tint * ((1.0 - fr) * d * ggx_g2(wo, wi, b.alpha) * abs(ci * co) / (abs(wi.z) * wo.z * dd * dd));
          pdf += b.trans * d_visible(wo, h, b.alpha) * abs(ci) / (dd * dd);
        }
      }
    }
  }
  pdf = max(pdf, 0.0);
  return vec4(sanitize(f), finite(pdf) ? pdf : 0.0);
}

struct BsdfSample {
  vec3 wi;
  vec3 weight;
  float pdf;
  bool delta;
};

bool bsdf_sample(Bsdf b, vec3 wo, float u0, float u1, float u2, out BsdfSample drawn) {
  drawn = BsdfSample(vec3(0.0), vec3(0.0), 0.0, false);
  if (wo.z <= 0.0) return false;
  vec3 wi;
  if (u0 < b.spec) {
    if (b.delta) {
      drawn = BsdfSample(vec3(-wo.x, -wo.y, wo.z), f_spec(b, wo.z) / b.spec, 0.0, true);
      return true;
    }
    wi = reflect_about(wo, sample_vndf(wo, b.alpha, u1, u2));
    if (wi.z <= 0.0) return false;
  } else if (u0 < b.spec + b.diff + b.ms) {
    vec3 d = concentric_disk(u1, u2);
    wi = vec3(d.x, d.y, sqrt(max(1.0 - d.x * d.x - d.y * d.y, 0.0)));
  } else {
    vec3 tint = b.base * ((1.0 - b.metallic) * b.transmission);
    if (b.delta) {
      float fr;
      if (b.thin) {
        wi = -wo;
        fr = f_diel(b, wo.z);
      } else {
        fr = fresnel_dielectric(wo.z, b.eta);
        if (!refract_dir(wo, vec3(0.0, 0.0, 1.0), b.eta, wi)) return false;
      }
      drawn = BsdfSample(wi, sanitize(tint * ((1.0 - fr) / max(b.trans, 1e-6))), 0.0, true);
      return true;
    }
    vec3 h = sample_vndf(wo, b.alpha, u1, u2);
    if (b.thin) {
      vec3 r = reflect_about(wo, h);
      if (r.z <= 0.0) return false;
      wi = vec3(r.x, r.y, -r.z);
    } else {
      if (!refract_dir(wo, h, b.eta, wi) || wi.z >= 0.0) return false;
    }
  }
  vec4 e = bsdf_eval(b, wo, wi);
  if (!(e.w > 1e-8) || !finite(e.w)) return false;
  drawn = BsdfSample(wi, sanitize(e.xyz * (abs(wi.z) / e.w)), e.w, false);
  return true;
}

// ---- The environment and the sky

vec2 dir_to_uv(vec3 d) {
  float u = 0.5 - atan(d.y, d.x) / (2.0 * PI);
  if (!finite(u)) u = 0.0;
  u -= floor(u);
  if (u >= 1.0) u = 0.0;
  float v = acos(clamp(d.z, -1.0, 1.0)) / PI;
  v = finite(v) ? clamp01(v) : 0.0;
  return vec2(u, v);
}

vec3 uv_to_dir(float u, float v) {
  float phi = (0.5 - u) * 2.0 * PI, theta = v * PI;
  return vec3(sin(theta) * cos(phi), sin(theta) * sin(phi), cos(theta));
}

bool env_empty() { return env_width() == 0u || env_height() == 0u; }

uint cell(float t, uint size) { return min(uint(max(floor(t * float(size)), 0.0)), size - 1u); }

vec3 env_texel(uint x, uint y) { return envbuf[min(y, env_height() - 1u) * env_width() + x % env_width()].xyz; }

vec3 env_radiance(vec3 d) {
  if (env_empty()) return vec3(0.0);
  vec2 uv = dir_to_uv(d);
  return env_texel(cell(uv.x, env_width()), cell(uv.y, env_height()));
}

vec3 env_smooth(vec3 d) {
  if (env_empty()) return vec3(0.0);
  vec2 uv = dir_to_uv(d);
  uint w = env_width(), h = env_height();
  float fx = uv.x * float(w) - 0.5;
  float fy = clamp(uv.y * float(h) - 0.5, 0.0, float(h - 1u));
  float x0f = floor(fx), y0f = floor(fy);
  float tx = fx - x0f, ty = fy - y0f;
  int iw = int(w);
  uint x0 = uint(((int(x0f) % iw) + iw) % iw), x1 = uint(((int(x0f) + 1) % iw + iw) % iw);
  uint y0 = uint(y0f), y1 = min(y0 + 1u, h - 1u);
  vec3 top = env_texel(x0, y0) * (1.0 - tx) + env_texel(x1, y0) * tx;
  vec3 bottom = env_texel(x0, y1) * (1.0 - tx) + env_texel(x1, y1) * tx;
  return top * (1.0 - ty) + bottom * ty;
}

// A piecewise-constant distribution of `n` cells: the continuous sample, its density and its cell.
vec3 dist_sample(uint cdf, uint func, float integral, uint n, float u, out uint index) {
  index = 0u;
  if (n == 0u) return vec3(u, 1.0, 0.0);
  uint lo = 0u, hi = n + 1u;  // The first cdf entry above u lies in [lo, hi).
  while (lo < hi) {
    uint mid = (lo + hi) / 2u;
    if (tables[cdf + mid] > u) {
      hi = mid;
    } else {
      lo = mid + 1u;
    }
  }
  uint i = min(lo == 0u ? 0u : lo - 1u, n - 1u);
  float c0 = tables[cdf + i], c1 = tables[cdf + i + 1u];
  float du = c1 > c0 ? (u - c0) / (c1 - c0) : 0.5;
  float pdf = integral > 0.0 ? tables[func + i] / integral : 1.0;
  index = i;
  return vec3(min((float(i) + clamp01(du)) / float(n), 0.99999988), pdf, 0.0);
}

bool env_sample(float u1, float u2, out vec3 direction, out vec3 radiance, out float pdf) {
  direction = radiance = vec3(0.0);
  pdf = 0.0;
  if (env_empty()) return false;
  uint w = env_width(), h = env_height();
  uint row;
  vec3 v = dist_sample(P.u[3].x, P.u[3].y, tables[P.u[3].z], h, u1, row);
  uint column;
  vec3 u = dist_sample(P.u[3].w + row * (w + 1u), P.u[4].x + row * w, tables[P.u[4].y + row], w, u2, column);
  float s = sin(v.x * PI);
  if (s <= 1e-6) return false;
  pdf = u.y * v.y / (TWO_PI_SQUARED * s);
  if (!(pdf > 0.0) || !finite(pdf)) return false;
  direction = uv_to_dir(u.x, v.x);
  radiance = env_texel(column, row);
  return true;
}

float env_pdf(vec3 d) {
  if (env_empty()) return 0.0;
  vec2 uv = dir_to_uv(d);
  float s = sin(uv.y * PI);
  if (s <= 1e-6) return 0.0;
  uint w = env_width(), h = env_height();
  uint x = cell(uv.x, w), y = cell(uv.y, h);
  float row_integral = tables[P.u[4].y + y], marginal_integral = tables[P.u[3].z];
  float pu = row_integral != 0.0 ? tables[P.u[4].x + y * w + x] / row_integral : 1.0;
  float pv = marginal_integral != 0.0 ? tables[P.u[3].y + y] / marginal_integral : 1.0;
  return pu * pv / (TWO_PI_SQUARED * s);
}

vec3 sky_view(vec3 d) {
  uint w = P.u[6].x, h = P.u[6].y;
  if (w == 0u || h < 2u) return vec3(0.0);
  vec3 dn = unit_or(d, vec3(0.0, 0.0, 1.0));
  float e = asin(clamp(dn.z, -1.0, 1.0));
  float s = sign(e) * sqrt(abs(e) / (PI / 2.0));
  float fy = clamp((1.0 - s) / 2.0 * float(h - 1u), 0.0, float(h - 1u));
  float phi = atan(dn.y, dn.x);
  if (!finite(phi)) phi = 0.0;
  float fx = phi / (2.0 * PI) * float(w);
  fx -= floor(fx / float(w)) * float(w);
  uint x0 = min(uint(floor(fx)), w - 1u), x1 = (x0 + 1u) % w;
  uint y0 = min(uint(floor(fy)), h - 1u), y1 = min(y0 + 1u, h - 1u);
  float tx = fx - floor(fx), ty = fy - floor(fy);
  uint base = P.u[4].w;
  vec3 top = envbuf[base + y0 * w + x0].xyz * (1.0 - tx) + envbuf[base + y0 * w + x1].xyz * tx;
  vec3 bottom = envbuf[base + y1 * w + x0].xyz * (1.0 - tx) + envbuf[base + y1 * w + x1].xyz * tx;
  return top * (1.0 - ty) + bottom * ty;
}

bool in_sun(vec3 d) { return flag(FLAG_SUN) && dot(unit_or(d, vec3(0.0, 0.0, 1.0)), sun_dir()) >= sun_cos_max(); }

vec3 escaped(vec3 d, float bsdf_pdf, bool camera, uint bounces) {
  uint kind = background_kind();
  if (kind == 2u && bounces == 0u) return P.f[8].xyz;
  if (camera && kind != 2u) {
    vec3 c = kind == 0u ? sky_view(d) : env_smooth(d);
    if (in_sun(d)) c += sun_radiance();
    return c;
  }
  float w_env = 1.0, w_sun = 1.0;
  if (bsdf_pdf > 0.0) {
    w_env = power_heuristic(bsdf_pdf, env_pdf(d));
    w_sun = power_heuristic(bsdf_pdf, 1.0 / sun_solid_angle());
  }
  vec3 c = vec3(0.0);
  if (flag(FLAG_ENV) && !env_empty()) c += env_radiance(d) * w_env;
  if (in_sun(d)) c += sun_radiance() * w_sun;
  return c;
}

// ---- Surfaces

struct Surf {
  vec3 p, ng;
  Frame frame;
  Shade shade;
  Bsdf bsdf;
  float lpa;  // The light-choice density per area of this emitter.
  float transmission;
};

vec2 corner_uv(uint slot, uint side, uint corner) {
  uint at = 7u * slot;
  // Side 0: corners in words 3.xy, 3.zw, 4.xy; side 1: 4.zw, 5.xy, 5.zw.
  uint index = side * 3u + corner;
  uvec4 w = shade_at(at + 3u + index / 2u);
  return uintBitsToFloat(index % 2u == 0u ? w.xy : w.zw);
}

vec2 interpolate_uv(uint slot, uint side, float u, float v) {
  return corner_uv(slot, side, 0u) * (1.0 - u - v) + corner_uv(slot, side, 1u) * u + corner_uv(slot, side, 2u) * v;
}

uint triangle_flags(uint slot) { return shade_at(7u * slot + 2u).w; }

Surf ground_surface(float t, vec3 o, vec3 d) {
  Surf s;
  s.p = vec3(o.x + t * d.x, o.y + t * d.y, ground_z());
  s.ng = vec3(0.0, 0.0, 1.0);
  s.shade = Shade(min(sanitize(ground_albedo()), vec3(1.0)), 1.0, 0.0, GROUND_ROUGHNESS, vec3(0.0), 0.0, 1.5, false,
                  vec3(0.0, 0.0, 1.0));
  s.transmission = 0.0;
  s.lpa = 0.0;
  s.frame = onb(s.ng);
  s.bsdf = bsdf_prepare(bsdf_new(s.shade, true, false), to_local(s.frame, unit_or(-d, s.ng)));
  return s;
}

bool surface_at(Hit hit, vec3 d, out Surf s) {
  uint at = triangle_base() + 3u * hit.index;
  vec3 v0 = f3(bvh_at(at)), e1 = f3(bvh_at(at + 1u)), e2 = f3(bvh_at(at + 2u));
  vec3 cross_e = cross(e1, e2);
  float cross_length = length(cross_e);
  if (!finite(cross_length) || !(cross_length > 1e-30)) return false;
  vec3 ngf = cross_e * (1.0 / cross_length);
  uint side = dot(ngf, d) < 0.0 ? 0u : 1u;
  uvec4 w0 = shade_at(7u * hit.index), w1 = shade_at(7u * hit.index + 1u), w2 = shade_at(7u * hit.index + 2u);
  uint material = side == 0u ? w0.w : w1.w;
  uint tri_flags = w2.w;
  bool glass = (tri_flags & TRI_GLASS) != 0u, flip = (tri_flags & TRI_GLASS_FLIP) != 0u;
  bool thin = (tri_flags & TRI_THIN) != 0u;
  uint texture_side = glass && flip ? 1u : side;
  vec2 uv = interpolate_uv(hit.index, texture_side, hit.u, hit.v);
  s.shade = material_shade(material, uv);
  s.transmission = uintBitsToFloat(shade_at(material_at(material) + 1u).w);

  s.p = v0 + e1 * hit.u + e2 * hit.v;
  vec3 ns = ngf;
  if ((tri_flags & TRI_SMOOTH) != 0u) {
    float w = 1.0 - hit.u - hit.v;
    ns = unit_or(f3(w0) * w + f3(w1) * hit.u + f3(w2) * hit.v, ngf);
  }
  if (s.shade.has_nt) {
    vec2 c0 = corner_uv(hit.index, texture_side, 0u), c1 = corner_uv(hit.index, texture_side, 1u),
         c2 = corner_uv(hit.index, texture_side, 2u);
    float du1 = c1.x - c0.x, dv1 = c1.y - c0.y, du2 = c2.x - c0.x, dv2 = c2.y - c0.y;
    float det = du1 * dv2 - du2 * dv1;
    if (abs(det) > 1e-12) {
      vec3 t = (e1 * dv2 - e2 * dv1) * (1.0 / det);
      vec3 bt = (e2 * du1 - e1 * du2) * (1.0 / det);
      Frame f = onb_tangent(ns, t);
      float bitangent_sign = dot(f.b, bt) < 0.0 ? -1.0 : 1.0;
      vec3 nt = s.shade.nt;
      ns = unit_or(f.t * nt.x + f.b * (nt.y * bitangent_sign) + f.n * nt.z, ns);
    }
  }
  vec3 wo = -d;
  bool solid_glass = glass && !thin;
  bool entering = true;
  if (solid_glass) {
    vec3 outward = flip ? -ngf : ngf;
    entering = dot(outward, wo) > 0.0;
    s.ng = entering ? outward : -outward;
  } else {
    s.ng = side == 0u ? ngf : -ngf;
  }
  if ((solid_glass && dot(s.ng, ngf) < 0.0) || (!solid_glass && side == 1u)) ns = -ns;
  if (dot(ns, wo) <= SHADING_SLACK) ns = s.ng;

  s.lpa = 0.0;
  if (max3(s.shade.emission) > 0.0) {
    uvec4 w6 = shade_at(7u * hit.index + 6u);
    float probability = uintBitsToFloat(!glass && side == 1u ? w6.y : w6.x);
    float area = 0.5 * cross_length;
    s.lpa = area > 0.0 ? probability / area : 0.0;
  }
  s.frame = onb(ns);
  s.bsdf = bsdf_prepare(bsdf_new(s.shade, entering, thin), to_local(s.frame, unit_or(wo, ns)));
  return true;
}

// ---- Shadow rays

vec3 shadow_hit_transmittance(uint slot, vec3 d, float u, float v, inout bool blocked) {
  uint at = triangle_base() + 3u * slot;
  vec3 ngf = unit_or(cross(f3(bvh_at(at + 1u)), f3(bvh_at(at + 2u))), vec3(0.0, 0.0, 1.0));
  uint side = dot(ngf, d) < 0.0 ? 0u : 1u;
  uint material = side == 0u ? shade_at(7u * slot).w : shade_at(7u * slot + 1u).w;
  uint tri_flags = triangle_flags(slot);
  bool glass = (tri_flags & TRI_GLASS) != 0u;
  if (glass && (tri_flags & TRI_THIN) != 0u) {
    Shade s = material_shade(material, interpolate_uv(slot, 0u, u, v));
    // Only a clear pane lets a shadow ray through: light behind a rough one reaches a point through the pane's own
    // scattering, which its vertex samples.
    if (!(s.roughness < MIN_ROUGHNESS)) {
      blocked = true;
      return vec3(0.0);
    }
    float r = fresnel_dielectric(abs(dot(ngf, d)) / max(length(d), 1e-30), max(s.ior, 1.0));
    float r2 = 2.0 * r / (1.0 + r);
    return s.base * ((1.0 - s.metallic) * s.transmission * (1.0 - r2) * s.alpha + (1.0 - s.alpha));
  }
  if (material_has_alpha(material)) {
    uint texture_side = glass && (tri_flags & TRI_GLASS_FLIP) != 0u ? 1u : side;
    return vec3(1.0 - material_alpha_at(material, interpolate_uv(slot, texture_side, u, v)));
  }
  blocked = true;
  return vec3(0.0);
}

vec3 transmittance(vec3 o, vec3 d, float tmax) {
  float tg = ground_hit(o, d);
  if (tg > 0.0 && tg < tmax) return vec3(0.0);
  // The ray keeps its limit, and each surface before it lets through a part of what passes, until nothing does.
  vec3 tr = vec3(1.0);
  int hits = 0;
  Hit hit;
  walk_begin(o, d);
  while (walk_on(o, d, tmax, hit)) {
    bool blocked = ++hits > MAX_SHADOW_HITS;
    if (!blocked) tr *= shadow_hit_transmittance(hit.index, d, hit.u, hit.v, blocked);
    if (blocked || max3(tr) <= MIN_TRANSMITTANCE) return vec3(0.0);
  }
  return tr;
}

// ---- Direct light

vec3 light_term(Surf s, vec3 wo_l, vec3 wi, vec3 li, float light_pdf, float tmax, float eps) {
  vec3 wi_l = to_local(s.frame, wi);
  vec4 e = bsdf_eval(s.bsdf, wo_l, wi_l);
  if (max3(e.xyz) <= 0.0) return vec3(0.0);
  vec3 tr = transmittance(offset_point(s.p, s.ng, wi, eps), wi, tmax);
  if (max3(tr) <= 0.0) return vec3(0.0);
  return e.xyz * li * tr * (abs(wi_l.z) * power_heuristic(light_pdf, e.w) / light_pdf);
}

vec3 direct_light(Surf s, vec3 wo_l, float eps) {
  vec3 direct = vec3(0.0);
  if (flag(FLAG_SUN)) {
    float u1 = draw(), u2 = draw();
    float c = 1.0 - u1 * (1.0 - sun_cos_max());
    float sn = sqrt(max(1.0 - c * c, 0.0));
    float phi = 2.0 * PI * u2;
    vec3 wi = to_world(onb(sun_dir()), vec3(sn * cos(phi), sn * sin(phi), c));
    direct += light_term(s, wo_l, wi, sun_radiance(), 1.0 / sun_solid_angle(), BIG, eps);
  }
  if (flag(FLAG_ENV)) {
    float u1 = draw(), u2 = draw();
    vec3 direction, radiance;
    float pdf;
    if (env_sample(u1, u2, direction, radiance, pdf)) direct += light_term(s, wo_l, direction, radiance, pdf, BIG, eps);
  }
  float u = draw();
  uint lights = light_count();
  if (lights > 0u) {
    uint lo = 0u, hi = lights;  // The first light whose running sum exceeds u.
    while (lo < hi) {
      uint mid = (lo + hi) / 2u;
      if (uintBitsToFloat(shade_at(light_base() + 3u * mid).w) > u) {
        hi = mid;
      } else {
        lo = mid + 1u;
      }
    }
    uint at = light_base() + 3u * min(lo, lights - 1u);
    float u1 = draw(), u2 = draw();
    vec3 p0 = f3(shade_at(at)), p1 = f3(shade_at(at + 1u)), p2 = f3(shade_at(at + 2u));
    uint slot = shade_at(at + 1u).w, light_side = shade_at(at + 2u).w;
    float su = sqrt(u1), bu = su * (1.0 - u2), bv = su * u2;
    vec3 q = p0 * (1.0 - bu - bv) + p1 * bu + p2 * bv;
    vec3 to = q - s.p;
    float dl = length(to);
    if (finite(dl) && dl > 1e-30) {
      vec3 wi = to * (1.0 / dl);
      vec3 cross_e = cross(p1 - p0, p2 - p0);
      vec3 n = unit_or(cross_e, vec3(0.0, 0.0, 1.0));
      if (light_side == 1u) n = -n;
      float cos_l = -dot(n, wi);
      float area = 0.5 * length(cross_e);
      uvec4 w6 = shade_at(7u * slot + 6u);
      float probability = uintBitsToFloat(light_side == 0u ? w6.x : w6.y);
      if (cos_l > 1e-6 && area > 0.0 && probability > 0.0) {
        uint material = light_side == 0u ? shade_at(7u * slot).w : shade_at(7u * slot + 1u).w;
        vec3 le = material_shade(material, interpolate_uv(slot, light_side, bu, bv)).emission;
        float pdf = probability * dl * dl / (cos_l * area);
        direct += light_term(s, wo_l, wi, le, pdf, max(dl - 2.0 * eps_at(q) - eps, 0.0), eps);
      }
    }
  }
  return direct;
}

// ---- The path

struct PathOut {
  vec3 color, albedo, normal;
};

PathOut trace_path(vec3 origin, vec3 direction) {
  PathOut out_;
  out_.color = out_.albedo = out_.normal = vec3(0.0);
  vec3 beta = vec3(1.0);
  float bsdf_pdf = 0.0;
  bool camera = true, aov_done = false;
  uint bounces = 0u;
  int transparent = 0;
  uint max_bounces = P.u[5].y;
  // Where the last direction was drawn, which an emitter's density is measured from.
  vec3 drawn_at = origin;
  for (int step = 0; step < MAX_PATH_STEPS; ++step) {
    Hit hit = closest(origin, direction);
    if (hit.index == NONE) {
      vec3 c = beta * escaped(direction, bsdf_pdf, camera, bounces);
      out_.color += clamp_indirect(c, bounces > 0u && !camera);
      if (!aov_done) {
        out_.albedo = vec3(1.0);
        out_.normal = vec3(0.0);
      }
      break;
    }
    Surf s;
    if (hit.index == GROUND) {
      s = ground_surface(hit.t, origin, direction);
      if (camera && background_kind() == 0u) {
        vec3 dn = unit_or(direction, vec3(0.0, 0.0, 1.0));
        vec3 haze = P.f[9].xyz;
        vec3 t = exp(-haze / max(-dn.z, 1e-6));
        out_.color += beta * (vec3(1.0) - t) * sky_view(vec3(direction.xy, 0.0));
        beta *= t;
      }
    } else if (!surface_at(hit, direction, s)) {
      break;
    }
    float eps = eps_at(s.p);
    if (s.shade.alpha < 1.0) {
      if (draw() >= s.shade.alpha) {
        if (++transparent > MAX_TRANSPARENT) break;
        origin = offset_point(s.p, s.ng, direction, eps);
        continue;
      }
    }
    if (!aov_done && (!s.bsdf.delta || bounces >= 3u)) {
      out_.albedo = bsdf_albedo(s.bsdf);
      out_.normal = s.frame.n;
      aov_done = true;
    }
    if (max3(s.shade.emission) > 0.0) {
      float w = 1.0;
      if (bsdf_pdf > 0.0 && s.lpa > 0.0) {
        vec3 wo = unit_or(-direction, s.ng);
        vec3 from = s.p - drawn_at;
        float light_pdf = s.lpa * dot(from, from) / max(abs(dot(s.ng, wo)), 1e-6);
        w = power_heuristic(bsdf_pdf, light_pdf);
      }
      out_.color += clamp_indirect(beta * s.shade.emission * w, bounces > 0u && !camera);
    }
    if (bounces >= max_bounces) break;
    vec3 wo_l = to_local(s.frame, unit_or(-direction, s.ng));
    if (wo_l.z <= 0.0) break;
    s.bsdf = bsdf_prepare(s.bsdf, wo_l);
    if (!is_pure_delta(s.bsdf)) out_.color += clamp_indirect(beta * direct_light(s, wo_l, eps), bounces > 0u);
    float u0 = draw(), u1 = draw(), u2 = draw();
    BsdfSample drawn;
    if (!bsdf_sample(s.bsdf, wo_l, u0, u1, u2, drawn)) break;
    beta *= drawn.weight;
    if (!finite3(beta) || max3(beta) <= 0.0) break;
    // A ray that passes straight through a clear sheet keeps the density of the direction it was drawn with, as does
    // one that passes a cut-out, so that light beyond is weighed as the shadow rays that pass the sheet see it.
    bool straight_through = drawn.delta && s.bsdf.thin && drawn.wi.z < 0.0;
    if (!straight_through) {
      bsdf_pdf = drawn.delta ? 0.0 : drawn.pdf;
      camera = camera && drawn.delta;
      drawn_at = s.p;
    }
    vec3 nd = unit_or(to_world(s.frame, drawn.wi), s.frame.n);
    if ((drawn.wi.z > 0.0) != (dot(nd, s.ng) > 0.0) && s.transmission <= 0.0) break;
    origin = offset_point(s.p, s.ng, nd, eps);
    direction = nd;
    ++bounces;
    if (bounces >= ROULETTE_START) {
      float q = clamp(1.0 - max3(beta), 0.0, MAX_ROULETTE);
      if (draw() < q) break;
      beta /= 1.0 - q;
    }
  }
  out_.color = sanitize(out_.color);
  return out_;
}

// ---- Camera rays

void camera_ray(vec2 at, float lens_u, float lens_v, out vec3 origin, out vec3 direction) {
  vec3 eye = P.f[0].xyz, forward = P.f[4].xyz;
  precise vec3 r = P.f[1].xyz + P.f[2].xyz * at.x + P.f[3].xyz * at.y;
  if (P.f[0].w > 0.5) {
    origin = eye;
    direction = unit_or(r, forward);
    float radius = P.f[3].w;
    if (radius > 0.0) {
      vec3 focal = eye + r * P.f[4].w;
      vec3 lens = concentric_disk(lens_u, lens_v);
      origin = eye + P.f[10].xyz * (lens.x * radius) + P.f[11].xyz * (lens.y * radius);
      direction = unit_or(focal - origin, forward);
    }
  } else {
    origin = r;
    direction = forward;
  }
}

void main() {
  uvec2 pixel = gl_GlobalInvocationID.xy;
  if (pixel.x >= image_width() || pixel.y >= image_height()) return;
  uint p = pixel.y * image_width() + pixel.x;
  if (flag(FLAG_DEBUG)) {
    vec3 origin, direction;
    camera_ray(vec2(pixel) + 0.5, 0.5, 0.5, origin, direction);
    Hit hit = closest(origin, direction);
    accum[3u * p] = vec4(hit.t, hit.u, hit.v, uintBitsToFloat(hit.index));
    return;
  }
  vec4 colour = accum[3u * p], albedo = accum[3u * p + 1u], normal = accum[3u * p + 2u];
  uint seed = pcg_hash(P.u[0].w ^ 0x9E3779B9u);
  for (uint i = 0u; i < P.u[5].z; ++i) {
    rng_state = pcg_hash((p * 0x9E3779B9u) ^ pcg_hash((P.u[0].z + i) ^ seed));
    float jx = draw(), jy = draw(), lens_u = draw(), lens_v = draw();
    vec3 origin, direction;
    camera_ray(vec2(pixel) + vec2(jx, jy), lens_u, lens_v, origin, direction);
    PathOut path = trace_path(origin, direction);
    colour += vec4(path.color, lum(path.color) * lum(path.color));
    albedo += vec4(path.albedo, 1.0);
    normal += vec4(path.normal, 0.0);
  }
  accum[3u * p] = colour;
  accum[3u * p + 1u] = albedo;
  accum[3u * p + 2u] = normal;
}
