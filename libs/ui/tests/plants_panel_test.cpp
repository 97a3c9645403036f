// The Plants panel, the plant card in Entity Info and the plant schedule.

#include "model/core/tags.h"
#include "model/garden/plant_library.h"
#include "ui/panels/plants/plant_card.h"
#include "ui/panels/plants/plant_drawing.h"
#include "ui/tests/panel_test.h"

namespace qm::ui {
namespace {

using kit::WidgetKind;
using testing::ElementsAre;
using testing::IsEmpty;

// Shows the Plants panel alone over an empty model. Tests change the model through commands or
// through the panel's widgets, and read the result back from the widgets drawn or from the
// session.
class PlantsPanel : public PanelTest {
 protected:
  PlantsPanel() : PanelTest("plants") {}

  /// The plants listed, by common name.
  std::vector<std::string> listed() {
    // The list has no widget of its own to ask for, so its rows are recognised by where and how
    // they are drawn: buttons that come after the "Mature height" box and are exactly 40 high.
    // Moving that box below the list or changing the height of a row makes this come back empty.
    std::vector<std::string> names;
    bool in_list = false;
    for (const kit::WidgetRecord& record : context().widgets()) {
      if (record.kind == WidgetKind::ComboBox && record.label == "Mature height") in_list = true;
      if (in_list && record.kind == WidgetKind::Button && record.rect.height() == 40) names.push_back(record.label);
    }
    return names;
  }

  // Goes through the command instead of the tool, so no view is needed, and returns the id of the
  // new instance.
  std::string placed(std::string_view species, Vec3 at = {0, 0, 0}) {
    return run("place_plant", {{"species", species}, {"position", {at.x, at.y, at.z}}})["instance"];
  }
};

TEST_F(PlantsPanel, TheYearsSliderCommitsOnceWhenReleased) {
  run("garden_time", {{"years", 120}});
  EXPECT_EQ(widget({WidgetKind::Slider, "Years"}).value, "120");
  hover({WidgetKind::Slider, "Years"});
  press();
  // A fifth of the way along the track, with the button still down. The model must keep its 120
  // until the release, which then has to make exactly one undo step.
  move_to(widget({WidgetKind::Slider, "Years"}).rect.at({0.2, 0.5}));
  EXPECT_EQ(model().garden_time.years, 120) << "nothing runs while it is dragged";
  EXPECT_EQ(steps_of([&] { release(); }), 1u);
  // The year reached depends on how the slider maps its track, so only the rules are checked: a
  // whole number from 0 to 50, which also shows that the 120 set by the command has gone.
  EXPECT_GE(model().garden_time.years, 0);
  EXPECT_LE(model().garden_time.years, 50);
  EXPECT_EQ(model().garden_time.years, std::round(model().garden_time.years));
}

TEST_F(PlantsPanel, TheMonthShowsItsSeasonOnEitherSideOfTheEquator) {
  struct Case {
    int month;
    std::optional<double> latitude;
    std::string name, season;
  };
  // A southern latitude turns the seasons round: July is winter at -33 but summer without a
  // location, which counts as northern. March still belongs to winter there, and May to spring.
  for (const Case& c : {Case{7, -33, "July", "winter"},
                        {1, -33, "January", "summer"},
                        {7, {}, "July", "summer"},
                        {3, {}, "March", "winter"},
                        {5, {}, "May", "spring"}}) {
    // One model serves all the cases, so the location has to be cleared, or the -33 of the second
    // case would still hold in the third.
    if (c.latitude)
      run("add_location", {{"latitude", *c.latitude}, {"longitude", 151}});
    else
      run("clear_location");
    run("garden_time", {{"month", c.month}});
    EXPECT_EQ(widget({WidgetKind::ComboBox, "Month"}).value, c.name);
    EXPECT_TRUE(has(c.season)) << c.name << " at " << c.latitude.value_or(0);
  }
  choose({WidgetKind::ComboBox, "Month"}, {WidgetKind::SelectableLabel, "October"});
  EXPECT_EQ(model().garden_time.month, 10);
}

TEST_F(PlantsPanel, TheDisplayBoxesShowTheTagsAndSwitchThem) {
  EXPECT_EQ(widget("3D plants").selected, true) << "without the tag the plants show";
  EXPECT_EQ(widget("Plan symbols").selected, false);
  EXPECT_TRUE(has("0 plant(s) in the model"));
  EXPECT_FALSE(widget("Schedule…").enabled);
  // The first plant is what enables the schedule: with none in the model the button stays
  // disabled.
  placed("acer-campestre");
  EXPECT_TRUE(has("1 plant(s) in the model") && widget("Schedule…").enabled);

  click("Plan symbols");
  const Tags& tags = model().tags;
  // The boxes hold no state of their own beside the tags. The click must have left a tag of this
  // name in the document, since the result of the search is followed without a check.
  EXPECT_TRUE(tag_visible(tags, *find_tag(tags, "Plant symbols")));
  click("3D plants");
  EXPECT_FALSE(tag_visible(tags, *find_tag(tags, "Plants")));
  EXPECT_EQ(widget("3D plants").selected, false);
}

TEST_F(PlantsPanel, SearchAndFiltersNarrowTheList) {
  const std::size_t all = listed().size();
  EXPECT_GT(all, 5u) << "rows that show";
  // Capitals and the spaces around the text do not count, so this finds the same plant as "birch"
  // would.
  fill("Search plants", "  BIRCH ");
  EXPECT_THAT(listed(), ElementsAre("Silver birch"));
  fill("Search plants", "");

  choose("Mature height", "Over 10 m");
  const std::vector<std::string> tall = listed();
  EXPECT_FALSE(tall.empty());
  // The filters work together: grasses exist and so do plants over 10 m, but nothing is both, and
  // the list says so in place of its rows.
  choose("Plant type", "Grass");
  EXPECT_TRUE(has("No plant matches.") && listed().empty());
  // Only the type is reset here. The height filter stays on, so the light filter that follows
  // narrows the tall plants further.
  choose("Plant type", "All types");
  choose("Light", "shade");
  EXPECT_EQ(widget({WidgetKind::ComboBox, "Light"}).value, "shade sun");
  // The rows show common names and the library is searched by the same name, so each label listed
  // must lead back to a record.
  for (const std::string& name : listed()) EXPECT_TRUE(find_plant(name)->sun.shade) << name;
}

TEST_F(PlantsPanel, ARowPicksThePlantAndStartsThePlantTool) {
  fill("Search plants", "field maple");
  click("Field maple");
  // The row is labelled with the common name, but the session keeps the species id. The same click
  // starts the tool, so choosing and planting need no second step.
  EXPECT_EQ(app.session.plant_choice, "acer-campestre");
  EXPECT_EQ(app.tool_snapshot.tool, "place_plant");
  EXPECT_EQ(widget("Field maple").selected, true);
  EXPECT_FALSE(has("Usual")) << "the tool plants at the usual size";
  EXPECT_EQ(widget("Planting height").value, "2.00 m high");

  fill("Planting height", "3");
  key(kit::Key::Enter);
  // Only the height is set; the other members of the size stay as they are by default. Any
  // difference from the default size is what brings up the "Usual" button, and pressing it
  // restores the default as a whole.
  EXPECT_EQ(app.session.plant_tool_size, (PlantToolSize{.height = 3}));
  click("Usual");
  EXPECT_EQ(app.session.plant_tool_size, PlantToolSize{});
  EXPECT_FALSE(has("Usual"));
}

TEST_F(PlantsPanel, FitsTheTray) {
  // A single letter keeps many rows in the list, and choosing one adds the fields for the planting
  // size, so both parts of the panel are laid out when the widths are checked.
  fill("Search plants", "a");
  click("Field maple");
  EXPECT_THAT(overflowing_widgets("plants"), IsEmpty());
}

// Shows the plant card where the user meets it, in the Entity Info panel, which needs a plant that
// is both placed and selected.
class PlantCard : public PanelTest {
 protected:
  PlantCard() : PanelTest("entity_info") {}

  void select_plant(const Json& params) {
    const std::string id = run("place_plant", params)["instance"];
    run("select", {{"ids", {id}}});
  }
  // The year of planting, counted from the start of the garden. It is negative for a plant that
  // was there already: -12 is a plant twelve years old at the start, which the card shows as
  // "Kept" 12.00.
  double planted() { return run("plant_info")["planted"].get<double>(); }
};

TEST_F(PlantCard, AKeptPlantTakesWholeYearsOfAge) {
  select_plant({{"species", "quercus-robur"}, {"planted", -12}});
  EXPECT_TRUE(has("Plant: English oak") && has("Kept"));
  EXPECT_EQ(widget({WidgetKind::DragValue, "Kept"}).value, "12.00");
  EXPECT_TRUE(has("years old at the start"));
  // The field shows an age while the model stores a year, so the value is rounded and its sign
  // turned: 12.6 becomes 13 and is stored as -13.
  enter({WidgetKind::DragValue, "Kept"}, "12.6");
  EXPECT_EQ(planted(), -13);
  enter({WidgetKind::DragValue, "Kept"}, "0");
  EXPECT_EQ(planted(), -1) << "the field stops at one year";
}

TEST_F(PlantCard, APlantedYearAndASizeAreEditedOnce) {
  select_plant({{"species", "acer-campestre"}, {"planted", 2.5}});
  EXPECT_EQ(widget({WidgetKind::DragValue, "Planted"}).value, "2.50");
  // Entering the value that is already there must not leave an empty undo step, while a real
  // change leaves one.
  EXPECT_EQ(steps_of([&] { enter({WidgetKind::DragValue, "Planted"}, "2.5"); }), 0u);
  EXPECT_EQ(steps_of([&] { enter({WidgetKind::DragValue, "Planted"}, "3"); }), 1u);
  EXPECT_EQ(planted(), 3);
  // The garden's time stands at its start, before year 3, so the card says that the plant is still
  // to come.
  EXPECT_TRUE(has("not planted yet"));

  EXPECT_FALSE(has("Natural"));
  const double height = run("plant_info")["height_start"];
  // The field works in metres, so this is a change of 3 mm. It is too small to count as an edit
  // and must neither make an undo step nor give the plant a size of its own.
  EXPECT_EQ(steps_of([&] { enter("Planting height", fmt::format("{:.3f}", height + 0.003)); }), 0u);
  enter("Planting height", "1.51");
  EXPECT_NEAR(run("plant_info")["height_start"].get<double>(), 1.51, 1e-9);
  // "Natural" is there only while the plant has its own size, as it has since the 1.51 above.
  // Pressing it drops that size, and the button goes with it.
  ASSERT_TRUE(has("Natural"));
  click("Natural");
  EXPECT_FALSE(has("Natural"));
  EXPECT_THAT(overflowing_widgets("plant-card"), IsEmpty());
}

// Paints each habit as three plant types in two months, side by side in one picture, and counts
// the pixels that have exactly the flower colour.
TEST(PlantElevation, AFlowerShowsOnTheCrownOfEveryHabitInItsMonthsOnly) {
  // Unlike the foliage and bark colours below, so an exact match can only come from a flower.
  // Pixels blended at the edge of a dot do not match and are not counted.
  constexpr Rgba8 kFlower{230, 20, 190};
  constexpr double kCell = 40;
  constexpr std::array kTypes{PlantType::Tree, PlantType::Shrub, PlantType::Perennial};
  // Taken from the table of words, so a habit added there gets its own row without a change here.
  constexpr std::size_t kHabits = std::size(Words<PlantHabit>::table);
  const auto species = [&](std::size_t habit, PlantType type) {
    return PlantRecord{.type = type,
                       .habit = static_cast<PlantHabit>(habit),
                       .spring = Rgba8{90, 140, 60},
                       .summer = Rgba8{60, 120, 50},
                       .flowers = FlowerMonths{5, 7},
                       .flower_color = kFlower,
                       .bark = {110, 80, 60}};
  };
  // A row for each habit: tree, shrub and perennial in June, then the same in January.
  const auto cell = [&](std::size_t habit, std::size_t column) {
    // Squares of 34 set 3 inside cells of 40, which leaves 6 between neighbours. Habit 1 in column
    // 2 covers x from 83 to 117 and y from 43 to 77.
    return kit::Rect::from_size(Vec2(static_cast<double>(column), static_cast<double>(habit)) * kCell + Vec2{3, 3},
                                {34, 34});
  };
  UiHarness h(
      [&](kit::Ui& ui) {
        for (std::size_t habit = 0; habit < kHabits; ++habit) {
          for (std::size_t column = 0; column < 2 * kTypes.size(); ++column) {
            // Columns 0 to 2 are painted for month 6, inside the flowering months 5 to 7, and
            // columns 3 to 5 for month 1, outside them. The remainder picks the type again: column
            // 4 is the shrub in January.
            paint_plant_elevation(ui.painter(), cell(habit, column), species(habit, kTypes[column % kTypes.size()]),
                                  column < kTypes.size() ? 6 : 1);
          }
        }
      },
      Vec2{2 * kTypes.size(), kHabits} * kCell);
  h.keep_picture("plant-elevations");
  const RgbaImage picture = h.picture();
  const auto flower_pixels = [&](const kit::Rect& square) {
    int count = 0;
    // The cell's coordinates serve as pixel indices, which holds while the harness draws one pixel
    // to a point. The far edge is left out, so a cell gives 34 rows of 34.
    for (auto y = static_cast<std::size_t>(square.min.y); y < square.max.y; ++y) {
      for (auto x = static_cast<std::size_t>(square.min.x); x < square.max.x; ++x) {
        const std::uint8_t* p = picture.at(x, y);
        count += p[0] == kFlower.r && p[1] == kFlower.g && p[2] == kFlower.b;
      }
    }
    return count;
  };
  for (std::size_t habit = 0; habit < kHabits; ++habit) {
    for (std::size_t column = 0; column < 2 * kTypes.size(); ++column) {
      const std::string name =
          fmt::format("{} {} in {}", word_of(static_cast<PlantHabit>(habit)), word_of(kTypes[column % kTypes.size()]),
                      column < kTypes.size() ? "June" : "January");
      if (column < kTypes.size()) {
        // Three dots at least, each of a few whole pixels.
        EXPECT_GE(flower_pixels(cell(habit, column)), 3 * 6) << name;
      } else {
        EXPECT_EQ(flower_pixels(cell(habit, column)), 0) << name;
      }
    }
  }
}

TEST(PlantCardReader, TakesMembersOfTheWrongKindForEmpty) {
  GuiApp app;
  // Nearly every member has the wrong kind: a number for a name, words for a year, an object for a
  // size. Only the zone is a number as it should be, and so it is the only one that shows its
  // value.
  const Json info{{"id", "i4"},
                  {"plant",
                   {{"common", 3},
                    {"planted", "soon"},
                    {"age", nullptr},
                    {"size", {{"h", 1}}},
                    {"sun", Json::array()},
                    {"zone", -1.5},
                    {"flowers", "yes"}}}};
  UiHarness h([&](kit::Ui& ui) { draw_plant_card(app, ui, info); }, {400, 600});
  // What cannot be read turns into an empty text or zero, and the line keeps its shape. The empty
  // light leaves the two spaces before "sun".
  EXPECT_TRUE(h.has("Plant: ") && h.has("0.0 years") && h.has("0.00 m ·  sun · zone -1.5"));
  EXPECT_FALSE(h.has("Natural")) << "a size that is no array is no size of its own";
  // Null, an array and an object whose plant is mere text: in none of them is there a plant to
  // describe, so no part of the card is drawn.
  for (const Json& none : {Json(), Json::array(), Json{{"plant", "oak"}}}) {
    UiHarness empty([&](kit::Ui& ui) { draw_plant_card(app, ui, none); }, {400, 600});
    EXPECT_FALSE(empty.has("Type")) << none;
  }
}

// The proposed name drops the document's extension and adds "-plants.csv", so "garden.qmo" gives
// "garden-plants.csv". A document without a name is called "model".
TEST(PlantSchedule, IsNamedAfterTheDocumentAndWrittenWhereAsked) {
  for (const auto& [document, proposed] :
       {std::pair{"Untitled", "Untitled-plants.csv"}, {"garden.qmo", "garden-plants.csv"}, {"", "model-plants.csv"}}) {
    // A new app for each case, so that the count of file requests starts from zero.
    TestApp t;
    t.app.session.document_name = document;
    t.choose_action("plant_schedule");
    ASSERT_EQ(t.file_requests.size(), 1u);
    EXPECT_EQ(t.file_requests[0].name, proposed);
    EXPECT_EQ(t.file_requests[0].filters.at(0).label, "CSV spreadsheet (*.csv)");
  }

  TestApp t;
  t.run("place_plant", {{"species", "geranium-rozanne"}});
  // With a path given, the command writes there without asking for a file. The accented name
  // checks that the path survives on its way to the disk and into the status line.
  const std::string path = t.folder / "Rosé.csv";
  const Json answer = t.run("plant_schedule", {{"path", path}});
  EXPECT_TRUE(t.file_requests.empty());
  const std::string csv = t.folder.read("Rosé.csv");
  EXPECT_EQ(answer["bytes"], csv.size());
  EXPECT_EQ(answer["path"], path);
  EXPECT_EQ(t.status(), "Exported the plant schedule (Rosé.csv)");
  EXPECT_TRUE(csv.starts_with("botanical_name,common_name,type,count,"));

  // The folder does not exist, so the write fails. The caller gets an error, and the user sees it
  // in the status line too.
  EXPECT_EQ(t.error("plant_schedule", {{"path", t.folder / "missing/x.csv"}}).empty(), false);
  EXPECT_TRUE(t.status().starts_with("Export: "));
}

}  // namespace
}  // namespace qm::ui
