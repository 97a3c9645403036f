// The commands that set a member of the `UiState`: the theme, what is shown, and the tray's panels.

#include "ui/app/ui_commands.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {
namespace {

// The theme is a template argument, so that the lambdas need no capture. Running the command for
// the theme already in use leaves the state as it is, and at most one of the theme entries is
// checked at a time.
template <ThemePref Theme>
UiAction theme(std::string_view id) {
  return {.id = id,
          .run = [](GuiApp& app, const Json&) -> Outcome {
            app.ui_state.theme = Theme;
            return Json{{"theme", word_of(Theme)}};
          },
          .checked = [](const GuiApp& app) { return app.ui_state.theme == Theme; }};
}

template <bool UiState::*Flag>
UiAction toggle(std::string_view id, Refusal (*refusal)(const GuiApp&) = nullptr) {
  return {.id = id,
          .run = [](GuiApp& app, const Json& params) -> Outcome { return toggle_flag(app.ui_state.*Flag, params); },
          .refusal = refusal,
          .checked = [](const GuiApp& app) { return app.ui_state.*Flag; }};
}

// A panel in a closed tray does not count as shown, even if it is expanded there: with show_tray
// false and the flag true, the answer is false.
template <bool UiState::*Flag>
bool panel_is_shown(const GuiApp& app) {
  return app.ui_state.show_tray && app.ui_state.*Flag;
}

// The two ways in differ. `run` opens the tray and leaves the flag to toggle_flag and the
// parameters, while `chosen` goes by what the user can see at that moment.
template <bool UiState::*Flag>
UiAction panel(std::string_view id) {
  return {.id = id,
          .run = [](GuiApp& app, const Json& params) -> Outcome {
            app.ui_state.show_tray = true;
            return toggle_flag(app.ui_state.*Flag, params);
          },
          // The entry of a hidden tray's panel has no check mark, so choosing it must never collapse the panel.
          .chosen =
              [](GuiApp& app) {
                // This has to be worked out before the tray is opened. With a closed tray and a
                // flag of true, panel_is_shown gives false and the flag stays true; after the next
                // line it would give true, and the panel would collapse.
                app.ui_state.*Flag = !panel_is_shown<Flag>(app);
                app.ui_state.show_tray = true;
              },
          .checked = panel_is_shown<Flag>};
}

// An empty result lets the command run. With the ribbon in use, the caller gets a translated
// reason instead, and the flag keeps its value.
Refusal needs_classic_toolbars(const GuiApp& app) {
  if (app.ui_state.prefs.toolbar_style == ToolbarStyle::Classic) return std::nullopt;
  return std::string(tr("ribbon.classic_only"));
}

// This only ever opens: choosing it again leaves the panel as it is, unlike the
// "panel_entity_info" entry, which collapses a panel that is shown.
void show_entity_info(GuiApp& app) { app.ui_state.show_tray = app.ui_state.panel_entity_info = true; }

void show_tag_panels(GuiApp& app) {
  show_entity_info(app);
  app.ui_state.panel_tags = true;
  // With nothing selected there is nothing to tag yet, so the status line names the first step.
  if (app.session.selection.empty()) set_status_quiet(app, "Tag: select something, then pick its tag in Entity Info");
}

/// The engine switches the projection; the menus tick the one in use.
template <Projection Kind>
UiAction projection(std::string_view id) {
  return {.id = id, .checked = [](const GuiApp& app) { return app.session.model.camera.projection == Kind; }};
}

// The parameters are ignored, and the outcome is that of the engine's command.
Outcome face_style_realistic(GuiApp& app, const Json&) { return run_engine_command(app, "face_style_realistic"); }

}  // namespace

// A new panel flag in UiState needs its own line here to get a command from this table.
// "entity_info" shares its check with "panel_entity_info", so the two are always ticked together.
UiActions view_option_actions() {
  return {
      theme<ThemePref::Light>("theme_light"),
      theme<ThemePref::Dark>("theme_dark"),
      theme<ThemePref::System>("theme_system"),
      toggle<&UiState::show_axes>("toggle_axes"),
      toggle<&UiState::show_status_bar>("toggle_status_bar"),
      toggle<&UiState::show_scene_tabs>("toggle_scene_tabs"),
      toggle<&UiState::show_toolbar>("toggle_toolbar", needs_classic_toolbars),
      toggle<&UiState::show_sandbox_toolbar>("toggle_sandbox_toolbar", needs_classic_toolbars),
      toggle<&UiState::show_tray>("toggle_tray"),
      toggle<&UiState::hide_rest_of_model>("hide_rest_of_model"),
      toggle<&UiState::hide_similar_components>("hide_similar_components"),
      panel<&UiState::panel_entity_info>("panel_entity_info"),
      panel<&UiState::panel_tags>("panel_tags"),
      panel<&UiState::panel_materials>("panel_materials"),
      panel<&UiState::panel_outliner>("panel_outliner"),
      panel<&UiState::panel_components>("panel_components"),
      panel<&UiState::panel_plants>("panel_plants"),
      panel<&UiState::panel_garden_setup>("panel_garden_setup"),
      panel<&UiState::panel_styles>("panel_styles"),
      panel<&UiState::panel_shadows>("panel_shadows"),
      panel<&UiState::panel_fog>("panel_fog"),
      panel<&UiState::panel_environment>("panel_environment"),
      panel<&UiState::panel_scenes>("panel_scenes"),
      panel<&UiState::panel_soften_edges>("panel_soften_edges"),
      panel<&UiState::panel_instructor>("panel_instructor"),
      {.id = "entity_info", .chosen = show_entity_info, .checked = panel_is_shown<&UiState::panel_entity_info>},
      {.id = "tag_set", .chosen = show_tag_panels},
      {.id = "face_style_realistic", .run = face_style_realistic},
      projection<Projection::Perspective>("perspective"),
      projection<Projection::Parallel>("parallel_projection"),
      projection<Projection::TwoPoint>("two_point_perspective"),
  };
}

}  // namespace qm::ui
