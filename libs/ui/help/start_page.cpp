/*
 * Draws the Welcome window, with new documents and templates in one column and recent files in the
 * other. Both columns build their buttons with `command_button`, which closes the window and hands
 * a command string to the dispatcher. The `welcome` command and the drawing share one `StartPage`
 * flag in the app, so the command only has to set it.
 */
#include "ui/help/start_page.h"

#include <ranges>

#include "base/path_text.h"
#include "ui/app/documents.h"
#include "ui/app/params.h"
#include "ui/app/ui_commands.h"
#include "ui/dialogs/program_header.h"
#include "ui/kit/kit.h"
#include "ui/menus/dispatch.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {
namespace {

// Limits the buttons alone; the answer of the `welcome` command lists every template that
// `list_templates` returns.
constexpr std::size_t kMaxListedTemplates = 12;

struct StartPage {
  bool open = false;
};

/// The window closes before the command runs.
kit::Response command_button(GuiApp& app, kit::Ui& ui, const kit::Text& text, const std::string& command) {
  const kit::Response response = kit::button(ui, text, {.width = kit::kFill});
  if (response.clicked) {
    app.state<StartPage>().open = false;
    // The caller may be looping over `app.ui_state.recent` itself, and a command run on the spot
    // could change that list under the loop.
    choose_after_drawing(app, command);
  }
  return response;
}

void start_column(GuiApp& app, kit::Ui& ui) {
  kit::label(ui, kit::Text(tr("help.start")).bold());
  command_button(app, ui, kit::Text(tr("help.new_garden")).bold(), "new_garden");
  command_button(app, ui, tr("help.new_model"), "new");
  command_button(app, ui, tr("help.open_model"), "open");
  ui.space(8);
  kit::label(ui, kit::Text(tr("help.templates")).bold());
  const std::vector<std::string> templates = list_templates(app);
  if (templates.empty()) kit::note(ui, tr("help.no_templates"));
  for (const std::string& path : templates | std::views::take(kMaxListedTemplates)) {
    // The path travels inside the command string, right after the prefix, so the prefix must stay
    // the one that the dispatcher looks for.
    command_button(app, ui, file_stem_or_model(path), std::string(kNewFromTemplatePrefix) + path);
  }
}

void recent_column(GuiApp& app, kit::Ui& ui) {
  kit::label(ui, kit::Text(tr("help.recent")).bold());
  if (app.ui_state.recent.empty()) kit::note(ui, tr("help.no_recent"));
  for (const std::string& path : app.ui_state.recent) {
    // The tooltip gives the full path, which tells apart files that show the same name.
    command_button(app, ui, path_display_name(path), std::string(kOpenRecentPrefix) + path).tooltip(path);
  }
}

void start_page_body(GuiApp& app, kit::Ui& ui) {
  constexpr double kGutter = 20;
  program_header(ui, 40, kit::Text(tr("help.welcome_tagline")).secondary());
  kit::separator(ui);
  // The columns and the gutter together fill the width: 540 points give two columns of 260 with 20
  // between them.
  const double width = (ui.available_width() - kGutter) / 2;
  ui.row([&](kit::Ui& row) {
    // The row must leave just the gutter that the column width allowed for; the vertical spacing
    // stays as it was.
    row.set_spacing({kGutter, row.spacing().y});
    row.column(width, [&](kit::Ui& column) { start_column(app, column); });
    row.column(width, [&](kit::Ui& column) { recent_column(app, column); });
  });
  kit::separator(ui);
  kit::checkbox(ui, tr("prefs.show_welcome"), app.ui_state.prefs.show_welcome);
}

Outcome welcome(GuiApp& app, const Json& params) {
  // Without an "open" parameter the window opens, and {"open": false} closes it. The one
  // assignment gives the state and the answer the same value.
  const bool open = app.state<StartPage>().open = param_flag(params, "open").value_or(true);
  return Json{{"open", open}, {"recent", app.ui_state.recent}, {"templates", list_templates(app)}};
}

}  // namespace

void draw_start_page(GuiApp& app, kit::Context& context) {
  kit::window(context, "hxd_welcome", tr("cmd.welcome"), app.state<StartPage>().open, {.width = 560},
              [&](kit::Ui& ui) { start_page_body(app, ui); });
}

bool start_page_open(const GuiApp& app) { return app.state<StartPage>().open; }

UiActions start_page_actions() { return {{.id = "welcome", .run = welcome}}; }

}  // namespace qm::ui
