/*
 * Holds the table of the window's commands and runs them by id. The table gives what is shown and
 * documented about a command, while the code behind it comes from window_actions; the two are
 * joined by id alone. ui_commands keeps only the rows that have an action, and run_ui_command
 * looks at the actions and not at the rows. Both collections are built once, on first use, and do
 * not change afterwards, so the pointers and the span handed out stay good. command_known widens
 * the question to the engine's commands and, given an app, to those of its host.
 */
#include "ui/app/ui_commands.h"

#include <algorithm>
#include <map>

#include "base/check.h"
#include "engine/registry.h"
#include "ui/app/host_commands.h"
#include "ui/app/params.h"

namespace qm::ui {

namespace {

// The parameters and answer that toggle_flag implements: "on" sets the flag, leaving it out flips
// it, and the answer is the state afterwards. A command that answers otherwise needs a text of its
// own, as toggle_ribbon has with its "collapsed".
constexpr std::string_view kOnOff = R"({"on"?: bool (default: the other way)} → {"on"})";
// For the panel rows, which differ from the plain switches in one effect: the tray comes into view
// even when the call turns the panel off.
constexpr std::string_view kPanelOnOff =
    R"({"on"?: bool (default: the other way; either way the tray shows)} → {"on"})";

// One row for each command: its id, its title, its menu path, its default shortcut, and a text on
// its parameters and answer. A command that is in no menu, such as render_start, has an empty
// path, and values at the end of a row may be left out, as in the row of ribbon_pin. The last step
// of a menu path repeats the title without its "…", so a new title has to be changed in both
// places. A row has no effect by itself: without an action of the same id, ui_commands drops it.
std::vector<UiCommand> command_table() {
  // The texts are raw strings because they are full of quotes. Two things need care when editing
  // them. A closing parenthesis directly followed by a quote ends the literal, so that pair must
  // not occur inside a text. And a long text is several literals that the language joins with
  // nothing between them, so the space at a break has to stand inside one of the pieces, here at
  // the end of the earlier one. In the texts, a question mark after a name marks a parameter that
  // may be left out, and an arrow leads to the answer.
  return {
      {"new",
       "New",
       {"File", "New"},
       "Ctrl+N",
       R"({"force"?: true (needed while there are unsaved changes)} — a new empty model at once → {})"},
      {"new_garden",
       "New Garden…",
       {"File", "New Garden"},
       {},
       R"({"units"?: "m" | "cm" | "mm" | "ft" | "in" (default "m"), "force"?: true (needed while there are unsaved )"
       R"(changes)} — a new garden at once → the checklist (as garden_setup))"},
      {"site_from_map",
       "Site from Map…",
       {"File", "Site from Map"},
       {},
       R"({"open"?: bool (default true), "query"?: an address, "search"?: true (looks the query up), "choose"?: index )"
       R"(in "places" (shows that place), "parcels"?: [parcel ids] (the plot), "capture"?: true (makes the site)} — )"
       R"(search, choose and capture run in the background, while online maps are on and the model has no site yet: )"
       R"(call again to follow them → {"open", "online", "busy", "error", "places", "chosen", "centre", "parcels", )"
       R"("side"})"},
      {"import_base_drawing",
       "Import Base Drawing…",
       {"File", "Import Base Drawing"},
       {},
       R"({"path"?: "plan.png" (the image), "points"?: [[x, y], [x, y]] (two of its pixels), "distance"?: "12m" )"
       R"((between the two points), "place"?: true (lays it on the ground, to scale when both points and the distance )"
       R"(are given)} → {"open", "name", "size", "points", "distance", "error"}; with "place" the underlay_import )"
       R"(answer)"},
      {"existing_tree_window",
       "Tree to Keep…",
       {"Draw", "Garden", "Tree to Keep"},
       {},
       R"({"open"?: bool (default true), "species"?: id or name, "height"?: metres, "age"?: years, "crown"?: )"
       R"(true (its size from the crown you draw), "place"?: true (starts the Tree to Keep tool: a click places it; )"
       R"(existing_tree places one at once)} → {"open", "species", "age", "size_from", "error"})"},
      {"plan_sheet_window",
       "Plan Sheet…",
       {"File", "Export", "Plan Sheet"},
       {},
       R"({"open"?: bool (default true), "paper"?: "A3"|"A4", "scale"?: 250 (1:250; 0 fits the garden), "title"?, )"
       R"("author"?, "path"?: "plan.pdf" (writes the sheet → the plan_sheet answer)} → {"open", "paper", "scale", )"
       R"("title", "error"})"},
      {"design_window",
       "Design Proposals…",
       {"Tools", "Garden", "Design Proposals"},
       {},
       R"({"open"?: bool (default true), "styles"?: ["modern", "cottage", "natural", "family"] (those to propose), )"
       R"("propose"?: true (one proposal a style, from the brief → {"made": [names]}), "ask_ai"?: true (asks the )"
       R"(design service, in the background → {"asking": true})} → {"open", "styles"})"},
      {"open",
       "Open…",
       {"File", "Open"},
       "Ctrl+O",
       R"({"path": "house.qmo", "force"?: true (needed while there are unsaved changes)} → {"path", "name", )"
       R"("faces", "edges", "instances"})"},
      {"save",
       "Save",
       {"File", "Save"},
       "Ctrl+S",
       R"({"path"?: "house.qmo" (default: the open file)} → {"path", "bytes"})"},
      {"save_as",
       "Save As…",
       {"File", "Save As"},
       "Ctrl+Shift+S",
       R"({"path": "house.qmo"} — saves and makes it the open file → {"path", "bytes"})"},
      {"save_copy_as",
       "Save a Copy As…",
       {"File", "Save a Copy As"},
       {},
       R"({"path": "backup.qmo"} — writes a copy; the open file and unsaved state stay → {"path", "bytes"})"},
      {"save_as_template",
       "Save As Template…",
       {"File", "Save As Template"},
       {},
       "the engine's save_as_template parameters and answer"},
      {"revert",
       "Revert",
       {"File", "Revert"},
       {},
       "{} — reopens the saved file, discarding unsaved changes (refused while the model has no file)"},
      {"import",
       "Import…",
       {"File", "Import"},
       {},
       R"({"path": "site.dae"} — imports the file into the model at the origin → the engine's import_model answer)"},
      {"export_model",
       "3D Model…",
       {"File", "Export", "3D Model"},
       {},
       R"({"path": "house.dae" (the format by its extension, as the engine's export_model lists), "unit"?: )"
       R"("mm"|"cm"|"m"|"in"|"ft" (OBJ/STL/3DS/DXF), "ascii"?: bool (STL)} → {"files"})"},
      {"export_image",
       "2D Graphic…",
       {"File", "Export", "2D Graphic"},
       {},
       R"({"path": "view.png", "width"?, "height"?: pixels (the two together; without them the view's )"
       R"(size)} → {"path", "width", "height", "bytes"})"},
      {"export_section_slice",
       "Section Slice…",
       {"File", "Export", "Section Slice"},
       {},
       R"({"path": "plan.svg", "id"?: "s1" (default: the active section plane)} → {"path", "section", )"
       R"("bytes"})"},
      {"export_animation",
       "Animation…",
       {"File", "Export", "Animation"},
       {},
       R"({"path": "walk.png", "fps"?: 24, "loop"?: false, "max_frames"?: 10000, "width"?, "height"?: )"
       R"(pixels} — PNG frames walk_0001.png, … → {"frames", "files", "width", "height"})"},
      {"plant_schedule",
       "Plant Schedule…",
       {"File", "Export", "Plant Schedule"},
       {},
       R"({"path"?: "plants.csv"} — with a path the window writes the file → {"path", "rows", "bytes"}; )"
       R"(without, the engine's plant_schedule answers)"},
      {"toggle_scene_tabs", "Scene Tabs", {"View", "Scene Tabs"}, {}, kOnOff},
      {"panel_scenes", "Scenes", {"Window", "Default Tray", "Scenes"}, {}, kPanelOnOff},
      {"exit",
       "Exit",
       {"File", "Exit"},
       "Ctrl+Q",
       R"({"force"?: true (needed while there are unsaved changes)} — closes the window without asking → {})"},
      {"toggle_toolbar", "Getting Started", {"View", "Toolbars", "Getting Started"}, {}, kOnOff},
      {"toggle_sandbox_toolbar", "Sandbox", {"View", "Toolbars", "Sandbox"}, {}, kOnOff},
      {"toolbar_style",
       "Ribbon",
       {"View", "Toolbars", "Ribbon"},
       {},
       R"({"style"?: "ribbon"|"classic" (default: the other one)} → {"style"})"},
      {"toggle_ribbon",
       "Collapse Ribbon",
       {"View", "Toolbars", "Collapse Ribbon"},
       "Ctrl+F1",
       R"({"on"?: bool (true collapses the ribbon; default: the other way)} → {"collapsed"})"},
      {"ribbon_pin", "Pin the Ribbon"},
      {"ribbon_tab",
       "Ribbon Tab",
       {},
       {},
       R"({"tab"?: id of a tab shown (without it: the tab open now), "overlay"?: bool (a collapsed ribbon shows )"
       R"(the tab over the view)} → {"tab", "overlay"})"},
      {"ribbon_quick_access",
       "Quick Access Bar",
       {},
       {},
       R"({"add"?: command id, "remove"?: command id} → {"quickAccess": [ids]})"},
      {"ribbon_keytips", "KeyTips", {}, {}, R"({"on"?: bool (default: the other way)} → {"keytips"})"},
      {"ribbon", "Ribbon State"},
      {"text_lab",
       "Text Rendering Lab",
       {},
       {},
       R"({"open"?: bool (default: the other way; with "transfer" alone it stays), "transfer"?: "off" | "gamma1.8" )"
       R"((0.2…3) | "2c" | "theme"} → {"open", "transfer"})"},
      {"toggle_axes", "Axes", {"View", "Axes"}, {}, kOnOff},
      {"toggle_status_bar", "Status Bar", {"View", "Status Bar"}, {}, kOnOff},
      {"theme_light", "Light", {"View", "Theme", "Light"}},
      {"theme_dark", "Dark", {"View", "Theme", "Dark"}},
      {"theme_system", "System", {"View", "Theme", "System"}},
      {"panel_tags", "Tags", {"Window", "Default Tray", "Tags"}, {}, kPanelOnOff},
      {"panel_materials", "Materials", {"Window", "Default Tray", "Materials"}, {}, kPanelOnOff},
      {"panel_outliner", "Outliner", {"Window", "Default Tray", "Outliner"}, {}, kPanelOnOff},
      {"panel_styles", "Styles", {"Window", "Default Tray", "Styles"}, {}, kPanelOnOff},
      {"panel_shadows", "Shadows", {"Window", "Default Tray", "Shadows"}, {}, kPanelOnOff},
      {"panel_fog", "Fog", {"Window", "Default Tray", "Fog"}, {}, kPanelOnOff},
      {"panel_environment", "Environment", {"Window", "Default Tray", "Environment"}, {}, kPanelOnOff},
      {"face_style_realistic",
       "Realistic",
       {"View", "Face Style", "Realistic"},
       {},
       "{} — the engine's face_style_realistic"},
      {"toggle_path_traced_preview",
       "Path Traced Preview",
       {"View", "Path Traced Preview"},
       {},
       R"({"on"?: bool (with no option at all: the other way), "samples"?: 1…65536, "bounces"?: 0…64, "device"?: )"
       R"("auto"|"gpu"|"cpu", "denoise"?: bool} → {"on", "samples", "target", "done", "device", "size", …})"},
      {"panel_components", "Components", {"Window", "Default Tray", "Components"}, {}, kPanelOnOff},
      {"panel_plants", "Plants", {"Window", "Default Tray", "Plants"}, {}, kPanelOnOff},
      {"panel_garden_setup", "Garden Setup", {"Window", "Default Tray", "Garden Setup"}, {}, kPanelOnOff},
      {"place_plant",
       "Plant",
       {"Draw", "Garden", "Plant"},
       {},
       R"(the engine's place_plant parameters and answer (the menus' choice, without any, starts the Plant )"
       R"(tool))"},
      {"panel_match_photo", "Match Photo", {"Window", "Default Tray", "Match Photo"}},
      {"render_window",
       "Render…",
       {"Window", "Render"},
       {},
       R"({"open"?: true (false closes the Render window and stops its render)} → the render status)"},
      {"render_start",
       "Start Render",
       {},
       {},
       R"({"quality"?: "draft"|"good"|"best", "denoise"?: bool, "live"?: bool (render again after each change), )"
       R"("gpu"?: bool (the graphics card; false: the processor), "width"?, "height"?: pixels (16…4096, the two )"
       R"(together; without them the size chosen last, at first the view's)} — opens the Render window and path-traces )"
       R"(the current view; the options stay for the next render; follow it with render_status → {"device", "width", )"
       R"("height", "samples"})"},
      {"render_stop",
       "Stop Render",
       {},
       {},
       R"({} — asks the running render to stop; it ends after the pass it is on, so "running" may still be true: )"
       R"(render_status tells when it is done → the render status)"},
      {"render_status",
       "Render Status",
       {},
       {},
       R"({} → {"running", "done", "samples", "target", "seconds", "device", "quality", "size", "error", …})"},
      {"render_save",
       "Save Rendered Image",
       {},
       {},
       R"({"path": "render.png"} — the last picture of the Render window as PNG: the finished render's, or the )"
       R"(running one's so far → {"path", "bytes"})"},
      {"hide_rest_of_model", "Hide Rest of Model", {"View", "Component Edit", "Hide Rest of Model"}, {}, kOnOff},
      {"hide_similar_components",
       "Hide Similar Components",
       {"View", "Component Edit", "Hide Similar Components"},
       {},
       kOnOff},
      {"toggle_tray", "Show Tray", {"Window", "Show Tray"}, {}, kOnOff},
      {"extension_manager", "Extension Manager", {"Extensions", "Extension Manager"}, {}, kOnOff},
      {"preferences",
       "Preferences…",
       {"Window", "Preferences"},
       {},
       R"({"open"?: true (shows the Preferences window), "section"?: its section to show} → the preferences)"},
      {"preferences_set",
       "Set Preferences",
       {},
       {},
       R"({name: value, …} (any of the names that `preferences` answers, e.g. {"autosaveMinutes": 5}) → the )"
       R"(preferences)"},
      {"language",
       "Language",
       {},
       {},
       R"({"language"?: "en"|"nl"|"fr"|"system" (without it: the languages there are)} → {"language", "shown", )"
       R"("available"?})"},
      {"shortcut_set",
       "Assign Shortcut",
       {},
       {},
       R"({"command": id, "shortcut": "Ctrl+K" | null (none), "replace"?: false (true: a command that has the key )"
       R"(loses it)})"},
      {"shortcut_reset",
       "Reset Shortcuts",
       {},
       {},
       R"({"command"?: id (without it every shortcut goes back to its default)})"},
      {"shortcuts_export",
       "Export Shortcuts",
       {},
       {},
       R"({"path"?: "shortcuts.json" (without it the shortcuts are answered)})"},
      {"shortcuts_import",
       "Import Shortcuts",
       {},
       {},
       R"({"path": "shortcuts.json"} | {"shortcuts": {id: shortcut, …}})"},
      {"panel_soften_edges", "Soften Edges", {"Window", "Default Tray", "Soften Edges"}, {}, kPanelOnOff},
      {"panel_instructor", "Instructor", {"Window", "Default Tray", "Instructor"}, {}, kPanelOnOff},
      {"new_tray",
       "New Tray…",
       {"Window", "New Tray"},
       {},
       R"({"name": "Planting", "panels"?: [panel ids, from the answer's "panels"]} — makes the tray and shows it → )"
       R"({"shown", "trays", "panels"})"},
      {"manage_trays",
       "Manage Trays…",
       {"Window", "Manage Trays"},
       {},
       R"({} → {"shown", "trays", "panels": every panel id})"},
      {"tray_show",
       "Switch Tray",
       {},
       {},
       R"({"name"?: a tray (without it, or "Default Tray": the default one)} — shows it → {"shown", "trays", )"
       R"("panels"})"},
      {"tray_update",
       "Edit Tray",
       {},
       {},
       R"({"name": a tray, "rename"?: its new name, "panels"?: [panel ids]} → {"shown", "trays", "panels"})"},
      {"tray_delete", "Delete Tray", {}, {}, R"({"name": a tray} → {"shown", "trays", "panels"})"},
      {"welcome",
       "Welcome to Quillmere",
       {"Help", "Welcome to Quillmere"},
       {},
       R"({"open"?: bool (default true)} → {"open", "recent", "templates"})"},
      {"knowledge_center",
       "Knowledge Center",
       {"Help", "Knowledge Center"},
       {},
       R"({"page"?: index in "pages"} — opens the help, or the help address of the preferences when one is set )"
       R"((→ {"url"}) → {"pages", "page"})"},
      {"contact_us",
       "Contact Us",
       {"Help", "Contact Us"},
       {},
       R"({} — opens the contact page when there is one and shows how to reach us → {"url", "text"})"},
      {"check_for_update",
       "Check for Update",
       {"Help", "Check for Update"},
       {},
       R"({"status"?: true (the state only: no new check, nothing opened)} — while updates are on, checks in the )"
       R"(background → {"enabled", "phase", "version", …}; otherwise opens the releases page → {"version", "url"})"},
      {"script_console", "Script Console", {"Window", "Script Console"}, {}, kOnOff},
      {"about", "About Quillmere", {"Help", "About Quillmere"}, {}, R"({} — opens the About window → {})"},
  };
}

// Turns the window's list of actions into a map by id. The keys are views, so the text of an id
// must live as long as the map, which find_ui_action keeps until the program ends.
std::map<std::string_view, UiAction> gather_actions() {
  std::map<std::string_view, UiAction> actions;
  // emplace keeps the first action of an id and reports false for a second one, so the check
  // catches a duplicate id that would otherwise be dropped in silence. The emplace is itself the
  // checked expression: it has to be evaluated for the map to be filled at all.
  for (const UiAction& action : window_actions()) QM_CHECK(actions.emplace(action.id, action).second);
  return actions;
}

}  // namespace

// The rows of the table that can be acted on, in the table's order. An action that has no row is
// missing here, and find_ui_command does not find it, yet run_ui_command still runs it by its id.
std::span<const UiCommand> ui_commands() {
  // Made by the first call, and by one thread even if several arrive together. Building it calls
  // find_ui_action and through it window_actions, so neither of these may call ui_commands in
  // turn: entering the initialisation of a static again before it is done is undefined.
  static const std::vector<UiCommand> commands = [] {
    std::vector<UiCommand> table = command_table();
    // Asks only whether an action is registered, not whether it has something to run. A row whose
    // action has an empty run therefore stays listed, while run_ui_command gives no outcome for
    // it.
    std::erase_if(table, [](const UiCommand& command) { return !find_ui_action(command.id); });
    return table;
  }();
  return commands;
}

// Searches the rows one after the other and gives null for an id that is not listed. The pointer
// is into the static vector, so callers may keep it.
const UiCommand* find_ui_command(std::string_view id) {
  // ui_commands returns a new span at each call, but all of them view the same vector. That is why
  // the iterator found here outlives its span, and may be compared with the end of another one
  // below.
  const auto found = std::ranges::find(ui_commands(), id, &UiCommand::id);
  return found == ui_commands().end() ? nullptr : &*found;
}

// Null when no action has the id. The map is built on the first call and never changed, so the
// pointer stays good until the program ends.
const UiAction* find_ui_action(std::string_view id) {
  static const std::map<std::string_view, UiAction> actions = gather_actions();
  const auto found = actions.find(id);
  return found == actions.end() ? nullptr : &found->second;
}

// Tells two kinds of failure apart. No value means that the id has nothing to run here, so that a
// caller can look for it elsewhere; an outcome that holds an error means that the action ran and
// failed.
std::optional<Outcome> run_ui_command(GuiApp& app, std::string_view id, const Json& params) {
  const UiAction* action = find_ui_action(id);
  if (!action || !action->run) return std::nullopt;
  // A copy, not a reference, because the action may replace or clear app.status while it runs.
  const std::optional<StatusMessage> before = app.status;
  Outcome outcome = action->run(app, params);
  // True only if the status changed during the run and is now an error, which means that the
  // action has already told the user in its own words. A changed status that is no error, such as
  // a progress note, does not count, and neither does an error that was showing before and is
  // still the same.
  const bool action_reported = app.status != before && app.status && app.status->error;
  // Shows the outcome's error unless the action showed one. Suppose the status reads "Saved" and
  // the action fails without touching it: the error replaces that text. If the action set an error
  // of its own, that one stays. A success leaves the status as the action left it. This has to
  // come before the move below, which takes the error away.
  if (!outcome && !action_reported) set_status(app, outcome.error());
  // Wrapped by hand, so that a failed outcome clearly arrives as a present value and is not
  // mistaken for the empty result above.
  return std::make_optional(std::move(outcome));
}

// Looks among the window's listed commands first and then in the engine's registry. It goes by
// rows, not by actions, so an action without a row is unknown here although it can be run.
bool command_known(std::string_view id) { return find_ui_command(id) || find_command(id); }

// The answer for one running app: the commands that its host offers depend on the app, so the
// overload without one cannot know them.
bool command_known(const GuiApp& app, std::string_view id) {
  // The lookup that needs no app comes first, and the host's list is only fetched for an id that
  // neither the window nor the engine has.
  if (command_known(id)) return true;
  const std::vector<HostCommand>& offered = host_commands(app);
  return std::ranges::find(offered, id, &HostCommand::id) != offered.end();
}

// Changes the caller's flag in place and answers with its new value, in the form that kOnOff
// describes.
Json toggle_flag(bool& flag, const Json& params) {
  // The opposite is worked out from the old value before the assignment. With the flag at true, a
  // call without "on" makes it false and the next one true again, whereas {"on": true} leaves it
  // true however often it is sent. A caller that must reach a certain state therefore has to pass
  // "on".
  flag = param_flag(params, "on").value_or(!flag);
  // The inner braces make this an object with one member, {"on": false} for example, and not a
  // list of two values.
  return {{"on", flag}};
}

}  // namespace qm::ui
