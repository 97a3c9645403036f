/*
 * Shows a window with a row of tabs above the body of the chosen one. Its state is an
 * `AboutWindow` kept in the app, shared by the command, the drawing and the query. The command
 * only sets the open flag, which `draw_about_window` hands to the window when it next draws.
 */
#include "ui/dialogs/about_window.h"

#include <fmt/format.h>

#include "base/version.h"
#include "ui/app/ui_commands.h"
#include "ui/dialogs/credits.h"
#include "ui/dialogs/program_header.h"
#include "ui/kit/kit.h"

namespace qm::ui {
namespace {

struct AboutWindow {
  bool open = false;
  std::size_t tab = 0;
  CreditsView credits;
};

void about_tab(GuiApp&, kit::Ui& ui) {
  program_header(ui, 48, fmt::format("{} ({})", tr_args("about.version", {{"version", app_version()}}), build_text()));
  kit::label(ui, tr("about.tagline"));
  ui.space(8);
  kit::label(ui, kit::Text(tr("about.legal")).weak());
}

void contributors_tab(GuiApp& app, kit::Ui& ui) {
  contributors_view(app, ui, built_in_contributors(), app.state<AboutWindow>().credits);
}

void models_tab(GuiApp&, kit::Ui& ui) { kit::label(ui, "No model credits were built into this copy."); }

// `AboutWindow::tab` is an index into this array, so its default of 0 means whichever entry stands
// first.
constexpr std::pair<std::string_view, void (*)(GuiApp&, kit::Ui&)> kTabs[]{
    {"about.tab_about", about_tab}, {"about.tab_contributors", contributors_tab}, {"about.tab_models", models_tab}};

void about_window_body(GuiApp& app, kit::Ui& ui) {
  std::size_t& tab = app.state<AboutWindow>().tab;
  ui.row([&](kit::Ui& row) {
    for (std::size_t i = 0; i < std::size(kTabs); ++i) {
      // The choice is stored before the body is drawn below, so a click shows the new tab in the
      // same frame.
      if (kit::selectable(row, tr(kTabs[i].first), i == tab)) tab = i;
    }
  });
  kit::separator(ui);
  kTabs[tab].second(app, ui);
}

Outcome about(GuiApp& app, const Json&) {
  app.state<AboutWindow>().open = true;
  return Json::object();
}

}  // namespace

void draw_about_window(GuiApp& app, kit::Context& context) {
  kit::window(context, "About Quillmere", tr_label("about", "About Quillmere"), app.state<AboutWindow>().open,
              {.width = 560, .height = 400}, [&](kit::Ui& ui) { about_window_body(app, ui); });
}

bool about_window_open(const GuiApp& app) { return app.state<AboutWindow>().open; }

UiActions about_actions() { return {{.id = "about", .run = about}}; }

}  // namespace qm::ui
