/*
 * Judges an address by its text alone, and opens one as a separate step.
 */
#include "ui/app/web_links.h"

#include <algorithm>

#include "base/text.h"
#include "desktop/open_address.h"
#include "ui/app/gui_app.h"

namespace qm::ui {
namespace {

constexpr std::size_t kMaxUrlBytes = 2047;

}  // namespace

bool is_openable_url(std::string_view text) {
  text = trim(text);
  const bool known_scheme = text.starts_with("https://") || text.starts_with("http://") || text.starts_with("file://");
  // The ends are already trimmed, so only white space inside the text fails here.
  return known_scheme && text.size() <= kMaxUrlBytes && std::ranges::none_of(decode_utf8(text), is_white_space);
}

Result<void> open_url(GuiApp& app, std::string_view url) {
  // A failure returns here, before the status bar says that the address is opening.
  if (app.window) QM_TRY(desktop::open_address(url));
  set_status_quiet(app, tr_args("help.opening", {{"url", url}}));
  return {};
}

}  // namespace qm::ui
