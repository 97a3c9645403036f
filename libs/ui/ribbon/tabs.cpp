/*
 * Turns the ribbon's layout into the tabs, groups and items that exist at the moment.
 * `ribbon_tabs` lists the tabs, `active_ribbon_tab` picks one of them, and `tab_groups` fills the
 * picked tab with items that carry the state of their commands. Layout entries whose commands or
 * controls are unknown drop out on the way, while the groups for extensions and for the active
 * tool are made from live data instead of the layout. A `RibbonTab` points into the layout, and
 * the functions that find a tab return a place in the caller's list, so that list must outlive the
 * result.
 */
#include "ui/ribbon/tabs.h"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "engine/tool_input.h"
#include "ui/app/host_commands.h"
#include "ui/app/ui_commands.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/ribbon/contexts.h"
#include "ui/ribbon/state.h"

namespace qm::ui {
namespace {

using Kind = ItemDef::Kind;

// Without a translation the bare id is shown: family "group" and id "draw" look up
// "ribbon.group.draw" and fall back to "draw".
std::string layout_text(std::string_view family, std::string_view id) {
  return std::string(tr_opt(fmt::format("ribbon.{}.{}", family, id)).value_or(id));
}

// An item with children is judged by them and not by its own id: one known child is enough, so a
// split or menu that passes has at least one usable entry.
bool item_exists(const ItemDef& item) {
  if (item.kind == Kind::Control) return find_ribbon_control(item.id) != nullptr;
  if (item.children.empty()) return command_known(item.id);
  return std::ranges::any_of(item.children, [&](std::string_view id) { return command_known(id); });
}

// Asks only whether commands are known, not for their state, and stops at the first item that
// exists. A tab without groups does not exist.
bool tab_exists(const TabDef& tab) {
  return std::ranges::any_of(tab.groups, [&](const GroupDef& group) {
    return std::ranges::any_of(group.items, [&](const ItemDef& item) { return item_exists(item); });
  });
}

std::vector<CommandState> children_of(const GuiApp& app, const ItemDef& item) {
  std::vector<CommandState> children;
  // Unknown commands are left out, so the result can be shorter than the layout's list but keeps
  // its order.
  for (const std::string_view id : item.children) {
    if (auto command = command_state(app, id)) children.push_back(*std::move(command));
  }
  return children;
}

template <class ItemKind>
RibbonItem command_item(const CommandState& command, ItemSize size) {
  return {command.id, command.label, size, ItemKind{command}};
}

// The main half shows the child chosen last, or the first child when that choice is not among
// them. At least one child must be known, because `front()` needs one; `layout_groups` sees to it
// by calling `item_exists` first.
RibbonItem split_item(const GuiApp& app, const ItemDef& item) {
  std::vector<CommandState> children = children_of(app, item);
  const std::string& last_chosen = app.state<RibbonState>().split_choices[std::string(item.id)];
  const auto remembered = std::ranges::find(children, last_chosen, &CommandState::id);
  CommandState main = remembered == children.end() ? children.front() : *remembered;
  // The main half lights up for any active child. If it shows a line tool while its sibling, an
  // arc tool, is in use, it is still drawn as active.
  main.active = std::ranges::any_of(children, &CommandState::active);
  return {std::string(item.id), main.label, item.size, SplitItem{main, std::move(children)}};
}

RibbonItem control_item(const GuiApp& app, std::string_view name) {
  const RibbonControl* control = find_ribbon_control(name);
  // The order of the tests matters: a missing control, or one without an `enabled` function,
  // counts as enabled, and the function is called only when both are there.
  const bool enabled = !control || !control->enabled || control->enabled(app);
  return {std::string(name), layout_text("ctl", name), ItemSize::Small, ControlItem{control, enabled}};
}

/// The item must exist.
RibbonItem build_ribbon_item(const GuiApp& app, const ItemDef& item) {
  switch (item.kind) {
    // `value()` holds because the item was checked to exist before it came here.
    case Kind::Button: return command_item<ButtonItem>(command_state(app, item.id).value(), item.size);
    case Kind::Check: return command_item<CheckItem>(command_state(app, item.id).value(), item.size);
    case Kind::Split: return split_item(app, item);
    case Kind::Control: return control_item(app, item.id);
    case Kind::Menu:
      return {std::string(item.id), layout_text("menu", item.id), item.size,
              MenuItem{command_icon(item.icon), children_of(app, item)}};
  }
  QM_UNREACHABLE();
}

RibbonGroup empty_group(std::string_view id, int priority, std::string_view icon_command) {
  return {std::string(id),           layout_text("group", id),   priority,
          std::string(icon_command), command_icon(icon_command), {}};
}

constexpr std::size_t kMaxExtensionGroups = 32;
constexpr int kExtensionGroupPriority = 2;

/// A group for each extension menu that the extensions' commands are in, else for each extension, in the order the
/// commands come; commands that are neither in a menu nor on a toolbar stay out.
std::vector<RibbonGroup> extension_groups(const GuiApp& app) {
  std::vector<RibbonGroup> groups;
  const std::optional<Icon> icon = command_icon("extension_manager");
  for (const HostCommand& command : host_commands(app)) {
    if (command.menu.empty() && !command.toolbar) continue;
    // Only a menu path of three or more parts names a group: {"Extensions", "Trees", "Plant"} goes
    // into "Trees", while {"Extensions", "Plant"} goes into a group named after the command's
    // owner.
    const std::string& name = command.menu.size() > 2 ? command.menu[1] : command.owner;
    auto group = std::ranges::find(groups, "ext:" + name, &RibbonGroup::id);
    if (group == groups.end()) {
      // At the limit the loop goes on instead of stopping, since later commands may still belong
      // to a group that is already there.
      if (groups.size() == kMaxExtensionGroups) continue;
      // `insert` returns the place of the new group, which stays right even if the vector has
      // moved its contents. The first command of a group also becomes its `icon_command`.
      group = groups.insert(groups.end(), {"ext:" + name, name, kExtensionGroupPriority, command.id, icon, {}});
    }
    const CommandState state{.id = command.id, .label = command.label, .icon = icon};
    group->items.push_back(
        {command.id, command.label, command.toolbar ? ItemSize::Large : ItemSize::Small, ButtonItem{state}});
  }
  return groups;
}

std::vector<RibbonGroup> layout_groups(const GuiApp& app, const TabDef& tab) {
  std::vector<RibbonGroup> groups;
  for (const GroupDef& layout : tab.groups) {
    // The reference stays valid while the items are added, as `groups` itself does not grow until
    // the next round. A group may end up empty here; `tab_groups` removes it.
    RibbonGroup& group = groups.emplace_back(empty_group(layout.id, layout.priority, layout.icon));
    for (const ItemDef& item : layout.items) {
      if (item_exists(item)) group.items.push_back(build_ribbon_item(app, item));
    }
  }
  return groups;
}

std::string tr_tool_option(const ToolOption& option) {
  return std::string(tr_opt("tool_opt." + option.name).value_or(option.label));
}

std::vector<RibbonGroup> tool_groups(const GuiApp& app) {
  const std::string_view id = active_tool_id(app.session);
  RibbonGroup tool = empty_group("tool", 4, id);
  RibbonGroup modifiers = empty_group("modifiers", 9, id);
  RibbonGroup values = empty_group("values", 8, id);
  RibbonGroup measurements = empty_group("measurements", 7, id);
  // When the active tool's id is no known command, this group stays empty and is dropped later.
  if (const auto command = command_state(app, id))
    tool.items.push_back(command_item<ButtonItem>(*command, ItemSize::Large));
  for (const ToolOption& option : tool_options(app.session)) {
    // On-off options go to the modifiers, and options of any other kind to the values.
    RibbonGroup& group = std::holds_alternative<BoolOption>(option.value) ? modifiers : values;
    group.items.push_back({option.name, tr_tool_option(option), ItemSize::Small, option});
  }
  // Added whatever the tool is, so the tool's tab has at least this one group.
  measurements.items.push_back(control_item(app, "measurements"));
  return {tool, modifiers, values, measurements};
}

std::string tool_tab_label(const GuiApp& app) {
  const std::string_view id = active_tool_id(app.session);
  const auto command = command_state(app, id);
  return tr_args("ribbon.tab.ctx_tool", {{"tool", command ? command->label : id}});
}

}  // namespace

std::string_view item_kind_word(const RibbonItem& item) {
  // The words follow the order of the alternatives in `RibbonItem::kind`: index 1 is `SplitItem`,
  // hence "split". The assertion compares only the counts, so a reordered variant would compile
  // and give wrong words.
  constexpr std::string_view kWords[]{"button", "split", "menu", "check", "control", "option"};
  static_assert(std::size(kWords) == std::variant_size_v<decltype(item.kind)>);
  return kWords[item.kind.index()];
}

std::string item_key(const RibbonItem& item) {
  const bool is_command = std::holds_alternative<ButtonItem>(item.kind) || std::holds_alternative<CheckItem>(item.kind);
  // Buttons and checks use the bare command id. The others get their kind in front, so a split
  // that shares its id with a command still has a key of its own.
  return is_command ? item.id : fmt::format("{}:{}", item_kind_word(item), item.id);
}

std::vector<RibbonTab> ribbon_tabs(const GuiApp& app) {
  std::vector<RibbonTab> tabs;
  const auto add_tabs_for = [&](std::optional<ContextKind> context) {
    for (const TabDef& tab : ribbon_layout()) {
      // Two empty optionals are equal, so the same loop serves the main tabs, which have no
      // context, and the contextual ones.
      if (tab.context != context) continue;
      // The tool's tab is added without asking `tab_exists`, because its groups come from
      // `tool_groups` and not from the layout.
      if (context == ContextKind::Tool) tabs.push_back({&tab, tool_tab_label(app)});
      if (tab_exists(tab)) tabs.push_back({&tab, layout_text("tab", tab.id)});
    }
  };
  add_tabs_for(std::nullopt);
  for (const ContextKind context : ribbon_contexts(app)) add_tabs_for(context);
  return tabs;
}

const RibbonTab* find_tab(std::span<const RibbonTab> tabs, std::string_view id) {
  const auto found = std::ranges::find(tabs, id, &RibbonTab::id);
  return found == tabs.end() ? nullptr : &*found;
}

const RibbonTab& active_ribbon_tab(const GuiApp& app, std::span<const RibbonTab> tabs) {
  QM_CHECK(!tabs.empty());
  if (const RibbonTab* contextual = find_tab(tabs, app.state<RibbonState>().context_tab)) return *contextual;
  const RibbonTab* main = find_tab(tabs, app.ui_state.ribbon.tab);
  // A stored main tab whose id turns out to belong to a contextual tab is not taken; the first tab
  // is used instead.
  return main && !main->layout->context ? *main : tabs.front();
}

std::vector<RibbonGroup> tab_groups(const GuiApp& app, const RibbonTab& tab) {
  auto groups = tab.layout->context == ContextKind::Tool ? tool_groups(app) : layout_groups(app, *tab.layout);
  if (tab.id() == "extensions") std::ranges::move(extension_groups(app), std::back_inserter(groups));
  // This keeps the rule that a finished group has items, whichever of the builders above it came
  // from.
  std::erase_if(groups, [](const RibbonGroup& group) { return group.items.empty(); });
  return groups;
}

std::vector<std::string> quick_access_ids(const GuiApp& app) {
  std::vector<std::string> ids(std::begin(kDefaultQuickAccess), std::end(kDefaultQuickAccess));
  std::ranges::copy(app.ui_state.ribbon.quick_access, std::back_inserter(ids));
  // Filtering after the two lists are joined covers the defaults as well as the user's own
  // entries, and `draw_quick_access` depends on it.
  std::erase_if(ids, [&](const std::string& id) { return !command_known(app, id); });
  return ids;
}

bool is_default_quick_access(std::string_view id) { return std::ranges::count(kDefaultQuickAccess, id) > 0; }

}  // namespace qm::ui
