/*
 * Checks how plants become component definitions: one definition is shared by plants with the same
 * species, year and size, and its geometry, tags and materials follow the garden's time and place.
 * Editing a placed plant moves its instance to another definition and drops the old one once
 * nothing places it. Changing the garden time does not alter stored geometry or materials by
 * itself; a rebuild does that, while the info and render look are worked out from the model when
 * asked.
 */
#include "model/garden/plant_definitions.h"

#include <gmock/gmock.h>

#include "base/parallel.h"
#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/core/assign.h"
#include "model/core/materials.h"
#include "model/core/tags.h"
#include "model/core/validate.h"
#include "model/tests/expectations.h"

namespace qm {
namespace {

DefinitionId plant(Model& model, std::string_view species, std::optional<PlantSize> size = {}, double planted = 0) {
  return ensure_plant_definition(model, species, size, planted).value();
}

InstanceId place(Model& model, DefinitionId definition, Owner owner = {}) {
  return add_instance(model, owner, definition, Mat4{}).value();
}

// Counts only definitions that carry plant data, so a plain component is left out.
std::size_t plant_definitions(const Model& model) {
  std::size_t count = 0;
  for (const auto& [id, definition] : model.definitions) count += definition.plant ? 1 : 0;
  return count;
}

// The material must already exist, since the lookup result is dereferenced unchecked.
Rgba8 material_colour(const Model& model, std::string_view name) {
  return material_by_id(model.materials, *find_material(model.materials, name))->color;
}

TEST(PlantDefinitions, AreSharedByPlantsOfOneSpeciesYearAndSize) {
  Model model;
  const DefinitionId maple = plant(model, "acer-campestre");
  EXPECT_EQ(plant(model, "Field maple"), maple);
  // A size with a zero side counts as no size, and a year of 1e-10 as year 0, so both find the
  // same definition.
  EXPECT_EQ(plant(model, "acer-campestre", PlantSize{0, 1}), maple);
  EXPECT_EQ(plant(model, "acer-campestre", {}, 1e-10), maple);
  const DefinitionId later = plant(model, "acer-campestre", {}, 3);
  const DefinitionId sized = plant(model, "acer-campestre", PlantSize{1.5, 0.8});
  EXPECT_NE(later, maple);
  EXPECT_NE(sized, later);
  EXPECT_EQ(plant(model, "fagus-hedge"), plant(model, "Beech hedge"));

  // Sizes are stored to the centimetre, so 1.234 becomes 1.23 and 1.236 becomes 1.24, and the name
  // is built from the rounded values.
  const ComponentDefinition& rounded = *find_definition(model, plant(model, "acer-campestre", PlantSize{1.234, 1.236}));
  EXPECT_EQ(rounded.plant->size, (std::array<double, 2>{1.23, 1.24}));
  EXPECT_EQ(rounded.name, "Acer campestre 1.23 × 1.24 m");
  EXPECT_EQ(rounded.description, "Field maple (Tree, deciduous)");
  EXPECT_EQ(find_definition(model, later)->name, "Acer campestre (planted year 3)");
  EXPECT_EQ(find_definition(model, plant(model, "acer-campestre", {}, 2.5))->name, "Acer campestre (planted year 2.5)");
  // A negative year means the plant stood there before the garden: -20 reads as about 20 years
  // old. The size follows the age in the name.
  EXPECT_EQ(find_definition(model, plant(model, "quercus-robur", PlantSize{12, 9.5}, -20))->name,
            "Quercus robur (existing, about 20 years) 12 × 9.5 m");
  // Years before -200 are raised to -200.
  EXPECT_EQ(find_definition(model, plant(model, "acer-campestre", {}, -1000))->plant->planted, -200);
  EXPECT_SOUND(find_definition(model, maple)->entities);
  ASSERT_OK(validate_model(model));

  // The message quotes just the first 64 characters of the 100 given, so a long input cannot swell
  // it.
  const std::string long_name(100, 'q');
  EXPECT_REFUSED(ensure_plant_definition(model, long_name, {}, 0),
                 "plant species `" + std::string(64, 'q') + "` not found");
}

TEST(PlantDefinitions, NeverOverwriteAStoredDefinition) {
  Model model;
  // Puts a definition straight in under id 1, so the plant has to take id 2.
  model.definitions.insert(DefinitionId{1}, ComponentDefinition{.name = "Stored"});
  const DefinitionId id = plant(model, "acer-campestre");
  EXPECT_EQ(id, DefinitionId{2});
  EXPECT_EQ(find_definition(model, DefinitionId{1})->name, "Stored");
}

TEST(PlantDefinitions, KeepTheirTagsInTheGardenFolder) {
  Model model;
  plant(model, "acer-campestre");
  const PlantTags tags = ensure_plant_tags(model).value();
  // Both tags are copied out, because symbols.folder is still read after the plants tag has been
  // deleted.
  const Tag plants = *get_tag(model.tags, tags.plants);
  const Tag symbols = *get_tag(model.tags, tags.symbols);
  EXPECT_TRUE(plants.visible);
  EXPECT_FALSE(symbols.visible);
  EXPECT_EQ(plants.color, Rgba8(96, 150, 72));
  EXPECT_EQ(symbols.color, Rgba8(46, 112, 64));
  ASSERT_TRUE(plants.folder);
  EXPECT_EQ(plants.folder, symbols.folder);
  EXPECT_EQ(model.tags.folders.at(*plants.folder).name, "Garden");

  // One tag is recoloured and the other deleted before the rebuild. The deleted tag must come back
  // under a new id in the same folder, and the chosen colour must survive.
  ASSERT_OK(set_tag_color(model.tags, tags.symbols, {1, 2, 3}));
  ASSERT_OK(delete_tag(model, tags.plants));
  ASSERT_OK(rebuild_plant_definitions(model));
  const PlantTags again = ensure_plant_tags(model).value();
  EXPECT_NE(again.plants, tags.plants);
  EXPECT_EQ(get_tag(model.tags, again.plants)->folder, symbols.folder);
  EXPECT_EQ(get_tag(model.tags, again.symbols)->color, Rgba8(1, 2, 3));

  // An absent value leaves that tag's switch alone. The result tells what is really shown: once
  // the folder is hidden, both read false even though the plants tag is being switched on.
  EXPECT_EQ(set_plant_tags_visible(model, std::nullopt, true).value().symbols, true);
  ASSERT_OK(set_folder_visible(model.tags, *symbols.folder, false));
  const PlantTagsShown shown = set_plant_tags_visible(model, true, std::nullopt).value();
  EXPECT_FALSE(shown.plants);
  EXPECT_FALSE(shown.symbols);
}

TEST(PlantDefinitions, SoftenTheShapeAndLeaveTheSymbolSharp) {
  Model model;
  const PlantTags tags = ensure_plant_tags(model).value();
  for (const std::string_view id : {"fagus-hedge", "acer-campestre"}) {
    const ComponentDefinition& definition = *find_definition(model, plant(model, id));
    // The hedge is a box whose corners must stay visible in the shading, so its edges are soft but
    // not smooth; the tree's edges are both.
    const bool box = id == "fagus-hedge";
    std::size_t shape = 0;
    std::size_t symbol = 0;
    for (const auto& [edge_id, edge] : definition.entities.edges) {
      // Edges without faces are plain lines of the symbol; they carry no softening to check and
      // are left out of both counts.
      if (edge.faces.empty()) {
        EXPECT_EQ(edge.attrs.tag, tags.symbols);
        continue;
      }
      if (edge.attrs.tag == tags.symbols) {
        ++symbol;
        EXPECT_FALSE(edge.attrs.soft || edge.attrs.smooth);
      } else {
        ++shape;
        EXPECT_EQ(edge.attrs.tag, tags.plants);
        EXPECT_TRUE(edge.attrs.soft);
        EXPECT_EQ(edge.attrs.smooth, !box) << id;
      }
    }
    // Without these counts the loop would pass for a definition that had no shape or no symbol
    // edges.
    EXPECT_GT(shape, 0u);
    EXPECT_GT(symbol, 0u);
  }
}

TEST(PlantDefinitions, EditsMoveAPlantAndDropWhatNothingPlaces) {
  Model model;
  const DefinitionId maple = plant(model, "acer-campestre");
  const InstanceId only = place(model, maple);
  // This was the maple's only instance, so the maple definition goes when the instance moves to
  // the birch.
  const DefinitionId birch =
      edit_plant_instance(model, {}, only, "betula-pendula", std::nullopt, KeepPlantSize{}).value();
  EXPECT_EQ(find_definition(model, maple), nullptr);
  EXPECT_EQ(plant_definitions(model), 1u);

  // The first instance still places the birch, so editing the second must leave that definition in
  // the model.
  const InstanceId second = place(model, birch);
  // An absent species or year keeps the present one. The size has three choices: a new size,
  // KeepPlantSize, or ClearPlantSize, which removes the stored one.
  const DefinitionId sized = edit_plant_instance(model, {}, second, std::nullopt, 4.0, PlantSize{3, 2}).value();
  EXPECT_NE(find_definition(model, birch), nullptr);
  EXPECT_EQ(plant_of(model, sized)->planted, 4);
  EXPECT_EQ(plant_of(model, sized)->size, (std::array<double, 2>{3, 2}));
  // Nothing changes here, so the instance stays on its definition, which must not be dropped as
  // replaced.
  const DefinitionId kept = edit_plant_instance(model, {}, second, std::nullopt, std::nullopt, KeepPlantSize{}).value();
  EXPECT_EQ(kept, sized);
  const DefinitionId cleared =
      edit_plant_instance(model, {}, second, std::nullopt, std::nullopt, ClearPlantSize{}).value();
  EXPECT_FALSE(plant_of(model, cleared)->size);

  // A plain component's instance is refused, as are an unknown instance and an unknown owner. In
  // the last call the instance is no plant either, but the missing owner is reported.
  const DefinitionId box = add_definition(model, "Box", DefinitionKind::Component).value();
  const InstanceId other = place(model, box);
  EXPECT_REFUSED(edit_plant_instance(model, {}, other, "acer-campestre", std::nullopt, KeepPlantSize{}),
                 "not allowed: not a plant");
  EXPECT_REFUSED(edit_plant_instance(model, {}, InstanceId{999}, std::nullopt, std::nullopt, KeepPlantSize{}),
                 "entity not found: i999");
  EXPECT_REFUSED(
      edit_plant_instance(model, Owner{DefinitionId{999}}, other, std::nullopt, std::nullopt, KeepPlantSize{}),
      "d999 not found");
}

TEST(PlantDefinitions, FollowTheGardenTimeAndHemisphere) {
  Model model;
  model.garden_time = {.years = 5, .month = 7};
  const DefinitionId maple = plant(model, "acer-campestre");
  const PlantRecord& species = *find_plant("acer-campestre");
  EXPECT_EQ(material_colour(model, "Plant: Field maple foliage"), *species.summer);
  EXPECT_EQ(material_colour(model, "Plant: Field maple bark"), species.bark);
  // The flowers material exists in July as well and then has the foliage colour.
  EXPECT_EQ(material_colour(model, "Plant: Field maple flowers"), *species.summer);
  EXPECT_TRUE(plant_info(model, maple)->leaves);

  model.garden_time.month = 1;
  // The result counts rebuilt definitions, here the single maple. In January its foliage material
  // takes the bark colour.
  EXPECT_EQ(rebuild_plant_definitions(model).value(), 1u);
  EXPECT_EQ(material_colour(model, "Plant: Field maple foliage"), species.bark);
  EXPECT_FALSE(plant_info(model, maple)->leaves);
  EXPECT_EQ(plant_info(model, maple)->season, 3);

  // At latitude -33 the seasons are half a year apart, so July is read as month 1 and the season
  // stays 3, winter. No rebuild is needed for the info or the render look to follow.
  model.rendering.location = {.latitude = -33, .is_set = true};
  model.garden_time.month = 7;
  EXPECT_EQ(plant_info(model, maple)->season, 3);
  EXPECT_EQ(plant_info(model, maple)->season_month, 1);
  EXPECT_FALSE(plant_render_look(model, maple)->appearance.leaves);

  const DefinitionId later = plant(model, "acer-campestre", {}, 5);
  // The garden stands at year 2 and the plant comes in year 5. Until then it has its planting
  // size, and its age is 0 rather than -3.
  model.garden_time.years = 2;
  const PlantInfo info = *plant_info(model, later);
  EXPECT_TRUE(info.not_yet_planted);
  EXPECT_TRUE(plant_render_look(model, later)->appearance.not_yet_planted);
  EXPECT_EQ(info.height_now, planting_size(species).first);
  EXPECT_EQ(info.age, 0);
  EXPECT_FALSE(info.existing);
  EXPECT_EQ(info.height_mature, species.height_m);

  const DefinitionId unknown = plant(model, "acer-campestre", {}, 7);
  // Overwrites the species with one that the library lacks. The info is then empty, and the
  // rebuild reports false instead of an error.
  definition_mut(model, unknown).value()->plant->species = "gone";
  EXPECT_EQ(plant_info(model, unknown), std::nullopt);
  EXPECT_EQ(rebuild_plant_definition(model, unknown).value(), false);
}

TEST(PlantDefinitions, RebuildTheSameOnAnyNumberOfThreads) {
  Model model;
  for (const PlantRecord& species : plant_library()) place(model, plant(model, species.id));
  model.garden_time = {.years = 12, .month = 4};
  // The copy is taken before either rebuild, so both start from equal models. Comparing whole
  // models would show any result that depended on which thread finished first.
  Model alone = model;
  with_threads(1, [&] { ASSERT_OK(rebuild_plant_definitions(alone)); });
  with_threads(8, [&] { ASSERT_OK(rebuild_plant_definitions(model)); });
  EXPECT_TRUE(model == alone);
  ASSERT_OK(validate_model(model));
}

}  // namespace
}  // namespace qm
