/*
 * Checks the BSDF at its limits, near-zero roughness, extreme indices of refraction and total
 * internal reflection, and then that sampling agrees with evaluation. Directions are in a frame
 * whose z is the surface normal, so `wi.z` is the cosine. A `Bsdf` is prepared for one outgoing
 * direction before its lobes are read or evaluated. The last test covers the trace settings
 * instead.
 */
#include "trace/bsdf.h"

#include <cmath>

#include <gmock/gmock.h>

#include "trace/rng.h"
#include "trace/settings.h"

namespace qm {
namespace {

Shade shade(float roughness, float transmission = 0, float ior = 1.5f) {
  Shade s;
  s.base = LinearRgb::grey(0.8f);
  s.roughness = roughness;
  s.transmission = transmission;
  s.ior = ior;
  return s;
}

TEST(Bsdf, EnergyTablesStayWithinOne) {
  for (const float mu : {0.05f, 0.5f, 1.0f}) {
    // A perfectly smooth surface loses almost nothing; the tolerance leaves room for table error.
    EXPECT_NEAR(energy(0, mu), 1, 0.01);
    EXPECT_LE(energy_schlick(0.7f, mu, 0), energy(0.7f, mu) + 1e-6f);
  }
  EXPECT_LT(energy_avg(1), energy_avg(0.2f));
}

TEST(Bsdf, BelowTheLeastRoughnessLobesArePerfect) {
  const Vec3f wo = unit_or({0.3f, 0.1f, 0.9f}, {0, 0, 1});
  Bsdf mirror = bsdf_new(shade(0.02f), true, false);
  mirror.prepare(wo);
  const BsdfSample reflected = bsdf_sample(mirror, wo, 0, 0.3f, 0.6f).value();
  EXPECT_TRUE(reflected.delta);
  // A perfect lobe has no finite density, so its pdf is reported as 0 and `delta` marks the
  // sample.
  EXPECT_EQ(reflected.pdf, 0);
  EXPECT_EQ(reflected.wi, (Vec3f{-wo.x, -wo.y, wo.z}));

  Bsdf pane = bsdf_new(shade(0.02f, 1), true, true);
  pane.prepare(wo);
  // A first number close to 1 picks transmission here, and the ray leaves unbent, exactly opposite
  // `wo`.
  const BsdfSample through = bsdf_sample(pane, wo, 0.999f, 0.3f, 0.6f).value();
  EXPECT_TRUE(through.delta);
  EXPECT_EQ(through.wi, -wo);
}

TEST(Bsdf, IorIsReadWithinItsRange) {
  // An index of 1 matches the air outside, so nothing is reflected; 5 is read as 3 and NaN as 1.5.
  EXPECT_EQ(bsdf_new(shade(0.5f, 0, 1), true, false).f0d, 0);
  EXPECT_EQ(fresnel_dielectric(0.7f, 1), 0);
  EXPECT_FLOAT_EQ(bsdf_new(shade(0.5f, 0, 5), true, false).eta, 3);
  EXPECT_FLOAT_EQ(bsdf_new(shade(0.5f, 0, NAN), true, false).eta, 1.5f);
}

TEST(Bsdf, SolidGlassSeenFromInsideHasNoDiffuseAndReflectsBeyondTheCriticalAngle) {
  // The sine to the normal is about 0.98, well past the critical 1 / 1.5 ≈ 0.67.
  const Vec3f grazing = unit_or({0.9f, 0, 0.2f}, {0, 0, 1});
  Bsdf inside = bsdf_new(shade(0.01f, 1), false, false);
  inside.prepare(grazing);
  EXPECT_EQ(inside.diff, 0);
  EXPECT_EQ(fresnel_dielectric(grazing.z, inside.eta), 1);
  EXPECT_EQ(inside.trans, 0);
  // Numbers near both ends of the range must reflect, as no transmission lobe is left to pick.
  for (const float u0 : {0.1f, 0.9999f}) EXPECT_GT(bsdf_sample(inside, grazing, u0, 0.5f, 0.5f).value().wi.z, 0);
}

// A sampled direction's weight is f |cos| / pdf of the same evaluation.
TEST(Bsdf, SampleWeightsMatchTheirEvaluation) {
  // Fixed seeds make every run draw the same samples.
  Pcg32 random(4, 5);
  for (const float roughness : {0.2f, 0.7f}) {
    const Bsdf b = bsdf_new(shade(roughness), true, false);
    const Vec3f wo = unit_or({0.4f, -0.2f, 0.7f}, {0, 0, 1});
    // Sampling prepares its own copy of the unprepared one.
    Bsdf prepared = b;
    prepared.prepare(wo);
    for (int i = 0; i < 50; ++i) {
      const auto s = bsdf_sample(b, wo, random.uniform(), random.uniform(), random.uniform());
      if (!s) continue;
      const BsdfEval e = bsdf_eval(prepared, wo, s->wi);
      EXPECT_NEAR(s->pdf, e.pdf, 1e-4 * e.pdf);
      // Green stands for all channels because the base is grey; the absolute slack covers weights
      // near 0.
      EXPECT_NEAR(s->weight.g, e.f.g * std::fabs(s->wi.z) / e.pdf, 1e-4 * s->weight.g + 1e-6);
    }
  }
}

TEST(TraceSettings, QualityWordsAndLimits) {
  EXPECT_EQ(parse_trace_quality(" best "), TraceQuality::Best);
  EXPECT_EQ(parse_trace_quality("DRAFT"), TraceQuality::Draft);
  // Longer words that start with a valid one are refused too, so the match is on the whole word.
  for (const char* refused : {"goodness", "drafts", ""}) EXPECT_FALSE(parse_trace_quality(refused)) << refused;
  const TraceSettings s = sanitize_trace_settings(
      {.time_limit = 0.0, .samples = 100'000, .max_bounces = 200, .clamp = -1, .aperture = 2e6f});
  EXPECT_EQ(s.samples, 65'536u);
  EXPECT_EQ(s.max_bounces, 64u);
  EXPECT_EQ(s.clamp, 0);
  EXPECT_EQ(s.aperture, 1e6f);
  EXPECT_FALSE(s.time_limit);
  EXPECT_EQ(sanitize_trace_settings({.samples = 0, .aperture = NAN}).samples, 1u);
}

}  // namespace
}  // namespace qm
