// The commands that change the ribbon itself.

#include <algorithm>

#include <fmt/format.h>

#include "base/text.h"
#include "engine/registry.h"
#include "ui/app/params.h"
#include "ui/app/ui_commands.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/ribbon/report.h"
#include "ui/ribbon/state.h"
#include "ui/ribbon/tabs.h"

namespace qm::ui {
namespace {

// Limits how much of a mistyped id an error message repeats.
constexpr std::size_t kMaxEchoedIdChars = 40;

bool ribbon_is_chosen(const GuiApp& app) { return app.ui_state.prefs.toolbar_style == ToolbarStyle::Ribbon; }
bool ribbon_is_collapsed(const GuiApp& app) { return app.ui_state.ribbon.collapsed; }

// An empty refusal means that the command may run.
Refusal needs_ribbon(const GuiApp& app) {
  return ribbon_is_chosen(app) ? std::nullopt
                               : Refusal("the classic toolbars are on (Preferences > General > Toolbar style)");
}

Outcome set_collapsed(GuiApp& app, bool collapsed) {
  app.ui_state.ribbon.collapsed = collapsed;
  // Cleared in both directions: an expanded ribbon needs no overlay, and a newly collapsed one
  // starts folded.
  app.state<RibbonState>().overlay = false;
  return Json{{"collapsed", collapsed}};
}

Outcome report_ribbon(GuiApp& app, const Json&) { return ribbon_state_json(app); }
Outcome ribbon_pin(GuiApp& app, const Json&) { return set_collapsed(app, false); }

Outcome toggle_ribbon(GuiApp& app, const Json& params) {
  // `on` means collapsed. Without it the state is flipped.
  return set_collapsed(app, param_flag(params, "on").value_or(!ribbon_is_collapsed(app)));
}

Outcome ribbon_tab(GuiApp& app, const Json& params) {
  const std::vector<RibbonTab> tabs = ribbon_tabs(app);
  const auto id = param_text(params, "tab");
  // Without `tab` this only reports the active tab and changes nothing.
  if (!id) return Json{{"tab", active_ribbon_tab(app, tabs).id()}};
  const RibbonTab* tab = find_tab(tabs, *id);
  if (!tab) {
    std::vector<std::string_view> shown;
    for (const RibbonTab& each : tabs) shown.push_back(each.id());
    return fail(fmt::format("no ribbon tab `{}` (shown: {})", first_chars(*id, kMaxEchoedIdChars), join(shown, ", ")));
  }
  set_ribbon_tab(app, *tab->layout);
  RibbonState& state = app.state<RibbonState>();
  // Opens only if the ribbon is collapsed and `overlay` is given as true. In every other case,
  // including a missing flag, an open overlay closes.
  state.overlay = ribbon_is_collapsed(app) && param_flag(params, "overlay") == true;
  return Json{{"tab", *id}, {"overlay", state.overlay}};
}

// Case and surrounding spaces do not matter, and two more names are taken for the classic style,
// so " Toolbars " works. Other words must be in the style's own table.
Result<ToolbarStyle> toolbar_style_from_text(std::string_view text) {
  const std::string word = ascii_lower(trim(text));
  if (word == "toolbars" || word == "classic_toolbars") return ToolbarStyle::Classic;
  return ok_or(parse_word<ToolbarStyle>(word), std::string(R"(`style` must be "ribbon" or "classic")"));
}

Outcome toolbar_style(GuiApp& app, const Json& params) {
  // Without `style` the command switches to the other style.
  const std::string text = param_text(params, "style").value_or(ribbon_is_chosen(app) ? "classic" : "ribbon");
  // Returns on a bad word before any preference is touched.
  const ToolbarStyle style = QM_TRY(toolbar_style_from_text(text));
  app.ui_state.prefs.toolbar_style = style;
  apply_preferences(app);
  return Json{{"style", word_of(style)}};
}

Outcome ribbon_keytips(GuiApp& app, const Json& params) {
  KeyTipState& keytips = app.state<RibbonState>().keytips;
  const bool on = param_flag(params, "on").value_or(!keytips.on());
  // Replaces the whole state, so the tab and the typed keys are forgotten too. Turning keytips on
  // while the items have badges goes back to the tabs.
  keytips = {on ? KeyTipState::Level::Tabs : KeyTipState::Level::Off};
  return Json{{"keytips", on}};
}

Result<void> add_to_quick_access(GuiApp& app, const std::string& id) {
  const CommandSpec* spec = find_command(id);
  // An id that leads to a command with a different id is refused as well. Only a command's own id
  // is stored, which lets the duplicate test below compare plain strings.
  if (!command_known(app, id) || (spec && spec->id != id)) {
    return fail(fmt::format("unknown command `{}`", first_chars(id, kMaxEchoedIdChars)));
  }
  std::vector<std::string>& added = app.ui_state.ribbon.quick_access;
  // Tested before the limit, so adding a command that is already there succeeds even when the bar
  // is full.
  if (is_default_quick_access(id) || std::ranges::count(added, id) > 0) return {};
  // The limit counts only the added commands. The default ones are never put into this list.
  if (added.size() >= kMaxQuickAccessEntries) {
    return fail(fmt::format("the Quick Access bar holds at most {} commands", kMaxQuickAccessEntries));
  }
  added.push_back(id);
  return {};
}

Outcome ribbon_quick_access(GuiApp& app, const Json& params) {
  // A failed addition returns at once, so `remove` is not carried out. An id given to both is
  // added and then erased. Removing an id that is not in the list is no error.
  if (const auto id = param_text(params, "add")) QM_TRY(add_to_quick_access(app, *id));
  if (const auto id = param_text(params, "remove")) std::erase(app.ui_state.ribbon.quick_access, *id);
  return Json{{"quickAccess", quick_access_ids(app)}};
}

}  // namespace

// The entries without a refusal also work under the classic toolbars. `toolbar_style` has to,
// since it is the way back to the ribbon.
UiActions ribbon_actions() {
  return {
      {.id = "ribbon", .run = report_ribbon},
      {.id = "ribbon_pin", .run = ribbon_pin, .refusal = needs_ribbon},
      {.id = "ribbon_tab", .run = ribbon_tab, .refusal = needs_ribbon},
      {.id = "toggle_ribbon", .run = toggle_ribbon, .refusal = needs_ribbon, .checked = ribbon_is_collapsed},
      {.id = "toolbar_style", .run = toolbar_style, .checked = ribbon_is_chosen},
      {.id = "ribbon_keytips", .run = ribbon_keytips, .refusal = needs_ribbon},
      {.id = "ribbon_quick_access", .run = ribbon_quick_access},
  };
}

}  // namespace qm::ui
