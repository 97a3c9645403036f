/*
 * Registers the `contact_us` command, which opens the contact page when its address is openable
 * and in either case shows a dialog with the contact text.
 */
#include <fmt/format.h>

#include "base/text.h"
#include "base/version.h"
#include "ui/app/ui_commands.h"
#include "ui/app/web_links.h"

namespace qm::ui {
namespace {

Outcome contact_us(GuiApp& app, const Json&) {
  const std::string_view url = trim(contact_url());
  const bool has_page = is_openable_url(url);
  // A failure here ends the command, so the dialog never announces a page that did not open.
  if (has_page) QM_TRY(open_url(app, url));
  const std::string text =
      fmt::format("{}\n\n{}", has_page ? tr_args("help.opening", {{"url", url}}) : std::string(tr("help.no_contact")),
                  tr("help.contact_text"));
  app.modal = NoticeDialog{std::string(tr("help.contact_title")), text};
  return Json{{"url", has_page ? Json(url) : Json()}, {"text", text}};
}

}  // namespace

UiActions contact_actions() { return {{.id = "contact_us", .run = contact_us}}; }

}  // namespace qm::ui
