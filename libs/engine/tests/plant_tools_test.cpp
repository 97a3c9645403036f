/*
 * Drives the three garden tools as a user would, with clicks, hovers, key presses and typed
 * values, then counts and locates the plants they leave. Each tool has a fixture that starts it
 * and a parametrised suite that runs its tests. Pointer positions are in the world while spacings
 * and stored sizes belong to the open context, so expected values are converted rather than
 * written as constants. A tool is started again after a command has changed what it should plant.
 * `PlantingTest` adds a scene in which a crown covers the ground being clicked.
 */
#include "engine/tests/tool_test.h"
#include "json/json.h"
#include "model/garden/plant_growth.h"
#include "model/view/units.h"

namespace qm {
namespace {

// Species records and stored sizes are in metres; this brings them to the inches used for
// positions and spacings.
constexpr double kM = kInchesPerMeter;

/// The plants of the open context, in the world.
std::vector<Vec3> plant_positions(const TestSession& s) {
  // Only instances lying directly in the open context are seen. Points follow the order of the
  // instance map, and some tests rely on the first one being the plant placed first.
  std::vector<Vec3> points;
  for (const auto& [id, instance] : s.entities().instances) {
    if (plant_of(s.model, instance.definition)) points.push_back(context_to_world(s, instance.transform.translation()));
  }
  return points;
}

std::size_t plants(const TestSession& s) { return plant_positions(s).size(); }

/// Plants every `spacing` of the open context along a line between two points of the world.
std::size_t row_count(const TestSession& s, const Vec3& a, const Vec3& b, double spacing) {
  // Both points go into the context before measuring, because its scale changes how many spacings
  // fit. The extra one is the plant at the start: 100 apart at a spacing of 10 gives 11.
  return static_cast<std::size_t>(std::floor(distance(world_to_context(s, a), world_to_context(s, b)) / spacing)) + 1;
}

// Returns an empty text when the option is accepted, and in that case the option has been changed.
std::string option_error(TestSession& s, std::string_view name, const Json& value) {
  const auto view = set_tool_option(s, name, value);
  return view ? "" : view.error().message();
}

/// The planting tools, over a bed 20" high with a lime 8 m tall standing on it, whose crown hides the bed at
/// (200, 200) from above.
class PlantingTest : public ToolTest {
 protected:
  static constexpr double kBedTop = 20;

  void lime_on_a_bed() {
    box({{0, 0, 0}, {400, 400, kBedTop}});
    // Commands take positions in the open context, unlike clicks, so the world point is converted
    // first. The command selects what it plants, which is how the lime's id is read on the next
    // line.
    s.run("place_plant",
          {{"species", "tilia-cordata"}, {"position", local(Vec3{200, 200, kBedTop})}, {"height", "8m"}});
    lime_ = *s.selection.instances.begin();
  }

  /// The heights of the plants in the world, the lime's left out.
  std::vector<double> heights_but_the_lime() const {
    std::vector<double> heights;
    for (const auto& [id, instance] : s.entities().instances) {
      if (id != lime_ && plant_of(s.model, instance.definition)) {
        heights.push_back(context_to_world(s, instance.transform.translation()).z);
      }
    }
    return heights;
  }

  // `Each` also passes on an empty list, so a test using this must separately check that something
  // was planted.
  static auto all_on_the_bed() { return testing::Each(testing::DoubleNear(kBedTop, 1e-6)); }

  // Set by `lime_on_a_bed`, which has to run before `heights_but_the_lime` can leave the lime out.
  InstanceId lime_;
};

class PlantTool : public PlantingTest {
 protected:
  PlantTool() {
    // The species is chosen before the tool starts, so that its first click already has something
    // to plant.
    s.run("choose_plant", {{"species", "buxus-sempervirens"}});
    s.start("place_plant");
  }
};
QM_TOOL_SUITE(PlantTool);

TEST_P(PlantTool, PlantsOneAtAClickEachTurnedItsOwnWay) {
  s.click({10, 10, 0});
  s.click({50, 10, 0});
  ASSERT_EQ(plants(s), 2u);
  EXPECT_EQ(last_step(), "Place Plant");
  // Neighbouring single plants must not look like copies of each other, so their x axes are
  // compared and expected to differ.
  std::vector<Vec3> turns;
  for (const auto& [id, instance] : s.entities().instances) turns.push_back(instance.transform.axis(0));
  EXPECT_FALSE(near(turns[0], turns[1]));
  EXPECT_TRUE(near(plant_positions(s)[0], {10, 10, 0}));
  s.type("[100, 0, 0]");
  EXPECT_EQ(plants(s), 3u);
  EXPECT_THAT(s.hover({0, 0, 0}).status, testing::StartsWith("Click to plant Box."));
}

TEST_P(PlantTool, PlantsARowAndTypedSpacingsPlantItAgain) {
  // One press of alt goes from single plants to a row; a second one goes on to an area.
  s.press("alt");
  s.click({0, 0, 0});
  // A second click almost on top of the first does not finish the row. The start is kept, and the
  // preview still counts from the origin.
  s.click({0, 0.0001, 0});
  EXPECT_EQ(plants(s), 0u);
  const ToolView view = s.hover({100, 0, 0});
  // Box is spaced at half a metre, about 19.7 inches. In a context without scaling, a row of 100
  // has five such steps and so six plants.
  EXPECT_EQ(view.tooltip, fmt::format("{} plants", row_count(s, {0, 0, 0}, {100, 0, 0}, 0.5 * kM)));
  s.click({100, 0, 0});
  EXPECT_EQ(plants(s), row_count(s, {0, 0, 0}, {100, 0, 0}, 0.5 * kM));
  EXPECT_EQ(last_step(), "Scatter Plants");
  EXPECT_EQ(s.selection.instances.size(), plants(s));
  const std::size_t steps = s.undo.size();

  // A spacing typed after the row replants it in place. The undo history does not grow, so one
  // undo still removes the whole row.
  s.type("10");
  EXPECT_EQ(plants(s), row_count(s, {0, 0, 0}, {100, 0, 0}, 10));
  EXPECT_EQ(s.undo.size(), steps);
  // A row too dense to plant leaves the row as it was.
  const std::size_t before = plants(s);
  // Three presses go round all three modes and end at row again.
  s.press("alt");
  s.press("alt");
  s.press("alt");
  s.click({0, 0, 0});
  s.click({12000, 0, 0});
  EXPECT_EQ(plants(s), before + row_count(s, {0, 0, 0}, {12000, 0, 0}, 10));
  // At half an inch this row would need about 24000 plants in an unscaled context, far over the
  // limit, and the existing row must survive the refusal. 0.2 inch is turned down as a spacing
  // before any plants are counted.
  EXPECT_THAT(s.type_error("0.5\""), testing::HasSubstr("too many plants"));
  EXPECT_EQ(plants(s), before + row_count(s, {0, 0, 0}, {12000, 0, 0}, 10));
  EXPECT_EQ(s.type_error("0.2\""), "type one spacing (a length)");
  EXPECT_EQ(s.type_error("2x"), "type a spacing (e.g. 50cm) or [x,y,z]");
}

TEST_P(PlantTool, ATypedSpacingChangesOnlyItsOwnNewestRow) {
  s.press("alt");
  s.click({0, 0, 0});
  s.click({100, 0, 0});
  const std::size_t first = plants(s);
  s.click({0, 200, 0});
  s.click({100, 200, 0});
  // The undo removes the second row, which was the newest. A spacing typed afterwards must not be
  // taken as meant for the older row, whose plants stay as they are.
  s.run("undo");
  s.start("place_plant");
  s.press("alt");
  s.type("20");
  EXPECT_EQ(plants(s), first);
  EXPECT_TRUE(near(plant_positions(s).front(), {0, 0, 0}));
}

TEST_P(PlantTool, FillsAnAreaClosedOnItsFirstCorner) {
  s.press("alt");
  s.press("alt");
  s.click({0, 0, 0});
  // A click this close to the first corner neither closes the area nor plants anything.
  s.click({0.01, 0, 0});
  s.click({200, 0, 0});
  s.click({200, 200, 0});
  EXPECT_EQ(plants(s), 0u);
  const ToolView preview = s.hover({0, 0.05, 0});
  EXPECT_THAT(preview.tooltip.value_or(""), testing::EndsWith(" plants"));
  // A click near the first corner closes the triangle (0, 0), (200, 0), (200, 200). Its slanted
  // side is the line y = x, so no plant may lie above it.
  s.click({0, 0.05, 0});
  EXPECT_GT(plants(s), 3u);
  EXPECT_EQ(last_step(), "Scatter Plants");
  for (const Vec3& p : plant_positions(s)) EXPECT_LE(p.y, p.x + 1e-6);
}

TEST_P(PlantTool, TakesItsOptions) {
  ASSERT_TRUE(set_tool_option(s, "mode", "ROW"));
  // Options are read by position: the mode comes first and, in row mode, the spacing second. Mode
  // names are accepted in any case and stored in lower case.
  EXPECT_EQ(std::get<ChoiceOption>(tool_options(s)[0].value).value, "row");
  ASSERT_TRUE(set_tool_option(s, "height", "2m"));
  EXPECT_NEAR(*s.plant_tool_size.height, 2, 1e-12);
  // An empty text clears the height, which hands it back to the species. The bare 10000 below is
  // in inches, about 254 m, and is refused.
  ASSERT_TRUE(set_tool_option(s, "height", ""));
  EXPECT_FALSE(s.plant_tool_size.height);
  EXPECT_EQ(option_error(s, "height", 10000), "`height` takes a length (empty: the species' own size)");
  ASSERT_TRUE(set_tool_option(s, "spacing", 20));
  EXPECT_EQ(std::get<LengthOption>(tool_options(s)[1].value).value, 20);
  EXPECT_EQ(option_error(s, "spacing", 0.4), "`spacing` takes a length");
  EXPECT_EQ(option_error(s, "mode", "ring"), R"(`mode` takes "single", "row" or "area")");
}

TEST_P(PlantTool, PlantsUnderACrownOnWhatItHides) {
  lime_on_a_bed();
  // Chosen again after the lime was placed, so that the clicks plant box whichever species that
  // command left behind.
  s.run("choose_plant", {{"species", "buxus-sempervirens"}});
  s.click({210, 200, 0});
  s.press("alt");
  s.press("alt");
  for (const Vec3& corner : {Vec3{150, 150, 0}, Vec3{350, 150, 0}, Vec3{350, 250, 0}, Vec3{150, 250, 0}})
    s.click(corner);
  // Enter closes the area after its fourth corner, without a click back on the first one.
  s.press("enter");
  EXPECT_GT(plants(s), 5u);
  EXPECT_THAT(heights_but_the_lime(), all_on_the_bed());
}

class TreeToKeepTool : public PlantingTest {
 protected:
  // No species is chosen here, so the first test can see the tool without one; the others choose a
  // species and start the tool again.
  TreeToKeepTool() { s.start("existing_tree"); }
};
QM_TOOL_SUITE(TreeToKeepTool);

TEST_P(TreeToKeepTool, NeedsASpeciesFirst) {
  EXPECT_EQ(s.hover({0, 0, 0}).status, "Click the trunk of the tree to keep.");
  EXPECT_EQ(press_error({0, 0, 0}), "choose the tree's species first (Garden Setup ▸ Tree to keep…)");
  EXPECT_EQ(s.type_error("3m"), "click the trunk first, or type [x,y,z]");
}

TEST_P(TreeToKeepTool, KeepsATreeAsOldAsItsCrownSays) {
  // With an even scale, a single factor turns a crown radius in the context into a distance in the
  // world. It is measured below as the context length of one world unit.
  scale_evenly();
  s.run("choose_plant", {{"species", "betula-pendula"}});
  s.start("existing_tree");
  const PlantRecord& birch = *find_plant("betula-pendula");
  const double scale = distance(local(Vec3{0, 0, 0}), local(Vec3{1, 0, 0}));
  s.click({0, 0, 0});
  // The pointer stands half the species' full spread away from the trunk, so the age comes out as
  // its full `years`. The height of 50 must not count, or the radius would be too large. Dividing
  // by the scale matters because the pointer is in the world: at a scale of 2 the distance is
  // halved.
  const ToolView view = s.hover({birch.spread_m / 2 * kM / scale, 0, 50});
  EXPECT_THAT(view.tooltip.value_or(""), testing::HasSubstr(fmt::format("about {} years", birch.years)));
  s.click({birch.spread_m / 2 * kM / scale, 0, 50});
  ASSERT_EQ(plants(s), 1u);
  EXPECT_EQ(last_step(), "Tree to Keep");
  EXPECT_EQ(s.selection.instances.size(), 1u);
  const InstanceId tree = *s.selection.instances.begin();
  EXPECT_EQ(plant_of(s.model, s.entities().instances.at(tree).definition)->planted, -birch.years);

  // A year given with the choice wins over the age read from the crown, so a radius of 1 m still
  // leaves -20.
  s.run("choose_plant", {{"species", "betula-pendula"}, {"planted", -20}});
  s.start("existing_tree");
  s.type("[0, 300, 0]");
  EXPECT_EQ(s.type_error("[1, 1, 1]"), "type the crown's radius (e.g. 3.5m)");
  EXPECT_EQ(s.type_error("0"), "the crown must be wider than zero");
  s.type("1m");
  EXPECT_EQ(plant_of(s.model, s.entities().instances.at(*s.selection.instances.begin()).definition)->planted, -20);
  // Pressing for the next trunk only begins a tree, so the count stays at 2.
  s.send(PointerKind::Down, {0, 0, 0}, {});
  EXPECT_EQ(plants(s), 2u);
}

TEST_P(TreeToKeepTool, StandsUnderAnotherTreesCrownOnWhatItHides) {
  lime_on_a_bed();
  s.run("choose_plant", {{"species", "betula-pendula"}, {"planted", -5}});
  s.start("existing_tree");
  s.click({210, 200, 0});
  // Trunk and crown edge are 30 apart, and the tree must stand on the bed and not on the lime's
  // crown above it.
  s.click({240, 200, 0});
  EXPECT_EQ(last_step(), "Tree to Keep");
  EXPECT_THAT(heights_but_the_lime(), testing::ElementsAre(testing::DoubleNear(kBedTop, 1e-6)));
}

class HedgeTool : public PlantingTest {
 protected:
  HedgeTool() { s.start("garden_hedge"); }
};
QM_TOOL_SUITE(HedgeTool);

TEST_P(HedgeTool, PlantsEachRunAndLeavesTheJointsOnce) {
  const double spacing = find_plant("fagus-hedge")->spacing_m * kM;
  EXPECT_EQ(s.type_error("12m"), "click the start of the hedge first");
  s.click({0, 0, 0});
  EXPECT_EQ(plants(s), 0u);
  s.click({100, 0, 0});
  const std::size_t first = row_count(s, {0, 0, 0}, {100, 0, 0}, spacing);
  EXPECT_EQ(plants(s), first);
  EXPECT_EQ(last_step(), "Hedge");
  s.double_click({100, 110, 0});
  // The second run starts where the first ended. The plant at that joint already stands, hence the
  // one taken off.
  EXPECT_EQ(plants(s), first + row_count(s, {100, 0, 0}, {100, 110, 0}, spacing) - 1);
  const std::size_t chained = plants(s);
  // The chain has ended: the next click starts a new one.
  s.click({300, 0, 0});
  EXPECT_EQ(plants(s), chained);
  // The hover gives the direction and the typed length the distance: four spacings make five
  // plants.
  s.hover({300, 50, 0});
  s.type(fmt::format("{}\"", spacing * 4));
  EXPECT_EQ(plants(s), chained + 5);
}

TEST_P(HedgeTool, RunsUnderACrownOnWhatItHides) {
  lime_on_a_bed();
  s.start("garden_hedge");
  s.click({150, 200, 0});
  // The run passes beneath the lime at (200, 200). The size check below guards against a hedge
  // that was never planted, which the height check alone would accept.
  s.click({350, 200, 0});
  EXPECT_EQ(last_step(), "Hedge");
  EXPECT_THAT(heights_but_the_lime(), testing::AllOf(testing::SizeIs(testing::Gt(2u)), all_on_the_bed()));
}

TEST_P(HedgeTool, TakesItsSettings) {
  EXPECT_EQ(option_error(s, "width", "4cm"), "`width` takes a length between 5 cm and 50 m");
  ASSERT_TRUE(set_tool_option(s, "width", "5cm"));
  // 5 cm is the smallest width accepted and is stored in metres. Null clears it again.
  EXPECT_NEAR(*s.hedge_width, 0.05, 1e-12);
  ASSERT_TRUE(set_tool_option(s, "width", nullptr));
  EXPECT_FALSE(s.hedge_width);
  // The display name is accepted in any case, but the id is what gets stored; the option list and
  // the status line turn it back into a name.
  ASSERT_TRUE(set_tool_option(s, "species", "HORNBEAM hedge"));
  EXPECT_EQ(s.hedge_species, "carpinus-hedge");
  EXPECT_EQ(option_error(s, "species", "acer-campestre"), "`acer-campestre` is not a hedge of the library");
  ASSERT_TRUE(set_tool_option(s, "existing", true));
  s.click({0, 0, 0});
  s.click({100, 0, 0});
  const ComponentInstance& instance = (*s.entities().instances.begin()).second;
  // As with the command, an existing hedge without a given year is planted in year -6.
  EXPECT_EQ(plant_of(s.model, instance.definition)->planted, -6);
  EXPECT_EQ(std::get<ListOption>(tool_options(s)[0].value).value, "Hornbeam hedge");
  EXPECT_THAT(s.hover({0, 0, 0}).status, testing::HasSubstr("hornbeam hedge"));
}

}  // namespace
}  // namespace qm
