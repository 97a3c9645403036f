// The twin of trace/integrator.cpp, and its parameter reads the twin of `trace_params` (gpu_tracer.cpp); a change
// here must be made there too.
// The path tracer on the graphics card: one invocation traces the samples of one pixel and adds them to its three
// accumulators. It walks the same hierarchy, shades with the same materials and BSDF and draws light the same way as
// the processor's tracer, with random numbers of its own, so that the two agree in the mean.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(std140, binding = 0) uniform TraceParams {
  vec4 f[13];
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

// The tolerances, limits, flags and bits that this tracer shares with the processor's and with the C++ that fills its
// buffers (MIN_ROUGHNESS, EPS_RELATIVE, FLAG_SUN, TRI_GLASS, NONE and the rest) come ahead of this text from their
// C++ headers (ui/gpu/trace/shader_constants.cpp); those below are the card's own.
const float PI = 3.14159265358979;
const float TWO_PI_SQUARED = 19.73921;
const float BIG = 3.0e38;
const uint GROUND = 0xFFFFFFFEu;
const int STACK_SIZE = 64;
const int MAX_STEPS = 1000000;
const int MAX_PATH_STEPS = 256;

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
vec3 ground_haze() { return P.f[9].xyz; }
vec3 sky_ground() { return P.f[12].xyz; }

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

#include "trace_hierarchy.glsl"

#include "trace_materials.glsl"

#include "trace_bsdf.glsl"

#include "trace_ground.glsl"

#include "trace_sky.glsl"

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
  vec3 base = min(sanitize(ground_albedo()), vec3(1.0));
  if (flag(FLAG_GROUND_FIELDS)) base *= ground_fields_tint(s.p.xy * INCHES_TO_METRES);
  s.shade = Shade(base, 1.0, 0.0, GROUND_ROUGHNESS, vec3(0.0), 0.0, DEFAULT_IOR, false, vec3(0.0, 0.0, 1.0));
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
        vec3 t = exp(-ground_haze() / max(-dn.z, 1e-6));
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
