#include <set>

#include <gmock/gmock.h>

#include "ui/app/ui_commands.h"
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

TEST(WindowLanguages, EveryWindowShowsItsLabelsInFrenchAndDutch) {
  // The first is the window alone, whose tray holds panels that keep their English labels in every language. The
  // Extension Manager and the Script Console are left out: their texts are English in every language.
  const std::vector<std::string> windows{"",
                                         "render_window",
                                         "site_from_map",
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
    // As the menu opens it.
    if (const UiAction* action = find_ui_action(window); action && action->chosen) {
      t.choose_action(window);
    } else if (!window.empty()) {
      t.run(window);
    }
    const std::set<std::string> english = labels_shown(t);
    for (const char* language : {"fr", "nl"}) {
      t.run("language", {{"language", language}});
      std::vector<std::string> untranslated;
      std::ranges::set_intersection(english, labels_shown(t), std::back_inserter(untranslated));
      std::erase_if(untranslated, [&](const std::string& label) {
        // "Version" is French too.
        return kSameInEveryLanguage.contains(label) || label.starts_with("Version ") ||
               behind[language].contains(label);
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
