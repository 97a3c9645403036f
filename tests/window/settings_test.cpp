/*
 * Changes settings in one run of the program and reads them back in the next, on the same desktop
 * and so from the same home folder. Each run that must leave settings behind quits first, and its
 * window goes out of scope before the next one opens.
 */
#include <gmock/gmock.h>

#include "base/text.h"
#include "fixtures/running_window.h"

namespace qm {
namespace {

TEST(Settings, SurviveARestartAndLoseOnlyWhatIsDamaged) {
  VirtualDesktop desktop;
  Json stored;
  {
    RunningWindow window(desktop, {"--sample"});
    window.run("preferences_set", {{"language", "fr"}, {"autosaveMinutes", 7}, {"backup", false}});
    window.run("shortcut_set", {{"command", "polygon"}, {"shortcut", "Ctrl+K"}});
    window.run("new_tray", {{"name", "Aide"}, {"panels", {"instructor"}}});
    // Taken after the last change, this is what the later runs are compared with as a whole.
    stored = window.inspect("/ui");
    EXPECT_EQ(stored["trays"].size(), 1u);
    EXPECT_EQ(window.quit(), 0);
  }
  {
    RunningWindow window(desktop, {"--sample"});
    EXPECT_EQ(window.inspect("/ui"), stored);
    EXPECT_EQ(window.inspect("/language"), "fr");
    // Pressing the keys shows that the restored shortcut works, beyond being listed.
    window.press_keys({"ctrl+k"});
    window.await("/tool", "polygon");
    window.run("preferences", {{"open", true}, {"section", "graphics"}});
    EXPECT_EQ(window.inspect("/windows/preferences"), "graphics");
    window.screenshot("settings-restored");
    EXPECT_EQ(window.quit(), 0);
  }

  const std::string text = desktop.home.read(VirtualDesktop::kSettingsFile);
  // The number 7 becomes a string, which is valid JSON of the wrong type. The search depends on
  // the file having no space after the colon.
  desktop.home.write(VirtualDesktop::kSettingsFile,
                     replace_all(text, R"("autosaveMinutes":7)", R"("autosaveMinutes":"seven")"));
  RunningWindow window(desktop, {"--sample"});
  // The damaged value falls back to 2; everything else must still match.
  stored["prefs"]["autosaveMinutes"] = 2;
  EXPECT_EQ(window.inspect("/ui"), stored);
  EXPECT_THAT(window.process.errors(), testing::HasSubstr("/prefs/autosaveMinutes is damaged"));
}

TEST(Settings, TheFirstModelIsANewOneLikeAnyOther) {
  VirtualDesktop desktop;
  {
    RunningWindow window(desktop, {});
    window.run("rectangle", {{"corner", {0, 0, 0}}, {"size", {10, 10}}});
    const Json saved = window.run("save_as_template", {{"name", "Plot"}});
    window.run("preferences_set", {{"defaultTemplate", saved["path"]}, {"defaultUnits", "ft"}});
    EXPECT_EQ(window.quit(), 0);
  }
  RunningWindow window(desktop, {});
  const Json info = window.run("model_info");
  // The one face is the template's rectangle.
  EXPECT_EQ(info["counts"]["faces"], 1);
  EXPECT_EQ(info["units"]["length"], "Foot");
}

}  // namespace
}  // namespace qm
