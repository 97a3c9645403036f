// The garden values on the ribbon: garden time, the selected plant and the selected garden element.

#include <fmt/format.h>

#include "model/core/garden_info.h"
#include "ui/tests/fixtures/test_app.h"

namespace qm::ui {
namespace {

using kit::WidgetKind;

// Inches in a metre, 1 / 0.0254; model lengths are in inches.
constexpr double kMetre = 39.37007874015748;

class GardenControls : public testing::Test, public TestApp {
 protected:
  GardenControls() {
    run("toggle_tray", {{"on", false}});
    resize({3200, 900});  // room for every group of the Garden tab at its full size
  }

  void open_tab(std::string_view tab) { run("ribbon_tab", {{"tab", tab}}); }
  // Returns the instance id as text, ready to hand to select or plant_info. The planted year
  // counts from the garden's start, so a negative one lies before it, and x is in inches.
  std::string plant(std::string_view species, double planted, double x = 0) {
    return run("place_plant", {{"species", species}, {"planted", planted}, {"position", {x, 0, 0}}})["instance"];
  }
  // The length of the undo list, which tells whether an entry really changed the model.
  std::size_t steps() const { return app.session.undo.size(); }
  void enter_year(std::string_view text) {
    fill({WidgetKind::DragValue, "Year"}, text);
    key(kit::Key::Enter);
  }
};

TEST_F(GardenControls, TheYearIsDraggedInWholeYearsAndOnlyAChangeCounts) {
  run("garden_init");
  run("garden_time", {{"years", 12.4}});
  open_tab("garden");
  EXPECT_EQ(widget({WidgetKind::DragValue, "Year"}).value, "12 years");
  const std::size_t before = steps();
  // 12.4 rounds to the 12 already shown, so it counts as no change even though the text differs.
  enter_year("12.4");
  EXPECT_EQ(steps(), before) << "back on the 12 shown: nothing is sent";
  // Rounds up to 14, which differs from 12 and makes one undo step.
  enter_year("13.6");
  EXPECT_EQ(steps(), before + 1);
  EXPECT_EQ(app.session.model.garden_time.years, 14);

  // Written straight into the model, past the commands, to show that the control copes with a year
  // that is not a number.
  model_mut(app.session).garden_time.years = std::nan("");
  settle();
  EXPECT_EQ(widget({WidgetKind::DragValue, "Year"}).value, "0 years");
}

TEST_F(GardenControls, TheMonthListIsTranslatedAndEveryPickCounts) {
  run("garden_init");
  // Beyond the last month; the list shows December for it. Months count from 1, so picking April
  // stores 4.
  model_mut(app.session).garden_time.month = 15;
  open_tab("garden");
  EXPECT_EQ(widget({WidgetKind::ComboBox, "Month"}).value, "December");
  choose({WidgetKind::ComboBox, "Month"}, {WidgetKind::SelectableLabel, "April"});
  EXPECT_EQ(app.session.model.garden_time.month, 4);
  run("language", {{"language", "nl"}});
  // The control's own label is translated too, so it has to be looked up as Maand.
  EXPECT_EQ(widget({WidgetKind::ComboBox, "Maand"}).value, "april");
  // The language belongs to the whole process and not to this app, so it is put back for the tests
  // that follow.
  run("language", {{"language", "en"}});
}

TEST_F(GardenControls, TheSelectedPlantShowsAndTakesItsSpeciesAndYear) {
  const std::string kept = plant("quercus-robur", -3.4);
  run("select", {{"ids", {kept}}});
  open_tab("ctx_plant");
  EXPECT_EQ(widget({WidgetKind::ComboBox, "Species"}).value, "English oak");
  // The field shows whole years, so -3.4 appears as -3.
  EXPECT_EQ(widget({WidgetKind::DragValue, "Planted"}).value, "-3");
  const Json info = run("plant_info", {{"id", kept}});
  // The expected text is built from what plant_info reports, so it follows the species data
  // instead of repeating sizes here.
  EXPECT_TRUE(has(fmt::format("{:.1f} × {:.1f} m now · {:.1f} m mature", info["height_now"].get<double>(),
                              info["spread_now"].get<double>(), info["height_mature"].get<double>())));

  choose({WidgetKind::ComboBox, "Species"}, {WidgetKind::SelectableLabel, "Silver birch"});
  EXPECT_EQ(run("plant_info", {{"id", kept}})["species"], "betula-pendula");
  // The year stops at -200, the lower limit for a plant that already stood before the start.
  fill({WidgetKind::DragValue, "Planted"}, "-250");
  key(kit::Key::Enter);
  EXPECT_EQ(run("plant_info", {{"id", kept}})["planted"], -200);

  const std::string young = plant("acer-campestre", 5, 200);
  run("select", {{"ids", {young}}});
  // The lower limit depends on the plant's present year: this one is at 5, so -4 ends at 0, where
  // the oak could go on down to -200.
  fill({WidgetKind::DragValue, "Planted"}, "-4");
  key(kit::Key::Enter);
  EXPECT_EQ(run("plant_info", {{"id", young}})["planted"], 0) << "a plant put in after the start stays after it";

  // Finds a control by name in the ribbon that ui.inspect describes. A name that isn't there gives
  // a null value, which equals neither true nor false, so a missing control fails both kinds of
  // check.
  const auto control_enabled = [&](std::string_view name) {
    const Json ribbon = call("ui.inspect")["ribbon"];
    for (const Json& group : ribbon["groups"]) {
      for (const Json& item : group["items"]) {
        if (item.value("control", "") == name) return item["enabled"];
      }
    }
    return Json();
  };
  for (const char* name : {"plant_species", "plant_year", "plant_size", "garden_year"}) {
    EXPECT_EQ(control_enabled(name), true) << name;
  }

  run("select", {{"ids", {kept, young}}});
  open_tab("ctx_plant");
  // With two plants selected the fields show neutral values, an empty species and year 0, rather
  // than those of one of them.
  EXPECT_EQ(widget({WidgetKind::ComboBox, "Species"}).value, "");
  EXPECT_EQ(widget({WidgetKind::DragValue, "Planted"}).value, "0");
  EXPECT_TRUE(has("—"));
  // Two plants: which one a value would go to is unclear, so the plant's controls wait; the garden's still work.
  EXPECT_FALSE(widget({WidgetKind::ComboBox, "Species"}).enabled);
  EXPECT_FALSE(widget({WidgetKind::DragValue, "Planted"}).enabled);
  for (const auto& [name, enabled] : {std::pair("plant_species", false), std::pair("plant_year", false),
                                      std::pair("plant_size", false), std::pair("garden_year", true)}) {
    EXPECT_EQ(control_enabled(name), enabled) << name;
  }
}

TEST_F(GardenControls, AnElementShowsItsKindAndItsAreaInPlan) {
  // 4 m by 2.5 m, which makes the 10.0 m² expected below.
  const Json square = {{0, 0, 0}, {4 * kMetre, 0, 0}, {4 * kMetre, 2.5 * kMetre, 0}, {0, 2.5 * kMetre, 0}};
  const std::string zone = run("garden_zone", {{"outline", square}, {"kind", "lawn"}})["group"];
  run("select", {{"ids", {zone}}});
  open_tab("ctx_garden_area");
  EXPECT_TRUE(has("zone · 10.0 m²")) << "a zone shows its area";

  // Twice as long along x, and turned: twice the ground.
  const InstanceId id{std::stoull(zone.substr(1))};
  // The scale doubles 10 m² to 20. The turn leaves the area as it is but would enlarge an upright
  // box around the zone, so an area taken from such a box would fail here.
  model_mut(app.session).root.instances.at_mut(id).transform = *mat4_rotation({0, 0, 1}, 0.7) * mat4_scale({2, 1, 1});
  run("select", {{"ids", {zone}}});
  EXPECT_TRUE(has("zone · 20.0 m²"));
}

}  // namespace
}  // namespace qm::ui
