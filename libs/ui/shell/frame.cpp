/*
 * Runs one frame of the window in a fixed order: clock and theme, then input and requests, then
 * the drawing of bars, viewport and windows. Everything works on the one `GuiApp`, so a widget
 * drawn late may change what an earlier one has already shown. `run_frame` therefore compares a
 * `Shown` taken before the drawing with one taken after it, and asks for another frame if they
 * differ.
 */
#include "ui/shell/frame.h"

#include "engine/tool_input.h"
#include "ui/app/after_drawing.h"
#include "ui/app/documents.h"
#include "ui/app/frame_timing.h"
#include "ui/app/gui_app.h"
#include "ui/app/recovery.h"
#include "ui/dialogs/about_window.h"
#include "ui/dialogs/modal_dialog.h"
#include "ui/dialogs/model_info_window.h"
#include "ui/dialogs/tool_dialogs.h"
#include "ui/help/knowledge_center.h"
#include "ui/help/start_page.h"
#include "ui/kit/ui.h"
#include "ui/menus/classic_toolbar.h"
#include "ui/menus/menu_bar.h"
#include "ui/panels/components/component_dialog.h"
#include "ui/panels/design/design_window.h"
#include "ui/panels/extensions/extension_windows.h"
#include "ui/panels/garden/garden_windows.h"
#include "ui/panels/garden_setup/quantity_report_window.h"
#include "ui/panels/location_window.h"
#include "ui/panels/scenes/playback.h"
#include "ui/panels/scenes/scene_windows.h"
#include "ui/panels/scenes/tab_bar.h"
#include "ui/panels/site_map/site_map_window.h"
#include "ui/prefs/preferences_window.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/render_window/render_window.h"
#include "ui/ribbon/keyboard.h"
#include "ui/ribbon/ribbon.h"
#include "ui/shell/control/port.h"
#include "ui/shell/exchange.h"
#include "ui/shell/keyboard.h"
#include "ui/shell/status_bar.h"
#include "ui/shell/text_lab.h"
#include "ui/shortcuts/editor.h"
#include "ui/trays/side_tray.h"
#include "ui/trays/tray_windows.h"
#include "ui/update/update_window.h"
#include "ui/viewport/viewport.h"

namespace qm::ui {
namespace {

kit::Theme theme_in_effect(const GuiApp& app) {
  if (app.ui_state.theme == ThemePref::System) return app.system_theme;
  return app.ui_state.theme == ThemePref::Dark ? kit::Theme::Dark : kit::Theme::Light;
}

// Whatever can change the model or the window before drawing belongs here, since changes made at
// this stage do not call for another frame.
void gui_logic(GuiApp& app, kit::Context& context) {
  // All waiting close events are taken at once, so several in one frame make a single request.
  if (!context.input().consume_all<desktop::CloseRequested>().empty()) request_close(app);
  serve_control_requests(app, context);

  // Comes before the ordinary keys: `handle_key_input` stands back while a shortcut is being
  // captured, so the chord is not also run as a command.
  capture_shortcut(app, context.input());
  handle_ribbon_keys(app, context);
  handle_key_input(app, context);

  // Several files may be dropped in one frame, and each is handled in turn; a drop without a path
  // is passed over.
  for (const auto& drop : context.input().consume_all<desktop::FileDropped>()) {
    if (!drop.path.empty()) on_file_dropped(app, drop.path);
  }
}

/// Each bar takes its room out of `root`, and the viewport fills what is left.
void draw_bars_and_viewport(GuiApp& app, kit::Ui& root) {
  // The order of these calls is the layout, as a bar drawn earlier takes its room first. A bar
  // that is switched off is not called and leaves its room to the rest.
  if (app.ui_state.in_window_menu) menu_bar(app, root);
  classic_toolbar(app, root);
  extension_toolbar(app, root);
  ribbon_ui(app, root);

  if (app.ui_state.show_status_bar) status_bar(app, root);

  if (app.ui_state.show_tray) draw_side_tray(app, root);
  // A field that is left by a press in the viewport has its say before the tool.
  if (finish_drawing(app)) root.ctx().request_repaint();

  scene_tab_bar(app, root);
  // Steps the animation before the viewport is drawn, so that the viewport shows this frame's step
  // and not the last one's.
  scene_animation_step(app, root.ctx());

  viewport_ui(app, root);
}

/// Each decides for itself whether it is open.
void draw_windows(GuiApp& app, kit::Context& context) {
  draw_modal_dialog(app, context);

  draw_about_window(app, context);
  draw_model_info_window(app, context);
  draw_quantity_report_window(app, context);
  draw_tool_dialogs(app, context);
  draw_component_dialog(app, context);

  // The windows of the panels.
  draw_scene_windows(app, context);
  draw_location_window(app, context);
  draw_base_drawing_window(app, context);
  draw_existing_tree_window(app, context);
  draw_plan_sheet_window(app, context);
  draw_design_window(app, context);
  show_site_map_window(app, context);
  render_window_show(app, context);

  draw_preferences_window(app, context);
  draw_start_page(app, context);
  draw_knowledge_center(app, context);
  draw_tray_windows(app, context);
  extension_windows(app, context);

  draw_text_lab(app, context);
  update::update_window(app, context);
}

void gui_ui(GuiApp& app, kit::Context& context) {
  FrameTiming& timing = app.state<FrameTiming>();
  const double start_ms = timing.elapsed_ms();
  // Taken once before any widget, so that all those drawn in this pass read the same state of the
  // tool. Key handling runs earlier in the frame and so judges typed letters by a snapshot taken
  // before this one.
  app.tool_snapshot = tool_own_view(app.session);
  draw_bars_and_viewport(app, context.root());
  draw_windows(app, context);
  // The first call stands before the viewport; this one settles what the viewport and the windows
  // have left since.
  if (finish_drawing(app)) context.request_repaint();
  timing.ui_ms = timing.elapsed_ms() - start_ms;
  ++timing.passes;
}

/// All that a frame's widgets can change for those drawn before them.
struct Shown {
  // The model is represented by its revision number alone, while the status and the interface
  // state are copied whole.
  explicit Shown(const GuiApp& app)
      : revision(app.session.revision),
        modified(app.session.modified),
        tool(active_tool_id(app.session)),
        status(app.status),
        dialog(app.modal ? app.modal->index() : std::variant_npos),
        ui_state(app.ui_state) {}
  // Compares every field, so a new one takes part as soon as the constructor fills it.
  bool operator==(const Shown&) const = default;

  std::uint64_t revision;
  bool modified;
  std::string tool;
  std::optional<StatusMessage> status;
  // Only the kind of dialog, or `variant_npos` for none. One dialog replaced by another of the
  // same kind does not count as a change.
  std::size_t dialog;
  UiState ui_state;
};

}  // namespace

void start_frame(GuiApp& app, kit::Context& context) {
  app.state<FrameTiming>().began = std::chrono::steady_clock::now();
  app.frame_ms = context.time() * 1000;
  // Must come before the count goes up, because it records the previous frame: with a count of 7,
  // frame 7 is marked as shown and the new one becomes 8.
  if (context.last_frame_final()) app.shown_frame = app.frame_count;
  ++app.frame_count;
  app.pixels_per_point = context.pixels_per_point();
  app.theme = theme_in_effect(app);
  context.set_theme(app.theme);
}

void run_frame(GuiApp& app, kit::Context& context) {
  start_frame(app, context);
  gui_logic(app, context);
  // Taken after `gui_logic`, whose changes every widget is about to see anyway.
  const Shown before(app);
  gui_ui(app, context);
  // The theme was fixed in `start_frame`, so a different choice made while drawing needs another
  // frame to take effect.
  if (Shown(app) != before || theme_in_effect(app) != app.theme) context.request_repaint();

  // Last, because the frame that made a change may be the last one for hours.
  if (const auto seconds = autosave_tick(app)) context.request_repaint(*seconds);
}

}  // namespace qm::ui
