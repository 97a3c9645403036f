/*
 * Gathers the state of the window into one JSON object, reading the app and the drawing context
 * through const references. Small sections are built here from the app's fields, while the larger
 * ones come ready made from helpers elsewhere and are added under their own keys.
 */
#include "engine/results.h"
#include "engine/tool_input.h"
#include "ui/app/control/methods.h"
#include "ui/app/frame.h"
#include "ui/app/params.h"
#include "ui/app/status_bar.h"
#include "ui/kit/context.h"
#include "ui/menus/classic_toolbar.h"
#include "ui/panels/scenes/scene_windows.h"
#include "ui/ribbon/report.h"
#include "ui/trays/trays.h"
#include "ui/viewport/viewport.h"

namespace qm::ui {
namespace {

// `value` is what the tool's snapshot reports, `buffer` the app's own text; the two are kept apart
// and may differ.
Json measurements_value(const GuiApp& app) {
  return {{"label", app.tool_snapshot.vcb_label},
          {"value", app.tool_snapshot.vcb_value},
          {"buffer", app.vcb_text},
          {"rect", rect_json(measurements_rect(app))}};
}

// The flags are passed on as stored, so a panel can read true while `tray` is false.
Json panels_value(const UiState& state) {
  return {{"tray", state.show_tray},
          {"entityInfo", state.panel_entity_info},
          {"tags", state.panel_tags},
          {"materials", state.panel_materials},
          {"outliner", state.panel_outliner}};
}

}  // namespace

Json file_state_value(const GuiApp& app) {
  const Session& session = app.session;
  return {{"path", or_null(session.document_path)}, {"name", session.document_name}, {"dirty", session.modified}};
}

Json inspect_window(const GuiApp& app, const kit::Context& context) {
  // `status` is null, not left out, when there is no message, so a reader finds the key either
  // way.
  Json summary{
      {"title", window_title(app)},
      {"window", context.screen().size()},
      {"pixelsPerPoint", app.pixels_per_point},
      {"theme", app.theme == kit::Theme::Dark ? "dark" : "light"},
      {"language", language_code(ui_language())},
      {"ui", ui_state_to_json(app.ui_state)},
      {"file", file_state_value(app)},
      {"tool", active_tool_id(app.session)},
      {"hint", app.tool_snapshot.status},
      {"measurements", measurements_value(app)},
      {"status", app.status ? Json{{"text", app.status->text}, {"error", app.status->error}} : Json()},
      {"modal", modal_dialog_json(app)},
      {"panels", panels_value(app.ui_state)},
      {"perf", {{"frames", app.frame_count}, {"frameMs", app.state<FrameTiming>().ui_ms}}},
  };

  // The layout of these sections is set by the helpers, so a change to their keys belongs there.
  summary["viewport"] = viewport_json(app);

  summary["ribbon"] = ribbon_state_json(app);
  summary["toolbar"] = toolbar_json(app);
  summary["tray"] = shown_tray_json(app.ui_state);

  summary["scenes"] = inspect_scenes(app);

  // Preferences, help, About and Model Info.

  return summary;
}

}  // namespace qm::ui
