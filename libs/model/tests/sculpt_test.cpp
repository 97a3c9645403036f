/*
 * Follows a sculpting stroke from its checks, through its falloff and samples, to the changed
 * terrain and the volumes cut and filled. Quick or local calculations are held against slower or
 * wider ones: `StrokeReach` against the plain stroke functions, and volumes against closed forms,
 * point sampling and the whole terrain. `sculpt_terrain` edits the entities in place and returns
 * the ground before and after with its volumes, so the tests read heights from the entities and
 * volumes from the result. Lengths are in inches, and random input comes from fixed seeds, so a
 * failure can be repeated.
 */
#include "model/terrain/sculpt.h"

#include <array>
#include <cmath>
#include <random>

#include <gmock/gmock.h>

#include "model/terrain/mesh_overlay.h"
#include "model/terrain/plan_rings.h"
#include "model/terrain/terrain_generators.h"
#include "model/terrain/terrain_index.h"
#include "model/tests/expectations.h"
#include "model/tests/fixtures/terrains.h"
#include "model/view/units.h"

namespace qm {
namespace {

// Builds the mesh and its index anew on each call, so it reads the entities as they are now.
// `value()` fails for a point off the terrain.
double height_at(const Entities& entities, Vec2 at) {
  const TerrainMesh mesh = whole_terrain(entities);
  return TerrainIndex(mesh).height(at).value().second;
}

SculptStroke dab(SculptMode mode, Vec2 at, double radius, double strength) {
  return {.path = {at}, .radius = radius, .strength = strength, .mode = mode};
}

// Only the heights are random. Two grids of the same size and spacing therefore share their plan
// points and triangles whatever their seeds, which the comparison by heights alone relies on.
TerrainMesh bumpy_grid(double size, double spacing, std::uint32_t seed) {
  TerrainMesh mesh = terrain_from_grid(size, size, spacing).value();
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> rise(-5, 5);
  for (Vec3& p : mesh.points) p.z = rise(random);
  return mesh;
}

TEST(SculptBrush, StrokeChecksRunInOrder) {
  const SculptStroke good = dab(SculptMode::Raise, {0, 0}, 10, 1);
  struct Case {
    SculptStroke stroke;
    std::string message;
  };
  std::vector<Case> cases;
  // This stroke has two faults, no points and a radius of 0. The message about the points shows
  // which check comes first.
  cases.push_back({{.radius = 0}, "degenerate geometry: the stroke has no points"});
  SculptStroke s = good;
  s.path.assign(10'001, {0, 0});
  cases.push_back({s, "limit exceeded: stroke points"});
  s = good;
  s.path[0].x = NAN;
  cases.push_back({s, "non-finite number"});
  s = good;
  s.strength = -2e9;
  cases.push_back({s, "value out of range"});
  s = good;
  // The least radius is not 0: 0.01 is still refused, while 0.011 passes at the end of the test.
  s.radius = 0.01;
  cases.push_back({s, "degenerate geometry: the brush radius must be positive"});
  s = good;
  s.height = 2e9;
  cases.push_back({s, "non-finite number"});
  s = good;
  s.outline = std::vector<Vec2>{{0, 0}, {1, 0}};
  cases.push_back({s, "degenerate geometry: the relief area needs three points"});
  for (const Case& c : cases) EXPECT_EQ(check_sculpt_stroke(c.stroke).error().message(), c.message);
  s = good;
  s.radius = 0.011;
  EXPECT_TRUE(check_sculpt_stroke(s));
}

TEST(SculptBrush, FalloffSamplesNoiseAndWords) {
  const SculptStroke line{.path = {{0, 0}, {10, 0}}, .radius = 4};
  EXPECT_DOUBLE_EQ(sculpt_falloff(line, {5, 0}), 1);
  // Halfway out, 2 of a radius of 4, half the strength is left; at the full radius it is exactly
  // 0. The point (-9, 0) is measured from the end of the path, not from the line continued beyond
  // it.
  EXPECT_NEAR(sculpt_falloff(line, {5, 2}), 0.5, 1e-12);
  EXPECT_EQ(sculpt_falloff(line, {5, 4}), 0);
  EXPECT_EQ(sculpt_falloff(line, {-9, 0}), 0);
  // Inside an outline the falloff is 1 however small the radius: this point lies 3 from the
  // nearest edge with a radius of 1.
  const SculptStroke area{.outline = std::vector<Vec2>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, .radius = 1};
  EXPECT_EQ(sculpt_falloff(area, {3, 7}), 1);

  // Eleven samples over a length of 10 come to steps of 1, a quarter of the radius. A path of one
  // point gives that point twice, so callers must not take the samples to be distinct.
  EXPECT_THAT(stroke_samples({.path = {{0, 0}, {10, 0}}, .radius = 4}), testing::SizeIs(11));
  EXPECT_THAT(stroke_samples({.path = {{3, 4}}, .radius = 4}), testing::ElementsAre(Vec2{3, 4}, Vec2{3, 4}));

  // A scale of 0 yields no noise instead of a division by zero.
  EXPECT_EQ(relief_noise(7, {1.5, 2.5}, 0), 0);
  EXPECT_EQ(relief_noise(7, {1.5, 2.5}, 3), relief_noise(7, {1.5, 2.5}, 3));
  int differ = 0;
  for (int i = 0; i < 20; ++i) {
    const Vec2 p{i * 0.7, i * 1.3};
    const double v = relief_noise(7, p, 3);
    EXPECT_LE(std::abs(v), 1);
    differ += v != relief_noise(8, p, 3);
  }
  // Two seeds may agree at a few points, so the test asks for more than 15 differences out of 20,
  // not for all of them.
  EXPECT_GT(differ, 15);

  EXPECT_EQ(parse_sculpt_mode(" Relief "), SculptMode::Relief);
  EXPECT_EQ(parse_sculpt_mode("flatten"), std::nullopt);
}

TEST(SculptBrush, ReachAnswersAsTheStrokeItself) {
  // Random strokes, from a dab to a path that doubles back on itself, an area, and points and triangles near and far.
  std::mt19937 random(4);
  std::uniform_real_distribution<double> coordinate(-50, 50);
  std::uniform_real_distribution<double> size(0.02, 30);
  const auto point = [&] { return Vec2{coordinate(random), coordinate(random)}; };
  for (int round = 0; round < 40; ++round) {
    SculptStroke stroke{.radius = size(random)};
    if (round % 10 == 9) {
      stroke.outline = std::vector<Vec2>{point(), point(), point(), point()};
    } else {
      // Every tenth round is a single dab, the others have 2 to 61 points. Rounds 0 and 30 also
      // get their start appended, which makes a path of two equal points and no length.
      for (std::size_t k = round % 10 == 0 ? 1 : 2 + random() % 60; k > 0; --k) stroke.path.push_back(point());
      if (round % 3 == 0) stroke.path.push_back(stroke.path.front());
    }
    const std::vector<Vec2> samples = stroke_samples(stroke);
    const StrokeReach reach(stroke, samples);
    for (int k = 0; k < 200; ++k) {
      // Every fifth point lies on a sample or 0.01 or 0.02 beside it; the rest spread to 75 from
      // the origin, beyond the 50 that the strokes' points keep to.
      const Vec2 p = k % 5 == 0 ? samples[random() % samples.size()] + Vec2{0.01, 0} * (k % 3) : point() * 1.5;
      // Equality is exact, not within a tolerance: the reach may skip work but must not arrive at
      // a different value.
      ASSERT_EQ(reach.distance(p), stroke_distance(stroke, p)) << round;
      ASSERT_EQ(reach.falloff(p), sculpt_falloff(stroke, p)) << round;
      const Vec2 a = point();
      const std::array<Vec2, 3> triangle{a, a + Vec2{size(random), 0}, a + Vec2{0, size(random)}};
      // The plain answer asks every sample. The comparison is strict, so a triangle exactly one
      // radius away is not near.
      const bool near =
          std::ranges::any_of(samples, [&](Vec2 s) { return plan_distance_to_polygon(triangle, s) < stroke.radius; });
      ASSERT_EQ(reach.sample_near(triangle), near) << round;
    }
  }
}

// The first three arguments are the heights at a triangle's corners, the last is its area. With
// all heights positive the volume is the area times their mean.
TEST(CutFill, PositiveVolumeOfALinearHeight) {
  EXPECT_DOUBLE_EQ(positive_volume(1, 1, 1, 3), 3);
  EXPECT_DOUBLE_EQ(positive_volume(-1, -1, -1, 3), 0);
  EXPECT_DOUBLE_EQ(positive_volume(1, 0, 0, 3), 1);
  // The height crosses zero halfway along two edges, so a quarter of the area is above it with a
  // mean height of 1/3: 1/4 · 1/3 = 1/12.
  EXPECT_NEAR(positive_volume(1, -1, -1, 1), 1.0 / 12, 1e-15);
  // The whole signed volume is 1/3, and the part below zero takes 1/12 from it, so the part above
  // must be 1/3 + 1/12 = 5/12.
  EXPECT_NEAR(positive_volume(-1, 1, 1, 1), 1.0 / 3 + 1.0 / 12, 1e-15);
  EXPECT_EQ(positive_volume(NAN, 1, 1, 1), 0);
}

TEST(CutFill, ExactForTheMeshesAndAgreesWithSampling) {
  // Four metres of ground, a metre grid against one of 80 cm, each corner up to 5 inches up or down.
  constexpr double kSide = 4 * kInchesPerMeter;
  const TerrainMesh before = bumpy_grid(kSide, kInchesPerMeter, 1);
  const TerrainMesh after = bumpy_grid(kSide, 0.8 * kInchesPerMeter, 2);
  const CutFill v = cut_fill_volumes(before, after).value();
  // Fill less cut must equal the change in the volume under the mesh. This alone would miss an
  // error that adds the same amount to both, so the sampling below checks their sum.
  const double expected = mesh_volume_under(after) - mesh_volume_under(before);
  EXPECT_NEAR(v.fill - v.cut, expected, 1e-9 * (v.fill + v.cut));

  // |Δz| at the centres of 1 cm cells.
  const TerrainIndex old_index(before);
  const TerrainIndex new_index(after);
  constexpr double kCell = kInchesPerMeter / 100;
  // 400 cells of 1 cm cover the 4 m side. Sampling at centres is inexact where the height
  // difference bends or changes sign, hence the looser tolerance of 1e-3.
  constexpr int kCells = 400;
  double sampled = 0;
  for (int i = 0; i < kCells; ++i) {
    for (int j = 0; j < kCells; ++j) {
      const Vec2 at{(i + 0.5) * kCell, (j + 0.5) * kCell};
      sampled += std::abs(new_index.height(at).value().second - old_index.height(at).value().second) * kCell * kCell;
    }
  }
  EXPECT_NEAR(v.cut + v.fill, sampled, 1e-3 * sampled);

  const CutFill same = cut_fill_volumes(before, before).value();
  // The overlay may leave rounding errors even for equal meshes, so this is near 0 and not exact,
  // unlike the comparison of heights alone in the next test.
  EXPECT_NEAR(same.cut, 0, 1e-9);
  EXPECT_NEAR(same.fill, 0, 1e-9);
}

TEST(CutFill, OfHeightsAloneIsTheOverlays) {
  // The same metre grid over four metres twice, each corner up to 5 inches up or down, and once with half of it as it
  // was.
  constexpr double kSide = 4 * kInchesPerMeter;
  const TerrainMesh before = bumpy_grid(kSide, kInchesPerMeter, 1);
  const TerrainMesh after = bumpy_grid(kSide, kInchesPerMeter, 2);
  TerrainMesh half = before;
  // Takes every second point's height from the other mesh, so moved and unmoved corners meet in
  // the same triangles.
  for (std::size_t k = 0; k < half.points.size(); k += 2) half.points[k].z = after.points[k].z;
  // `std::array` deduces one element type, and `half` is not const, so its pointer needs the cast
  // to match the other.
  for (const TerrainMesh* changed : std::array{&after, static_cast<const TerrainMesh*>(&half)}) {
    const CutFill overlay = cut_fill_volumes(before, *changed).value();
    const CutFill v = height_change_volumes(before, *changed);
    // The tolerances below are relative; without a real cut and fill they would shrink to nothing.
    ASSERT_GT(overlay.cut, 1);
    ASSERT_GT(overlay.fill, 1);
    EXPECT_NEAR(v.cut, overlay.cut, 1e-12 * overlay.cut);
    EXPECT_NEAR(v.fill, overlay.fill, 1e-12 * overlay.fill);
  }
  EXPECT_EQ(height_change_volumes(before, before), CutFill{});
}

// The grid is 200 wide with points every 5, so the places read here are grid points and no
// interpolation blurs the expected heights. At 20 from the centre, half the radius, the rise is 8
// · 0.5 = 4.
TEST(Sculpt, RaiseDabFallsOffToItsRadiusAndKeepsTheBorder) {
  Entities entities = grid_terrain(40, 40, 5);
  const SculptResult result = sculpt_terrain(entities, dab(SculptMode::Raise, {100, 100}, 40, 8)).value();
  EXPECT_SOUND(entities);
  EXPECT_EQ(height_field_fault(entities), "");
  EXPECT_NEAR(height_at(entities, {100, 100}), 8, 1e-9);
  EXPECT_NEAR(height_at(entities, {120, 100}), 4, 1e-9);
  EXPECT_NEAR(height_at(entities, {140, 100}), 0, 1e-12);
  EXPECT_NEAR(height_at(entities, {100, 50}), 0, 1e-12);
  EXPECT_GT(result.volumes.fill, 0);
  EXPECT_NEAR(result.volumes.cut, 0, 1e-9);
  EXPECT_NEAR(result.volumes.fill, mesh_volume_under(result.after) - mesh_volume_under(result.before), 1e-9);
  EXPECT_GT(result.moved, 0);

  Entities lowered = grid_terrain(40, 40, 5);
  const SculptResult lower = sculpt_terrain(lowered, dab(SculptMode::Lower, {100, 100}, 40, 8)).value();
  EXPECT_NEAR(height_at(lowered, {120, 100}), -4, 1e-9);
  EXPECT_NEAR(lower.volumes.cut, result.volumes.fill, 1e-9);
  // Raising by a negative strength is lowering, down to the last bit of every point.
  Entities negative = grid_terrain(40, 40, 5);
  sculpt_terrain(negative, dab(SculptMode::Raise, {100, 100}, 40, -8)).value();
  EXPECT_EQ(whole_terrain(negative).points, whole_terrain(lowered).points);
}

TEST(Sculpt, LevelGoesTowardsItsHeight) {
  // For levelling, the strength is the share of the way to the target, not a height: 0.5 takes
  // flat ground from 0 to 10 of 20.
  for (const double strength : {1.0, 0.5}) {
    Entities entities = grid_terrain(40, 40, 5);
    SculptStroke stroke = dab(SculptMode::Level, {100, 100}, 40, strength);
    stroke.height = 20;
    sculpt_terrain(entities, stroke).value();
    EXPECT_NEAR(height_at(entities, {100, 100}), 20 * strength, 1e-9);
  }
  // Without a height the ground under the first sample is the target: a hilltop pulls its slope up.
  Entities hill = grid_terrain(40, 40, 5);
  sculpt_terrain(hill, dab(SculptMode::Raise, {100, 100}, 40, 10)).value();
  // `height` is left unset. The second path point lies on the stroke, where the falloff is 1, so
  // at full strength it rises all the way to the 10 of the first.
  SculptStroke level{.path = {{100, 100}, {110, 100}}, .radius = 40, .strength = 1, .mode = SculptMode::Level};
  sculpt_terrain(hill, level).value();
  EXPECT_NEAR(height_at(hill, {110, 100}), 10, 1e-9);
}

TEST(Sculpt, SmoothLowersASpikeAndLiftsItsNeighbours) {
  Entities entities = grid_terrain(40, 40, 5);
  // The radius barely exceeds the spacing of 5, so the neighbours lie at the very edge of the
  // brush and hardly rise. That leaves a single spike to smooth.
  sculpt_terrain(entities, {.path = {{100, 100}}, .radius = 5.01, .strength = 10, .mode = SculptMode::Raise}).value();
  const double peak = height_at(entities, {100, 100});
  const double beside = height_at(entities, {105, 100});
  ASSERT_NEAR(peak, 10, 1e-9);
  sculpt_terrain(entities, dab(SculptMode::Smooth, {100, 100}, 40, 1)).value();
  EXPECT_LT(height_at(entities, {100, 100}), peak);
  EXPECT_GT(height_at(entities, {105, 100}), beside);
  EXPECT_EQ(height_field_fault(entities), "");
}

TEST(Sculpt, ReliefInAnAreaIsSeeded) {
  const auto relief = [](std::uint64_t seed) {
    Entities entities = grid_terrain(40, 40, 5);
    const SculptStroke stroke{.outline = std::vector<Vec2>{{50, 50}, {150, 50}, {150, 150}, {50, 150}},
                              .radius = 20,
                              .strength = 6,
                              .seed = seed,
                              .scale = 30,
                              .mode = SculptMode::Relief};
    sculpt_terrain(entities, stroke).value();
    // Inside the area the falloff is 1 and the ground starts at 0, so the height is just strength
    // times noise. The point at x = 15 is 35 from the area, beyond the radius of 20, and must stay
    // at 0.
    EXPECT_NEAR(height_at(entities, {100, 100}), 6 * relief_noise(seed, {100, 100}, 30), 1e-9);
    EXPECT_NEAR(height_at(entities, {15, 100}), 0, 1e-12);
    return whole_terrain(entities).points;
  };
  EXPECT_EQ(relief(3), relief(3));
  EXPECT_NE(relief(3), relief(4));
}

TEST(Sculpt, CoarseTrianglesAreRefinedUnderTheBrushOnly) {
  // The squares are 50 wide under a brush of radius 40, too coarse for its shape, so points have
  // to be added before any are moved.
  Entities entities = grid_terrain(8, 8, 50);
  const std::size_t points = entities.vertices.size();
  const SculptResult result = sculpt_terrain(entities, dab(SculptMode::Raise, {200, 200}, 40, 8)).value();
  EXPECT_GT(entities.vertices.size(), points);
  EXPECT_GT(result.after.points.size(), result.before.points.size() / 2);
  EXPECT_NEAR(height_at(entities, {200, 200}), 8, 1e-9);
  EXPECT_EQ(height_field_fault(entities), "");
  EXPECT_SOUND(entities);

  // Two triangles have no point that is not on their border: no stroke can change them, and each says so.
  Entities two = grid_terrain(1, 1, 100);
  // Kept to show that a refusal leaves the entities as they were, with no refinement left behind.
  const Entities before = two;
  for (const SculptMode mode : {SculptMode::Raise, SculptMode::Level, SculptMode::Smooth, SculptMode::Relief}) {
    EXPECT_EQ(sculpt_terrain(two, dab(mode, {50, 50}, 40, 0.5)).error().message(),
              "not allowed: the ground under the brush is too coarse to shape; add detail to it first");
  }
  EXPECT_TRUE(two == before);
}

TEST(Sculpt, CutAndFillAreThoseOfTheWholeTerrain) {
  // Relief on a bumpy metre grid refined under a brush of 40 cm: the stroke both cuts and fills, and the terrain
  // before and after, whole and triangulated apart, holds the same volumes between them.
  constexpr double kSide = 8 * kInchesPerMeter;
  Entities entities = terrain_entities(bumpy_grid(kSide, kInchesPerMeter, 3));
  const TerrainMesh before = whole_terrain(entities);
  const SculptStroke stroke{.path = {{50, 60}, {200, 90}, {120, 250}, {260, 240}},
                            .radius = 0.4 * kInchesPerMeter,
                            .strength = 8,
                            .seed = 5,
                            .scale = 20,
                            .mode = SculptMode::Relief};
  const SculptResult result = sculpt_terrain(entities, stroke).value();
  const TerrainMesh after = whole_terrain(entities);
  // Makes sure that the stroke really refined the ground; otherwise the two triangulations would
  // hardly differ and the comparison would prove little.
  ASSERT_GT(after.triangles.size(), 2 * before.triangles.size());
  const CutFill whole = cut_fill_volumes(before, after).value();
  ASSERT_GT(whole.cut, 1000);
  ASSERT_GT(whole.fill, 1000);
  // The result's volumes must match an overlay of the whole terrain, although the two are
  // triangulated differently.
  EXPECT_NEAR(result.volumes.cut, whole.cut, 1e-9 * whole.cut);
  EXPECT_NEAR(result.volumes.fill, whole.fill, 1e-9 * whole.fill);
}

TEST(Sculpt, CutAndFillOfAFinelyRefinedPlotInCoarseGround) {
  // A plot of 5 m in metre squares in 3 km of ground, shaped all over by a brush of 20 cm: its triangles are refined
  // to about 9 cm where the ground's fans reach 1 and 2 km away, so that a grid over all of them files the whole plot
  // in one cell, and each of its triangles meets every other there.
  constexpr double kMetre = kInchesPerMeter;
  Entities entities = plot_in_coarse_ground(5, kMetre, {Vec2{-1000, -1000} * kMetre, Vec2{2005, 2005} * kMetre});
  SculptStroke stroke{.radius = 0.2 * kMetre, .strength = 0.1 * kMetre, .mode = SculptMode::Raise};
  // The path runs to and fro in 17 rows, from 0.1 m to 0.1 + 0.3 · 16 = 4.9 m. Rows 0.3 m apart
  // under a brush 0.4 m wide overlap, so no strip of the plot is left out.
  for (int row = 0; row < 17; ++row) {
    const double y = (0.1 + 0.3 * row) * kMetre;
    stroke.path.push_back({row % 2 == 0 ? 0.1 * kMetre : 4.9 * kMetre, y});
    stroke.path.push_back({row % 2 == 0 ? 4.9 * kMetre : 0.1 * kMetre, y});
  }
  const ModelResult<SculptResult> stroked = sculpt_terrain(entities, stroke);
  ASSERT_TRUE(stroked.has_value()) << stroked.error().message();
  const SculptResult& result = *stroked;
  EXPECT_GT(result.after.triangles.size(), 10'000);
  const double raised = mesh_volume_under(result.after) - mesh_volume_under(result.before);
  // Raising all 25 square metres by the full 0.1 m would give 2.5 cubic metres. Asking for 0.5
  // allows for the falloff between rows and still rules out a stroke that did next to nothing.
  EXPECT_GT(raised, 0.5 * std::pow(kMetre, 3));
  // The expected cut is 0, which gives no scale for a relative tolerance, so the raised volume
  // serves for both.
  EXPECT_NEAR(result.volumes.cut, 0, 1e-9 * raised);
  EXPECT_NEAR(result.volumes.fill, raised, 1e-9 * raised);
}

TEST(Sculpt, ZeroStrengthMovesNothing) {
  Entities entities = grid_terrain(10, 10, 5);
  // A strength of 0 is a valid stroke: it succeeds and reports no moved points and volumes of
  // exactly 0, where a stroke that misses the terrain is refused.
  const SculptResult result = sculpt_terrain(entities, dab(SculptMode::Raise, {25, 25}, 10, 0)).value();
  EXPECT_EQ(result.moved, 0);
  EXPECT_EQ(result.volumes, CutFill{});
}

TEST(Sculpt, RefusesWhatIsNotOverTheTerrain) {
  Entities entities = grid_terrain(10, 10, 5);
  const Entities before = entities;
  EXPECT_EQ(sculpt_terrain(entities, dab(SculptMode::Raise, {500, 500}, 10, 1)).error().message(),
            "not allowed: the stroke is not over the terrain");
  EXPECT_TRUE(entities == before);
  // Without any terrain the refusal has its own message, so the caller can tell it from a stroke
  // that merely missed.
  Entities empty;
  EXPECT_EQ(sculpt_terrain(empty, dab(SculptMode::Raise, {0, 0}, 10, 1)).error().message(),
            "not allowed: there is no terrain to sculpt");
}

}  // namespace
}  // namespace qm
