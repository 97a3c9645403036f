/*
 * Offers the built-in help pages in a window, or sends the user to the help address of the
 * preferences when that one is openable. The command and the window meet in one `KnowledgeCenter`
 * state held by the app: the command opens the window and may choose a page, the page list changes
 * the page, and drawing reads it. That page indexes `kPages` without a further check, so whatever
 * sets it must keep it in range.
 */
#include "ui/help/knowledge_center.h"

#include <algorithm>

#include "base/text.h"
#include "ui/app/params.h"
#include "ui/app/ui_commands.h"
#include "ui/app/web_links.h"
#include "ui/embedded.h"
#include "ui/help/markup.h"
#include "ui/kit/kit.h"
#include "ui/kit/paged_body.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {
namespace {

constexpr double kPageListWidth = 170;

struct HelpPage {
  std::string_view title_key;
  std::string_view file{};  ///< In English. The first page has none: its text is translated.
};

// The position is the number that the command takes and returns as "page", so a page inserted in
// the middle renumbers those after it.
constexpr HelpPage kPages[]{
    {"help.page_getting_started"},
    {"help.page_overview", "help/pages/about_quillmere.md"},
    {"help.page_solid_tools", "help/pages/solid_tools.md"},
    {"help.page_control", "help/pages/control_channel.md"},
    {"help.page_mcp", "help/pages/agents.md"},
};

struct KnowledgeCenter {
  bool open = false;
  std::size_t page = 0;
};

std::string_view page_text(const HelpPage& page) {
  return page.file.empty() ? tr("help.getting_started") : embedded_file(ui_embedded_files(), page.file);
}

void help_page_list(kit::Ui& ui, std::size_t& current) {
  for (std::size_t i = 0; i < std::size(kPages); ++i) {
    if (kit::selectable(ui, tr(kPages[i].title_key), i == current)) {
      current = i;
      // The drawing took its page before this click, so the new one needs another frame to appear.
      ui.ctx().request_repaint();
    }
  }
  ui.space(8);
  kit::note(ui, tr("help.reference_english"));
}

Outcome knowledge_center(GuiApp& app, const Json& params) {
  // An openable address replaces the window altogether, and the "page" parameter is then not read.
  if (const std::string_view url = trim(app.ui_state.prefs.help_url); is_openable_url(url)) {
    QM_TRY(open_url(app, url));
    return Json{{"url", url}};
  }
  KnowledgeCenter& window = app.state<KnowledgeCenter>();
  window.open = true;
  const Json* page = find_param(params, "page");
  // A number out of range leaves the page as it was: with five pages 4 is taken and 5 is not, and
  // -1 turns into a huge unsigned number that fails the same test.
  if (page && page->is_number_integer() && page->get<std::size_t>() < std::size(kPages)) window.page = *page;

  Json titles;
  for (const HelpPage& each : kPages) titles.push_back(tr(each.title_key));
  return Json{{"pages", titles}, {"page", window.page}};
}

}  // namespace

void draw_knowledge_center(GuiApp& app, kit::Context& context) {
  KnowledgeCenter& window = app.state<KnowledgeCenter>();
  const HelpPage& page = kPages[window.page];
  kit::window(context, "hxd_knowledge", tr("cmd.knowledge_center"), window.open, {.width = 720, .height = 480},
              [&](kit::Ui& ui) {
                paged_body(
                    ui, kPageListWidth, [&](kit::Ui& list) { help_page_list(list, window.page); }, page.title_key,
                    [&](kit::Ui& body) { markdown_lite_ui(body, page_text(page)); });
              });
}

bool knowledge_center_open(const GuiApp& app) { return app.state<KnowledgeCenter>().open; }

UiActions knowledge_center_actions() { return {{.id = "knowledge_center", .run = knowledge_center}}; }

}  // namespace qm::ui
