/*
 * Puts painted terrains through random sequences of edits and checks after each successful one
 * that nothing was lost. Half the terrains are grids and half are triangulated from contours. The
 * entities carry over from step to step, so later edits work on the shapes that earlier ones left.
 * Paint, texture map, hard border and plan area must all hold throughout.
 */
#include <map>
#include <numeric>
#include <random>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "model/terrain/terrain_generators.h"
#include "model/tests/fixtures/random_edits.h"
#include "model/tests/fixtures/terrains.h"

namespace qm {
namespace {

constexpr double kSize = 100;
const MaterialId kGrass{5};
const UvMap kTurf{{1, 2, 0}, {0.1, 0, 0}, {0, 0.1, 0}};

/// A terrain with everything a user sets on one: paint, a texture map on both sides, hard border edges.
Entities painted(Entities entities) {
  for (const FaceId id : entities.faces.ids()) {
    FaceAttrs& attrs = entities.faces.at_mut(id).attrs;
    attrs.front_material = kGrass;
    attrs.uv = FaceUv{kTurf, kTurf};
  }
  return entities;
}

Entities contour_terrain(std::mt19937& random) {
  std::uniform_real_distribution<double> along(0, kSize);
  // The border and the contours all lie on the plane z = y / 20, so a contour that ends near the
  // border agrees with it in height. Contours run along x at their own y and so do not cross each
  // other.
  std::vector<Segment> contours{{{0, 0, 0}, {kSize, 0, 0}},
                                {{kSize, 0, 0}, {kSize, kSize, 5}},
                                {{kSize, kSize, 5}, {0, kSize, 5}},
                                {{0, kSize, 5}, {0, 0, 0}}};
  for (int i = 0; i < 6; ++i) {
    const double y = along(random);
    contours.push_back({{along(random) / 2, y, y / 20}, {kSize / 2 + along(random) / 2, y, y / 20}});
  }
  return terrain_entities(terrain_from_contours(contours).value());
}

/// What a sequence of edits has lost of what the user set, or an empty text.
std::string attribute_fault(const Entities& entities) {
  // Faces that an edit has created are checked like the old ones, so a split has to hand on both
  // paint and map.
  for (const auto& [id, face] : entities.faces) {
    if (face.attrs.front_material != kGrass) return fmt::format("f{} lost its paint", id.value);
    if (!face.attrs.uv || face.attrs.uv->front != kTurf || face.attrs.uv->back != kTurf) {
      return fmt::format("f{} lost its texture map", id.value);
    }
  }
  for (const auto& [id, edge] : entities.edges) {
    // An edge with a single face is on the border.
    if (edge.faces.size() == 1 && edge.attrs.soft) return fmt::format("e{} on the border is soft", id.value);
  }
  return "";
}

TEST(TerrainEdits, RandomSequencesKeepATerrainSoundAHeightFieldAndPainted) {
  std::map<std::string, int> successes;
  // Seed 103 leaves fans of slivers a thousandth of an inch wide, where a stroke once split them into folds.
  std::vector<unsigned> seeds(24);
  std::iota(seeds.begin(), seeds.end(), 0u);
  seeds.push_back(103);
  for (const unsigned seed : seeds) {
    std::mt19937 random(seed);
    // All choices come from the one seeded generator, so a failing seed and step can be replayed.
    // An added or reordered draw changes everything after it.
    const Choose choose = [&](std::uint32_t bound) { return random() % bound; };
    Entities entities = painted(seed % 2 == 0 ? grid_terrain(10, 10) : contour_terrain(random));
    // Taken once before the edits, so that small losses cannot add up unnoticed over the twelve
    // steps.
    const double plan_area = mesh_plan_area(whole_terrain(entities));
    for (int step = 0; step < 12; ++step) {
      const RandomEdit edit = apply_random_terrain_edit(entities, choose, kSize);
      SCOPED_TRACE(fmt::format("{} at step {} of seed {}", edit.name, step, seed));
      // Checked ahead of success, because a refused edit must not report a fault either.
      ASSERT_EQ(edit.fault, "");
      if (!edit.succeeded) continue;
      ++successes[edit.name];
      ASSERT_EQ(height_field_fault(entities), "");
      ASSERT_EQ(attribute_fault(entities), "");
      ASSERT_NEAR(mesh_plan_area(whole_terrain(entities)), plan_area, 1e-6 * plan_area);
    }
  }
  for (const auto& [name, count] : successes) EXPECT_GT(count, 3) << name;
  // An edit that did not succeed once has no entry for the loop above to catch, so the number of
  // kinds is checked too.
  EXPECT_EQ(successes.size(), 5);
}

}  // namespace
}  // namespace qm
