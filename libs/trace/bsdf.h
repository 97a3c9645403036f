#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "trace/constants.h"
#include "trace/shade.h"

// The twin of ui/gpu/trace/trace_bsdf.glsl; a change here must be made there too.
// The one BSDF of the path tracer: a GGX specular lobe (dielectric and metallic), a diffuse lobe, a lobe that makes up
// for the energy that single microfacet scattering loses on metals, and transmission for glass, solid or thin. All
// directions are in the shading frame, whose z is the shading normal.
namespace qm {

struct Bsdf {
  bool prepared = false;
  Vec3f prepared_for{};
  // Lobe probabilities for `prepared_for`, summing to 1, and the specular albedo in that direction.
  float spec = 1, diff = 0, trans = 0, ms = 0, e_o = 1;
  LinearRgb diffuse_f{};  ///< What the diffuse lobe gives for `prepared_for`, towards any direction above.
  float lambda_o = 0;     ///< The GGX shadowing term Λ of `prepared_for`, which every evaluation for it reads twice.
  float g1_o = 1;         ///< The masking of `prepared_for`, 1 / (1 + Λ), which every density for it scales by.
  LinearRgb base{};
  float metallic = 0;
  float alpha = 0.25f;     ///< The GGX width, the square of `roughness`.
  float alpha2 = 0.0625f;  ///< The square of `alpha`, which the distribution and the shadowing read.
  float transmission = 0;
  float eta = 1.5f;  ///< Of the far side over this one.
  float roughness = 0.5f;
  float f0d = 0.04f;  ///< Dielectric reflectance at normal incidence.
  bool delta = false;
  bool thin = false;
  bool glass = false;
  bool inside = false;  ///< Within solid glass.

  /// Works out the lobe probabilities for `wo`, unless they are worked out for it already.
  void prepare(const Vec3f& wo);
};

struct BsdfEval {
  LinearRgb f{};
  float pdf = 0;
};

struct BsdfSample {
  Vec3f wi{};
  LinearRgb weight{};  ///< f |cos| / pdf.
  float pdf = 0;       ///< 0 for a perfect mirror or straight-through.
  bool delta = false;
};

/// Inlined where a hit builds its surface, so that the record is written where it lies.
inline Bsdf bsdf_new(const Shade& shade, bool entering, bool thin) {
  Bsdf b;
  const float r = std::clamp(shade.roughness, 0.0f, 1.0f);
  const float ior = std::isfinite(shade.ior) ? std::clamp(shade.ior, 1.0f, trace::kMaxIor) : trace::kDefaultIor;
  const float f = (ior - 1) / (ior + 1);
  b.base = shade.base;
  b.metallic = shade.metallic;
  b.roughness = r;
  b.glass = shade.transmission > 0;
  b.alpha = std::max(r * r, trace::kMinGgxAlpha);
  b.alpha2 = b.alpha * b.alpha;
  b.delta = r < trace::kMinRoughness;
  b.transmission = std::clamp(shade.transmission, 0.0f, 1.0f);
  b.eta = thin || entering ? ior : 1 / ior;
  b.thin = thin;
  b.inside = b.glass && !thin && !entering;
  b.f0d = f * f;
  return b;
}
/// The rough lobes only, for the `wo` that `bsdf` was prepared for.
inline BsdfEval bsdf_eval(const Bsdf& bsdf, Vec3f wo, Vec3f wi);
/// Whether `bsdf_eval` gives anything for a `wi` under the surface: only a rough transmission lobe does.
inline bool bsdf_passes_light(const Bsdf& bsdf) { return !bsdf.delta && bsdf.trans > 0; }
std::optional<BsdfSample> bsdf_sample(const Bsdf& bsdf, const Vec3f& wo, float u0, float u1, float u2);
/// What the denoiser takes the surface's colour to be.
inline LinearRgb bsdf_albedo(const Bsdf& b) {
  const float m = b.metallic;
  return b.base.map([&](float c) { return std::min(b.f0d * (1 - m) + c * m + c * (1 - m) * (1 - b.f0d), 1.0f); });
}
inline bool is_pure_delta(const Bsdf& b) { return b.delta && b.diff <= 0 && b.ms <= 0; }

/// The unpolarised reflectance of a dielectric boundary at cosine `cos` with relative index `eta`.
float fresnel_dielectric(float cos, float eta);

/// Builds the tables that the lookups below read, once for the process, on all cores: a render asks for them before
/// its passes, so that its threads do not wait for one of them to build them.
void build_energy_tables();

/// The directional albedo of a GGX lobe of perceptual roughness `r` at cosine `mu`, from the built-in tables.
float energy(float r, float mu);
float energy_schlick(float r, float mu, float f0);
float energy_avg(float r);

/// A point on the unit disk, by the concentric mapping of the unit square.
Vec3f concentric_disk(float u, float v);

// The terms of an evaluation, inlined where a path weighs its light samples and its drawn directions: most of them are
// a diffuse and a specular lobe, whose values then stay in registers.
namespace bsdf_terms {

inline constexpr float kInvPi = 1 / kPiF;

inline float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
inline float pow5(float m) { return m * m * m * m * m; }

inline float schlick(float f0, float c) { return f0 + (1 - f0) * pow5(clamp01(1 - c)); }
inline LinearRgb schlick3(LinearRgb f0, float c) {
  const float m = pow5(clamp01(1 - c));
  return f0.map([&](float f) { return f + (1 - f) * m; });
}

/// The GGX distribution of normals of a width whose square is `a2`.
inline float ggx_d(Vec3f h, float a2) {
  const float k = h.z * h.z * (a2 - 1) + 1;
  const float d = a2 / (kPiF * k * k);
  return std::isfinite(d) ? d : 0;
}

/// The normal halfway between `wo` and a direction `w` on its side, and its cosine `k` with `wo`: a `k` of 0 where
/// their sum gives no direction.
struct HalfVector {
  Vec3f h;
  float k = 0;
};
inline HalfVector half_vector(Vec3f wo, Vec3f w) {
  const Vec3f sum = wo + w;
  const float l = length(sum);
  if (!(std::isfinite(l) && l > 1e-30f)) return {};
  const Vec3f h = sum * (1 / l);
  return {h, dot(wo, h)};
}

/// The GGX shadowing term Λ of direction `w`, for a width whose square is `a2`.
inline float lambda(Vec3f w, float a2) {
  const float z2 = w.z * w.z;
  if (z2 <= 0) return std::numeric_limits<float>::infinity();
  return (-1 + std::sqrt(1 + a2 * (1 - z2) / z2)) / 2;
}
/// Shadowing and masking together, given Λ of the outgoing direction.
inline float g2(float lambda_o, Vec3f wi, float a2) {
  const float g = 1 / (1 + lambda_o + lambda(wi, a2));
  return std::isfinite(g) ? g : 0;
}

/// The density of a visible normal that makes cosine `k` > 0 with the `wo` (`wo.z` > 0) that `b` is prepared for,
/// given the normal's density `d`.
inline float d_visible(const Bsdf& b, Vec3f wo, float k, float d) { return b.g1_o * k * d / wo.z; }

// The Fresnel terms of a BSDF.
[[gnu::always_inline]] inline float f_diel(const Bsdf& b, float k) {
  float r = 0;
  if (b.glass && !b.thin) {
    r = fresnel_dielectric(k, b.eta);
  } else if (b.f0d > 0) {
    r = schlick(b.f0d, k);
  }
  return b.glass && b.thin ? 2 * r / (1 + r) : r;
}

[[gnu::always_inline]] inline LinearRgb f_spec(const Bsdf& b, float k) {
  const LinearRgb dielectric = LinearRgb::grey(f_diel(b, k) * (1 - b.metallic));
  // Without metal the second term is 0, as the base colour lies in 0..1.
  return b.metallic == 0 ? dielectric : dielectric + schlick3(b.base, k) * b.metallic;
}

inline LinearRgb sanitized(LinearRgb c) {
  return c.map([](float x) { return std::isfinite(x) && x > 0 ? x : 0.0f; });
}

/// What the lobe that makes up for a metal's lost energy gives towards `wi_z` > 0.
LinearRgb multiple_scattering(const Bsdf& b, float wi_z);
/// `bsdf_eval` for a `wi` under the surface, through a rough transmission lobe.
BsdfEval transmitted(const Bsdf& b, Vec3f wo, Vec3f wi);

}  // namespace bsdf_terms

[[gnu::always_inline]] inline BsdfEval bsdf_eval(const Bsdf& b, Vec3f wo, Vec3f wi) {
  using namespace bsdf_terms;
  if (wo.z <= 0 || wi.z == 0) return {};
  if (wi.z < 0) return transmitted(b, wo, wi);
  LinearRgb f{};
  float pdf = 0;
  if (b.diff > 0) {
    f += b.diffuse_f;
    pdf += b.diff * wi.z * kInvPi;
  }
  if (b.ms > 0) {
    f += multiple_scattering(b, wi.z);
    pdf += b.ms * wi.z * kInvPi;
  }
  if (!b.delta && b.spec > 0) {
    if (const HalfVector half = half_vector(wo, wi); half.k > 0) {
      const float k = half.k, d = ggx_d(half.h, b.alpha2);
      f += f_spec(b, k) * (d * g2(b.lambda_o, wi, b.alpha2) / (4 * wo.z * wi.z));
      pdf += b.spec * d_visible(b, wo, k, d) / (4 * k);
    }
  }
  pdf = std::max(pdf, 0.0f);
  return {sanitized(f), std::isfinite(pdf) ? pdf : 0.0f};
}

}  // namespace qm
