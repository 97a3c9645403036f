#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engine/error.h"
#include "json/fwd.h"

// What the menu bar holds. Each command says where it stands; menu_order.txt gives the order, with "-" for a rule. The
// tree knows no live state: that is asked of a command only when its entry is shown.
namespace qm::ui {

struct GuiApp;

/// A menu, or an entry of one.
struct MenuNode {
  std::string label;                 ///< In English.
  std::string command{};             ///< What `run_menu_command` takes; empty for a menu.
  std::vector<MenuNode> children{};  ///< Read them through `menu_children`.
  /// What is listed each time, after `children`: files, or the extensions' commands.
  std::vector<MenuNode> (*list)(const GuiApp&) = nullptr;
  std::size_t section = 0;  ///< A rule stands between neighbours of different sections.

  bool is_menu() const { return command.empty(); }
};

/// Where menu_order.txt puts a menu or an entry: its line, counted from 0, and how many rules stand above it in its
/// menu.
struct MenuPlace {
  std::size_t line = 0;
  std::size_t section = 0;
};

/// menu_order.txt, read once: the place of each menu and entry by its full path, such as "File > Export > 3D Model".
const std::map<std::string, MenuPlace, std::less<>>& menu_order_map();

/// The menus of the bar, from the left.
std::span<const MenuNode> menu_tree();

std::vector<MenuNode> menu_children(const GuiApp& app, const MenuNode& menu);

/// The label in the current language.
std::string menu_item_label(const MenuNode& node);

/// The command of the enabled entry that `path` leads to. Labels count as they are shown, in any case, and with or
/// without a closing "…".
Result<std::string> menu_path_resolve(const GuiApp& app, std::span<const std::string> path);

/// The whole tree, with every entry's live state.
Json menu_list_json(const GuiApp& app);

}  // namespace qm::ui
