#include "ui/app/ui_commands.h"

#include <algorithm>
#include <map>

#include "base/check.h"
#include "engine/registry.h"
#include "ui/app/host_commands.h"
#include "ui/app/params.h"

namespace qm::ui {

#define QM_UI_ACTIONS(list) UiActions list();
#include "ui/app/actions.def"
#undef QM_UI_ACTIONS

namespace {

constexpr std::string_view kOnOff = R"({"on"?: bool (default: the other way)} → {"on"})";
constexpr std::string_view kPanelOnOff =
    R"({"on"?: bool (default: the other way; either way the tray shows)} → {"on"})";

std::vector<UiCommand> command_table() {
  return {
      {"new", "New", {"File", "New"}, "Ctrl+N"},
      {"new_garden", "New Garden…", {"File", "New Garden"}},
      {"site_from_map", "Site from Map…", {"File", "Site from Map"}},
      {"import_base_drawing", "Import Base Drawing…", {"File", "Import Base Drawing"}},
      {"existing_tree_window", "Tree to Keep…", {"Draw", "Garden", "Tree to Keep"}},
      {"plan_sheet_window", "Plan Sheet…", {"File", "Export", "Plan Sheet"}},
      {"design_window", "Design Proposals…", {"Tools", "Garden", "Design Proposals"}},
      {"open", "Open…", {"File", "Open"}, "Ctrl+O"},
      {"save", "Save", {"File", "Save"}, "Ctrl+S"},
      {"save_as", "Save As…", {"File", "Save As"}, "Ctrl+Shift+S"},
      {"save_copy_as", "Save a Copy As…", {"File", "Save a Copy As"}},
      {"save_as_template", "Save As Template…", {"File", "Save As Template"}},
      {"revert", "Revert", {"File", "Revert"}},
      {"import", "Import…", {"File", "Import"}},
      {"export_model", "3D Model…", {"File", "Export", "3D Model"}},
      {"export_image", "2D Graphic…", {"File", "Export", "2D Graphic"}},
      {"export_section_slice", "Section Slice…", {"File", "Export", "Section Slice"}},
      {"export_animation", "Animation…", {"File", "Export", "Animation"}},
      {"plant_schedule", "Plant Schedule…", {"File", "Export", "Plant Schedule"}},
      {"toggle_scene_tabs", "Scene Tabs", {"View", "Scene Tabs"}, {}, kOnOff},
      {"panel_scenes", "Scenes", {"Window", "Default Tray", "Scenes"}, {}, kPanelOnOff},
      {"exit", "Exit", {"File", "Exit"}, "Ctrl+Q"},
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
      {"text_lab", "Text Rendering Lab"},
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
      {"face_style_realistic", "Realistic", {"View", "Face Style", "Realistic"}},
      {"toggle_path_traced_preview", "Path Traced Preview", {"View", "Path Traced Preview"}},
      {"panel_components", "Components", {"Window", "Default Tray", "Components"}, {}, kPanelOnOff},
      {"panel_plants", "Plants", {"Window", "Default Tray", "Plants"}, {}, kPanelOnOff},
      {"panel_garden_setup", "Garden Setup", {"Window", "Default Tray", "Garden Setup"}, {}, kPanelOnOff},
      {"place_plant", "Plant", {"Draw", "Garden", "Plant"}},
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
       R"(together; without them the size chosen last, at first the view's)} — opens the Render window and path-traces the current view; the )"
       R"(options stay for the next render; follow it with render_status → {"device", "width", "height", )"
       R"("samples"})"},
      {"render_stop", "Stop Render", {}, {}, "{} — stops the running render → the render status"},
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
      {"new_tray", "New Tray…", {"Window", "New Tray"}},
      {"manage_trays", "Manage Trays…", {"Window", "Manage Trays"}},
      {"tray_show", "Switch Tray"},
      {"tray_update", "Edit Tray"},
      {"tray_delete", "Delete Tray"},
      {"welcome", "Welcome to Quillmere", {"Help", "Welcome to Quillmere"}},
      {"knowledge_center", "Knowledge Center", {"Help", "Knowledge Center"}},
      {"contact_us", "Contact Us", {"Help", "Contact Us"}},
      {"check_for_update", "Check for Update", {"Help", "Check for Update"}},
      {"script_console", "Script Console", {"Window", "Script Console"}, {}, kOnOff},
      {"about", "About Quillmere", {"Help", "About Quillmere"}},
  };
}

std::map<std::string_view, UiAction> gather_actions() {
  std::map<std::string_view, UiAction> actions;
#define QM_UI_ACTIONS(list) \
  for (const UiAction& action : list()) QM_CHECK(actions.emplace(action.id, action).second);
#include "ui/app/actions.def"
#undef QM_UI_ACTIONS
  return actions;
}

}  // namespace

std::span<const UiCommand> ui_commands() {
  static const std::vector<UiCommand> commands = [] {
    std::vector<UiCommand> table = command_table();
    std::erase_if(table, [](const UiCommand& command) { return !find_ui_action(command.id); });
    return table;
  }();
  return commands;
}

const UiCommand* find_ui_command(std::string_view id) {
  const auto found = std::ranges::find(ui_commands(), id, &UiCommand::id);
  return found == ui_commands().end() ? nullptr : &*found;
}

const UiAction* find_ui_action(std::string_view id) {
  static const std::map<std::string_view, UiAction> actions = gather_actions();
  const auto found = actions.find(id);
  return found == actions.end() ? nullptr : &found->second;
}

std::optional<Outcome> run_ui_command(GuiApp& app, std::string_view id, const Json& params) {
  const UiAction* action = find_ui_action(id);
  if (!action || !action->run) return std::nullopt;
  const std::optional<StatusMessage> before = app.status;
  Outcome outcome = action->run(app, params);
  const bool action_reported = app.status != before && app.status && app.status->error;
  if (!outcome && !action_reported) set_status(app, outcome.error());
  return std::make_optional(std::move(outcome));
}

bool command_known(std::string_view id) { return find_ui_command(id) || find_command(id); }

bool command_known(const GuiApp& app, std::string_view id) {
  if (command_known(id)) return true;
  const std::vector<HostCommand>& offered = host_commands(app);
  return std::ranges::find(offered, id, &HostCommand::id) != offered.end();
}

Json toggle_flag(bool& flag, const Json& params) {
  flag = param_flag(params, "on").value_or(!flag);
  return {{"on", flag}};
}

}  // namespace qm::ui
