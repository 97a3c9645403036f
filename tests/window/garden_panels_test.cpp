#include <functional>
#include <stdexcept>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "fixtures/running_window.h"

// Garden Setup, the plants panel and the plant card in the real program's tray, driven by commands, clicks found on
// the screen and typing.
namespace qm {
namespace {

/// The first pixel, down the column `x` from `top`, where a run of at least `rows` pixels begins that all pass `test`.
std::optional<Vec2> first_run(const RgbaImage& shot, int x, int top, int rows,
                              const std::function<bool(const std::uint8_t*)>& test) {
  int run = 0;
  for (int y = top; y < static_cast<int>(shot.height); ++y) {
    run = test(shot.at(x, y)) ? run + 1 : 0;
    if (run == rows) return Vec2{double(x), double(y - rows + 1)};
  }
  return std::nullopt;
}

bool is(const std::uint8_t* pixel, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return std::abs(pixel[0] - r) <= 2 && std::abs(pixel[1] - g) <= 2 && std::abs(pixel[2] - b) <= 2;
}

bool is_white(const std::uint8_t* pixel) { return is(pixel, 0xff, 0xff, 0xff); }

/// The first row below the choice of tray, a white field across the top of the tray.
int below_tray_choice(const RgbaImage& shot) {
  const auto choice = first_run(shot, static_cast<int>(shot.width) - 30, 0, 20, is_white);
  return choice ? static_cast<int>(choice->y) + 30 : 0;
}

/// The program in English, French and Dutch.
struct GardenPanels : testing::TestWithParam<std::string_view> {
  void SetUp() override {
    if (GetParam() == "en") return;
    window.run("preferences_set", {{"language", GetParam()}});
    window.await("/language", GetParam());
  }

  /// A screenshot's name in this language.
  static std::string named(std::string_view name) { return fmt::format("{}-{}", name, GetParam()); }

  /// Shows a tray of these panels, open.
  void show_tray(const Json& panels) {
    window.run("new_tray", {{"name", "Garden"}, {"panels", panels}});
    window.run("tray_show", {{"name", "Garden"}});
    for (const Json& panel : panels) window.run("panel_" + panel.get<std::string>(), {{"on", true}});
    window.inspect();
  }

  /// Where the tray begins, right of the view.
  double tray_left() {
    const Json rect = window.inspect("/viewport/rect");
    return rect[0].get<double>() + rect[2].get<double>();
  }

  void in_both_themes(std::string_view name) {
    window.run("theme_dark");
    window.await("/theme", "dark");
    window.screenshot(named(name) + "-dark");
    window.run("theme_light");
    window.await("/theme", "light");
    window.screenshot(named(name) + "-light");
  }

  VirtualDesktop desktop;
  RunningWindow window{desktop};
};

TEST_P(GardenPanels, GardenSetupMakesTheModelAGardenInOneClick) {
  show_tray({"garden_setup"});
  EXPECT_EQ(window.run("garden_setup")["garden"], false);
  in_both_themes("garden-setup");

  // Its first button, below the tray's own choice, in the colour of a button at rest and as high as a normal one.
  const RgbaImage shot = window.screenshot(named("garden-setup"));
  const auto button = first_run(shot, static_cast<int>(tray_left()) + 17, below_tray_choice(shot), 24,
                                [](const std::uint8_t* pixel) { return is(pixel, 0xef, 0xee, 0xeb); });
  ASSERT_TRUE(button) << "no button found";
  window.click(*button + Vec2{0, 12});
  wait_until("a garden", [&] { return window.run("garden_setup")["garden"] == true; });
  EXPECT_EQ(window.run("garden_setup")["done"], 0);
  window.screenshot(named("garden-setup-started"));
  window.run("undo");
  EXPECT_EQ(window.run("garden_setup")["garden"], false) << "one undo step";
}

TEST_P(GardenPanels, APlantFoundInThePlantsPanelIsPlantedAndShownOnItsCard) {
  show_tray({"plants", "entity_info"});
  in_both_themes("plants-panel");

  // The search field is the first white field that reaches the tray's right side.
  const RgbaImage shot = window.screenshot(named("plants-panel"));
  const auto field = first_run(shot, static_cast<int>(shot.width) - 30, below_tray_choice(shot), 24, is_white);
  ASSERT_TRUE(field) << "no search field found";
  window.click(*field + Vec2{0, 12});
  desktop.input({"type", "--delay", "30", "field maple"});
  window.screenshot(named("plants-panel-found"));

  // The one plant left in the list shows its drawing in green.
  const RgbaImage found = window.screenshot(named("plants-panel-found"));
  std::optional<Vec2> leaf;
  for (int y = static_cast<int>(field->y) + 60; y < static_cast<int>(found.height) - 10 && !leaf; ++y) {
    for (int x = static_cast<int>(tray_left()) + 8; x < static_cast<int>(found.width) - 10 && !leaf; ++x) {
      const std::uint8_t* pixel = found.at(x, y);
      if (pixel[1] > pixel[0] + 40 && pixel[1] > pixel[2] + 20) leaf = Vec2{double(x), double(y)};
    }
  }
  ASSERT_TRUE(leaf) << "no plant in the list";
  window.click(*leaf);
  window.await("/tool", "place_plant");

  const Json view = window.inspect("/viewport/rect");
  window.click({view[0].get<double>() + view[2].get<double>() / 2, view[1].get<double>() + view[3].get<double>() / 2});
  Json card;
  wait_until("the plant", [&] {
    window.run("select_all");
    try {
      card = window.run("plant_info");
    } catch (const std::runtime_error&) {
      return false;  // Not planted yet.
    }
    return true;
  });
  EXPECT_EQ(card["species"], "acer-campestre");
  in_both_themes("plant-card");
  EXPECT_THAT(window.inspect("/tray/panels"), testing::IsSupersetOf({"plants", "entity_info"}));
}

TEST_P(GardenPanels, OneDragOfTheYearsSliderIsOneUndoStep) {
  window.run("garden_time", {{"years", 20}});
  show_tray({"plants"});

  // The slider's rail is lit from its start to its knob, at 20 of its 50 years.
  const RgbaImage shot = window.screenshot(named("plants-years"));
  std::optional<std::pair<int, int>> lit;
  int row = 0;
  for (int y = below_tray_choice(shot); y < static_cast<int>(shot.height) && !lit; ++y) {
    for (int x = static_cast<int>(tray_left()) + 2; x < static_cast<int>(shot.width) - 2; ++x) {
      if (!is(shot.at(x, y), 0x4e, 0x7b, 0xfb)) continue;
      lit = lit ? std::pair{lit->first, x} : std::pair{x, x};
      row = y;
    }
  }
  ASSERT_TRUE(lit) << "no slider found";
  // The rail reaches 6 points past both ends of the track, and the knob, 7 points round, covers its lit end.
  const double start = lit->first + 6, knob = lit->second + 7;
  const double per_year = (knob - start) / 20;

  window.move_pointer({knob, double(row)});
  desktop.input({"mousedown", "1"});
  for (const double years : {25, 32, 38, 40}) {
    window.move_pointer({start + years * per_year, double(row)});
    window.inspect();
  }
  EXPECT_EQ(window.run("garden_time")["years"], 20) << "nothing is sent while it is dragged";
  desktop.input({"mouseup", "1"});
  wait_until("the new years", [&] { return window.run("garden_time")["years"] != 20; });
  EXPECT_NEAR(window.run("garden_time")["years"].get<double>(), 40, 2);
  window.run("undo");
  EXPECT_EQ(window.run("garden_time")["years"], 20) << "one undo gives back the years before the drag";
}

INSTANTIATE_TEST_SUITE_P(Languages, GardenPanels, testing::Values("en", "fr", "nl"),
                         [](const testing::TestParamInfo<std::string_view>& info) { return std::string(info.param); });

}  // namespace
}  // namespace qm
