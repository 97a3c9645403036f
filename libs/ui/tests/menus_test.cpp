/*
 * Checks the menus from three sides: the JSON of `menu.list`, the nodes that the bar itself draws,
 * and clicks on a drawn bar. The helpers at the top walk the tree by label and flatten it into
 * text or lists, so that a test can compare a whole menu at once. The Dispatch tests run commands
 * by id and read the refusal or note from the status line. The ContextMenu tests change the
 * selection step by step, so the commands before a check decide what it sees.
 */
#include <map>

#include <gmock/gmock.h>

#include "base/text.h"
#include "engine/registry.h"
#include "engine/tool_input.h"
#include "ui/app/bindings.h"
#include "ui/app/ui_commands.h"
#include "ui/menus/context_menu.h"
#include "ui/menus/dispatch.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/menu_tree.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/tests/fixtures/test_app.h"

namespace qm::ui {
namespace {

using testing::HasSubstr;

constexpr kit::WidgetKind kItem = kit::WidgetKind::MenuItem;

// Starts from a made-up root whose children are the whole bar, so an empty path returns the bar
// itself. Labels must match exactly, and one that is missing throws with its name. The list is
// fetched anew on each call and so shows the current state.
Json node_at(TestApp& t, std::initializer_list<std::string_view> path) {
  Json node{{"children", t.call("menu.list")}};
  for (const std::string_view label : path) {
    // A copy, so that `found` does not point into the node that is overwritten below.
    const Json children = node["children"];
    const auto found = std::ranges::find_if(children, [&](const Json& child) { return child["label"] == label; });
    if (found == children.end()) throw std::runtime_error("no " + std::string(label));
    node = *found;
  }
  return node;
}

std::string labels_in(TestApp& t, std::initializer_list<std::string_view> path) {
  std::vector<std::string> labels;
  const Json menu = node_at(t, path);
  for (const Json& child : menu["children"]) labels.push_back(child["label"]);
  return join(labels, ", ");
}

// Walks depth first and keeps duplicates, since the caller counts how often an id occurs.
void collect_commands(const Json& nodes, std::vector<std::string>& commands) {
  for (const Json& node : nodes) {
    if (node.contains("command")) commands.push_back(node["command"]);
    if (node.contains("children")) collect_commands(node["children"], commands);
  }
}

// The last point repeats the first: the closed loop becomes a face, which the checks on
// `reverse_faces` and Area need.
void draw_square(TestApp& t) {
  t.run("line", {{"points", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}}});
}

/// The entries of the menu at `path` as the bar shows them, with "|" where a rule stands between two.
std::string shown_in(TestApp& t, std::initializer_list<std::string_view> path) {
  // Works on the bar's own nodes and asks `menu_children` at each level with the app at hand,
  // because lists such as the recent files depend on its state.
  std::vector<MenuNode> entries(menu_tree().begin(), menu_tree().end());
  for (const std::string_view label : path) {
    const auto menu = std::ranges::find(entries, label, &MenuNode::label);
    if (menu == entries.end()) throw std::runtime_error("no " + std::string(label));
    entries = menu_children(t.app, *menu);
  }
  std::string shown;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // A rule stands where the section differs from that of the entry before: Open… and Save are in
    // different sections, which gives `Open… | Save`. None leads the list.
    if (i > 0) shown += entries[i].section == entries[i - 1].section ? ", " : " | ";
    shown += menu_item_label(entries[i]);
  }
  return shown;
}

/// The full paths of the menus and entries in `nodes`, and inside them, as menu_order.txt names them.
void collect_paths(const Json& nodes, const std::string& above, const std::map<std::string, Json>& place_of,
                   std::vector<std::string>& paths) {
  // A menu adds its own path, built from the labels on the way down, before those of its content.
  // An entry takes the place that its command is registered under, so a command missing from
  // `place_of` adds nothing.
  for (const Json& node : nodes) {
    if (node.contains("children")) {
      const std::string path =
          above.empty() ? node["label"].get<std::string>() : above + " > " + node["label"].get<std::string>();
      paths.push_back(path);
      collect_paths(node["children"], path, place_of, paths);
    } else if (const auto place = place_of.find(node["command"]); place != place_of.end()) {
      paths.push_back(join(place->second.get<std::vector<std::string>>(), " > "));
    }  // Else a recent file or a template, listed when the menu opens.
  }
}

TEST(Menus, FollowTheMenuOrderThatPlacesEveryEntry) {
  TestApp t(menu_bar);
  std::map<std::string, Json> place_of;
  for (const Json& row : t.call("engine.commands")) place_of[row["id"]] = row["menu"];
  std::vector<std::string> paths;
  collect_paths(t.call("menu.list"), "", place_of, paths);
  // The comparison runs both ways: first paths that the order map lacks, then lines of the map
  // that match no path.
  std::vector<std::string> unlisted;
  std::ranges::copy_if(paths, std::back_inserter(unlisted),
                       [](const std::string& path) { return !menu_order_map().contains(path); });
  EXPECT_THAT(unlisted, testing::IsEmpty()) << "each would trail its menu";
  for (const auto& [path, place] : menu_order_map()) EXPECT_THAT(paths, testing::Contains(path)) << "a stale line";

  EXPECT_EQ(labels_in(t, {}), "File, Edit, View, Camera, Draw, Tools, Window, Extensions, Help");
  EXPECT_EQ(shown_in(t, {"File"}),
            "New, New Garden…, New from Template, Open… | Save, Save As…, Save a Copy As…, Save As Template…, Revert | "
            "Geo-location | Import…, Site from Map…, Import Base Drawing…, Export | Recent Files | Exit");
  EXPECT_EQ(shown_in(t, {"File", "Export"}),
            "3D Model…, 2D Graphic…, Section Slice…, Animation… | Garden Quantities, Plan Sheet…, Plant Schedule…");
  EXPECT_EQ(shown_in(t, {"View", "Toolbars"}), "Getting Started, Sandbox | Ribbon, Collapse Ribbon");
  EXPECT_THAT(shown_in(t, {"View"}), testing::StartsWith("Toolbars, Scene Tabs, Status Bar, Theme | Hidden Geometry"))
      << "a rule inside a submenu parts nothing around it";
  EXPECT_EQ(
      shown_in(t, {"Draw", "Garden"}),
      "Zone, Path, Paving, Patio, Decking, Lawn, Planting Bed | Steps, Ramp, Retaining Wall | Pond, Pool | Plant, "
      "Hedge, Tree to Keep…");
  EXPECT_EQ(shown_in(t, {"Help"}),
            "Welcome to Quillmere, Knowledge Center, Contact Us, Check for Update | About Quillmere");
  EXPECT_EQ(labels_in(t, {"Draw", "Arcs"}), "Arc, 2 Point Arc, 3 Point Arc, Pie");
}

TEST(Menus, HoldEveryCommandThatHasAPlaceOnce) {
  TestApp t(menu_bar);
  std::vector<std::string> shown;
  collect_commands(t.call("menu.list"), shown);
  for (const Json& row : t.call("engine.commands")) {
    const std::string id = row["id"];
    const auto same_place = [&](const UiCommand& command) { return Json(command.menu) == row["menu"]; };
    // Engine commands that need not show under their own id: those whose place a window command
    // takes, and the two whose place opens as a list of files.
    const bool replaced = !row.contains("ui") && (std::ranges::any_of(ui_commands(), same_place) ||
                                                  id == "recent_files" || id == "new_from_template");
    if (!row["menu"].empty() && !replaced) {
      EXPECT_EQ(std::ranges::count(shown, id), 1) << id;
    }
  }
}

TEST(Menus, TheWindowsCommandsThatTakeParametersSayWhichInTheCommandList) {
  TestApp t;
  std::map<std::string, std::string> docs;
  for (const Json& row : t.call("engine.commands")) {
    // A window command without `params` is stored with empty text, so `at` below throws just for
    // an id that is no window command.
    if (row.contains("ui")) docs[row["id"]] = row.value("params", "");
  }
  // The quotes are part of the text looked for, so a parameter has to appear as a quoted key; the
  // same word in running prose does not count.
  const std::pair<std::string_view, std::vector<std::string_view>> taken[] = {
      {"render_window", {"\"open\""}},
      {"render_start", {"\"quality\"", "\"denoise\"", "\"live\"", "\"gpu\"", "\"width\"", "\"height\""}},
      {"render_stop", {"{}"}},
      {"render_status", {"\"running\"", "\"done\""}},
      {"render_save", {"\"path\""}},
      {"preferences", {"\"open\"", "\"section\""}},
      {"preferences_set", {"autosaveMinutes"}},
      {"language", {"\"language\"", "\"nl\"", "\"system\""}},
      {"shortcut_set", {"\"command\"", "\"shortcut\"", "\"replace\""}},
      {"shortcut_reset", {"\"command\""}},
      {"shortcuts_export", {"\"path\""}},
      {"shortcuts_import", {"\"path\"", "\"shortcuts\""}},
      {"toggle_axes", {"\"on\""}},
      {"panel_tags", {"\"on\"", "tray"}},
      {"extension_manager", {"\"on\""}},
      {"toolbar_style", {"\"style\"", "\"classic\""}},
      {"toggle_ribbon", {"\"on\"", "\"collapsed\""}},
      {"ribbon_tab", {"\"tab\"", "\"overlay\""}},
      {"ribbon_quick_access", {"\"add\"", "\"remove\""}},
      {"ribbon_keytips", {"\"on\""}},
      {"toggle_path_traced_preview", {"\"on\"", "\"samples\"", "\"bounces\"", "\"device\"", "\"denoise\""}},
      {"new_tray", {"\"name\"", "\"panels\""}},
      {"tray_show", {"\"name\""}},
      {"tray_update", {"\"name\"", "\"rename\"", "\"panels\""}},
      {"tray_delete", {"\"name\""}},
      {"manage_trays", {"{}", "\"trays\""}},
      {"site_from_map", {"\"query\"", "\"search\"", "\"choose\"", "\"parcels\"", "\"capture\""}},
      {"import_base_drawing", {"\"path\"", "\"points\"", "\"distance\"", "\"place\""}},
      {"existing_tree_window", {"\"species\"", "\"height\"", "\"age\"", "\"crown\"", "\"place\""}},
      {"plan_sheet_window", {"\"paper\"", "\"scale\"", "\"title\"", "\"author\"", "\"path\""}},
      {"design_window", {"\"styles\"", "\"propose\"", "\"ask_ai\""}},
      {"text_lab", {"\"open\"", "\"transfer\""}},
      {"welcome", {"\"open\""}},
      {"knowledge_center", {"\"page\""}},
      {"about", {"{}"}},
      {"contact_us", {"{}", "\"url\""}},
      {"check_for_update", {"\"status\""}},
      // A command that the engine has too says what the window's own reading of it takes.
      {"new_garden", {"\"force\""}},
      {"open", {"\"path\"", "\"force\""}},
      {"exit", {"\"force\""}},
      {"export_model", {"\"path\"", "\"unit\"", "\"ascii\""}},
      {"export_animation", {"\"fps\"", "\"loop\"", "\"max_frames\""}},
      {"plant_schedule", {"\"path\""}},
      {"place_plant", {"engine's place_plant"}},
  };
  for (const auto& [id, words] : taken) {
    for (const std::string_view word : words) EXPECT_THAT(docs.at(std::string(id)), HasSubstr(word)) << id;
  }
  EXPECT_EQ(docs.at("theme_dark"), "") << "a command that takes nothing says nothing";
}

TEST(Menus, EntriesShowTheLiveState) {
  TestApp t(menu_bar);
  // The whole node is compared, so a field too many or too few shows up as well. A null `checked`
  // means that the entry is no toggle, which differs from false.
  EXPECT_EQ(node_at(t, {"File", "Revert"}), (Json{{"label", "Revert"},
                                                  {"text", "Revert"},
                                                  {"command", "revert"},
                                                  {"shortcut", nullptr},
                                                  {"enabled", false},
                                                  {"reason", "the model has not been saved yet"},
                                                  {"checked", nullptr}}));
  // The key is changed in the preferences directly; the next listing must show it, in display
  // form: `alt+f2` becomes `Alt+F2`.
  t.app.ui_state.prefs.shortcuts["save"] = "alt+f2";
  EXPECT_EQ(node_at(t, {"File", "Save"})["shortcut"], "Alt+F2");
  for (const char* label : {"Shadows", "Guides", "Axes"}) {
    // Read before the entry is invoked, so the test holds whichever way the toggle starts.
    const bool before = node_at(t, {"View", label})["checked"];
    t.call("menu.invoke", {{"path", {"View", label}}});
    EXPECT_EQ(node_at(t, {"View", label})["checked"], !before) << label;
  }
  // The three projections exclude one another: after each choice all three are read, nine checks
  // in total, and just the chosen one may be ticked.
  for (const char* projection : {"Parallel Projection", "Perspective", "Two-Point Perspective"}) {
    t.call("menu.invoke", {{"path", {"Camera", projection}}});
    for (const char* other : {"Parallel Projection", "Perspective", "Two-Point Perspective"}) {
      EXPECT_EQ(node_at(t, {"Camera", other})["checked"], std::string_view(other) == projection) << projection;
    }
  }
}

TEST(Menus, ListRecentFilesAndTemplates) {
  TestApp t(menu_bar);
  // An empty list still holds a placeholder entry, so the submenu has something to open and to
  // explain itself with.
  EXPECT_EQ(node_at(t, {"File", "Recent Files", "(none)"})["reason"], "no recent files yet");
  EXPECT_EQ(node_at(t, {"File", "New from Template", "(no templates)"})["enabled"], false);

  // The latest file comes first, so `back.qmo`, saved last, gets number 1.
  t.run("save_as", {{"path", t.folder / "front.qmo"}});
  t.run("save_as", {{"path", t.folder / "back.qmo"}});
  // Templates are listed by file name without the extension; the file needs no content for that.
  t.folder.write("templates/Courtyard.qmo", "");
  EXPECT_EQ(labels_in(t, {"File", "Recent Files"}), "1 back.qmo, 2 front.qmo");
  EXPECT_EQ(labels_in(t, {"File", "New from Template"}), "Courtyard");

  // The square leaves the document with unsaved work, so the entry opens a question instead of the
  // file and the document's name stays.
  draw_square(t);
  EXPECT_FALSE(t.call("menu.invoke", {{"path", "File > Recent Files > 2 front.qmo"}})["modal"].is_null());
  EXPECT_EQ(t.app.session.document_name, "back.qmo") << "unsaved work is asked about first";
}

TEST(Menus, PathsAreForgivingAndSayWhereTheyFail) {
  TestApp t(menu_bar);
  // Accepted variants: other letter case, spaces around a label, a doubled `>`, three dots or
  // nothing for `…`, and a number among the labels of an array, which is passed over.
  for (const Json& path : {Json("file > open…"), Json(" File>>Open... "), Json{"FILE", 5, "Open"}}) {
    EXPECT_EQ(t.call("menu.invoke", {{"path", path}})["command"], "open") << path;
  }
  // A bare command id works in place of a path; the answer also names the tool that is active
  // afterwards.
  EXPECT_EQ(t.call("menu.invoke", {{"path", "push_pull"}}),
            (Json{{"command", "push_pull"}, {"error", nullptr}, {"modal", nullptr}, {"tool", "pushpull"}}));
  EXPECT_EQ(t.call("menu.invoke", {{"path", "revert"}})["error"], "Revert: the model has not been saved yet");
  EXPECT_EQ(t.call("menu.invoke", {{"path", "select"}})["error"], nullptr) << "an earlier error is not this one's";

  // The failures have different texts: a value that is neither text nor a list counts as missing,
  // a lone menu name is told apart from an item, and a path that stops at a submenu or runs past
  // an entry is quoted in full. A long name is cut to 40 of its 50 characters.
  const std::pair<Json, std::string> failures[]{
      {5, R"(missing `path` ("File > Save" or ["File", "Save"]))"},
      {"", "empty menu path"},
      {std::string(50, 'x'), "no menu `" + std::string(40, 'x') + "`"},
      {"file", "`file` is a menu, not an item"},
      {"File > Export", "no menu item `File > Export`"},
      {"File > Save > More", "no menu item `File > Save > More`"},
      {"File > Revert", "`File > Revert` is disabled: the model has not been saved yet"},
  };
  for (const auto& [path, error] : failures) EXPECT_EQ(t.call_error("menu.invoke", {{"path", path}}), error);
}

TEST(Menus, AClickRunsTheEntryAndClosesTheMenu) {
  TestApp t(menu_bar);
  t.app.vcb_text = "12";
  t.click({kItem, "Draw"});
  t.click({kItem, "Shapes"});
  t.click({kItem, "Rectangle"});
  EXPECT_EQ(active_tool_id(t.app.session), "rectangle");
  EXPECT_EQ(t.app.vcb_text, "");
  EXPECT_FALSE(t.has({kItem, "Shapes"}));

  t.click({kItem, "Edit"});
  t.hover({kItem, "Copy"});
  // The pointer has to rest on the disabled entry for a while before its reason appears as text.
  t.wait(1);
  t.keep_picture("edit-menu");
  EXPECT_GT(t.widget({kItem, "Undo"}).rect.min.y, 28) << "a long menu leaves the bar in view";
  EXPECT_FALSE(t.widget({kItem, "Copy"}).enabled);
  EXPECT_TRUE(t.has("nothing selected"));
}

TEST(Dispatch, SaysWhyNothingRan) {
  TestApp t(menu_bar);
  // A refusal names the command by its label and then gives the reason, such as `Copy: nothing
  // selected`. An unknown id has no label, so it is quoted, cut at 40 characters.
  const std::pair<std::string, std::string> cases[]{
      {"open_recent:", ""},
      {std::string(60, 'x'), "unknown command `" + std::string(40, 'x') + "`"},
      {"copy", "Copy: nothing selected"},
      {"tag_set", "Tag: select something, then pick its tag in Entity Info"},
      {"toggle_toolbar", "Getting Started: the ribbon is on (Preferences ▸ General ▸ Toolbar style)"},
  };
  for (const auto& [id, status] : cases) {
    run_menu_command(t.app, id);
    EXPECT_EQ(t.status(), status);
  }
}

TEST(Dispatch, TellsWhatACommandNotesOfItsResult) {
  TestApp t(menu_bar);
  // The sandbox gives Sun Hours a surface to work on. Without a geo-location the command still
  // runs and notes which sun it assumed.
  t.run("sandbox_from_scratch", {{"origin", {0, 0, 0}}, {"size", {"4m", "4m"}}, {"spacing", "1m"}});
  run_menu_command(t.app, "sun_hours");
  EXPECT_EQ(t.status(),
            "Sun Hours: the model has no geo-location: the sun of 51° N, 4° E is used (File ▸ Geo-location)");

  t.run("add_location", {{"latitude", 43.5}, {"longitude", 5.4}});
  // The first note would otherwise still stand here and hide whether the second run wrote one.
  t.app.status.reset();
  run_menu_command(t.app, "sun_hours");
  EXPECT_EQ(t.status(), "");
}

TEST(Dispatch, WaitsForTheSelectionThatACommandActsOn) {
  TestApp t(menu_bar);
  // Turns a missing refusal into the word `available`, so that both outcomes compare as text.
  const auto refusal = [&](std::string_view id) { return menu_command_refusal(t.app, id).value_or("available"); };
  const std::pair<std::string_view, std::string_view> empty[]{
      {"delete", "nothing selected"},
      {"make_group", "nothing selected"},
      {"reverse_faces", "no face selected"},
      {"explode", "no group or component selected"},
      {"lock", "no group or component selected"},
      {"edit_group", "select one group or component"},
      {"weld_edges", "no edge selected"},
  };
  for (const auto& [id, reason] : empty) EXPECT_EQ(refusal(id), reason) << id;
  run_menu_command(t.app, "explode");
  EXPECT_EQ(t.status(), "Explode: no group or component selected");
  EXPECT_THAT(t.error("explode"), HasSubstr("(pass `ids` or select something)")) << "callers keep the engine's text";

  // A selected face with its edges satisfies the commands on plain geometry, yet not those that
  // need a group or a curve.
  draw_square(t);
  t.run("select_all");
  for (const char* id : {"delete", "make_group", "reverse_faces", "weld_edges"}) EXPECT_EQ(refusal(id), "available");
  EXPECT_EQ(refusal("explode"), "no group or component selected");
  EXPECT_EQ(refusal("explode_curve"), "no curve selected");

  // `make_group` leaves the new group selected, so the next checks need no select call.
  t.run("make_group");
  for (const char* id : {"explode", "lock", "edit_group"}) EXPECT_EQ(refusal(id), "available");
  EXPECT_FALSE(node_at(t, {"Edit", "Explode"})["reason"].is_string());
  // The circle brings in a curve, which the square's straight edges did not.
  t.run("circle", {{"center", {50, 0, 0}}, {"radius", 5}});
  t.run("select_all");
  EXPECT_EQ(refusal("explode_curve"), "available");
  t.run("select_none");
  EXPECT_EQ(node_at(t, {"Edit", "Explode"})["reason"], "no group or component selected");
}

// Separators appear as `-`, so the expected texts fix the grouping as well as the order.
std::string context_labels(const TestApp& t) {
  std::vector<std::string_view> labels;
  for (const ContextEntry& entry : context_menu_entries(t.app))
    labels.push_back(entry.is_separator() ? "-" : entry.label);
  return join(labels, ", ");
}

TEST(ContextMenu, OffersWhatSuitsTheSelection) {
  TestApp t(menu_bar);
  EXPECT_EQ(context_labels(t), "Select All, Unhide All, -, Zoom Extents, Previous View");

  draw_square(t);
  // One vertex alone has no area and nothing to group or weld, so just the general entries appear.
  t.run("select", {{"ids", {id_text(t.app.session.model.root.vertices.ids().front())}}});
  EXPECT_EQ(context_labels(t), "Entity Info, Erase, Hide, -, Select, -, Zoom Selection");

  t.run("select_all");
  EXPECT_EQ(context_labels(t),
            "Entity Info, Erase, Hide, -, Select, Area, -, Make Component…, Make Group, Intersect Faces, "
            "Reverse Faces, Orient Faces, Soften Edges, Unsoften Edges, Weld Edges, -, Zoom Selection");

  t.run("make_group");
  EXPECT_THAT(context_labels(t), HasSubstr("Hide, Lock, -, Edit Group, Explode, Reset Scale, Select, -"));
  // Turns the selected group into a component, which brings Edit Component and Make Unique in
  // place of Edit Group.
  t.run("make_component", {{"name", "Slab"}});
  t.run("lock");
  EXPECT_THAT(context_labels(t), HasSubstr("Hide, Unlock, -, Edit Component, Explode, Make Unique, Reset Scale"));

  t.run("unlock_selected");
  t.run("edit_group");
  EXPECT_THAT(context_labels(t), HasSubstr("-, Close Group/Component, Zoom Extents"));
  t.run("circle", {{"center", {50, 0, 0}}, {"radius", 5}});
  t.run("select_all");
  EXPECT_THAT(context_labels(t), HasSubstr("Explode Curve"));
}

TEST(ContextMenu, ShowsTheAreaInTheStatusBar) {
  // A plain button takes the place of the viewport, so a secondary click on it opens the context
  // menu without a 3D view.
  TestApp t([](GuiApp& app, kit::Ui& ui) {
    kit::context_menu(kit::button(ui, "View"), [&](kit::Ui& menu) { viewport_context_menu(app, menu); });
  });
  draw_square(t);
  t.run("select_all");
  t.click("View", kit::Button::Secondary);
  t.keep_picture("context-menu");
  t.click("Area");
  // The expected text comes from the `area` command itself, which keeps the check free of units
  // and number format.
  EXPECT_EQ(t.status(), "Area: " + t.run("area")["text"].get<std::string>());
}

}  // namespace
}  // namespace qm::ui
