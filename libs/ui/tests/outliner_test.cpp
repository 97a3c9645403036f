/*
 * Works the outliner panel with clicks, drags and typing on a small document, then calls
 * `build_outline` and `OutlineSource` directly to check limits and changes. The document places a
 * shed with a door in it beside a box. An instance id is unique within its owner alone, so the
 * tests read `edit_path` together with the selected row to tell which instance was meant.
 */
#include <functional>

#include "model/components/instances.h"
#include "ui/panels/outliner/outline.h"
#include "ui/tests/panel_test.h"

namespace qm::ui {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

InstanceId put_named(Model& model, Owner owner, DefinitionId definition, const std::string& name) {
  const InstanceId id = put_instance(model, owner, definition);
  instance_mut(model, owner, id).value()->name = name;
  return id;
}

/// Neither the root nor the shed holds anything else, so the shed and its door have the same id.
class Outliner : public PanelTest {
 protected:
  // The door goes into the shed's definition, so every placed copy of the shed shows it. The last
  // instance is named with two spaces, which counts as no name: its row reads `Group`.
  Outliner() : PanelTest("outliner") {
    Model document;
    shed_contents = put_definition(document);
    door = put_named(document, Owner{shed_contents}, put_component(document, "Door"), "Front");
    shed = put_named(document, Owner::root(), shed_contents, "Shed");
    put_named(document, Owner::root(), put_definition(document, unit_box()), "  ");
    open(document);
  }

  // The rows as drawn from top to bottom; those in a collapsed branch are absent.
  std::vector<std::string> rows() { return labels(kit::WidgetKind::SelectableLabel); }
  // Looks in the shed's definition, so it throws once the door has been moved out.
  const ComponentInstance& the_door() const {
    return model().definitions.at(shed_contents).entities.instances.at(door);
  }

  DefinitionId shed_contents;
  InstanceId shed, door;
};

TEST_F(Outliner, CollapsesBranchesAndFiltersThroughThem) {
  EXPECT_THAT(rows(), ElementsAre("Shed", "Front <Door>", "Group"));
  click({kit::WidgetKind::CollapsingHeader, "Shed"});
  EXPECT_THAT(rows(), ElementsAre("Shed", "Group"));
  // The filter ignores case, matches the label with its `<Door>` part and reaches into the
  // collapsed shed. The `s` typed next makes it ` <DOORs`, which matches nothing.
  fill("Filter", " <DOOR");
  EXPECT_THAT(rows(), ElementsAre("Front <Door>"));
  type("s");
  EXPECT_TRUE(has("Nothing matches the filter"));
}

TEST_F(Outliner, AClickOpensTheGroupsAroundARowAndADoubleClickTheRowItself) {
  ASSERT_EQ(door, shed);
  click("Front <Door>");
  // With equal ids the path tells the rows apart: it holds the shed while the door is selected,
  // and the shed and the door once the door itself is open.
  EXPECT_THAT(app.session.edit_path, ElementsAre(shed));
  EXPECT_EQ(widget("Front <Door>").selected, true);
  EXPECT_EQ(widget("Shed").selected, false);

  double_click("Front <Door>");
  EXPECT_THAT(app.session.edit_path, ElementsAre(shed, door));
  click("Group");
  EXPECT_THAT(app.session.edit_path, IsEmpty());
  EXPECT_EQ(widget("Group").selected, true);
}

TEST_F(Outliner, ARowInsideACopiedGroupIsSelectedWithoutChangingTheModel) {
  Model document = model();
  put_named(document, Owner::root(), shed_contents, "Barn");
  open(document);
  // The door now shows under both Shed and Barn; collapsing the first leaves one row with that
  // label, the one inside the copy.
  click({kit::WidgetKind::CollapsingHeader, "Shed"});
  ASSERT_THAT(rows(), ElementsAre("Shed", "Group", "Barn", "Front <Door>"));
  click("Front <Door>");
  EXPECT_EQ(widget("Front <Door>").selected, true);
  EXPECT_EQ(app.session.edit_path.size(), 1u);
  EXPECT_EQ(model(), document);
  EXPECT_THAT(steps(), IsEmpty());
}

TEST_F(Outliner, RenamesOnEnterAloneAndHidesAndLocksAtAnyDepth) {
  choose_in_menu_of("Front <Door>", "Rename");
  type("Back");
  // Leaving the field by a click drops the typed name; Enter below keeps it, trimmed.
  click("Filter");
  EXPECT_THAT(steps(), IsEmpty());

  choose_in_menu_of("Front <Door>", "Rename");
  type(" Back ");
  key(kit::Key::Enter);
  // Index 1 is the button of the second row, the door. Rename, hide and lock make the three steps;
  // the abandoned rename adds none.
  click({"Hide", 1});
  choose_in_menu_of("Back <Door>", "Lock");
  EXPECT_TRUE(the_door().name == "Back" && the_door().hidden && the_door().locked);
  EXPECT_EQ(steps().size(), 3);
}

TEST_F(Outliner, DraggingMovesARowIntoAGroupOrOutToTheModel) {
  drag("Group", "Shed");
  EXPECT_EQ(status(), "Moved into the group");
  EXPECT_EQ(model().root.instances.size(), 1);
  // Group lies within Shed by now, so this drop would make the shed contain itself. It is refused
  // and adds no step, hence two at the end.
  drag("Shed", "Group");
  EXPECT_THAT(status(), testing::HasSubstr("a group cannot be moved into itself"));
  drag("Front <Door>", "Model");
  EXPECT_EQ(status(), "Moved into the model");
  EXPECT_THAT(rows(), ElementsAre("Shed", "Group", "Front <Door>"));
  EXPECT_EQ(steps().size(), 2);
}

TEST_F(Outliner, ExplodesARowOnlyIfItCanBeReached) {
  // Locks the first row, the shed, which puts the door out of reach: Explode then neither selects
  // nor removes it.
  click("Lock");
  choose_in_menu_of("Front <Door>", "Explode");
  EXPECT_THAT(app.session.selection.instances, IsEmpty());
  EXPECT_THAT(rows(), ElementsAre("Shed", "Front <Door>", "Group"));

  click("Unlock");
  choose_in_menu_of("Front <Door>", "Explode");
  EXPECT_THAT(rows(), ElementsAre("Shed", "Group"));
  EXPECT_EQ(steps().back(), "Explode");
}

TEST(Outline, SharedDefinitionsCannotMakeAListingEndless) {
  Model model;
  // Fifty levels that each place the next one twice would make about 2^50 rows, so the listing has
  // to stop by itself, near 5000 rows, with or without a filter.
  const DefinitionId top = put_definition_chain(model, 50, 2);
  put_instance(model, Owner::root(), top);
  const auto count = [&](std::string_view filter) { return build_outline(model, {}, filter).rows.size(); };
  EXPECT_EQ(count("needle"), 0);
  EXPECT_NEAR(count(""), 5000, 40);
  EXPECT_NEAR(count("group"), 5000, 40);

  // The definition that is k below the top one has its instances at depth k + 1.
  put_named(model, Owner{DefinitionId{top.value - 32}}, DefinitionId{1}, "Needle");
  EXPECT_EQ(count("needle"), 0);
  // 31 below the top means depth 32, the deepest level searched; the needle 32 below, at depth 33,
  // was not found. Matches are cut off as well, at 5001 rows.
  put_named(model, Owner{DefinitionId{top.value - 31}}, DefinitionId{1}, "Needle");
  EXPECT_EQ(count("needle"), 5001);
}

TEST(Outline, IsListedAgainOnlyWhenWhatItListsChanges) {
  Model model;
  const DefinitionId shed = put_definition(model, unit_box());
  const DefinitionId door = put_component(model, "Door");
  const InstanceId front = put_named(model, Owner{shed}, door, "Front");
  const InstanceId placed = put_named(model, Owner::root(), shed, "Shed");
  // `same` tells whether the old listing still holds after the edit. Positions, shapes and the
  // hidden flag do not count; names, group status and which instances stand where do.
  const struct {
    std::string_view edit;
    std::function<void(Model&)> apply;
    bool same;
  } cases[] = {
      {"nothing", [](Model&) {}, true},
      {"the shed moved",
       [&](Model& m) {
         m.root.instances.at_mut(placed).transform = mat4_translation({5, 0, 0});
       },
       true},
      {"the shed's walls moved",
       [&](Model& m) {
         Entities& walls = m.definitions.get_mut(shed)->entities;
         walls.vertices.get_mut(walls.vertices.ids().front())->position = {0, 0, 2};
       },
       true},
      {"the door hidden",
       [&](Model& m) { m.definitions.get_mut(shed)->entities.instances.at_mut(front).hidden = true; }, true},
      {"a definition that nothing places", [](Model& m) { put_component(m, "Gate"); }, true},
      {"the shed renamed", [&](Model& m) { m.root.instances.at_mut(placed).name = "Barn"; }, false},
      {"the door's definition renamed", [&](Model& m) { m.definitions.get_mut(door)->name = "Hatch"; }, false},
      {"the door turned into a group", [&](Model& m) { m.definitions.get_mut(door)->is_group = true; }, false},
      {"a window put in the shed", [&](Model& m) { put_named(m, Owner{shed}, door, "Window"); }, false},
      {"the door taken out", [&](Model& m) { m.definitions.get_mut(shed)->entities.instances.remove(front); }, false},
      {"another shed", [&](Model& m) { put_instance(m, Owner::root(), shed); }, false},
  };
  for (const auto& [edit, apply, same] : cases) {
    // Each edit works on a fresh copy, so the cases do not build on one another.
    Model edited = model;
    apply(edited);
    EXPECT_EQ(OutlineSource(model).lists_same(edited), same) << edit;
  }
}

}  // namespace
}  // namespace qm::ui
