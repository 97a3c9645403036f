#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/history.h"
#include "engine/tests/fixtures/test_session.h"
#include "io/native/model_file.h"
#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/core/materials.h"
#include "model/core/model.h"
#include "model/core/tolerances.h"
#include "model/terrain/terrain_generators.h"
#include "model/tests/fixtures/random_edits.h"
#include "model/tests/fixtures/terrains.h"

namespace qm {
namespace {

constexpr double kSize = 100;
const UvMap kTurf{{1, 2, 0}, {0.1, 0, 0}, {0, 0.1, 0}};

/// A terrain with everything a user sets on one: paint, a texture map on both sides, hard border edges.
Entities painted(Entities entities, MaterialId grass) {
  for (const FaceId id : entities.faces.ids()) {
    FaceAttrs& attrs = entities.faces.at_mut(id).attrs;
    attrs.front_material = grass;
    attrs.uv = FaceUv{kTurf, kTurf};
  }
  return entities;
}

Entities contour_terrain(std::mt19937& random) {
  std::uniform_real_distribution<double> along(0, kSize);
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
std::string attribute_fault(const Entities& entities, MaterialId grass) {
  for (const auto& [id, face] : entities.faces) {
    if (face.attrs.front_material != grass) return fmt::format("f{} lost its paint", id.value);
    if (!face.attrs.uv || face.attrs.uv->front != kTurf || face.attrs.uv->back != kTurf) {
      return fmt::format("f{} lost its texture map", id.value);
    }
  }
  for (const auto& [id, edge] : entities.edges) {
    if (edge.faces.size() == 1 && edge.attrs.soft) return fmt::format("e{} on the border is soft", id.value);
  }
  return "";
}

/// The model as saved.
Bytes saved(const Model& model) { return save_model_file(model).value(); }

struct TerrainGroup {
  DefinitionId definition;
  MaterialId grass;
};

/// Puts the terrain, painted, into a group of the session's model, outside the history.
TerrainGroup add_terrain_group(TestSession& s, Entities terrain) {
  Model& model = model_mut(s);
  const MaterialId grass = add_material(model.materials, "Grass", {90, 160, 60, 255}).value();
  const DefinitionId definition = add_definition(model, "Terrain", DefinitionKind::Group).value();
  definition_mut(model, definition).value()->entities = painted(std::move(terrain), grass);
  add_instance(model, Owner{}, definition, Mat4{}).value();
  return {definition, grass};
}

/// The sequences run in this many shards, so that a test runner can run them side by side.
constexpr unsigned kShards = 4;

class TerrainEdits : public ::testing::TestWithParam<unsigned> {};

TEST_P(TerrainEdits, RandomSequencesKeepATerrainSoundAndCanBeUndoneSavedAndOpened) {
  std::map<std::string, int> successes;
  // Even seeds start from a grid, odd ones from contours. Seed 103 leaves fans of slivers a thousandth of an inch
  // wide, where a stroke once split them into folds; on contours, seed 182 drapes a line beside a steep sliver, seeds
  // 352, 405 and 570 drape or stamp lines across steep faces less than a thousandth wide along them, and seed 13
  // draws two contours 0.0002 apart. The rest drape or stamp lines across bands of steep slivers that fold within the
  // tolerance of each other in plan, or across the tips of needles, on contours and on a grid (803). Of those, 392,
  // 403, 1026, 1049 and 1552 level points on either side of a sliver onto one another or beside a neighbour's corner,
  // 207 pinches the tips off a fan of needles, and 734, 904 and 1413 leave needles thinner than a ten-thousandth.
  std::vector<std::pair<unsigned, bool>> runs;
  for (unsigned seed = 0; seed < 24; ++seed) runs.emplace_back(seed, seed % 2 == 1);
  for (const unsigned seed : {103,  182,  352,  405,  570,  259, 275, 289, 626, 650, 747,  784,  828,  911,
                              1003, 1272, 1355, 1405, 1543, 207, 392, 403, 734, 904, 1026, 1049, 1413, 1552})
    runs.emplace_back(seed, true);
  runs.emplace_back(803, false);
  for (std::size_t run = GetParam(); run < runs.size(); run += kShards) {
    const auto [seed, on_contours] = runs[run];
    SCOPED_TRACE(fmt::format("seed {}", seed));
    std::mt19937 random(seed);
    const Choose choose = [&](std::uint32_t bound) { return random() % bound; };
    TestSession s;
    const auto [terrain, grass] = add_terrain_group(s, on_contours ? contour_terrain(random) : grid_terrain(10, 10));
    const auto entities = [&]() -> const Entities& { return find_definition(s.model, terrain)->entities; };
    const double plan_area = mesh_plan_area(whole_terrain(entities()));
    // A line that ends within the tolerance of the border bends it by as much.
    const double area_tolerance = 1e-6 * plan_area + 4 * kSize * kTolerance;
    const Bytes first = saved(s.model);
    for (int step = 0; step < 12; ++step) {
      RandomEdit edit;
      const EngineResult<> stepped = transact(s, "Terrain", [&]() -> EngineResult<> {
        edit = apply_random_terrain_edit(definition_mut(model_mut(s), terrain).value()->entities, choose, kSize);
        return {};
      });
      SCOPED_TRACE(fmt::format("{} at step {}", edit.name, step));
      ASSERT_TRUE(stepped) << stepped.error().message();
      ASSERT_EQ(edit.fault, "");
      if (!edit.succeeded) continue;
      ++successes[edit.name];
      ASSERT_EQ(height_field_fault(entities()), "");
      ASSERT_EQ(attribute_fault(entities(), grass), "");
      ASSERT_NEAR(mesh_plan_area(whole_terrain(entities())), plan_area, area_tolerance);
    }
    const Bytes last = saved(s.model);
    while (undo_step(s)) {
    }
    EXPECT_TRUE(saved(s.model) == first);
    while (redo_step(s)) {
    }
    EXPECT_TRUE(saved(s.model) == last);
    EXPECT_TRUE(saved(load_model_file(last).value().model) == last);
  }
  for (const auto& [name, count] : successes) EXPECT_GT(count, 3) << name;
  EXPECT_EQ(successes.size(), 7);
}

INSTANTIATE_TEST_SUITE_P(Shards, TerrainEdits, ::testing::Range(0u, kShards));

}  // namespace
}  // namespace qm
