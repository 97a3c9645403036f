#include "trace/integrator.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>

#include "render/light/ground_patchwork.h"
#include "render/light/sky.h"
#include "trace/bsdf.h"
#include "trace/bvh.h"
#include "trace/constants.h"
#include "trace/material_shade.h"
#include "trace/sample_math.h"
#include "trace/scene.h"

// The twin of ui/gpu/trace/trace.comp.glsl; a change here must be made there too.
namespace qm {
namespace {

using namespace trace;

constexpr float kInf = std::numeric_limits<float>::infinity();

Basis onb(Vec3f n) {
  const float sign = n.z >= 0 ? 1.0f : -1.0f;
  const float a = -1 / (sign + n.z);
  const float b = n.x * n.y * a;
  return {{1 + sign * n.x * n.x * a, sign * b, -sign * n.x}, {b, sign + n.y * n.y * a, -n.y}, n};
}

Basis onb_tangent(Vec3f n, Vec3f tangent) {
  const Vec3f t = tangent - n * dot(n, tangent);
  const float l = length(t);
  if (!std::isfinite(l) || !(l > 1e-30f)) return onb(n);
  const Vec3f unit = t * (1 / l);
  return {unit, cross(n, unit), n};
}

float power_heuristic(float a, float b) {
  const float a2 = a * a;
  if (!std::isfinite(a2)) return 1;
  const float s = a2 + b * b;
  return s > 0 && std::isfinite(s) ? a2 / s : 0.0f;
}

Vec3f offset_point(Vec3f p, Vec3f ng, Vec3f dir, float eps) { return dot(ng, dir) >= 0 ? p + ng * eps : p - ng * eps; }

Vec2f interpolate(const std::array<Vec2f, 3>& uv, float u, float v) {
  const float w = 1 - u - v;
  return {uv[0].x * w + uv[1].x * u + uv[2].x * v, uv[0].y * w + uv[1].y * u + uv[2].y * v};
}

/// A point where a path meets something.
struct Surf {
  Vec3f p, ng;
  Basis frame;
  Shade shade;
  Bsdf bsdf;
  float lpa = 0;  ///< The light-choice density per area of this emitter.
  float transmission = 0;
  Vec3f wo_l;  ///< What `bsdf` was prepared for: back along the ray, in `frame`, or a stand-in where the ray has no
               ///< length.
  bool ray_has_length = true;
};
// A path keeps its surface in bytes of storage, which hold an object of such a type without constructing it.
static_assert(std::is_aggregate_v<Surf> && std::is_trivially_destructible_v<Surf>);

struct Hit {
  bool ground = false;
  float t = 0, u = 0, v = 0;
  std::uint32_t triangle = 0;
};

/// One path: what its scene gives every path, and its own random sequence.
class Integrator {
 public:
  // What the paths share is read where it is, not copied for each path.
  Integrator(const PathSetup& setup, Pcg32& random)
      : setup_(setup), scene_(setup.scene), random_(random), options_(setup.options) {}

  PathOut run(Vec3f origin, Vec3f direction);

 private:
  float eps_at(Vec3f p) const {
    return kEpsRelative * std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z), 1.0f}) +
           kEpsOfExtent * setup_.extent;
  }

  LinearRgb clamp_c(LinearRgb x) const {
    if (options_.clamp > 0) {
      const float l = luminance(x);
      if (l > options_.clamp) return x * (options_.clamp / l);
    }
    return x;
  }

  std::optional<Hit> closest_hit(Vec3f o, Vec3f d) const;
  bool surface_at(const Hit& hit, const Vec3f& d, Surf& s) const;
  void ground_surface(float t, Vec3f o, Vec3f d, Surf& s) const;
  LinearRgb escaped(Vec3f d, float bsdf_pdf, bool camera, std::uint32_t bounces) const;
  LinearRgb light_term(const Surf& s, const Vec3f& wo_l, const Vec3f& wi, const LinearRgb& li, float light_pdf,
                       float tmax, float eps) const;
  LinearRgb transmittance(Vec3f o, Vec3f d, float tmax) const;
  LinearRgb next_event(const Surf& s, Vec3f wo_l, float eps);

  const PathSetup& setup_;
  const TraceScene& scene_;
  Pcg32& random_;
  const IntegratorOptions& options_;
};

std::optional<Hit> Integrator::closest_hit(Vec3f o, Vec3f d) const {
  const TraceGround& ground = scene_.ground;
  if (ground.kind != GroundKind::None && d.z < 0 && o.z > ground.z) {
    const float tg = (ground.z - o.z) / d.z;
    if (std::isfinite(tg) && tg > 0) {
      const ClosestHit found = record_closest_hit(scene_.bvh, o, d, 0, tg);
      if (found.hit) return Hit{false, found.t, found.u, found.v, found.triangle};
      return Hit{true, tg};
    }
  }
  const ClosestHit found = record_closest_hit(scene_.bvh, o, d, 0, kInf);
  if (!found.hit) return std::nullopt;
  return Hit{false, found.t, found.u, found.v, found.triangle};
}

bool Integrator::surface_at(const Hit& hit, const Vec3f& d, Surf& s) const {
  if (hit.triangle >= scene_.triangles.size() || hit.triangle >= scene_.shading.size()) return false;
  const TraceTriangle& tri = scene_.triangles[hit.triangle];
  const TriangleShading& sh = scene_.shading[hit.triangle];
  const Vec3f e1 = tri.p1 - tri.p0, e2 = tri.p2 - tri.p0;
  const Vec3f cross_e = cross(e1, e2);
  const float cross_length = length(cross_e);
  if (!std::isfinite(cross_length) || !(cross_length > 1e-30f)) return false;
  const Vec3f ngf = cross_e * (1 / cross_length);
  const int side = dot(ngf, d) < 0 ? 0 : 1;
  const std::uint32_t material = side == 0 ? sh.material_front : sh.material_back;
  if (material >= scene_.materials.size()) return false;
  const bool glass = sh.flags & kTriGlass, flip = sh.flags & kTriGlassFlip, thin = sh.flags & kTriThin;
  const int texture_side = glass && flip ? 1 : side;
  const std::array<Vec2f, 3>& uvs = texture_side == 0 ? sh.uv_front : sh.uv_back;
  const Vec2f uv = interpolate(uvs, hit.u, hit.v);
  // The texels are asked for first, and the point and its smooth normal found while memory answers.
  const TraceMaterial& traced = scene_.materials[material];
  const MaterialTexels texels = mat_prefetch(traced, uv);
  s.p = tri.p0 + e1 * hit.u + e2 * hit.v;
  Vec3f ns = ngf;
  if (sh.flags & kTriSmooth) {
    const float w = 1 - hit.u - hit.v;
    ns = unit_or(sh.normals[0] * w + sh.normals[1] * hit.u + sh.normals[2] * hit.v, ngf);
  }
  mat_shade(traced, texels, s.shade);
  s.transmission = traced.transmission;
  if (s.shade.has_nt) {
    const float du1 = uvs[1].x - uvs[0].x, dv1 = uvs[1].y - uvs[0].y;
    const float du2 = uvs[2].x - uvs[0].x, dv2 = uvs[2].y - uvs[0].y;
    const float det = du1 * dv2 - du2 * dv1;
    if (std::fabs(det) > 1e-12f) {
      const Vec3f t = (e1 * dv2 - e2 * dv1) * (1 / det);
      const Vec3f bt = (e2 * du1 - e1 * du2) * (1 / det);
      const Basis f = onb_tangent(ns, t);
      const float sign = dot(f.b, bt) < 0 ? -1.0f : 1.0f;
      const Vec3f nt = s.shade.nt;
      ns = unit_or(f.t * nt.x + f.b * (nt.y * sign) + f.n * nt.z, ns);
    }
  }
  const Vec3f wo = -d;
  const bool solid_glass = glass && !thin;
  bool entering = true;
  if (solid_glass) {
    const Vec3f outward = flip ? -ngf : ngf;
    entering = dot(outward, wo) > 0;
    s.ng = entering ? outward : -outward;
  } else {
    s.ng = side == 0 ? ngf : -ngf;
  }
  if ((solid_glass && dot(s.ng, ngf) < 0) || (!solid_glass && side == 1)) ns = -ns;
  if (dot(ns, wo) <= kShadingSlack) ns = s.ng;

  s.lpa = 0;
  if (max3(s.shade.emission) > 0) {
    const std::uint8_t lit_side = !glass && side == 1 ? 1 : 0;
    const auto found = scene_.light_pmf.find(light_key(hit.triangle, lit_side));
    const float probability = found == scene_.light_pmf.end() ? 0.0f : found->second;
    const float area = 0.5f * cross_length;
    s.lpa = area > 0 ? probability / area : 0.0f;
  }
  s.frame = onb(ns);
  const float wo_length = length(wo);
  s.ray_has_length = std::isfinite(wo_length) && wo_length > 1e-30f;
  s.wo_l = s.frame.to_local(s.ray_has_length ? wo * (1 / wo_length) : ns);
  s.bsdf = bsdf_new(s.shade, entering, thin);
  s.bsdf.prepare(s.wo_l);
  return true;
}

void Integrator::ground_surface(float t, Vec3f o, Vec3f d, Surf& s) const {
  const TraceGround& ground = scene_.ground;
  s.p = {o.x + t * d.x, o.y + t * d.y, ground.z};
  s.ng = {0, 0, 1};
  s.shade = Shade{};
  s.shade.base = ground.albedo;
  if (ground.kind == GroundKind::Patterned) {
    s.shade.base = s.shade.base * ground_patchwork_tint(s.p.x * kInchesToMetres, s.p.y * kInchesToMetres);
  }
  s.shade.roughness = kGroundRoughness;
  s.shade.ior = kDefaultIor;
  s.transmission = 0;
  s.lpa = 0;
  s.frame = onb(s.ng);
  // Its stand-in for a ray of no length is the normal, as the path's is.
  s.ray_has_length = true;
  s.wo_l = s.frame.to_local(unit_or(-d, s.ng));
  s.bsdf = bsdf_new(s.shade, true, false);
  s.bsdf.prepare(s.wo_l);
}

LinearRgb Integrator::escaped(Vec3f d, float bsdf_pdf, bool camera, std::uint32_t bounces) const {
  const TraceSun& sun = scene_.sun;
  const bool in_sun = sun.enabled && dot(unit_or(d, {0, 0, 1}), sun.direction) >= sun.cos_max;
  if (const auto* colour = std::get_if<trace_backgrounds::Colour>(&scene_.background); colour && bounces == 0) {
    return colour->colour;
  }
  if (camera && !std::holds_alternative<trace_backgrounds::Colour>(scene_.background)) {
    const trace_backgrounds::Physical* physical = setup_.physical;
    LinearRgb c = physical && physical->sky ? sky_radiance(*physical->sky, d) * physical->intensity
                                            : env_smooth(scene_.environment, d);
    if (in_sun) c += sun.radiance;
    return c;
  }
  // A light that the BSDF found by a direction it drew is weighed against the light's own samples, unless one of the
  // two samples alone.
  const bool weighed = bsdf_pdf > 0 && options_.strategy != LightStrategy::BsdfOnly;
  const auto weight = [&](float light_pdf) {
    return options_.strategy == LightStrategy::Mis ? power_heuristic(bsdf_pdf, light_pdf) : 0.0f;
  };
  LinearRgb c{};
  if (scene_.environment_lights && !scene_.environment.empty()) {
    const EnvLight sky = env_light(scene_.environment, d);
    c += sky.radiance * (weighed ? weight(sky.pdf) : 1.0f);
  }
  if (in_sun) c += sun.radiance * (weighed ? weight(setup_.sun_pdf) : 1.0f);
  return c;
}

LinearRgb Integrator::transmittance(Vec3f o, Vec3f d, float tmax) const {
  const TraceGround& ground = scene_.ground;
  if (ground.kind != GroundKind::None && d.z < 0 && o.z > ground.z) {
    const float t = (ground.z - o.z) / d.z;
    if (t > 0 && t < tmax) return {};
  }
  LinearRgb tr = LinearRgb::grey(1);
  int hits = 0;
  // Each hit either lets the light through, dimmed, or blocks it and ends the walk.
  const bool blocked = filter_hit(scene_.bvh, o, d, 0.0f, tmax, [&](float, float u, float v, std::uint32_t index) {
    if (++hits > kMaxShadowHits) return false;
    if (index >= scene_.triangles.size() || index >= scene_.shading.size()) return false;
    const TraceTriangle& tri = scene_.triangles[index];
    const TriangleShading& sh = scene_.shading[index];
    const Vec3f ngf = unit_or(cross(tri.p1 - tri.p0, tri.p2 - tri.p0), {0, 0, 1});
    const int side = dot(ngf, d) < 0 ? 0 : 1;
    const std::uint32_t m = side == 0 ? sh.material_front : sh.material_back;
    if (m >= scene_.materials.size()) return false;
    const TraceMaterial& material = scene_.materials[m];
    if ((sh.flags & kTriGlass) && (sh.flags & kTriThin)) {
      const Shade s = mat_shade(material, interpolate(sh.uv_front, u, v));
      // Only a clear pane lets a shadow ray through: light behind a rough one reaches a point through the pane's
      // own scattering, which its vertex samples.
      if (!(s.roughness < kMinRoughness)) return false;
      const float r = fresnel_dielectric(std::fabs(dot(ngf, d)) / std::max(length(d), 1e-30f), std::max(s.ior, 1.0f));
      const float r2 = 2 * r / (1 + r);
      tr = tr * s.base * ((1 - s.metallic) * s.transmission * (1 - r2) * s.alpha + (1 - s.alpha));
    } else if (mat_has_alpha(material)) {
      const bool flipped = (sh.flags & kTriGlass) && (sh.flags & kTriGlassFlip);
      const int texture_side = flipped ? 1 : side;
      const Vec2f uv = interpolate(texture_side == 0 ? sh.uv_front : sh.uv_back, u, v);
      tr = tr * (1 - mat_alpha_at(material, uv));
    } else {
      return false;
    }
    return !(max3(tr) <= kMinTransmittance);
  });
  return blocked ? LinearRgb{} : tr;
}

LinearRgb Integrator::light_term(const Surf& s, const Vec3f& wo_l, const Vec3f& wi, const LinearRgb& li,
                                 float light_pdf, float tmax, float eps) const {
  const Vec3f wi_l = s.frame.to_local(wi);
  // What the BSDF gives nothing for needs no look at it.
  if (wi_l.z == 0 || (wi_l.z < 0 && !bsdf_passes_light(s.bsdf))) return {};
  const BsdfEval e = bsdf_eval(s.bsdf, wo_l, wi_l);
  if (max3(e.f) <= 0) return {};
  const LinearRgb tr = transmittance(offset_point(s.p, s.ng, wi, eps), wi, tmax);
  if (max3(tr) <= 0) return {};
  float w = 1;
  switch (options_.strategy) {
    case LightStrategy::Mis: w = power_heuristic(light_pdf, e.pdf); break;
    case LightStrategy::LightOnly: w = 1; break;
    case LightStrategy::BsdfOnly: w = 0; break;
  }
  return e.f * li * tr * (std::fabs(wi_l.z) * w / light_pdf);
}

LinearRgb Integrator::next_event(const Surf& s, Vec3f wo_l, float eps) {
  LinearRgb direct{};
  const TraceSun& sun = scene_.sun;
  if (sun.enabled) {
    const float u1 = random_.uniform(), u2 = random_.uniform();
    // A sun wholly under the surface lights it only through a lobe that passes light; its numbers are drawn all the
    // same, so that the path's later ones stay where they are.
    const bool under = setup_.sun_below_cos * dot(s.frame.n, sun.direction) + setup_.sun_below_sin < 0;
    if (!under || bsdf_passes_light(s.bsdf)) {
      const float c = 1 - u1 * (1 - sun.cos_max);
      const float sn = std::sqrt(std::max(1 - c * c, 0.0f));
      const SinCos phi = sin_cos(2 * kPiF * u2);
      const Vec3f wi = setup_.sun_frame.to_world({sn * phi.cos, sn * phi.sin, c});
      direct += light_term(s, wo_l, wi, sun.radiance, setup_.sun_pdf, kInf, eps);
    }
  }
  if (scene_.environment_lights) {
    const float u1 = random_.uniform(), u2 = random_.uniform();
    // A surface that takes no light from beneath needs no sky's direction that lies wholly under it drawn out.
    const auto sample = bsdf_passes_light(s.bsdf) ? env_sample(scene_.environment, u1, u2)
                                                  : env_sample_above(scene_.environment, u1, u2, s.frame.n);
    if (sample) {
      direct += light_term(s, wo_l, sample->direction, sample->radiance, sample->pdf, kInf, eps);
    }
  }
  // A scene without emitters chooses none, though its number is drawn all the same.
  const float u = random_.uniform();
  if (scene_.lights.empty()) return direct;
  if (const auto light = sample_emissive_light(scene_, u)) {
    const float u1 = random_.uniform(), u2 = random_.uniform();
    if (light->triangle < scene_.triangles.size() && light->triangle < scene_.shading.size()) {
      const TraceTriangle& tri = scene_.triangles[light->triangle];
      const TriangleShading& sh = scene_.shading[light->triangle];
      const float su = std::sqrt(u1), bu = su * (1 - u2), bv = su * u2;
      const Vec3f q = tri.p0 * (1 - bu - bv) + tri.p1 * bu + tri.p2 * bv;
      const Vec3f to = q - s.p;
      const float dl = length(to);
      if (std::isfinite(dl) && dl > 1e-30f) {
        const Vec3f wi = to * (1 / dl);
        const Vec3f cross_e = cross(tri.p1 - tri.p0, tri.p2 - tri.p0);
        Vec3f n = unit_or(cross_e, {0, 0, 1});
        if (light->side == 1) n = -n;
        const float cos_l = -dot(n, wi);
        const float area = 0.5f * length(cross_e);
        const std::uint32_t m = light->side == 0 ? sh.material_front : sh.material_back;
        if (cos_l > 1e-6f && area > 0 && light->probability > 0 && m < scene_.materials.size()) {
          const Vec2f uv = interpolate(light->side == 0 ? sh.uv_front : sh.uv_back, bu, bv);
          const LinearRgb le = mat_shade(scene_.materials[m], uv).emission;
          const float pdf = light->probability * dl * dl / (cos_l * area);
          direct += light_term(s, wo_l, wi, le, pdf, std::max(dl - 2 * eps_at(q) - eps, 0.0f), eps);
        }
      }
    }
  }
  return direct;
}

PathOut Integrator::run(Vec3f origin, Vec3f direction) {
  PathOut out;
  LinearRgb beta = LinearRgb::grey(1);
  float bsdf_pdf = 0;
  bool camera = true, aov_done = false;
  std::uint32_t bounces = 0;
  int transparent = 0;
  // Where the last direction was drawn, which an emitter's density is measured from.
  Vec3f drawn_at = origin;
  // Each hit sets every member of the surface before the path reads it, so its room is not set to the members'
  // defaults for every path first.
  alignas(Surf) std::byte room[sizeof(Surf)];
  Surf& s = *std::launder(reinterpret_cast<Surf*>(room));
  for (;;) {
    const std::optional<Hit> hit = closest_hit(origin, direction);
    if (!hit) {
      LinearRgb c = escaped(direction, bsdf_pdf, camera, bounces);
      c = beta * c;
      out.color += bounces > 0 && !camera ? clamp_c(c) : c;
      if (!aov_done) {
        out.albedo = LinearRgb::grey(1);
        out.normal = {};
      }
      break;
    }
    if (hit->ground) {
      ground_surface(hit->t, origin, direction, s);
      const trace_backgrounds::Physical* physical = setup_.physical;
      if (camera && physical && physical->sky) {
        const Vec3f dn = unit_or(direction, {0, 0, 1});
        const LinearRgb haze = physical->sky->haze;
        const LinearRgb t = haze.map([&](float h) {
          if (!std::isfinite(h)) return 0.0f;
          return std::exp(-std::max(h, 0.0f) * kHazeHeight / std::max(-dn.z, 1e-6f));
        });
        const LinearRgb horizon = sky_table_lookup(*physical->sky, {direction.x, direction.y, 0}) * physical->intensity;
        out.color += beta * (LinearRgb::grey(1) - t) * horizon;
        beta = beta * t;
      }
    } else if (!surface_at(*hit, direction, s)) {
      break;
    }
    const float eps = eps_at(s.p);
    if (s.shade.alpha < 1) {
      if (random_.uniform() >= s.shade.alpha) {
        if (++transparent > kMaxTransparentSkips) break;
        origin = offset_point(s.p, s.ng, direction, eps);
        continue;
      }
    }
    if (!aov_done && (!s.bsdf.delta || bounces >= 3)) {
      out.albedo = bsdf_albedo(s.bsdf);
      out.normal = s.frame.n;
      aov_done = true;
    }
    if (max3(s.shade.emission) > 0) {
      float w = 1;
      if (bsdf_pdf > 0 && s.lpa > 0) {
        switch (options_.strategy) {
          case LightStrategy::Mis: {
            const Vec3f wo = unit_or(-direction, s.ng);
            const Vec3f from = s.p - drawn_at;
            const float light_pdf = s.lpa * dot(from, from) / std::max(std::fabs(dot(s.ng, wo)), 1e-6f);
            w = power_heuristic(bsdf_pdf, light_pdf);
            break;
          }
          case LightStrategy::LightOnly: w = 0; break;
          case LightStrategy::BsdfOnly: w = 1; break;
        }
      }
      const LinearRgb c = beta * s.shade.emission * w;
      out.color += bounces > 0 && !camera ? clamp_c(c) : c;
    }
    if (bounces == options_.max_bounces) break;
    // The surface prepared its BSDF for the way back along the ray, unless the ray had no length to give it.
    const Vec3f wo_l = s.ray_has_length ? s.wo_l : s.frame.to_local(unit_or(-direction, s.ng));
    if (wo_l.z <= 0) break;
    if (!s.ray_has_length) s.bsdf.prepare(wo_l);
    if (options_.strategy != LightStrategy::BsdfOnly && !is_pure_delta(s.bsdf)) {
      const LinearRgb direct = beta * next_event(s, wo_l, eps);
      out.color += bounces > 0 ? clamp_c(direct) : direct;
    }
    const float u0 = random_.uniform(), u1 = random_.uniform(), u2 = random_.uniform();
    const std::optional<BsdfSample> sample = bsdf_sample(s.bsdf, wo_l, u0, u1, u2);
    if (!sample) break;
    beta = beta * sample->weight;
    if (!std::isfinite(beta.r) || !std::isfinite(beta.g) || !std::isfinite(beta.b) || max3(beta) <= 0) break;
    // A ray that passes straight through a clear sheet keeps the density of the direction it was drawn with, as
    // does one that passes a cut-out, so that light beyond is weighed as the shadow rays that pass the sheet see it.
    const bool straight_through = sample->delta && s.bsdf.thin && sample->wi.z < 0;
    if (!straight_through) {
      bsdf_pdf = sample->delta ? 0.0f : sample->pdf;
      camera = camera && sample->delta;
      drawn_at = s.p;
    }
    const Vec3f nd = unit_or(s.frame.to_world(sample->wi), s.frame.n);
    if ((sample->wi.z > 0) != (dot(nd, s.ng) > 0) && s.transmission <= 0) break;
    origin = offset_point(s.p, s.ng, nd, eps);
    direction = nd;
    ++bounces;
    if (bounces >= static_cast<std::uint32_t>(kRouletteStart)) {
      const float q = std::clamp(1 - max3(beta), 0.0f, kMaxRoulette);
      if (random_.uniform() < q) break;
      beta = beta / (1 - q);
    }
  }
  out.color = out.color.map([](float c) { return std::isfinite(c) && c > 0 ? c : 0.0f; });
  return out;
}

}  // namespace

PathSetup::PathSetup(const TraceScene& scene, const IntegratorOptions& options) : scene(scene), options(options) {
  extent = std::max(length(scene.bounds_max - scene.bounds_min), 1.0f);
  if (!std::isfinite(extent)) extent = 1;
  sun_pdf = 1 / (2 * kPiF * (1 - scene.sun.cos_max));
  sun_frame = onb(scene.sun.direction);
  // A direction drawn in the cone is c d + s u, u across d, with c at least cos_max and s at most its sine; so where
  // d leans away from n its height over the surface is at most cos_max (d . n) + sin. The room covers the drawing's
  // rounding, some millionths, many times over.
  const float cos_max = scene.sun.cos_max, direction_length = length(scene.sun.direction);
  if (cos_max > 0.5f && cos_max <= 1 && std::fabs(direction_length - 1) < 1e-4f) {
    sun_below_cos = cos_max;
    sun_below_sin = std::sqrt(1 - cos_max * cos_max) * 1.001f + 1e-4f;
  }
  physical = std::get_if<trace_backgrounds::Physical>(&scene.background);
}

PathOut trace_path(const PathSetup& setup, Vec3f origin, Vec3f direction, Pcg32& random) {
  return Integrator(setup, random).run(origin, direction);
}

PathOut trace_path(const TraceScene& scene, Vec3f origin, Vec3f direction, Pcg32& random,
                   const IntegratorOptions& options) {
  return trace_path(PathSetup(scene, options), origin, direction, random);
}

}  // namespace qm
