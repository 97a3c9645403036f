/*
 * Gathers the state of the whole window into one JSON object for the `ui.inspect` method.
 * `inspect_window` fills in the title, theme, tool, messages and the like directly, then adds
 * further sections under their own keys, most of them from functions of the parts they describe.
 * The helpers above it each build one nested object. Everything is read through const references
 * to the app and the drawing context.
 */
#include "engine/inspection.h"
#include "engine/results.h"
#include "engine/tool_input.h"
#include "ui/app/frame_timing.h"
#include "ui/app/params.h"
#include "ui/dialogs/about_window.h"
#include "ui/dialogs/modal_dialog.h"
#include "ui/dialogs/model_info_window.h"
#include "ui/help/knowledge_center.h"
#include "ui/help/start_page.h"
#include "ui/kit/context.h"
#include "ui/menus/classic_toolbar.h"
#include "ui/panels/design/design_window.h"
#include "ui/panels/extensions/extension_windows.h"
#include "ui/panels/garden/garden_windows.h"
#include "ui/panels/match_photo/match_photo_panel.h"
#include "ui/panels/scenes/scene_windows.h"
#include "ui/panels/site_map/site_map_state.h"
#include "ui/prefs/preferences_window.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/render_window/render_state.h"
#include "ui/ribbon/report.h"
#include "ui/shell/control/methods.h"
#include "ui/shell/frame.h"
#include "ui/shell/status_bar.h"
#include "ui/trays/tray_windows.h"
#include "ui/trays/trays.h"
#include "ui/update/update_window.h"
#include "ui/viewport/viewport.h"

namespace qm::ui {
namespace {

// `value` comes from the tool's snapshot and `buffer` from the text held by the app, so the two
// can differ while something is being typed.
Json measurements_value(const GuiApp& app) {
  return {{"label", app.tool_snapshot.vcb_label},
          {"value", app.tool_snapshot.vcb_value},
          {"buffer", app.vcb_text},
          {"rect", rect_json(measurements_rect(app))}};
}

// These are the stored switches. A panel can be true while `tray` is false, so a caller needs both
// to know whether the panel is on show.
Json panels_value(const UiState& state) {
  return {{"tray", state.show_tray},
          {"entityInfo", state.panel_entity_info},
          {"tags", state.panel_tags},
          {"materials", state.panel_materials},
          {"outliner", state.panel_outliner}};
}

Json windows_value(const GuiApp& app) {
  // Unlike its neighbours this is no yes or no: it holds the section on show, or null when there
  // is none.
  return {{"preferences", or_null(shown_preferences_section(app))},
          {"newTray", new_tray_window_open(app)},
          {"manageTrays", manage_trays_window_open(app)},
          {"welcome", start_page_open(app)},
          {"knowledgeCenter", knowledge_center_open(app)},
          {"extensionManager", extension_ui(app).show_extension_manager},
          {"scriptConsole", extension_ui(app).show_script_console},
          {"design", app.state<DesignWindow>().open},
          {"siteMap", app.state<SiteMapState>().open},
          {"render", app.state<RenderWindow>().open},
          {"baseDrawing", base_drawing_window_open(app)},
          {"existingTree", existing_tree_window_open(app)},
          {"planSheet", plan_sheet_window_open(app)},
          {"matchPhoto", match_photo_section_open(app)}};
}

Json console_value(const GuiApp& app) {
  const ExtensionUiState& state = extension_ui(app);
  // Starting from an array makes an empty console answer with an empty list; a default `Json`
  // would be null.
  Json lines = Json::array();
  for (const ConsoleLine& line : state.console_lines) lines.push_back({{"error", line.is_error}, {"text", line.text}});
  return {{"lines", lines}, {"input", state.console_input}, {"inputRect", rect_json(state.console_input_rect)}};
}

}  // namespace

Json inspect_window(const GuiApp& app, const kit::Context& context) {
  // `status` is null when there is no message and otherwise carries the text with its error flag,
  // so a caller can tell a failure from a plain notice.
  Json summary{
      {"title", window_title(app)},
      {"window", context.screen().size()},
      {"pixelsPerPoint", app.pixels_per_point},
      {"theme", app.theme == kit::Theme::Dark ? "dark" : "light"},
      {"language", language_code(ui_language())},
      {"ui", ui_state_to_json(app.ui_state)},
      {"file", document_file_json(app.session)},
      {"tool", active_tool_id(app.session)},
      {"hint", app.tool_snapshot.status},
      {"measurements", measurements_value(app)},
      {"status", app.status ? Json{{"text", app.status->text}, {"error", app.status->error}} : Json()},
      {"modal", modal_dialog_json(app)},
      {"panels", panels_value(app.ui_state)},
      {"perf", {{"frames", app.state<FrameTiming>().passes}, {"frameMs", app.state<FrameTiming>().ui_ms}}},
  };

  summary["viewport"] = viewport_json(app);

  summary["ribbon"] = ribbon_state_json(app);
  summary["toolbar"] = toolbar_json(app);
  // The tray's section is derived from the stored interface state alone, whereas the ribbon and
  // the toolbar are given the whole app.
  summary["tray"] = shown_tray_json(app.ui_state);

  summary["scenes"] = inspect_scenes(app);

  // These two windows, like the software update, stand beside `windows` and not inside it, so a
  // caller that wants to know what is open has to read them as well.
  summary["about"] = about_window_open(app);
  summary["modelInfo"] = model_info_window_open(app);
  summary["windows"] = windows_value(app);
  summary["scriptConsole"] = console_value(app);
  summary["softwareUpdate"] = update::update_window_json(app);

  return summary;
}

}  // namespace qm::ui
