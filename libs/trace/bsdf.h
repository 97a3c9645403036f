#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include "trace/constants.h"
#include "trace/shade.h"

// The one BSDF of the path tracer: a GGX specular lobe (dielectric and metallic), a diffuse lobe, a lobe that makes up
// for the energy that single microfacet scattering loses on metals, and transmission for glass, solid or thin. All
// directions are in the shading frame, whose z is the shading normal.
namespace qm {

struct Bsdf {
  bool prepared = false;
  Vec3f prepared_for{};
  // Lobe probabilities for `prepared_for`, summing to 1, and the specular albedo in that direction.
  float spec = 1, diff = 0, trans = 0, ms = 0, e_o = 1;
  float diffuse_o = 0;  ///< The diffuse lobe's weight for `prepared_for`, which every evaluation for it scales by.
  float lambda_o = 0;   ///< The GGX shadowing term Λ of `prepared_for`, which every evaluation for it reads twice.
  float g1_o = 1;       ///< The masking of `prepared_for`, 1 / (1 + Λ), which every density for it scales by.
  LinearRgb base{};
  float metallic = 0;
  float alpha = 0.25f;  ///< The GGX width, the square of `roughness`.
  float transmission = 0;
  float eta = 1.5f;  ///< Of the far side over this one.
  float roughness = 0.5f;
  float f0d = 0.04f;  ///< Dielectric reflectance at normal incidence.
  bool delta = false;
  bool thin = false;
  bool glass = false;
  bool inside = false;  ///< Within solid glass.

  /// Works out the lobe probabilities for `wo`, unless they are worked out for it already.
  void prepare(Vec3f wo);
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
  b.delta = r < trace::kMinRoughness;
  b.transmission = std::clamp(shade.transmission, 0.0f, 1.0f);
  b.eta = thin || entering ? ior : 1 / ior;
  b.thin = thin;
  b.inside = b.glass && !thin && !entering;
  b.f0d = f * f;
  return b;
}
/// `bsdf` prepared for `wo`.
[[nodiscard]] Bsdf bsdf_prepare(Bsdf bsdf, Vec3f wo);
/// The rough lobes only, for the `wo` that `bsdf` was prepared for.
BsdfEval bsdf_eval(const Bsdf& bsdf, Vec3f wo, Vec3f wi);
/// Whether `bsdf_eval` gives anything for a `wi` under the surface: only a rough transmission lobe does.
inline bool bsdf_passes_light(const Bsdf& bsdf) { return !bsdf.delta && bsdf.trans > 0; }
std::optional<BsdfSample> bsdf_sample(const Bsdf& bsdf, Vec3f wo, float u0, float u1, float u2);
/// What the denoiser takes the surface's colour to be.
LinearRgb bsdf_albedo(const Bsdf& bsdf);
bool is_pure_delta(const Bsdf& bsdf);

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

}  // namespace qm
