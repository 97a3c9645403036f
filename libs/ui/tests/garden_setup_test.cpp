// Garden Setup: the steps of a garden project and the table of its zones.

#include "model/core/tags.h"
#include "model/garden/garden_project.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/tests/panel_test.h"

namespace qm::ui {
namespace {

using kit::WidgetKind;
using testing::ElementsAre;
using testing::IsEmpty;

// Inches in a metre, for giving sizes in metres to commands that take inches.
constexpr double kMetre = 39.37007874015748;

// Four corners counter-clockwise from (x, y) at height 0, in the units of its arguments; callers
// multiply metres by kMetre first.
Json rectangle(double x, double y, double width, double depth) {
  return {{x, y, 0}, {x + width, y, 0}, {x + width, y + depth, 0}, {x, y + depth, 0}};
}

class GardenSetup : public PanelTest {
 protected:
  GardenSetup() : PanelTest("garden_setup") {}

  // Makes a zone with its size and x in metres. The command names the group by a letter and a
  // number, so the letter is dropped to get the id: "i12" gives 12. Different x values keep zones
  // apart.
  InstanceId zone(std::string_view kind, double width_m, double depth_m, double x = 0) {
    const Json made =
        run("garden_zone", {{"outline", rectangle(x * kMetre, 0, width_m * kMetre, depth_m * kMetre)}, {"kind", kind}});
    return InstanceId{std::stoull(made["group"].get<std::string>().substr(1))};
  }
};

TEST_F(GardenSetup, AModelThatIsNoGardenOffersToBecomeOne) {
  EXPECT_TRUE(has("This model isn't set up as a garden yet."));
  // However much the conversion adds to the model, it has to count as a single step.
  EXPECT_EQ(steps_of([&] { click("Make it a garden project"); }), 1u);
  EXPECT_TRUE(is_garden_project(model()));
  EXPECT_FALSE(has("This model isn't set up as a garden yet."));
  EXPECT_FALSE(has("Make it a garden project"));
  EXPECT_TRUE(has("0 of 9 steps done"));
  EXPECT_EQ(widget("progress").value, "0%");
  EXPECT_EQ(labels(WidgetKind::Button).front(), "Start") << "each step starts from its row";
}

TEST_F(GardenSetup, StartingAStepOnATagMakesTheGardenFirst) {
  // Counted from 0 among the buttons called Start, so this is the seventh. The model is not a
  // garden yet: one click has to set it up, make Zones the active tag and pick the zone tool.
  const std::size_t zoning = 6;
  click({WidgetKind::Button, "Start", zoning});
  EXPECT_TRUE(is_garden_project(model()));
  // Wrapped in an optional to compare with find_tag, whose result may be empty; a missing tag then
  // fails the check.
  EXPECT_EQ(std::optional(model().tags.active), find_tag(model().tags, "Zones"));
  EXPECT_EQ(status(), "Drawing on the tag Zones.");
  EXPECT_EQ(app.tool_snapshot.tool, "garden_zone");

  // Cleared first, so an empty status afterwards shows that the click wrote nothing and not that
  // the earlier message went away.
  app.status.reset();
  click({WidgetKind::Button, "Start", 0});
  EXPECT_EQ(status(), "") << "the location step draws on no tag";
  EXPECT_EQ(std::optional(model().tags.active), find_tag(model().tags, "Zones"));
}

TEST_F(GardenSetup, ZonesAreListedLargestFirstWithTheirAreaInPlan) {
  run("garden_init");
  const InstanceId small = zone("lawn", 3, 4);
  // 5 × 6.1 is 30.5 m²; with the lawn's 12 and the play zone's 1 the total is 43.5. The lawn is
  // made first, so the order of making differs from the order by size.
  zone("terrace", 5, 6.1, 10);
  zone("play", 1, 1, 20);
  EXPECT_TRUE(has("30.5 m²") && has("12.0 m²") && has("1.0 m²") && has("43.5 m²"));
  EXPECT_THAT(labels(WidgetKind::Button), testing::Contains("To area"));
  EXPECT_EQ(std::ranges::count(labels(WidgetKind::Button), "To area"), 2) << "a play zone becomes no area";
  // The first button belongs to the terrace, though the lawn was made before it: the patio text in
  // its tooltip is what proves the order by size.
  hover({WidgetKind::Button, "To area", 0});
  // The tooltip comes up only after the pointer has rested for a while.
  wait(1);
  EXPECT_TRUE(has("Build the patio on this zone's outline"));

  // Stretched twice along x and turned, a zone covers twice its ground.
  Model stretched = model();
  // The lawn goes from 12 to 24 m² and the total from 43.5 to 55.5. The change is made on a copy,
  // which is then opened in place of the model.
  stretched.root.instances.at_mut(small).transform = *mat4_rotation({0, 0, 1}, 0.5) * mat4_scale({2, 1, 1});
  open(std::move(stretched));
  EXPECT_TRUE(has("24.0 m²") && has("55.5 m²"));
  EXPECT_THAT(overflowing_widgets("garden-setup"), IsEmpty());
}

TEST_F(GardenSetup, AZoneBecomesItsAreaInOneClick) {
  run("garden_init");
  zone("lawn", 3, 4);
  // There is no terrain yet, so the click only reports why it can't build. The same click succeeds
  // once the sandbox below lies under the zone.
  click("To area");
  EXPECT_EQ(status(),
            "Zone to Area: no terrain below: pass terrain (the terrain group, like \"i3\") or open the terrain group");
  run("sandbox_from_scratch", {{"origin", {-100, -100, 0}}, {"size", {2000, 2000}}, {"spacing", 200}});
  EXPECT_EQ(steps_of([&] { click("To area"); }), 1u) << status();
  EXPECT_EQ(run("zone_list")["zones"].size(), 1u) << "the zone is kept";
}

TEST(NewGarden, ShowsGardenSetupAndSaysWhatComesNext) {
  TestApp t;
  // Switched off first, so that finding it on afterwards is the work of new_garden.
  t.app.ui_state.panel_garden_setup = false;
  const Json checklist = t.run("new_garden");
  EXPECT_EQ(checklist["total"], 9);
  EXPECT_TRUE(t.app.ui_state.show_tray && t.app.ui_state.panel_garden_setup);
  EXPECT_TRUE(is_garden_project(t.app.session.model));
  EXPECT_EQ(t.status(), "New garden: the Garden Setup panel lists the steps to the first plan.");
  EXPECT_TRUE(t.has("0 of 9 steps done"));

  // A second garden in the same app, this time with units named by the caller.
  t.run("new_garden", {{"units", "ft"}});
  EXPECT_EQ(t.run("units")["length"], "foot") << "a caller's units are kept";
}

TEST(GardenQuantities, AreWrittenWhereTheUserChoosesBeforeTheModelIsSaved) {
  TestApp t;
  // A terrain of 10 m by 10 m in cells of 1 m, given the tag Terrain below before the lawn is laid
  // on it.
  const Json ground =
      t.run("sandbox_from_scratch", {{"origin", {0, 0, 0}}, {"size", {10 * kMetre, 10 * kMetre}}, {"spacing", kMetre}});
  t.run("tag_add", {{"name", "Terrain"}});
  t.run("tag_set", {{"tag", "Terrain"}, {"ids", {ground["group"]}}});
  // From 1 m to 5 m along x and 1 m to 4 m along y, so inside the terrain; 4 × 3 gives the 12.000
  // m2 in the report.
  t.run("garden_lawn", {{"outline", rectangle(kMetre, kMetre, 4 * kMetre, 3 * kMetre)}});
  // No answer is queued, so the request is recorded and the dialog ends without a file: nothing is
  // written and the status stays empty.
  t.choose_action("export_garden_report");
  ASSERT_EQ(t.file_requests.size(), 1u);
  EXPECT_EQ(t.file_requests[0].name, "Untitled-quantities.csv");
  EXPECT_EQ(t.status(), "");
  EXPECT_FALSE(t.folder.has("Untitled-quantities.csv"));

  // An answer must be queued before the action that asks for it. The file then goes to this path
  // and not to the suggested name.
  t.file_answers.push_back(t.folder / "Tuin.csv");
  t.choose_action("export_garden_report");
  EXPECT_EQ(t.status(), "Exported the garden quantities (Tuin.csv)");
  const std::string csv = t.folder.read("Tuin.csv");
  EXPECT_TRUE(csv.starts_with("category,item,measure,quantity,unit\n")) << csv;
  // Searched for anywhere in the text, so further rows or another row order don't matter.
  EXPECT_NE(csv.find("lawn,area,plan area,12.000,m2"), std::string::npos) << csv;
}

TEST(QuantityReport, ChosenFromTheMenuShowsItsRowsAsTheModelChangesAndExportsThem) {
  TestApp t;
  t.call("menu.invoke", {{"path", "Tools > Garden > Quantity Report"}});
  // The report is opened on an empty model and stays open, so the rows checked later come from the
  // model's changes and not from opening it again.
  EXPECT_TRUE(t.has("No paving, earthworks, walls, steps or water in the model yet."));

  const Json ground =
      t.run("sandbox_from_scratch", {{"origin", {0, 0, 0}}, {"size", {10 * kMetre, 10 * kMetre}}, {"spacing", kMetre}});
  t.run("tag_add", {{"name", "Terrain"}});
  t.run("tag_set", {{"tag", "Terrain"}, {"ids", {ground["group"]}}});
  t.run("garden_lawn", {{"outline", rectangle(kMetre, kMetre, 4 * kMetre, 3 * kMetre)}});
  // One frame is enough for the open report to pick up the lawn.
  t.frame();
  EXPECT_FALSE(t.has("No paving, earthworks, walls, steps or water in the model yet."));
  for (const char* text : {"Category", "lawn", "plan area", "12.000", "m2"}) EXPECT_TRUE(t.has(text)) << text;

  // The report's button makes the same request as the menu action, with the same suggested name.
  // No answer is queued, so the test ends at the request.
  t.click("Export Garden Quantities…");
  ASSERT_EQ(t.file_requests.size(), 1u);
  EXPECT_EQ(t.file_requests[0].name, "Untitled-quantities.csv");
}

}  // namespace
}  // namespace qm::ui
