/*
 * Gathers the ribbon's state into one JSON object. Tabs, contexts and groups are worked out afresh
 * from the app, while levels and rectangles are those that the last drawing left in `RibbonState`,
 * so the two can differ until the ribbon is drawn again. Small converters each turn one element
 * into JSON, and `array_of` applies them to whole ranges.
 */
#include "ui/ribbon/report.h"

#include "base/overloaded.h"
#include "engine/results.h"
#include "ui/app/gui_app.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/ribbon/contexts.h"
#include "ui/ribbon/state.h"
#include "ui/ribbon/tabs.h"

namespace qm::ui {
namespace {

// Starts from an explicit array, so that an empty range is reported as [] and not as null.
template <class Range, class Convert>
Json array_of(const Range& range, Convert convert) {
  Json array = Json::array();
  for (const auto& element : range) array.push_back(convert(element));
  return array;
}

Json command_state_json(const CommandState& command, ItemSize size) {
  Json json{{"id", command.id},
            {"label", command.label},
            {"size", word_of(size)},
            {"enabled", command.enabled()},
            {"active", command.active}};
  // These three are left out when they do not apply, so a reader must test for the key. A missing
  // `checked` means that the command has no such state, which is different from false.
  if (command.reason) json["reason"] = *command.reason;
  if (command.checked) json["checked"] = *command.checked;
  if (command.shortcut) json["shortcut"] = *command.shortcut;
  return json;
}

// Entries of a dropped list are reported as small, whatever the size of the item that opens it.
Json list_json(const std::vector<CommandState>& entries) {
  return array_of(entries, [](const CommandState& entry) { return command_state_json(entry, ItemSize::Small); });
}

Json ribbon_item_json(const RibbonItem& item) {
  Json json = match(
      item.kind, [&](const ButtonItem& button) { return command_state_json(button.command, item.size); },
      [&](const CheckItem& check) { return command_state_json(check.command, item.size); },
      [&](const SplitItem& split) {
        return Json{
            {"id", item.id}, {"main", command_state_json(split.main, item.size)}, {"more", list_json(split.children)}};
      },
      [&](const MenuItem& menu) {
        return Json{
            {"id", item.id}, {"label", item.label}, {"size", word_of(item.size)}, {"items", list_json(menu.children)}};
      },
      [&](const ControlItem& control) {
        return Json{{"control", item.id}, {"enabled", control.enabled}};
      },
      [](const ToolOption& option) { return tool_option_to_json(option); });
  // Set after the match so that every kind of item gets it. It replaces a "kind" that the item's
  // own JSON may have brought along.
  json["kind"] = item_kind_word(item);
  return json;
}

Json ribbon_group_json(const RibbonGroup& group) {
  return {{"id", group.id},
          {"label", group.label},
          {"priority", group.priority},
          {"icon_command", group.icon_command},
          {"items", array_of(group.items, ribbon_item_json)}};
}

Json ribbon_tab_json(const RibbonTab& tab) {
  // A main tab has no context and reports null, so the key is there for every tab.
  const auto context = tab.layout->context;
  return {{"id", tab.id()},
          {"label", tab.label},
          {"keytip", tab.layout->keytip},
          {"context", context ? Json(word_of(*context)) : Json()}};
}

// `tab` is given only on the items level, where it says whose badges are up. When keytips are off,
// neither it nor `typed` is reported.
Json keytips_to_json(const KeyTipState& keytips) {
  if (!keytips.on()) return {{"level", "off"}};
  if (keytips.level == KeyTipState::Level::Tabs) return {{"level", "tabs"}, {"typed", keytips.typed}};
  return {{"level", "items"}, {"tab", keytips.tab}, {"typed", keytips.typed}};
}

/// Unlike the window's other rectangles, these are given by their corners.
Json rects_json(const NamedRects& rects, const char* name_key) {
  // An array keeps the drawing order and lets a name occur twice. An item 40 by 22 at (100, 30)
  // gives [100, 30, 140, 52].
  return array_of(rects, [&](const auto& named) {
    const kit::Rect& rect = named.second;
    return Json{{name_key, named.first}, {"rect", {rect.min.x, rect.min.y, rect.max.x, rect.max.y}}};
  });
}

Json level_json(const std::pair<std::string, GroupMode>& level) {
  return {{"group", level.first}, {"level", word_of(level.second)}};
}

}  // namespace

Json ribbon_state_json(const GuiApp& app) {
  const RibbonState& state = app.state<RibbonState>();
  const std::vector<RibbonTab> tabs = ribbon_tabs(app);
  // `active` may refer into `tabs`, so `tabs` has to live until the object is built.
  const RibbonTab& active = active_ribbon_tab(app, tabs);
  return {{"style", word_of(app.ui_state.prefs.toolbar_style)},
          {"collapsed", app.ui_state.ribbon.collapsed},
          {"overlay", state.overlay},
          {"tab", active.id()},
          {"tabs", array_of(tabs, ribbon_tab_json)},
          {"contexts", array_of(ribbon_contexts(app), word_of<ContextKind>)},
          {"groups", array_of(tab_groups(app, active), ribbon_group_json)},
          {"levels", array_of(state.levels, level_json)},
          {"quickAccess", quick_access_ids(app)},
          {"keytips", keytips_to_json(state.keytips)},
          {"rects", rects_json(state.item_rects, "item")},
          {"tabRects", rects_json(state.tab_rects, "tab")}};
}

}  // namespace qm::ui
