/*
 * Checks what a garden project reads from and writes to a Model: its tags and marker, the setup
 * checklist, the plot boundary and whether a design was used. The checklist is not ticked by hand
 * in these tests; its steps become done through what the model holds, such as named components at
 * the root, plant data, the location and attributes. Each test therefore builds a small model,
 * asks, changes it and asks again.
 */
#include "model/garden/garden_project.h"

#include <gtest/gtest.h>

#include "model/core/attributes.h"
#include "model/core/tags.h"
#include "model/tests/fixtures/placing.h"

namespace qm {
namespace {

/// The ids of the steps that the checklist counts as done.
std::vector<std::string_view> done_steps(const Model& model) {
  // The result keeps the checklist's order. It holds views that outlive the list of steps, so the
  // ids must refer to text that does too.
  std::vector<std::string_view> done;
  for (const GardenStep& step : garden_setup_steps(model))
    if (step.done) done.push_back(step.id);
  return done;
}

InstanceId place_named(Model& model, Owner holder, const std::string& name) {
  return put_instance(model, holder, put_component(model, name));
}

// Planting exists beforehand with a colour of its own, which adding the garden tags must not
// overwrite. The second round is compared with a copy of the whole model, so a duplicate tag or a
// rewritten marker would show.
TEST(GardenProject, TagsAreAddedOnceAndKeepTheirColours) {
  Model model;
  const TagId planting = add_tag(model.tags, "Planting", {1, 2, 3}).value();
  ASSERT_TRUE(add_garden_tags(model));
  ASSERT_TRUE(set_garden_marker(model));
  const Model once = model;
  ASSERT_TRUE(add_garden_tags(model));
  ASSERT_TRUE(set_garden_marker(model));
  EXPECT_EQ(model, once);
  EXPECT_EQ(get_tag(model.tags, planting)->color, (Rgba8{1, 2, 3}));
  EXPECT_EQ(get_tag(model.tags, *find_tag(model.tags, "Surroundings"))->color, (Rgba8{0xb8, 0xb8, 0xb0}));
  EXPECT_TRUE(is_garden_project(model));
  EXPECT_FALSE(is_garden_project(Model{}));
}

TEST(GardenProject, StepsAreDoneOnlyByWhatLiesAtTheRoot) {
  Model model;
  ASSERT_TRUE(add_garden_tags(model));
  EXPECT_TRUE(done_steps(model).empty());
  EXPECT_EQ(garden_setup_steps(model).size(), 9u);

  // Inside a group, neither a plot boundary nor a zone counts.
  const DefinitionId holder = put_component(model, "Holder");
  put_instance(model, Owner{holder}, put_component(model, "Plot boundary 2"));
  const InstanceId zone = put_instance(model, Owner{holder}, put_component(model, "Lawn"));
  // The lookup is dereferenced unchecked, so add_garden_tags must have run first to supply Zones.
  model.definitions.get_mut(holder)->entities.instances.at_mut(zone).tag = *find_tag(model.tags, "Zones");
  put_instance(model, Owner::root(), holder);
  EXPECT_TRUE(done_steps(model).empty());
  EXPECT_EQ(find_plot_boundary(model), std::nullopt);

  const InstanceId boundary = place_named(model, Owner::root(), "Plot boundary (north)");
  place_named(model, Owner::root(), "Base drawing");
  place_named(model, Owner::root(), "Terrain 1");
  const DefinitionId oak = put_component(model, "Oak");
  // A negative planting year is what makes the oak an existing plant.
  model.definitions.get_mut(oak)->plant = PlantAttr{.species = "oak", .planted = -1};
  put_instance(model, Owner::root(), oak);
  model.rendering.location.is_set = true;
  ASSERT_TRUE(assign_attribute(model.attributes, WholeModel{}, kGardenDictionary, "plan_sheet", AttrValue{true}));
  // The order is the checklist's, not that in which the test met the steps: location is set late
  // yet comes first. The names placed at the root show that text after "Plot boundary" or
  // "Terrain" does not stop a match.
  EXPECT_EQ(done_steps(model),
            (std::vector<std::string_view>{"location", "base_drawing", "boundary", "existing", "ground", "plan"}));
  EXPECT_EQ(find_plot_boundary(model), boundary);
}

TEST(GardenProject, APlantCountsAsExistingOnlyWhenPlantedBeforeTheDesign) {
  // Zero is the design's own year and does not count. NaN must not count either: planted < 0 is
  // false for it, whereas !(planted >= 0) would let it through.
  const std::pair<double, bool> years[] = {{-1, true}, {0, false}, {-1e9, true}, {std::nan(""), false}};
  for (const auto& [planted, existing] : years) {
    Model model;
    const DefinitionId tree = put_component(model, "Tree");
    model.definitions.get_mut(tree)->plant = PlantAttr{.species = "oak", .planted = planted};
    put_instance(model, Owner::root(), tree);
    // The step is taken by position, so a step inserted ahead of it would make this test read
    // another one.
    EXPECT_EQ(garden_setup_steps(model)[3].done, existing) << planted;
  }
}

TEST(GardenProject, ADesignIsUsedByAProposalOrByItsRecord) {
  Model model;
  EXPECT_FALSE(design_used(model));
  // An empty record counts as no record; the next assignment to the same key gives it a value.
  ASSERT_TRUE(assign_attribute(model.attributes, WholeModel{}, "quillmere.design", "used", AttrValue{std::string()}));
  EXPECT_FALSE(design_used(model));
  ASSERT_TRUE(
      assign_attribute(model.attributes, WholeModel{}, "quillmere.design", "used", AttrValue{std::string("modern")}));
  EXPECT_TRUE(design_used(model));

  Model proposal;
  // This model has no "used" record, so the style on the definition placed at its root must be
  // enough.
  const DefinitionId group = put_definition(proposal);
  ASSERT_TRUE(
      assign_attribute(proposal.attributes, group, "quillmere.design", "style", AttrValue{std::string("cottage")}));
  put_instance(proposal, Owner::root(), group);
  EXPECT_TRUE(design_used(proposal));
}

}  // namespace
}  // namespace qm
