/*
 * Checks the preferences from both ends: through the commands that read and set them as JSON, and
 * through the window's own widgets. Both change the same record in the UI state, and some values
 * have a copy in the session that must follow at once. The last test ties the two together, by
 * asking that each key of the JSON form is either shown in a section of the window or listed as an
 * exception.
 */
#include <map>
#include <set>

#include <gmock/gmock.h>

#include "json/json.h"
#include "ui/prefs/preferences_window.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/tests/fixtures/test_app.h"

namespace qm::ui {
namespace {

using testing::StartsWith;

// The drawing function handed to the test app in place of the whole interface, so a label can only
// be found in the preferences window.
void preferences_only(GuiApp& app, kit::Ui& ui) { draw_preferences_window(app, ui.ctx()); }

TEST(PreferenceCommands, SetAllOrNothing) {
  TestApp t(preferences_only);
  // In these two calls `backup` is valid and comes along with a bad member. Comparing the whole
  // record with the defaults afterwards shows that the valid half was not applied either.
  EXPECT_EQ(t.error("preferences_set", {{"backup", false}, {"theme", "dark"}}), "unknown preference `theme`");
  EXPECT_THAT(t.error("preferences_set", {{"backup", false}, {"drawStyle", "sideways"}}),
              StartsWith("preferences: unknown variant `sideways`"));
  EXPECT_THAT(t.error("preferences_set", 5), StartsWith("pass an object"));
  EXPECT_EQ(t.app.ui_state.prefs, Preferences{});

  const Json set =
      t.run("preferences_set",
            {{"autosaveMinutes", 500}, {"continueLines", false}, {"shortcuts", {{"line", "Hyper+L"}, {"move", ""}}}});
  // Some values are put right instead of refused: 500 minutes is brought down to the limit of 120,
  // and the shortcut with an unknown modifier is left out while the other one stays.
  EXPECT_EQ(set["autosaveMinutes"], 120);
  EXPECT_EQ(set["shortcuts"], (Json{{"move", ""}}));
  // The line tool reads the session, not the preferences, so the copy there has to change with the
  // command.
  EXPECT_FALSE(t.app.session.continue_lines);
  EXPECT_EQ(t.run("preferences"), set);
  // Setting values by command must not open the window.
  EXPECT_FALSE(shown_preferences_section(t.app));
}

TEST(PreferenceCommands, TheMapServicesFollowTheirPreference) {
  TestApp t(preferences_only);
  EXPECT_TRUE(t.app.session.online_services);
  t.run("preferences_set", {{"onlineMaps", false}});
  EXPECT_FALSE(t.app.session.online_services);
  // The refusal comes from the switch and not from the service, and it names the place in the
  // preferences where the user can turn it on again.
  EXPECT_EQ(t.error("geocode", {{"query", "Kerkstraat 3, 9000 Gent"}}),
            "invalid parameters for `geocode`: online map services are turned off (Preferences \u25b8 Files \u25b8 "
            "Online map services)");
  t.run("preferences_set", {{"onlineMaps", true}});
  EXPECT_TRUE(t.app.session.online_services);
}

TEST(PreferenceCommands, TheLanguageIsOneOfThreeOrTheSystems) {
  TestApp t(preferences_only);
  // Set to Dutch so that "system" has an outcome that differs from the default of the tests and
  // can be recognised.
  t.app.system_language = UiLanguage::Dutch;
  // The code is trimmed and put in lower case before it is looked up. That is why the refusal
  // below quotes `nl_be` although `nl_BE` was given.
  EXPECT_EQ(t.run("language", {{"language", " FR "}}), (Json{{"language", "fr"}, {"shown", "fr"}}));
  EXPECT_EQ(t.error("language", {{"language", "nl_BE"}}), "unknown language `nl_be` (en, nl, fr or system)");
  EXPECT_EQ(t.run("language", {{"language", "system"}})["shown"], "nl");
  EXPECT_EQ(t.run("language")["available"], (Json{"en", "nl", "fr"}));
  // Translation is not tied to one app, as `tr` takes only a key, so the language has to go back
  // to English for the tests that run after this one in the same process.
  t.run("language", {{"language", "en"}});
}

TEST(PreferencesWindow, EveryChangeIsLive) {
  TestApp t(preferences_only);
  // A reference into the app's state, so that each check below sees the value as it is right after
  // the widget was used, with no button to confirm it.
  const Preferences& prefs = t.app.ui_state.prefs;
  t.choose_action("preferences");
  t.fill("prefs_autosave", "15");
  t.key(kit::Key::Enter);
  EXPECT_EQ(prefs.autosave_minutes, 15);
  t.click("Autosave unsaved work every");
  // Switching the autosave off is stored as 0 minutes. Nothing remembers the 15, so switching it
  // on again gives 2.
  EXPECT_EQ(prefs.autosave_minutes, 0);
  t.click("Autosave unsaved work every");
  EXPECT_EQ(prefs.autosave_minutes, 2);

  t.click("Drawing");
  t.click("Click, drag and release");
  EXPECT_EQ(t.app.session.line_flag, DrawStyle::ClickDrag);

  t.folder.write("mine/Patio.qmo", "");
  t.click("Files");
  t.click("AI designer (Design Proposals)");
  EXPECT_FALSE(prefs.online_ai);
  t.click("Online map services (Site from Map)");
  EXPECT_FALSE(prefs.online_maps);
  for (const char* field : {"Open and save in", "Templates folder", "Knowledge Center address", "Releases page"}) {
    // The fields share one width whatever the length of their labels, so that they line up.
    EXPECT_EQ(t.widget({kit::WidgetKind::TextField, field}).rect.width(), 300) << field;
  }
  // Labels differ in length between languages, and the window must hold them all. English comes
  // last because the clicks that follow look for English labels.
  for (const char* code : {"fr", "nl", "en"}) {
    t.run("language", {{"language", code}});
    EXPECT_THAT(t.widgets_outside_window(tr("prefs.title")), testing::IsEmpty()) << code;
  }
  t.fill("Templates folder", t.folder / "mine");
  t.click("Template");
  // The choices come from the templates folder that was just entered, and a file is offered by its
  // name without the extension. An empty file will do, as only its path is stored.
  t.choose("prefs_template", "Patio");
  t.choose("prefs_units", "cm");
  EXPECT_EQ(prefs.default_template, t.folder / "mine/Patio.qmo");
  EXPECT_EQ(prefs.default_units, "cm");

  t.click("Language");
  t.click("Français");
  EXPECT_TRUE(t.has("Préférences"));
  t.click("English");
}

TEST(PreferencesWindow, ShowsEveryPreferenceThatTheUserChooses) {
  // The update checker keeps its own bookkeeping, and the licence that the Flemish parcels' credit names is set only
  // through `preferences_set`.
  const std::set<std::string> unshown{"skippedUpdate", "lastUpdateCheck", "parcelLicence"};
  const std::map<std::string, std::pair<std::string, std::string>> shown{
      {"autosaveMinutes", {"general", "prefs.autosave"}},
      {"backup", {"general", "prefs.backup"}},
      {"checkProblems", {"general", "prefs.check_problems"}},
      {"showWelcome", {"general", "prefs.show_welcome"}},
      {"toolbarStyle", {"general", "ribbon.toolbar_style"}},
      {"drawStyle", {"drawing", "prefs.draw_style"}},
      {"continueLines", {"drawing", "prefs.continue_lines"}},
      {"twoFingerDrag", {"navigation", "prefs.two_finger_drag"}},
      {"language", {"language", "prefs.language_note"}},
      {"defaultUnits", {"template", "prefs.default_units"}},
      {"defaultTemplate", {"template", "prefs.default_template"}},
      {"useGpu", {"graphics", "prefs.use_gpu"}},
      {"antialiasing", {"graphics", "prefs.antialiasing"}},
      {"maxTextureSize", {"graphics", "prefs.max_texture"}},
      {"modelsFolder", {"files", "prefs.models_folder"}},
      {"templatesFolder", {"files", "prefs.templates_folder"}},
      {"helpUrl", {"files", "prefs.help_url"}},
      {"updateUrl", {"files", "prefs.update_url"}},
      {"checkUpdates", {"files", "prefs.check_updates"}},
      {"onlineMaps", {"files", "prefs.online_maps"}},
      {"onlineAi", {"files", "prefs.online_ai"}},
      {"shortcuts", {"shortcuts", "shortcuts.search"}},
  };
  TestApp t(preferences_only);
  const Json keys = preferences_to_json(Preferences{});
  // The keys come from the defaults written as JSON, so a preference added to the record fails
  // here until it has a place in one of the two lists above.
  for (const auto& [key, value] : keys.items()) {
    if (unshown.contains(key)) continue;
    ASSERT_TRUE(shown.contains(key)) << key << " is not shown";
    const auto& [section, label] = shown.at(key);
    // Each section is opened by command, and its label is looked up by its translation key, so
    // rewording a text does not break the test.
    t.run("preferences", {{"open", true}, {"section", section}});
    EXPECT_TRUE(t.has(std::string(tr(label)))) << key;
  }
}

}  // namespace
}  // namespace qm::ui
