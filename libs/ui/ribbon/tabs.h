#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/tool_option.h"
#include "ui/menus/command_state.h"
#include "ui/ribbon/controls.h"
#include "ui/ribbon/layout.h"

// The ribbon as it is at this moment, made from the layout anew in every frame. Listing the tabs is cheap; only
// `tab_groups` asks commands for their state.
namespace qm::ui {

struct ButtonItem {
  CommandState command;
};

struct CheckItem {
  CommandState command;
};

struct SplitItem {
  CommandState main;  ///< Active while any of the children is.
  std::vector<CommandState> children;
};

struct MenuItem {
  std::optional<Icon> icon;
  std::vector<CommandState> children;
};

struct ControlItem {
  const RibbonControl* control;
  bool enabled = true;  ///< The plant's controls wait for exactly one plant to be selected.
};

struct RibbonItem {
  std::string id;  ///< Of its command, split or menu, or the name of its control or option.
  std::string label;
  ItemSize size = ItemSize::Small;
  std::variant<ButtonItem, SplitItem, MenuItem, CheckItem, ControlItem, ToolOption> kind;
};

/// "button", "split", "menu", "check", "control" or "option".
std::string_view item_kind_word(const RibbonItem& item);

/// What tells an item from the others of its tab: a command's id, or else such as "split:two_point_arc".
std::string item_key(const RibbonItem& item);

struct RibbonGroup {
  std::string id;
  std::string label;
  int priority = 0;
  std::string icon_command;
  std::optional<Icon> icon;       ///< Shown while the group is folded into one button.
  std::vector<RibbonItem> items;  ///< Never empty.
};

struct RibbonTab {
  const TabDef* layout;
  std::string label;

  std::string_view id() const { return layout->id; }
};

/// The main tabs, and then the contextual ones. There is always one.
std::vector<RibbonTab> ribbon_tabs(const GuiApp& app);

/// Null when it is not among them.
const RibbonTab* find_tab(std::span<const RibbonTab> tabs, std::string_view id);

/// The chosen contextual tab while it lasts, else the chosen main tab, else the first.
const RibbonTab& active_ribbon_tab(const GuiApp& app, std::span<const RibbonTab> tabs);

std::vector<RibbonGroup> tab_groups(const GuiApp& app, const RibbonTab& tab);

/// The commands of the quick-access bar that exist, from the left.
std::vector<std::string> quick_access_ids(const GuiApp& app);
bool is_default_quick_access(std::string_view id);

}  // namespace qm::ui
