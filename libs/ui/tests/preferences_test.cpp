#include <gmock/gmock.h>

#include "json/json.h"
#include "ui/prefs/preferences_window.h"
#include "ui/tests/fixtures/test_app.h"

namespace qm::ui {
namespace {

using testing::StartsWith;

void preferences_only(GuiApp& app, kit::Ui& ui) { draw_preferences_window(app, ui.ctx()); }

TEST(PreferenceCommands, SetAllOrNothing) {
  TestApp t(preferences_only);
  EXPECT_EQ(t.error("preferences_set", {{"backup", false}, {"theme", "dark"}}), "unknown preference `theme`");
  EXPECT_THAT(t.error("preferences_set", {{"backup", false}, {"drawStyle", "sideways"}}),
              StartsWith("preferences: unknown variant `sideways`"));
  EXPECT_THAT(t.error("preferences_set", 5), StartsWith("pass an object"));
  EXPECT_EQ(t.app.ui_state.prefs, Preferences{});

  const Json set =
      t.run("preferences_set",
            {{"autosaveMinutes", 500}, {"continueLines", false}, {"shortcuts", {{"line", "Hyper+L"}, {"move", ""}}}});
  EXPECT_EQ(set["autosaveMinutes"], 120);
  EXPECT_EQ(set["shortcuts"], (Json{{"move", ""}}));
  EXPECT_FALSE(t.app.session.continue_lines);
  EXPECT_EQ(t.run("preferences"), set);
  EXPECT_FALSE(shown_preferences_section(t.app));
}

TEST(PreferenceCommands, TheLanguageIsOneOfThreeOrTheSystems) {
  TestApp t(preferences_only);
  t.app.system_language = UiLanguage::Dutch;
  EXPECT_EQ(t.run("language", {{"language", " FR "}}), (Json{{"language", "fr"}, {"shown", "fr"}}));
  EXPECT_EQ(t.error("language", {{"language", "nl_BE"}}), "unknown language `nl_be` (en, nl, fr or system)");
  EXPECT_EQ(t.run("language", {{"language", "system"}})["shown"], "nl");
  EXPECT_EQ(t.run("language")["available"], (Json{"en", "nl", "fr"}));
  t.run("language", {{"language", "en"}});
}

TEST(PreferencesWindow, EveryChangeIsLive) {
  TestApp t(preferences_only);
  const Preferences& prefs = t.app.ui_state.prefs;
  t.choose_action("preferences");
  t.fill("prefs_autosave", "15");
  t.key(kit::Key::Enter);
  EXPECT_EQ(prefs.autosave_minutes, 15);
  t.click("Autosave unsaved work every");
  EXPECT_EQ(prefs.autosave_minutes, 0);
  t.click("Autosave unsaved work every");
  EXPECT_EQ(prefs.autosave_minutes, 2);

  t.click("Drawing");
  t.click("Click, drag and release");
  EXPECT_EQ(t.app.session.line_flag, DrawStyle::ClickDrag);

  t.folder.write("mine/Patio.qmo", "");
  t.click("Files");
  t.fill("Templates folder", t.folder / "mine");
  t.click("Template");
  t.choose("prefs_template", "Patio");
  t.choose("prefs_units", "cm");
  EXPECT_EQ(prefs.default_template, t.folder / "mine/Patio.qmo");
  EXPECT_EQ(prefs.default_units, "cm");

  t.click("Language");
  t.click("Français");
  EXPECT_TRUE(t.has("Préférences"));
  t.click("English");
}

}  // namespace
}  // namespace qm::ui
