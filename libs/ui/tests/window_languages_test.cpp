#include <set>

#include <gmock/gmock.h>

#include "ui/app/ui_commands.h"
#include "ui/panels/extensions/extension_windows.h"
#include "ui/tests/fixtures/test_app.h"

// The windows speak the language chosen in the preferences, down to their last label.
namespace qm::ui {
namespace {

/// The labels of the last frame that are words: no numbers, lengths or widget ids, which are one word in lower case.
std::set<std::string> labels_shown(TestApp& t) {
  std::set<std::string> labels;
  for (const kit::WidgetRecord& record : t.context().widgets()) {
    const std::string& label = record.label;
    const auto has = [&](auto test) {
      return std::ranges::any_of(label, [&](unsigned char c) { return test(c) != 0; });
    };
    if (label.contains(' ') ? has(isalpha) : has(isupper)) labels.insert(label);
  }
  return labels;
}

/// What French or Dutch write as English does, and the program's own names.
const std::set<std::string> kSameInEveryLanguage{"Quillmere", "Agents (MCP)", "A3",        "A4",      "Budget",
                                                 "Compost",   "Cottage",      "Modern",    "Privacy", "Water",
                                                 "Start",     "Live",         "Navigation"};

/// In the Extension Manager: the labels of the details grid, which are English in every language, what the extension
/// says of itself, the host's log and the status line written when it was installed, before the language changed.
const std::set<std::string> kFixedEnglish{"Id",
                                          "Version",
                                          "Author",
                                          "Licence",
                                          "Needs Quillmere",
                                          "Permissions",
                                          "Commands",
                                          "none (read the model, draw overlays)",
                                          "Hedges",
                                          "Hedges  1.0.0",
                                          "Ann",
                                          "MIT",
                                          "[hedges] installed Hedges 1.0.0",
                                          "[hedges] loaded",
                                          "Installed Hedges 1.0.0"};

/// An installed extension, selected so that the manager shows its details.
void install_an_extension(TestApp& t) {
  attach_extensions_at_start(t.app, t.folder / "extensions");
  t.folder.write("hedges/extension.toml",
                 "id = \"hedges\"\nname = \"Hedges\"\nversion = \"1.0.0\"\nauthor = \"Ann\"\n"
                 "license = \"MIT\"\nmin_app_version = \"0.1.0\"\nentry = \"main.rhai\"\n");
  t.folder.write("hedges/main.rhai", "1");
  install_extension_from_ui(t.app, t.folder / "hedges");
}

TEST(WindowLanguages, EveryWindowShowsItsLabelsInFrenchAndDutch) {
  // The first is the window alone, whose tray holds panels that keep their English labels in every language.
  const std::vector<std::string> windows{"",
                                         "render_window",
                                         "site_from_map",
                                         "extension_manager",
                                         "script_console",
                                         "design_window",
                                         "panel_garden_setup",
                                         "existing_tree_window",
                                         "plan_sheet_window",
                                         "import_base_drawing",
                                         "new_garden",
                                         "preferences",
                                         "model_info",
                                         "about",
                                         "welcome",
                                         "knowledge_center",
                                         "new_tray",
                                         "manage_trays"};
  std::map<std::string, std::set<std::string>> behind;
  for (const std::string& window : windows) {
    TestApp t({1600, 1000});
    t.run("rectangle", {{"corner", {0, 0, 0}}, {"size", {100, 80}}});
    if (window == "extension_manager") install_an_extension(t);
    // As the menu opens it.
    if (const UiAction* action = find_ui_action(window); action && action->chosen) {
      t.choose_action(window);
    } else if (!window.empty()) {
      t.run(window);
    }
    const std::set<std::string> english = labels_shown(t);
    if (window == "extension_manager") {
      EXPECT_TRUE(english.contains("Needs Quillmere"));
    }
    for (const char* language : {"fr", "nl"}) {
      t.run("language", {{"language", language}});
      std::vector<std::string> untranslated;
      std::ranges::set_intersection(english, labels_shown(t), std::back_inserter(untranslated));
      std::erase_if(untranslated, [&](const std::string& label) {
        // "Version" is French too.
        return kSameInEveryLanguage.contains(label) || label.starts_with("Version ") ||
               (window == "extension_manager" && kFixedEnglish.contains(label)) || behind[language].contains(label);
      });
      if (window.empty()) {
        behind[language].insert(untranslated.begin(), untranslated.end());
      } else {
        EXPECT_THAT(untranslated, testing::IsEmpty()) << window << " in " << language;
      }
    }
    t.run("language", {{"language", "en"}});
  }
}

}  // namespace
}  // namespace qm::ui
