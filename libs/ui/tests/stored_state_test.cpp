/*
 * Checks that saved window state and preferences survive storage and damaged input. UiState goes
 * out through stored_text and back through read_stored_text, which forgives: a bad entry costs
 * that entry alone, and text unusable as a whole gives a default state. preferences_from_json is
 * the strict reader and answers a wrong type with an error; sanitize_preferences runs after it to
 * bring readable but excessive values within limits. Expected objects name just the fields that
 * differ from the defaults, so a changed default in those records can move these results.
 */
#include <gmock/gmock.h>

#include "json/json.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {
namespace {

TEST(StoredState, ComesBackAsItWasStored) {
  UiState state{.theme = ThemePref::System, .show_axes = false, .recent = {"/a.qmo"}, .active_tray = "Mine"};
  // The empty shortcut for "line" is a value of its own and must come back as an empty string, not
  // vanish from the map.
  state.prefs = {.language = "fr", .draw_style = DrawStyle::ClickDrag, .shortcuts = {{"line", ""}}};
  state.trays = {{"Mine", {"tags", "fog"}}};
  state.ribbon = {.collapsed = true, .quick_access = {"orbit"}};
  EXPECT_EQ(read_stored_text(stored_text(state)), state);
  // Nothing above sets the in-window menu, and the text must then leave its key out altogether.
  EXPECT_THAT(stored_text(state), testing::Not(testing::HasSubstr("inWindowMenu")));
}

TEST(StoredState, LosesOnlyWhatIsDamaged) {
  // Fields absent here are expected at their defaults: theme and showAxes because "Dark" and 0 are
  // not accepted values, autosaveMinutes because of the -1.
  UiState expected{.show_tray = false, .recent = {"/a.qmo", "/b.qmo"}};
  expected.prefs = {.backup = false, .two_finger_drag = TwoFingerDrag::Pan, .shortcuts = {{"move", "K"}}};
  expected.trays = {{"Mine", {"tags"}}};
  // Five stored buttons become three: "save" is dropped, the two neighbouring "move" entries
  // become one, and the later "move" after "paint" stays. A repeat is therefore lost only beside
  // its twin.
  expected.ribbon.quick_access = {"move", "paint", "move"};
  // Lists and maps lose single members: 7 goes from recent, false from panels, "line" from
  // shortcuts, while their neighbours stay. An object with one key and null, {"pan": null}, still
  // reads as the choice Pan, but {"x": 1} falls back to the default toolbar style.
  EXPECT_EQ(read_stored_text(R"({
    "theme": "Dark", "showTray": false, "showAxes": 0, "inWindowMenu": false, "unknown": [{}],
    "recent": ["/a.qmo", 7, "/b.qmo"],
    "prefs": {"autosaveMinutes": -1, "backup": false, "twoFingerDrag": {"pan": null}, "toolbarStyle": {"x": 1},
              "shortcuts": {"line": 3, "move": "K"}},
    "trays": [null, {"name": "Mine", "panels": ["tags", false]}],
    "ribbon": {"tab": [], "quickAccess": ["save", "move", "move", "paint", "move"]}})"),
            expected);
  // Empty text, a top-level array and trailing characters after the object all give the default
  // state, and so does a prefs member that is no object.
  for (const auto* text : {"", "[]", "{} x", R"({"prefs": 3})"}) EXPECT_EQ(read_stored_text(text), UiState{}) << text;
}

TEST(Preferences, AreReadStrictlyAndThenBroughtWithinTheirLimits) {
  // The same -1 that stored state shrugs off is an error here, and the message is compared word
  // for word.
  EXPECT_EQ(preferences_from_json({{"autosaveMinutes", -1}}).error(), "invalid value: integer `-1`, expected u32");

  // Every value here has the right type, so the strict reading succeeds; the faults are of range,
  // length or an unknown unit.
  Preferences prefs = preferences_from_json({{"autosaveMinutes", 500},
                                             {"maxTextureSize", 100},
                                             {"defaultUnits", "cubits"},
                                             {"language", std::string(17, 'x')},
                                             {"modelsFolder", std::string(2049, 'x')}})
                          .value();
  sanitize_preferences(prefs);
  // Numbers move to the nearest limit, 500 to 120 and 100 to 512, whereas the unknown unit and the
  // two overlong strings return to their defaults.
  EXPECT_EQ(prefs, (Preferences{.autosave_minutes = 120, .max_texture_size = 512}));
}

TEST(Preferences, AreReadByPositionFromAnArray) {
  // The elements carry no names, so their order is the format: inserting or reordering a
  // preference would shift the meaning of every later element.
  const Json by_position = Json::parse(R"(["nl", 5, false, true, true, "classic", "click_drag", false, "cm", "", false,
      1024, false, "", "", "", "", false, false, false, "pan", "1.2", 7, {"line": "K"}])");
  EXPECT_EQ(preferences_from_json(by_position).value(), (Preferences{.language = "nl",
                                                                     .autosave_minutes = 5,
                                                                     .backup = false,
                                                                     .toolbar_style = ToolbarStyle::Classic,
                                                                     .draw_style = DrawStyle::ClickDrag,
                                                                     .continue_lines = false,
                                                                     .default_units = "cm",
                                                                     .antialiasing = false,
                                                                     .max_texture_size = 1024,
                                                                     .use_gpu = false,
                                                                     .update_url = "",
                                                                     .check_updates = false,
                                                                     .online_maps = false,
                                                                     .online_ai = false,
                                                                     .two_finger_drag = TwoFingerDrag::Pan,
                                                                     .skipped_update = "1.2",
                                                                     .last_update_check = 7,
                                                                     .shortcuts = {{"line", "K"}}}));
  // An array may stop early; the preferences past its end keep their defaults.
  EXPECT_EQ(preferences_from_json(Json::array({"fr"})).value(), Preferences{.language = "fr"});
}

}  // namespace
}  // namespace qm::ui
