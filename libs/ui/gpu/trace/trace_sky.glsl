// The twin of trace/env_map.cpp and of render/light/sky.cpp's `sky_radiance`; a change here must be made there too.
// The environment and the sky of the path tracer on the graphics card, and what a ray that escapes brings back.
// GROUND_VIEWER_HEIGHT, in metres above the physical sky's ground, comes ahead of the text from render/light/sky.h.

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
  return vec3(min((float(i) + clamp01(du)) / float(n), BELOW_ONE), pdf, 0.0);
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

// The physical sky as the camera sees it. Below the horizon that is the sky's ground, seen from 1000 m above it and
// fading into the horizon with the haze: it is worked out for each ray as the processor's tracer does, since the sky
// view's texels would blur its fields' narrow borders.
vec3 sky_seen(vec3 d) {
  vec3 dn = unit_or(d, vec3(0.0, 0.0, 1.0));
  if (!(dn.z < 0.0)) return sky_view(dn);
  vec3 ground = sky_ground();
  if (flag(FLAG_SKY_GROUND_FIELDS)) ground *= ground_fields_tint(dn.xy * (GROUND_VIEWER_HEIGHT / max(-dn.z, 1e-6)));
  vec3 horizon = sky_view(vec3(dn.xy, 0.0));
  return horizon + (ground - horizon) * exp(-ground_haze() / max(-dn.z, 1e-6));
}

bool in_sun(vec3 d) { return flag(FLAG_SUN) && dot(unit_or(d, vec3(0.0, 0.0, 1.0)), sun_dir()) >= sun_cos_max(); }

vec3 escaped(vec3 d, float bsdf_pdf, bool camera, uint bounces) {
  uint kind = background_kind();
  if (kind == 2u && bounces == 0u) return P.f[8].xyz;
  if (camera && kind != 2u) {
    vec3 c = kind == 0u ? sky_seen(d) : env_smooth(d);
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
