#include "ui/update/releases_page.h"

#include <optional>

#include "base/text.h"
#include "base/version.h"
#include "ui/app/params.h"
#include "ui/app/ui_commands.h"
#include "ui/app/web_links.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/update/update_ui.h"

namespace qm::ui {
namespace {

/// The releases page of the preferences, or else `fallback`, when either can be opened.
std::optional<std::string_view> releases_page(const GuiApp& app, std::string_view fallback) {
  for (const std::string_view page : {trim(app.ui_state.prefs.update_url), trim(fallback)}) {
    if (is_openable_url(page)) return page;
  }
  return std::nullopt;
}

std::string no_releases_text() { return tr_args("help.no_releases", {{"version", app_version()}}); }

Json releases_answer(std::optional<std::string_view> page) {
  if (page) return Json{{"version", app_version()}, {"url", *page}};
  return Json{{"version", app_version()}, {"url", nullptr}, {"text", no_releases_text()}};
}

/// The update checker's while updates are on, else the releases page. A caller that asks only for the state
/// ({"status": true}) is answered alike, but nothing opens in the user's window.
Outcome check_for_update(GuiApp& app, const Json& params) {
  if (auto status = update::run_check_for_update(app, params)) return std::move(*status);
  if (param_flag(params, "status") == true) return releases_answer(releases_page(app, {}));
  return open_releases_page(app);
}

}  // namespace

Outcome open_releases_page(GuiApp& app, std::string_view fallback) {
  const std::optional<std::string_view> page = releases_page(app, fallback);
  if (page) {
    QM_TRY(open_url(app, *page));
  } else {
    app.modal = NoticeDialog{std::string(tr("help.update_title")), no_releases_text()};
  }
  return releases_answer(page);
}

UiActions check_for_update_actions() { return {{.id = "check_for_update", .run = check_for_update}}; }

}  // namespace qm::ui
