/*
 * Grows plants from library records and checks their shapes, their leaf pictures and what a whole
 * model collects. Single plants go from a record through `species_appearance` to `plant_shape`;
 * whole gardens are placed as instances and gathered by `collect_plant_shapes` into a map from
 * instance path to shape and world matrix. Repeatability is judged with `same`. A shape's cost is
 * its triangles plus two for each quad, which is the number of triangles it takes up in the scene
 * and the measure held against the budget.
 */
#include <gmock/gmock.h>

#include "base/parallel.h"
#include "model/components/instances.h"
#include "model/core/model.h"
#include "model/garden/plant_definitions.h"
#include "model/garden/plant_library.h"
#include "trace/plants/plant_shapes.h"
#include "trace/plants/plant_texture.h"
#include "trace/scene.h"

namespace qm {
namespace {

// The result of the search is dereferenced unchecked, so `id` must be a species of the library.
const PlantRecord& species(std::string_view id) { return *find_plant(id); }

/// The species grown for ten years and seen in July.
PlantAppearance grown(const PlantRecord& record, int month = 7) { return species_appearance(record, month, 10).first; }

// Equality is exact, with no tolerance, and depends on the order of triangles and quads, so a
// plant that is merely grown in another order counts as different.
bool same(const PlantShape& a, const PlantShape& b) {
  if (a.triangles != b.triangles || a.quads.size() != b.quads.size()) return false;
  // The sizes were found equal above, so `i` is in range for both lists.
  for (std::size_t i = 0; i < a.quads.size(); ++i) {
    if (a.quads[i].corners != b.quads[i].corners || a.quads[i].kind != b.quads[i].kind) return false;
  }
  return true;
}

TEST(PlantShape, TheSameSeedGivesTheSamePlant) {
  const PlantRecord& oak = species("quercus-robur");
  const PlantShape once = plant_shape(oak, grown(oak), 7).value();
  EXPECT_TRUE(same(once, plant_shape(oak, grown(oak), 7).value()));
  EXPECT_FALSE(same(once, plant_shape(oak, grown(oak), 8).value()));
  EXPECT_FALSE(once.quads.empty());
}

// `plant_shape` gives an empty result, not an empty shape, for a plant that has none. The hedge of
// beech shows that the rule is not simply about small or shrubby records.
TEST(PlantShape, LowAndThinPlantsAndAbsentOnesHaveNone) {
  for (const char* id :
       {"geranium-rozanne", "miscanthus-sinensis", "vinca-minor", "syringa-vulgaris", "hydrangea-macrophylla"}) {
    EXPECT_FALSE(plant_shape(species(id), grown(species(id)), 1)) << id;
  }
  EXPECT_TRUE(plant_shape(species("fagus-hedge"), grown(species("fagus-hedge")), 1));
  PlantAppearance look = grown(species("acer-campestre"));
  look.not_yet_planted = true;
  EXPECT_FALSE(plant_shape(species("acer-campestre"), look, 1));
  look = grown(species("acer-campestre"));
  // A NaN compares false with every number, so a bare test for too low a height would let it pass;
  // it has to end without a shape too.
  look.height = NAN;
  EXPECT_FALSE(plant_shape(species("acer-campestre"), look, 1));
}

TEST(PlantShape, ClippedPlantsAreStemsTwigsAndLeaves) {
  const PlantRecord& hedge = species("taxus-hedge");
  PlantAppearance bare = grown(hedge);
  // Flowers are turned off along with the leaves, as a flower's quad would break the check further
  // down that all quads are leaves.
  bare.leaves = bare.flowering = false;
  const PlantShape twigs = plant_shape(hedge, bare, 3).value();
  // Six stems of five sides and 500 twigs of three, two triangles a side.
  EXPECT_EQ(twigs.triangles.size(), 6u * 10 + 500 * 6);
  EXPECT_TRUE(twigs.quads.empty());
  // In leaf, the same hedge keeps its six stems but has 80 twigs instead of 500: 60 + 480 = 540
  // triangles against 3060 when bare, with quads making up the foliage.
  bare.leaves = true;
  const PlantShape leafy = plant_shape(hedge, bare, 3).value();
  EXPECT_EQ(leafy.triangles.size(), 6u * 10 + 80 * 6);
  EXPECT_GE(leafy.quads.size(), 60u);
  EXPECT_TRUE(std::ranges::all_of(leafy.quads, [](const PlantQuad& q) { return q.kind == PlantQuadKind::Leaf; }));
}

TEST(PlantShape, MagnoliaFlowersBareInMarch) {
  const PlantRecord& magnolia = species("magnolia-soulangeana");
  const PlantShape shape = plant_shape(magnolia, grown(magnolia, 3), 5).value();
  // `all_of` holds for an empty list, so without this a magnolia with no flowers would pass.
  ASSERT_FALSE(shape.quads.empty());
  EXPECT_TRUE(std::ranges::all_of(shape.quads, [](const PlantQuad& q) { return q.kind == PlantQuadKind::BareFlower; }));
}

TEST(PlantShape, NoPlantOfTheLibraryExceedsItsLimits) {
  for (const PlantRecord& record : plant_library()) {
    // Half a year and eighty years stand for the two ends of growth; records that give no shape at
    // an age are passed over.
    for (const double age : {0.5, 80.0}) {
      if (const auto shape = plant_shape(record, species_appearance(record, 6, age).first, 11)) {
        EXPECT_LE(shape->triangles.size(), kMaxPlantTriangles) << record.id;
        EXPECT_LE(shape->quads.size(), kMaxPlantQuads) << record.id;
      }
    }
  }
}

TEST(PlantTexture, KindsDifferAndTheCornersStayClear) {
  const PlantRecord& rose = species("rosa-rugosa");
  const PlantAppearance look = grown(rose);
  const RgbaImage leaf = plant_texture(rose, look, PlantQuadKind::Leaf);
  EXPECT_EQ(leaf, plant_texture(rose, look, PlantQuadKind::Leaf));
  EXPECT_NE(leaf, plant_texture(rose, look, PlantQuadKind::FlowerAmongLeaves));
  EXPECT_NE(leaf, plant_texture(rose, look, PlantQuadKind::BareFlower));
  // Index 3 is alpha, so the four corner texels must be wholly transparent. They also fix the
  // picture's size at 256 texels or more a side.
  for (const auto& [x, y] : {std::pair{0, 0}, {255, 0}, {0, 255}, {255, 255}}) EXPECT_EQ(leaf.at(x, y)[3], 0);
  // The twig at its foot, in the bark's colour.
  const Rgba8 bark = rose.bark;
  const std::uint8_t* foot = leaf.at(128, 250);
  // The match is exact, so this texel holds the twig's colour unblended: a bark red of 100 would
  // give 90.
  EXPECT_EQ(foot[0], static_cast<std::uint8_t>(std::round(0.9 * bark.r)));
}

TEST(PlantShapes, EachPlacementHasAShapeOfItsOwnThatLasts) {
  Model model;
  const DefinitionId birch = ensure_plant_definition(model, "betula-pendula", {}, 0).value();
  const InstanceId first = add_instance(model, {}, birch, Mat4{}).value();
  const InstanceId second = add_instance(model, {}, birch, mat4_translation({500, 0, 0})).value();
  const PlantShapes shapes = collect_plant_shapes(model);
  ASSERT_EQ(shapes.size(), 2u);
  const PlantEntry& a = shapes.at({first});
  // Both placements share one definition, so what sets them apart must come from the placement,
  // and it must be the same again when the model is collected anew.
  EXPECT_FALSE(same(a.shape, shapes.at({second}).shape));
  EXPECT_TRUE(same(a.shape, collect_plant_shapes(model).at({first}).shape));
  // Matrices are stored by rows, which puts the shift along x at index 3.
  EXPECT_EQ(shapes.at({second}).world.m[3], 500);

  // The scene shows the shapes in place of the symbols.
  const TraceScene scene = trace_scene_from_model(model).value();
  std::size_t expected = 0;
  // A quad becomes two triangles, so a plant of 540 triangles and 60 quads adds 660. Equality also
  // rules out triangles left over from the symbols.
  for (const auto& [path, plant] : shapes) expected += plant.shape.triangles.size() + 2 * plant.shape.quads.size();
  EXPECT_EQ(scene.triangles.size(), expected);
}

TEST(PlantShapes, AGardenOfAHundredTreesHasEveryShapeWithinTheBudget) {
  Model model;
  std::vector<DefinitionId> trees;
  for (const PlantRecord& record : plant_library()) {
    if (record.type == PlantType::Tree) trees.push_back(ensure_plant_definition(model, record.id, {}, 0).value());
  }
  for (int i = 0; i < 100; ++i) {
    // The trees stand in ten rows of ten and take the species in turn: number 37 is at x = 4200, y
    // = 1800. The remainder needs at least one tree in the library.
    add_instance(model, {}, trees[i % trees.size()], mat4_translation({600.0 * (i % 10), 600.0 * (i / 10), 0})).value();
  }
  const PlantShapes shapes = collect_plant_shapes(model);
  EXPECT_EQ(shapes.size(), 100u);
  std::size_t cost = 0;
  for (const auto& [path, plant] : shapes) cost += plant.shape.triangles.size() + 2 * plant.shape.quads.size();
  EXPECT_LE(cost, kPlantTriangleBudget);
  const PlantShapes again = collect_plant_shapes(model);
  EXPECT_TRUE(std::ranges::equal(shapes, again, [](const auto& a, const auto& b) {
    return a.first == b.first && same(a.second.shape, b.second.shape);
  }));
}

TEST(PlantShapes, PlantsBeyondTheBudgetAreTheSameOnAnyNumberOfThreads) {
  Model model;
  const DefinitionId oak = ensure_plant_definition(model, "quercus-robur", {}, -10).value();
  const DefinitionId box = ensure_plant_definition(model, "buxus-sempervirens", {}, -10).value();
  std::vector<InstanceId> placed;
  for (int i = 0; i < 400; ++i) {
    // Two oaks are followed by one box, over a square of twenty by twenty places.
    placed.push_back(
        add_instance(model, {}, i % 3 == 2 ? box : oak, mat4_translation({600.0 * (i % 20), 600.0 * (i / 20), 0}))
            .value());
  }
  PlantShapes one;
  with_threads(1, [&] { one = collect_plant_shapes(model); });
  std::size_t cost = 0;
  for (const auto& [path, plant] : one) cost += plant.shape.triangles.size() + 2 * plant.shape.quads.size();
  EXPECT_LE(cost, kPlantTriangleBudget);
  // Some plants must have lost their shapes, or the comparison of thread counts below would say
  // nothing about the choice of which to drop.
  EXPECT_LT(one.size(), 400u);
  // The first plant of the walk always keeps its shape.
  EXPECT_TRUE(one.contains({placed.front()}));
  PlantShapes many;
  with_threads(16, [&] { many = collect_plant_shapes(model); });
  // Keys are compared as well as shapes, so the same plants must be dropped, not just equally
  // many.
  EXPECT_TRUE(std::ranges::equal(one, many, [](const auto& a, const auto& b) {
    return a.first == b.first && same(a.second.shape, b.second.shape);
  }));
}

TEST(PlantShapes, PointsThroughAProjectiveTransform) {
  Mat4 halving;
  // The last element makes w equal 2 for any point, and the result is divided by it: (2, 4, 6)
  // becomes (1, 2, 3).
  halving.m[15] = 2;
  EXPECT_EQ(transform_point_f32(halving, {2, 4, 6}), (Vec3f{1, 2, 3}));
  EXPECT_EQ(transform_point_f32(mat4_translation({1, 0, 0}), {2, 4, 6}), (Vec3f{3, 4, 6}));
}

}  // namespace
}  // namespace qm
