/*
 * Decides which addresses may be opened, opens them, and answers the commands for contact and for
 * updates. `is_openable_url` is the gate and `open_url` the way out; the latter does not test its
 * address, so a caller must pass the gate first. The releases page is chosen in one place,
 * `releases_page`, for both the status answer and the actual opening.
 */
#include "ui/help/web_links.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "base/text.h"
#include "base/version.h"
#include "desktop/open_address.h"
#include "ui/app/params.h"
#include "ui/app/ui_commands.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/update/update_ui.h"

namespace qm::ui {
namespace {

constexpr std::size_t kMaxUrlBytes = 2047;

Outcome contact_us(GuiApp& app, const Json&) {
  const std::string_view url = trim(contact_url());
  const bool has_page = is_openable_url(url);
  if (has_page) QM_TRY(open_url(app, url));
  const std::string text =
      fmt::format("{}\n\n{}", has_page ? tr_args("help.opening", {{"url", url}}) : std::string(tr("help.no_contact")),
                  tr("help.contact_text"));
  app.modal = NoticeDialog{std::string(tr("help.contact_title")), text};
  return Json{{"url", has_page ? Json(url) : Json()}, {"text", text}};
}

/// The releases page of the preferences, or else `fallback`, when either can be opened.
std::optional<std::string_view> releases_page(const GuiApp& app, std::string_view fallback) {
  // The preference comes first, and one that is not openable is passed over like an empty one. The
  // result is a view into the preferences or `fallback`, so it must not outlive them.
  for (const std::string_view page : {trim(app.ui_state.prefs.update_url), trim(fallback)}) {
    if (is_openable_url(page)) return page;
  }
  return std::nullopt;
}

std::string no_releases_text() { return tr_args("help.no_releases", {{"version", app_version()}}); }

Json releases_answer(std::optional<std::string_view> page) {
  if (page) return Json{{"version", app_version()}, {"url", *page}};
  // The null address tells a caller that no page is set, and the text says so in words.
  return Json{{"version", app_version()}, {"url", nullptr}, {"text", no_releases_text()}};
}

/// The update checker's while updates are on, else the releases page. A caller that asks only for the state
/// ({"status": true}) is answered alike, but nothing opens in the user's window.
Outcome check_for_update(GuiApp& app, const Json& params) {
  // An empty result means that the update checker leaves the request to the releases page.
  if (auto status = update::run_check_for_update(app, params)) return std::move(*status);
  // A missing flag does not equal true, so only an explicit {"status": true} stops short of
  // opening the page.
  if (param_flag(params, "status") == true) return releases_answer(releases_page(app, {}));
  return open_releases_page(app);
}

}  // namespace

Outcome open_releases_page(GuiApp& app, std::string_view fallback) {
  const std::optional<std::string_view> page = releases_page(app, fallback);
  if (page) {
    QM_TRY(open_url(app, *page));
  } else {
    // Having no page is no failure: the user sees a dialog and the caller still gets an answer.
    app.modal = NoticeDialog{std::string(tr("help.update_title")), no_releases_text()};
  }
  return releases_answer(page);
}

bool is_openable_url(std::string_view text) {
  text = trim(text);
  const bool known_scheme = text.starts_with("https://") || text.starts_with("http://") || text.starts_with("file://");
  // The length is tested first, so an overlong text is never decoded. Decoding lets the white
  // space test see whole characters instead of single bytes.
  return known_scheme && text.size() <= kMaxUrlBytes && std::ranges::none_of(decode_utf8(text), is_white_space);
}

Result<void> open_url(GuiApp& app, std::string_view url) {
  // Without a window nothing is launched, yet the status is set and the call succeeds. A failed
  // launch returns before the status claims anything.
  if (app.window) QM_TRY(desktop::open_address(url));
  set_status_quiet(app, tr_args("help.opening", {{"url", url}}));
  return {};
}

UiActions web_link_actions() {
  return {{.id = "contact_us", .run = contact_us}, {.id = "check_for_update", .run = check_for_update}};
}

}  // namespace qm::ui
