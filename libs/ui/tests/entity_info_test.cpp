/*
 * Checks the panels "entity_info" and "soften_edges" by selecting entities, working the widgets
 * and reading back the labels, the model and the list of undo steps. Lengths in the model are
 * inches, so the expected areas and volumes follow from the box sizes converted to the unit shown.
 * Several tests count steps, because one edit must give exactly one step and a refused or empty
 * edit none.
 */
#include "model/tests/fixtures/shapes.h"
#include "ui/tests/panel_test.h"

namespace qm::ui {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class EntityInfo : public PanelTest {
 protected:
  // Builds the model apart and opens it complete, so the ids kept here refer to the opened model
  // and its step list starts empty.
  EntityInfo() : PanelTest("entity_info") {
    Model document;
    document.units = {LengthUnit::Foot, 1};
    // 24 by 36 by 12 inches, so the top is 2 by 3 feet.
    box = add_box(document.root, {0, 0, 0}, {24, 36, 12});
    // A unit box scaled to 12 × 24 × 36 holds 10368 cubic inches, which is 169901 cm³.
    group = put_instance(document, Owner::root(), put_definition(document, unit_box()), mat4_scale({12, 24, 36}));
    door = put_component(document, "Door");
    left = put_instance(document, Owner::root(), door);
    right = put_instance(document, Owner::root(), door, mat4_translation({24, 0, 0}));
    open(document);
  }

  const ComponentInstance& instance(InstanceId id) const { return model().root.instances.at(id); }

  BoxFaces box;
  DefinitionId door;
  InstanceId group, left, right;
};

TEST_F(EntityInfo, SaysWhatIsSelectedAndHowLargeItIs) {
  // Counts the root alone: the box gives the faces and edges, and what lies inside the three
  // instances is left out.
  EXPECT_TRUE(has("Model: 6 faces, 12 edges, 3 groups/components"));

  select({box.top});
  EXPECT_TRUE(has("Face") && has("6.0 '²"));
  run("units", {{"length", "cm"}, {"precision", 0}});
  // 864 square inches times 6.4516 gives 5574 cm² at precision 0.
  EXPECT_TRUE(has("5574 cm²"));

  select({model().root.edges.ids().front()});
  EXPECT_TRUE(has("Edge") && has("Length") && !has("Material"));

  select({group});
  EXPECT_TRUE(has("Solid Group") && has("169901 cm³") && has("12.000, 24.000, 36.000"));
  EXPECT_THAT(labels(kit::WidgetKind::Button), ElementsAre("Reset Scale"));
  click("Reset Scale");
  // Without its scale the group is one cubic inch, or 16.39 cm³.
  EXPECT_TRUE(has("16 cm³"));

  select({left});
  EXPECT_TRUE(has("Solid Component (Door)") && has("2"));
  select({left, box.top});
  EXPECT_TRUE(has("2 entities"));
  EXPECT_EQ(widget("Tag").value, "Untagged");
  run("tag_add", {{"name", "Doors"}});
  run("tag_set", {{"tag", "Doors"}, {"ids", {id_text(left)}}});
  select({left, box.top});
  // The component now carries "Doors" while the face is still untagged, so no single tag can be
  // shown.
  EXPECT_EQ(widget("Tag").value, "(mixed)");
}

TEST_F(EntityInfo, AFacePaintedDifferentlyOnItsSidesShowsBoth) {
  run("material_add", {{"name", "Lawn"}});
  select({box.bottom});
  // While both sides are painted alike, one row stands for both.
  EXPECT_TRUE(has("Material") && !has("Back material"));
  run("paint", {{"material", "Lawn"}, {"side", "back"}});
  EXPECT_EQ(widget("Front material").value, "Default");
  EXPECT_EQ(widget("Back material").value, "Lawn");
  choose("Front material", "Lawn");
  EXPECT_EQ(model().root.faces.at(box.bottom).attrs.front_material, model().materials.materials.find("Lawn"));
  // The front now matches the back, so the two rows fold into one again.
  EXPECT_TRUE(has("Material") && !has("Back material"));
}

TEST_F(EntityInfo, CountsOfOneTakeTheSingular) {
  Model document;
  add_face_grid(document.root, 1, 1);
  put_instance(document, Owner::root(), put_definition(document, unit_box()));
  open(document);
  EXPECT_TRUE(has("Model: 1 face, 4 edges, 1 group/component"));
}

TEST_F(EntityInfo, TagsAndPaintsASelectionOfAnySizeInOneStep) {
  Model document;
  // 60 by 60 makes 3600 faces.
  add_face_grid(document.root, 60, 60);
  open(document);
  run("tag_add", {{"name", "Lawn"}});
  run("material_add", {{"name", "Grass"}});
  run("select_all");
  // Reads the last face anew at each call, so an edit that stopped partway through the selection
  // would show.
  const auto attrs = [&] { return model().root.faces.at(model().root.faces.ids().back()).attrs; };

  choose("Tag", "Lawn");
  choose("Material", "Grass");
  EXPECT_EQ(model().tags.tags.at(attrs().tag).name, "Lawn");
  EXPECT_EQ(attrs().front_material, model().materials.materials.find("Grass"));
  choose("Material", "Default");
  EXPECT_EQ(attrs().front_material, std::nullopt);
  // Adding the tag, adding the material and the three choices make five; selecting makes no step.
  EXPECT_EQ(steps().size(), 5);
}

TEST_F(EntityInfo, ANameIsSentOnceWhenItsFieldIsLeft) {
  select({left});
  fill("Instance", " Left ");
  // Typing alone changes nothing; leaving the field by the click below sends the trimmed name.
  EXPECT_THAT(steps(), IsEmpty());
  click("Definition");
  EXPECT_EQ(instance(left).name, "Left");

  // "Left  " trims to the name already set, and a blank definition name is refused, so neither
  // adds a step.
  enter("Instance", "Left  ");
  enter("Definition", "  ");
  EXPECT_THAT(steps(), ElementsAre("Instance Properties"));
  enter("Definition", "Gate");
  EXPECT_EQ(model().definitions.at(door).name, "Gate");
  run("undo");
  EXPECT_EQ(widget("Definition").value, "Door");
}

TEST_F(EntityInfo, WhatWasTypedForOneInstanceNeverReachesTheNext) {
  select({left});
  fill("Instance", "Left");
  // The selection changes while text is pending. Sending that text on Enter would name the wrong
  // instance, so it is dropped.
  select({right});
  key(kit::Key::Enter);
  EXPECT_EQ(widget("Instance").value, "");
  EXPECT_THAT(steps(), IsEmpty());
}

TEST_F(EntityInfo, TheBoxesAndButtonsActOnTheInstance) {
  select({left});
  click("Make Unique");
  // `left` gets a definition of its own; being its one user, it has nothing left to be made unique
  // from.
  EXPECT_NE(instance(left).definition, door);
  EXPECT_FALSE(widget("Make Unique").enabled);

  click("Locked");
  click("Hidden");
  // Once locked, the instance refuses the change, so the box stays clear and no third step
  // appears.
  EXPECT_EQ(status(), "locked groups and components cannot be changed (Edit > Unlock)");
  EXPECT_EQ(widget("Hidden").selected, false);
  EXPECT_THAT(steps(), ElementsAre("Make Unique", "Instance Properties"));
}

TEST(InstanceInfo, AClickInTheViewCommitsTheNameBeforeItChangesTheSelection) {
  PanelApp t("entity_info", {900, 600});
  const InstanceId id =
      put_instance(model_mut(t.app.session), Owner::root(), put_definition(t.app.session.model, unit_box()));
  t.run("select_all");
  t.fill("Instance", "Planter");
  // With the name field in focus the key edits text. Reaching the model, it would delete the
  // selected instance and the lookup below would fail.
  t.key(kit::Key::Delete);
  // The click both leaves the field and clears the selection; the name has to be sent first, while
  // the instance is still selected.
  t.click_at(t.app.viewport_rect.value().at({0.1, 0.1}));
  EXPECT_EQ(t.model().root.instances.at(id).name, "Planter");
  EXPECT_TRUE(t.has("No Selection"));
}

class SoftenEdges : public PanelTest {
 protected:
  SoftenEdges() : PanelTest("soften_edges") {}
};

TEST_F(SoftenEdges, ADragOfTheAngleIsOneStepWhenItEnds) {
  Model document;
  add_box(document.root, {0, 0, 0}, {10, 10, 10});
  open(document);
  // The slider and the number field share a label, so the queries name the widget kind.
  const WidgetQuery slider{kit::WidgetKind::Slider, "Angle between normals"};
  EXPECT_FALSE(widget(slider).enabled);

  run("select_all");
  EXPECT_TRUE(has("12 edges and 6 faces selected"));
  slide(slider, 0.9);
  // Neighbouring faces of a box meet at 90 degrees between normals, and the slider ends above
  // that, so all twelve edges soften.
  EXPECT_EQ(status(), "Softened 12 edges, 0 stay hard");
  EXPECT_EQ(steps().size(), 1);

  const auto edge = [&] { return model().root.edges.at(model().root.edges.ids().front()).attrs; };
  click("Smooth normals");
  EXPECT_TRUE(edge().soft && !edge().smooth);
  // 45 is below the 90 degrees of the box, so its edges turn hard again.
  enter({kit::WidgetKind::DragValue, "Angle between normals"}, "45");
  EXPECT_FALSE(edge().soft);

  select({model().root.faces.ids().front()});
  EXPECT_TRUE(has("0 edges and 1 face selected"));
}

}  // namespace
}  // namespace qm::ui
