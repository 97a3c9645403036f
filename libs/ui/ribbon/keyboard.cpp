/*
 * Drives the ribbon from the keyboard through a small state machine in RibbonState::keytips: off,
 * then Tabs, then Items. handle_ribbon_keys moves it on from a frame's input, and draw_keytips
 * paints badges for the current level at the rectangles that drawing recorded. Typing and painting
 * each rebuild the reachable targets from the app's present state, so a badge and the key behind
 * it come from the same lists. A tab's keytip leads on to its items, while reaching a command or
 * an item switches the keytips off.
 */
#include "ui/ribbon/keyboard.h"

#include <algorithm>

#include "base/text.h"
#include "engine/tool_input.h"
#include "ui/app/gui_app.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/ribbon/items.h"
#include "ui/ribbon/keytips.h"
#include "ui/ribbon/state.h"

namespace qm::ui {
namespace {

using Level = KeyTipState::Level;

constexpr kit::Font kBadgeFont{11, kit::Face::SemiBold};
constexpr double kBadgeSide = 18;

/// What keytips lead to: `targets[i]` is reached by `keytips[i]`.
template <class Target>
struct Reachable {
  std::vector<Target> targets;
  std::vector<std::string> keytips;
};

/// A tab, or the command of a quick-access button.
using TopTarget = std::variant<const TabDef*, std::string>;

Reachable<TopTarget> reachable_at_top(const GuiApp& app) {
  Reachable<TopTarget> top;
  for (const std::string& id : quick_access_ids(app)) {
    // The size is taken before the target is added, so the first button has index 0 and keytip
    // "1".
    top.keytips.push_back(quick_access_keytip(top.targets.size()));
    top.targets.emplace_back(id);
  }
  for (const RibbonTab& tab : ribbon_tabs(app)) {
    top.keytips.emplace_back(tab.layout->keytip);
    // Only the layout pointer is kept, since the RibbonTab itself goes away with the loop's
    // vector.
    top.targets.emplace_back(tab.layout);
  }
  return top;
}

/// Empty once the tab has gone.
Reachable<RibbonItem> reachable_in_tab(const GuiApp& app, std::string_view id) {
  const std::vector<RibbonTab> tabs = ribbon_tabs(app);
  const RibbonTab* tab = find_tab(tabs, id);
  if (!tab) return {};
  std::vector<RibbonItem> items;
  std::vector<std::string> labels;
  // Items are taken from all groups, collapsed ones too, and get their keytips in one go, so no
  // key is given out twice within the tab.
  for (RibbonGroup& group : tab_groups(app, *tab)) {
    for (RibbonItem& item : group.items) labels.push_back(items.emplace_back(std::move(item)).label);
  }
  return {std::move(items), item_keytips(labels)};
}

void type_at_top(GuiApp& app, RibbonState& state, char character) {
  const auto top = reachable_at_top(app);
  const auto hit = keytip_type(state.keytips.typed, character, top.keytips);
  // A miss may still be progress: keytip_type has then kept the first half of a longer keytip in
  // typed.
  if (!hit) return;
  if (const auto* tab = std::get_if<const TabDef*>(&top.targets[*hit])) {
    set_ribbon_tab(app, **tab);
    // A collapsed ribbon has no items on show, so the overlay brings them up for the next level.
    state.overlay = app.ui_state.ribbon.collapsed;
    state.keytips = {Level::Items, std::string((*tab)->id)};
  } else {
    state.keytips = {};
    run_from_ribbon(app, std::get<std::string>(top.targets[*hit]));
  }
}

void type_in_tab(GuiApp& app, RibbonState& state, char character) {
  const auto items = reachable_in_tab(app, state.keytips.tab);
  const auto hit = keytip_type(state.keytips.typed, character, items.keytips);
  // A key that matches nothing leaves the badges up for another try, but with no items at all
  // there is nothing left to try.
  if (hit || items.targets.empty()) state.keytips = {};
  if (hit) activate_ribbon_item(app, items.targets[*hit]);
}

void leave_keytips(RibbonState& state) {
  state.keytips = {};
  state.overlay = false;
}

// Escape goes back one level: from the items to the tabs, and from the tabs out. Other keys count
// only if their name is a single letter or digit.
void keytips_key(GuiApp& app, RibbonState& state, kit::Key key) {
  const bool at_top = state.keytips.level == Level::Tabs;
  const std::string_view name = desktop::key_name(key);
  if (key == kit::Key::Escape && at_top) {
    leave_keytips(state);
  } else if (key == kit::Key::Escape) {
    state.keytips = {Level::Tabs};
  } else if (name.size() == 1 && (is_ascii_letter(name[0]) || is_ascii_digit(name[0]))) {
    (at_top ? type_at_top : type_in_tab)(app, state, name[0]);
  }
}

/// Releases and modifier keys are left for the tool, which may have seen the other half.
const desktop::KeyEvent* as_key_press(const desktop::Event& event) {
  const auto* key = std::get_if<desktop::KeyEvent>(&event);
  return key && key->transition == desktop::Transition::Pressed && !desktop::is_modifier(key->key) ? key : nullptr;
}

void take_keys(GuiApp& app, RibbonState& state, kit::Input& input) {
  for (const desktop::Event& event : input.events) {
    if (const auto* press = as_key_press(event)) keytips_key(app, state, press->key);
  }
  // The same test picks the presses to act on and those to remove, so a press that means nothing
  // to the keytips is swallowed too. Text and clipboard events go as well, or a letter typed for a
  // keytip could also land as text.
  std::erase_if(input.events, as_key_press);
  input.consume_all<desktop::TextEvent>();
  input.consume_all<desktop::ClipboardEvent>();
}

void paint_badge(const kit::Painter& painter, std::string_view keytip, Vec2 centre) {
  // item_keytips gives an empty string when it has run out of keys.
  if (keytip.empty()) return;
  const kit::Palette& palette = painter.palette();
  // At least square: text 6 wide still gets 18, and text 20 wide gets 28.
  const double width = std::max(painter.text_size(keytip, kBadgeFont).x + 8, kBadgeSide);
  painter.rect(kit::Rect::from_centre(centre, {width, kBadgeSide}), 4, palette.badge, {1, palette.badge_border});
  painter.text(centre, kit::kCentre, keytip, kBadgeFont, palette.badge_text);
}

/// Null for what was not drawn, such as an item of a collapsed group.
const kit::Rect* drawn_at(const NamedRects& rects, std::string_view name) {
  const auto found = std::ranges::find(rects, name, &NamedRects::value_type::first);
  return found == rects.end() ? nullptr : &found->second;
}

void paint_top_badges(const GuiApp& app, const RibbonState& state, const kit::Painter& painter) {
  const auto top = reachable_at_top(app);
  for (std::size_t i = 0; i < top.targets.size(); ++i) {
    const auto* tab = std::get_if<const TabDef*>(&top.targets[i]);
    const kit::Rect* rect = tab ? drawn_at(state.tab_rects, (*tab)->id)
                                : drawn_at(state.item_rects, "qat:" + std::get<std::string>(top.targets[i]));
    if (rect) paint_badge(painter, top.keytips[i], {rect->centre().x, rect->centre().y + 17});
  }
}

void paint_item_badges(const GuiApp& app, const RibbonState& state, const kit::Painter& painter) {
  const auto items = reachable_in_tab(app, state.keytips.tab);
  for (std::size_t i = 0; i < items.targets.size(); ++i) {
    const kit::Rect* rect = drawn_at(state.item_rects, item_key(items.targets[i]));
    if (!rect) continue;
    // Judged by the height as drawn, because the group's mode may have left the item a smaller
    // size than its own.
    const bool large = rect->height() > kItemRowHeight;
    paint_badge(painter, items.keytips[i],
                large ? rect->at(kit::kBottomCentre) + Vec2{0, 3} : rect->at(kit::kBottomLeft) + Vec2{10, -4});
  }
}

/// A tool that switches something with Alt, as its hint says, takes a tap of it before the keytips do.
bool tool_took_alt(GuiApp& app) {
  const auto taken = offer_tool_key(app.session, {.key = "Alt", .alt = true});
  if (!taken) set_status(app, taken.error());
  if (!taken || *taken) refresh_model_view(app);
  // An error counts as taken: its message is already in the status line, and the keytips stay off.
  return !taken || *taken;
}

}  // namespace

void handle_ribbon_keys(GuiApp& app, kit::Context& context) {
  RibbonState& state = app.state<RibbonState>();
  kit::Input& input = context.input();
  // Must run before any return, because AltTap compares a frame with the one before and would miss
  // a press or release.
  const bool tapped = app.state<AltTap>().update(input);
  // tool_took_alt acts on the tool, so it stands last and is reached only when the other
  // conditions hold. With keytips already on, the tap is theirs and switches them off.
  if (tapped && !state.keytips.on() && !app.modal && !context.wants_keyboard() && tool_took_alt(app)) return;
  const bool out_of_reach = app.ui_state.prefs.toolbar_style != ToolbarStyle::Ribbon || context.wants_keyboard();
  // Pressing a mouse button ends the keytips but leaves the overlay as it is, unlike
  // leave_keytips.
  if (out_of_reach || std::ranges::any_of(input.buttons, &kit::ButtonState::pressed)) {
    state.keytips = {};
  } else if (tapped) {
    if (state.keytips.on()) {
      leave_keytips(state);
    } else {
      state.keytips = {Level::Tabs};
    }
  } else if (state.keytips.on()) {
    take_keys(app, state, input);
  } else if (state.overlay && input.consume_key(kit::Key::Escape)) {
    state.overlay = false;
  }
}

void draw_keytips(const GuiApp& app, kit::Context& context) {
  const RibbonState& state = app.state<RibbonState>();
  if (state.keytips.level == Level::Tabs) paint_top_badges(app, state, context.overlay());
  if (state.keytips.level == Level::Items) paint_item_badges(app, state, context.overlay());
}

}  // namespace qm::ui
