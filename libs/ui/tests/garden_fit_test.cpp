// The garden panels and windows in every language, at every tray width and on small and large screens.

#include <fmt/format.h>

#include "base/scope_exit.h"
#include "image/encode.h"
#include "ui/app/cached.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/tests/panel_test.h"

namespace qm::ui {
namespace {

// Inches in a metre. Coordinates written without it are plain inches, so the plant at 50, 50
// stands inside the first zone, which is about 236 wide.
constexpr double kMetre = 39.37007874015748;

/// A garden with a little of everything that the panels list.
void make_garden(TestApp& t) {
  t.run("garden_init");
  // The terrain runs from -100 to 1100 both ways, so both zones lie on it: the farther one ends at
  // 11 m, about 433.
  t.run("sandbox_from_scratch", {{"origin", {-100, -100, 0}}, {"size", {1200, 1200}}, {"spacing", 200}});
  const auto square = [](double x, double side) {
    return Json{{x, 0, 0}, {x + side, 0, 0}, {x + side, side, 0}, {x, side, 0}};
  };
  t.run("garden_zone", {{"outline", square(0, 6 * kMetre)}, {"kind", "kitchen"}});
  t.run("garden_zone", {{"outline", square(8 * kMetre, 3 * kMetre)}, {"kind", "wild"}});
  t.run("place_plant", {{"species", "calamagrostis-karl-foerster"}, {"position", {50, 50, 0}}});
  t.run("choose_plant", {{"species", "hydrangea-macrophylla"}, {"height", "0.5m"}});
}

// Goes through the stored preference, as apply_preferences reads the language from there, then
// settles so that the widgets are laid out with the new words before a test measures them.
void set_language(TestApp& t, UiLanguage language) {
  t.app.ui_state.prefs.language = language_code(language);
  apply_preferences(t.app);
  t.settle();
}

TEST(GardenPanels, FitTheTrayInEveryLanguage) {
  // Runs however the test ends, an early return or an exception included, so a later test doesn't
  // start in another language.
  const ScopeExit restore([] { set_ui_language(UiLanguage::English); });
  for (const UiLanguage language : kUiLanguages) {
    for (const char* panel : {"plants", "garden_setup", "entity_info"}) {
      // A new app for each panel and language, so no selection or layout carries over from the
      // pass before.
      PanelApp t(panel);
      set_language(t, language);
      make_garden(t);
      // Entity info needs a selected plant to have its fields to lay out. The string_view makes
      // this a comparison of text; two char pointers would be compared by address.
      if (std::string_view(panel) == "entity_info") {
        const std::string plant = t.run("place_plant", {{"species", "quercus-robur"}, {"planted", -12}})["instance"];
        t.run("select", {{"ids", {plant}}});
      }
      EXPECT_THAT(t.overflowing_widgets(fmt::format("{}-{}", panel, language_code(language))), testing::IsEmpty())
          << panel << " in " << language_code(language);
    }
  }
}

TEST(GardenWindows, FitEveryScreenInEveryLanguage) {
  const ScopeExit restore([] { set_ui_language(UiLanguage::English); });
  const Vec2 screens[]{{800, 520}, {1024, 640}, {1280, 800}, {1600, 1000}};
  // One app serves all languages and screens, so each window has to be closed again before the
  // next is checked.
  TestApp t;
  make_garden(t);
  // An evenly filled image, four bytes to a pixel. At 1200 by 900 it holds both of the points
  // passed to import_base_drawing below.
  const std::string photo = t.folder.write(
      "photo.png", std::string(text_of(encode_image_png({1200, 900, Bytes(1200 * 900 * 4, 90)}).value())));
  for (const UiLanguage language : kUiLanguages) {
    set_language(t, language);
    for (const Vec2 screen : screens) {
      t.resize(screen);
      // Opens a window by its command, finds it by its translated title, keeps a picture in each
      // theme and then looks for widgets that stick out. The title is looked up on each call
      // because it changes with the language.
      const auto check = [&](std::string_view command, const Json& params, std::string_view title_key) {
        t.run(command, params);
        const std::string title(tr(title_key));
        // Leaves only the lambda: a window that didn't open skips its pictures and measurement,
        // while the closing step after the call still runs.
        ASSERT_TRUE(t.has({kit::WidgetKind::Window, title})) << title;
        for (const auto& [theme, word] : {std::pair{kit::Theme::Dark, "dark"}, {kit::Theme::Light, "light"}}) {
          t.set_theme(theme);
          t.keep_picture(fmt::format("{}-{}-{}x{}-{}", command, language_code(language), screen.x, screen.y, word));
        }
        EXPECT_THAT(t.widgets_outside_window(title), testing::IsEmpty())
            << command << " in " << language_code(language) << " on " << screen.x << "×" << screen.y;
      };
      check("import_base_drawing", {{"path", photo}, {"points", {{100, 100}, {900, 700}}}}, "underlay.title");
      // This window is closed with its own button, which is also found by its translated label;
      // the other two are closed through their commands.
      t.click({kit::WidgetKind::Button, std::string(tr("window.close"))});
      check("existing_tree_window", {{"species", "betula-pendula"}, {"age", 20}}, "existing_tree.title");
      t.run("existing_tree_window", {{"open", false}});
      check("plan_sheet_window", {{"title", "The long garden behind the old orchard wall"}}, "plan_sheet.title");
      t.run("plan_sheet_window", {{"open", false}});
    }
  }
}

TEST(GardenFrames, AFrameInWhichNothingMovedMakesNothingAgainAndAnIdleWindowRests) {
  TestApp t;
  make_garden(t);
  // Panels, a ribbon tab for the selected plant and several windows are all open at once, so the
  // count below covers what each of them keeps.
  for (const char* panel : {"panel_plants", "panel_garden_setup"}) t.run(panel, {{"on", true}});
  const std::string plant = t.run("place_plant", {{"species", "quercus-robur"}})["instance"];
  t.run("select", {{"ids", {plant}}});
  t.run("ribbon_tab", {{"tab", "ctx_plant"}});
  t.run("existing_tree_window", {{"species", "betula-pendula"}});
  t.run("plan_sheet_window");
  t.run("design_window", {{"styles", {"cottage"}}, {"propose", true}});
  t.run("site_from_map");
  const std::string photo =
      t.folder.write("photo.png", std::string(text_of(encode_image_png({400, 300, Bytes(400 * 300 * 4, 90)}).value())));
  t.run("import_base_drawing", {{"path", photo}});
  // Whatever is built on first showing must be finished before the count is read, or it would look
  // like work repeated in an idle frame.
  t.settle();
  const std::uint64_t before = cached_values_made.load();
  // Nothing changes between these frames, so a value made anew in one of them means that its key
  // differs from frame to frame.
  for (int i = 0; i < 5; ++i) t.frame();
  EXPECT_EQ(cached_values_made.load(), before);
  t.wait(10);
  // No value means that no further frame is asked for, so the idle window isn't redrawn on a
  // timer.
  EXPECT_EQ(t.output().repaint_after, std::nullopt);
}

}  // namespace
}  // namespace qm::ui
