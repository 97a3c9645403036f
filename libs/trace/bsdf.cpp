#include "trace/bsdf.h"

#include <array>
#include <cmath>
#include <limits>

#include "base/parallel.h"
#include "trace/constants.h"
#include "trace/sample_math.h"

// The twin of ui/gpu/trace/trace_bsdf.glsl; a change here must be made there too.
namespace qm {

namespace bsdf_detail {

struct EnergyTables {
  std::array<std::array<float, trace::kEnergyTableSize>, trace::kEnergyTableSize> e{}, b{};
  std::array<float, trace::kEnergyTableSize> e_avg{};
};

/// The tables, built on first use. The copy of this file made for the wider instructions reads those of the one made
/// for any processor, which alone builds them (libs/trace/CMakeLists.txt).
const EnergyTables& energy_tables();

}  // namespace bsdf_detail

namespace {

using namespace trace;
using namespace bsdf_terms;

constexpr int kN = kEnergyTableSize;

/// The masking of a direction, given its Λ.
float g1(float lambda_w) { return 1 / (1 + lambda_w); }

std::optional<Vec3f> refract_dir(Vec3f w, Vec3f n, float eta) {
  const float ci = dot(n, w);
  const float s2 = std::max(1 - ci * ci, 0.0f) / (eta * eta);
  if (s2 >= 1) return std::nullopt;
  const float ct = std::sqrt(1 - s2);
  const Vec3f r = w * (-1 / eta) + n * (ci / eta - ct);
  const float l = length(r);
  if (!std::isfinite(l) || !(l > 1e-30f)) return std::nullopt;
  return r * (1 / l);
}

Vec3f reflect_about(Vec3f w, Vec3f n) { return n * (2 * dot(w, n)) - w; }

/// What a visible-normal sample of one outgoing direction and width shares with every other: the direction stretched
/// by the width, the frame around it and how far the disk is squeezed towards it.
struct VisibleFrame {
  Vec3f vh, t1, t2;
  float s = 0;
};
VisibleFrame visible_frame(Vec3f wo, float a) {
  const Vec3f vh = unit_or({a * wo.x, a * wo.y, wo.z}, {0, 0, 1});
  const float len2 = vh.x * vh.x + vh.y * vh.y;
  const Vec3f t1 = len2 > 0 ? Vec3f{-vh.y, vh.x, 0} * (1 / std::sqrt(len2)) : Vec3f{1, 0, 0};
  return {vh, t1, cross(vh, t1), (1 + vh.z) / 2};
}

/// A point of the unit disk drawn by the two numbers of a visible-normal sample, and the height of the disk's rim
/// above its first coordinate.
struct DiskPoint {
  float p1 = 0, p2 = 0, rim = 0;
};
DiskPoint disk_point(float u1, float u2) {
  const float r = std::sqrt(u1);
  const SinCos phi = sin_cos(2 * kPiF * u2);
  const float p1 = r * phi.cos;
  return {p1, r * phi.sin, std::sqrt(std::max(1 - p1 * p1, 0.0f))};
}

Vec3f visible_normal(const VisibleFrame& v, DiskPoint d, float a) {
  const float p2 = (1 - v.s) * d.rim + v.s * d.p2;
  const Vec3f nh = v.t1 * d.p1 + v.t2 * p2 + v.vh * std::sqrt(std::max(1 - d.p1 * d.p1 - p2 * p2, 0.0f));
  return unit_or({a * nh.x, a * nh.y, std::max(nh.z, 1e-6f)}, {0, 0, 1});
}

Vec3f sample_vndf(Vec3f wo, float a, float u1, float u2) {
  return visible_normal(visible_frame(wo, a), disk_point(u1, u2), a);
}

Vec3f cosine_hemisphere(float u, float v) {
  const Vec3f d = concentric_disk(u, v);
  return {d.x, d.y, std::sqrt(std::max(1 - d.x * d.x - d.y * d.y, 0.0f))};
}

using bsdf_detail::EnergyTables;

#if !defined(QM_TRACE_WIDE_COPY)
/// Each roughness on a thread of its own: 589,824 samples on one thread would hold up a process's first render while
/// the others wait for them. The strata's points on the disk are the same for every cell, and a cell's frame and
/// masking the same for all its strata, so each is worked out once.
EnergyTables build_tables() {
  EnergyTables t;
  constexpr int strata = kEnergyTableStrata;
  std::array<DiskPoint, strata * strata> disk;
  for (int j = 0; j < strata; ++j) {
    for (int k = 0; k < strata; ++k) disk[j * strata + k] = disk_point((j + 0.5f) / strata, (k + 0.5f) / strata);
  }
  parallel_for(kN, [&](std::size_t row) {
    const int ri = static_cast<int>(row);
    const float r = static_cast<float>(ri) / (kN - 1);
    const float alpha = std::max(r * r, kMinGgxAlpha), alpha2 = alpha * alpha;
    for (int mi = 0; mi < kN; ++mi) {
      const float mu = std::max(static_cast<float>(mi) / (kN - 1), 0.001f);
      const Vec3f wo{std::sqrt(1 - mu * mu), 0, mu};
      const VisibleFrame frame = visible_frame(wo, alpha);
      const float lambda_o = lambda(wo, alpha2);
      const float g1_o = g1(lambda_o);
      float sum_e = 0, sum_b = 0;
      for (const DiskPoint& point : disk) {
        const Vec3f h = visible_normal(frame, point, alpha);
        const Vec3f wi = reflect_about(wo, h);
        if (wi.z <= 0) continue;
        const float w = g2(lambda_o, wi, alpha2) / g1_o;
        const float c = clamp01(dot(wo, h));
        sum_e += w;
        sum_b += w * pow5(1 - c);
      }
      constexpr float count = strata * strata;
      t.e[ri][mi] = clamp01(sum_e / count);
      t.b[ri][mi] = std::max(std::min(sum_b / count, t.e[ri][mi]), 0.0f);
    }
    float sum = 0;
    for (int mi = 0; mi < kN; ++mi) {
      const float mu = std::max(static_cast<float>(mi) / (kN - 1), 0.001f);
      const float w = mi == 0 || mi == kN - 1 ? 0.5f : 1.0f;
      sum += 2 * mu * t.e[ri][mi] * w;
    }
    t.e_avg[ri] = clamp01(sum / (kN - 1));
  });
  return t;
}

#endif

#if defined(QM_TRACE_WIDE_COPY)
/// The plain copy's tables, asked for once: a call out of this copy for each look-up would cost a call, its guard and
/// a clearing of the vector registers' upper halves.
const EnergyTables& tables() {
  static const EnergyTables& built = bsdf_detail::energy_tables();
  return built;
}
#else
const EnergyTables& tables() { return bsdf_detail::energy_tables(); }
#endif

struct AxisPlace {
  int i = 0;
  float f = 0;
};
AxisPlace place(float x) {
  const float f = std::isfinite(x) ? clamp01(x) * (kN - 1) : 0.0f;
  // f is not negative, so truncation is its floor.
  const int i = std::min(static_cast<int>(f), kN - 2);
  return {i, f - static_cast<float>(i)};
}

float lerp_table(const std::array<std::array<float, kN>, kN>& table, AxisPlace pr, AxisPlace pm) {
  const auto row = [&](int i) { return table[i][pm.i] * (1 - pm.f) + table[i][pm.i + 1] * pm.f; };
  return row(pr.i) * (1 - pr.f) + row(pr.i + 1) * pr.f;
}

/// The directional albedo of the lobe (`e`) and the part of it that the Schlick term scales (`b`), at one place.
struct EnergyPair {
  float e = 0, b = 0;
};
EnergyPair energy_pair(float r, float mu) {
  const AxisPlace pr = place(r), pm = place(mu);
  const EnergyTables& t = tables();
  return {lerp_table(t.e, pr, pm), lerp_table(t.b, pr, pm)};
}

/// The albedo of a Schlick lobe with normal reflectance `f0`, from the pair at its place.
float schlick_albedo(EnergyPair at, float f0) { return clamp01(at.b + f0 * (at.e - at.b)); }

/// What the specular and transmitted lobes leave to the diffuse one, given the dielectric specular albedo.
float diffuse_weight(const Bsdf& b, float spec_albedo) {
  if (b.inside) return 0;
  return (1 - b.metallic) * (1 - b.transmission) * (1 - spec_albedo);
}

float spec_albedo_metal(const Bsdf& b, float mu, EnergyPair at) {
  if (b.delta) return luminance(schlick3(b.base, mu));
  return luminance(LinearRgb::grey(at.b) + b.base * (at.e - at.b));
}

float fms(float fa, float e_avg) { return fa * fa * e_avg / std::max(1 - fa * (1 - e_avg), 1e-4f); }

LinearRgb ms_color(const Bsdf& b) {
  const float e_avg = energy_avg(b.roughness);
  const float norm = kPiF * std::max(1 - e_avg, 1e-4f);
  return b.base.map([&](float c) { return fms(c + (1 - c) / 21, e_avg) / norm; });
}

bool is_prepared_for(const Bsdf& b, Vec3f wo) { return b.prepared && b.prepared_for == wo; }

}  // namespace

float fresnel_dielectric(float cos, float eta) {
  const float c = clamp01(cos);
  if (eta <= 0 || std::fabs(eta - 1) < 1e-6f) return 0;
  const float s2 = (1 - c * c) / (eta * eta);
  if (s2 >= 1) return 1;
  const float ct = std::sqrt(std::max(1 - s2, 0.0f));
  const float r_par = (eta * c - ct) / (eta * c + ct);
  const float r_perp = (c - eta * ct) / (c + eta * ct);
  const float r = (r_par * r_par + r_perp * r_perp) / 2;
  return std::isfinite(r) ? clamp01(r) : 1.0f;
}

#if !defined(QM_TRACE_WIDE_COPY)
const bsdf_detail::EnergyTables& bsdf_detail::energy_tables() {
  static const EnergyTables built = build_tables();
  return built;
}
#endif

void build_energy_tables() { tables(); }

float energy(float r, float mu) { return lerp_table(tables().e, place(r), place(mu)); }

float energy_schlick(float r, float mu, float f0) { return schlick_albedo(energy_pair(r, mu), f0); }

float energy_avg(float r) {
  const AxisPlace p = place(r);
  return tables().e_avg[p.i] * (1 - p.f) + tables().e_avg[p.i + 1] * p.f;
}

Vec3f concentric_disk(float u, float v) {
  const float a = 2 * u - 1, b = 2 * v - 1;
  if (a == 0 && b == 0) return {};
  float radius = 0, angle = 0;
  if (std::fabs(a) > std::fabs(b)) {
    radius = a;
    angle = kPiF / 4 * (b / a);
  } else {
    radius = b;
    angle = kPiF / 2 - kPiF / 4 * (a / b);
  }
  const SinCos turn = sin_cos(angle);
  return {radius * turn.cos, radius * turn.sin, 0};
}

void Bsdf::prepare(const Vec3f& wo) {
  if (is_prepared_for(*this, wo)) return;
  Bsdf& b = *this;
  const float m = b.metallic;
  // The dielectric reflectance towards `wo`: the albedo of a perfect mirror, of glass and of a surface without a
  // Schlick term, and what transmission leaves the rest of. Other surfaces without transmission need none of it.
  const bool reflectance_is_albedo = b.delta || b.glass || b.f0d <= 0;
  const float f = reflectance_is_albedo || b.transmission != 0 ? f_diel(b, wo.z) : 0.0f;
  const float lb = clamp01(luminance(b.base));
  // Both tables at this place, read once for the albedos below.
  const EnergyPair at = b.delta ? EnergyPair{} : energy_pair(b.roughness, wo.z);
  b.e_o = b.delta ? 1.0f : at.e;
  const float spec_diel = reflectance_is_albedo ? f : schlick_albedo(at, b.f0d);
  b.lambda_o = lambda(wo, b.alpha2);
  b.g1_o = g1(b.lambda_o);
  const float diffuse_o = diffuse_weight(b, spec_diel);
  b.diffuse_f = b.base * (diffuse_o * kInvPi);
  // A lobe with no metal adds nothing for it, so its tables are not read.
  float spec = (1 - m) * spec_diel + (m > 0 ? m * spec_albedo_metal(b, wo.z, at) : 0.0f);
  float diff = diffuse_o * lb;
  // A surface without transmission has no such lobe: worked out, it would be 0 all the same.
  float trans = b.transmission == 0 ? 0.0f : (1 - m) * b.transmission * (1 - f) * std::max(lb, kMinTransmissionWeight);
  float ms = 0;
  if (m > 0 && b.e_o < 1) {
    const float e_avg = energy_avg(b.roughness);
    ms = m * (1 - b.e_o) * luminance(ms_color(b) * (kPiF * (1 - e_avg)));
  }
  const float total = spec + diff + trans + ms;
  if (!(total > 0) || !std::isfinite(total)) {
    spec = 1;
    diff = trans = ms = 0;
  } else {
    const auto share = [&](float w) { return w != 0 ? std::max(w / total, kMinLobeShare) : 0.0f; };
    spec = share(spec);
    diff = share(diff);
    trans = share(trans);
    ms = share(ms);
    const float sum = spec + diff + trans + ms;
    spec /= sum;
    diff /= sum;
    trans /= sum;
    ms /= sum;
  }
  b.spec = spec;
  b.diff = diff;
  b.trans = trans;
  b.ms = ms;
  b.prepared = true;
  b.prepared_for = wo;
}

LinearRgb bsdf_terms::multiple_scattering(const Bsdf& b, float wi_z) {
  return ms_color(b) * (b.metallic * (1 - b.e_o) * (1 - energy(b.roughness, wi_z)));
}

BsdfEval bsdf_terms::transmitted(const Bsdf& b, Vec3f wo, Vec3f wi) {
  if (!bsdf_passes_light(b)) return {};
  LinearRgb f{};
  float pdf = 0;
  const LinearRgb tint = b.base * ((1 - b.metallic) * b.transmission);
  if (b.thin) {
    const Vec3f wm{wi.x, wi.y, -wi.z};
    if (const HalfVector half = half_vector(wo, wm); half.k > 0) {
      const float k = half.k, d = ggx_d(half.h, b.alpha2);
      f += tint * ((1 - f_diel(b, k)) * d * g2(b.lambda_o, wm, b.alpha2) / (4 * wo.z * wm.z));
      pdf += b.trans * d_visible(b, wo, k, d) / (4 * k);
    }
  } else {
    Vec3f h = unit_or(wo + wi * b.eta, {0, 0, 1});
    if (h.z < 0) h = -h;
    const float co = dot(wo, h), ci = dot(wi, h);
    if (co > 0 && ci < 0) {
      const float dd = ci + co / b.eta;
      if (dd * dd > 1e-12f) {
        const float fr = fresnel_dielectric(co, b.eta);
        const float d = ggx_d(h, b.alpha2);
        f += tint *
             ((1 - fr) * d * g2(b.lambda_o, wi, b.alpha2) * std::fabs(ci * co) / (std::fabs(wi.z) * wo.z * dd * dd));
        pdf += b.trans * d_visible(b, wo, co, d) * std::fabs(ci) / (dd * dd);
      }
    }
  }
  pdf = std::max(pdf, 0.0f);
  return {sanitized(f), std::isfinite(pdf) ? pdf : 0.0f};
}

namespace {

[[gnu::always_inline]] inline std::optional<BsdfSample> sample_prepared(const Bsdf& b, Vec3f wo, float u0, float u1,
                                                                        float u2) {
  Vec3f wi{};
  if (u0 < b.spec) {
    if (b.delta) return BsdfSample{{-wo.x, -wo.y, wo.z}, f_spec(b, wo.z) / b.spec, 0, true};
    wi = reflect_about(wo, sample_vndf(wo, b.alpha, u1, u2));
    if (wi.z <= 0) return std::nullopt;
  } else if (u0 < b.spec + b.diff + b.ms) {
    wi = cosine_hemisphere(u1, u2);
  } else {
    const LinearRgb tint = b.base * ((1 - b.metallic) * b.transmission);
    if (b.delta) {
      float fr = 0;
      if (b.thin) {
        wi = -wo;
        fr = f_diel(b, wo.z);
      } else {
        fr = fresnel_dielectric(wo.z, b.eta);
        const std::optional<Vec3f> refracted = refract_dir(wo, {0, 0, 1}, b.eta);
        if (!refracted) return std::nullopt;
        wi = *refracted;
      }
      return BsdfSample{wi, sanitized(tint * ((1 - fr) / std::max(b.trans, 1e-6f))), 0, true};
    }
    const Vec3f h = sample_vndf(wo, b.alpha, u1, u2);
    if (b.thin) {
      const Vec3f r = reflect_about(wo, h);
      if (r.z <= 0) return std::nullopt;
      wi = {r.x, r.y, -r.z};
    } else {
      const std::optional<Vec3f> refracted = refract_dir(wo, h, b.eta);
      if (!refracted || refracted->z >= 0) return std::nullopt;
      wi = *refracted;
    }
  }
  const BsdfEval e = bsdf_eval(b, wo, wi);
  if (!(e.pdf > 1e-8f) || !std::isfinite(e.pdf)) return std::nullopt;
  return BsdfSample{wi, sanitized(e.f * (std::fabs(wi.z) / e.pdf)), e.pdf, false};
}

/// A path prepares the BSDF for its `wo` before it samples it, so the copy that a preparation makes is rarely needed.
[[gnu::noinline]] std::optional<BsdfSample> sample_unprepared(Bsdf b, Vec3f wo, float u0, float u1, float u2) {
  b.prepare(wo);
  return sample_prepared(b, wo, u0, u1, u2);
}

}  // namespace

std::optional<BsdfSample> bsdf_sample(const Bsdf& bsdf, const Vec3f& wo, float u0, float u1, float u2) {
  if (wo.z <= 0) return std::nullopt;
  if (!is_prepared_for(bsdf, wo)) return sample_unprepared(bsdf, wo, u0, u1, u2);
  return sample_prepared(bsdf, wo, u0, u1, u2);
}

}  // namespace qm
