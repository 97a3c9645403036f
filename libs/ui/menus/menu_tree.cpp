/*
 * Builds the menu tree once from the menu paths of the engine's and the window's commands, sorted
 * by the embedded outline. What changes while the program runs stays out of that static tree:
 * recent files, templates and extension commands hang on it as list functions, which menu_children
 * calls at each request. Drawing, the JSON listing and the lookup by path all go through
 * menu_children and menu_item_label, so they agree on entries and labels. The order map must be
 * readable before the tree is sorted, which its own first use takes care of.
 */
#include "ui/menus/menu_tree.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <ranges>

#include <fmt/format.h>

#include "base/path_text.h"
#include "base/text.h"
#include "engine/registry.h"
#include "engine/results.h"
#include "ui/app/bindings.h"
#include "ui/app/documents.h"
#include "ui/app/host_commands.h"
#include "ui/app/ui_commands.h"
#include "ui/embedded.h"
#include "ui/menus/dispatch.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {
namespace {

constexpr std::string_view kTopMenus[]{"File",  "Edit",   "View",       "Camera", "Draw",
                                       "Tools", "Window", "Extensions", "Help"};
// Joins the keys of the order map and the paths looked up in it, so both sides must use the same
// text.
constexpr std::string_view kPathSeparator = " > ";
constexpr std::size_t kMaxEchoedMenuChars = 40;
constexpr std::size_t kMaxEchoedPathChars = 120;

using MenuPath = std::vector<std::string_view>;

/// The place of what menu_order.txt lacks: after everything it lists, with a rule above it.
constexpr MenuPlace kUnlisted{SIZE_MAX, SIZE_MAX};

/// A menu of menu_order.txt that the line being read may lie in.
struct OpenMenu {
  std::size_t indentation = 0;
  std::string_view label;
  std::size_t rules = 0;  ///< Between the lines of the menu read so far.
};

/// Each line names a menu or an entry inside the nearest line above it that is indented less; a "-" is a rule between
/// the lines of that menu.
std::map<std::string, MenuPlace, std::less<>> read_menu_order() {
  std::map<std::string, MenuPlace, std::less<>> places;
  std::vector<OpenMenu> open{{}};  // The bar first, indented less than any line.
  const std::vector<std::string_view> lines = split_lines(embedded_file(ui_embedded_files(), "menus/menu_order.txt"));
  for (std::size_t number = 0; number < lines.size(); ++number) {
    const std::string_view label = trim(lines[number]);
    if (label.empty()) continue;
    // The added 1 gives an unindented line the indentation 1, above the bar's 0. The bar is
    // therefore never popped, and the stack always has a back. A line indented by 4 counts as 5
    // and closes whatever is open at 5 or more, its previous sibling included.
    const std::size_t indentation = lines[number].size() - trim_start(lines[number]).size() + 1;
    while (open.back().indentation >= indentation) open.pop_back();
    if (label == "-") {
      ++open.back().rules;
      continue;
    }
    // The line number counts blank lines and rules too, which does no harm, since it serves only
    // to compare places.
    const MenuPlace place{number, open.back().rules};
    open.push_back({indentation, label});
    // Dropping the first element leaves out the bar, which has no label. With File open at 1 and
    // Export at 3, the key is "File > Export".
    places[join(open | std::views::drop(1) | std::views::transform(&OpenMenu::label), kPathSeparator)] = place;
  }
  return places;
}

std::vector<MenuNode> recent_files(const GuiApp& app) {
  std::vector<MenuNode> entries;
  for (const std::string& path : app.ui_state.recent) {
    entries.push_back(
        {fmt::format("{} {}", entries.size() + 1, path_display_name(path)), std::string(kOpenRecentPrefix) + path});
  }
  // The command is the bare prefix with no path after it. It must not be empty, or the node would
  // count as a menu; menu_item_label knows the entry by it.
  if (entries.empty()) entries.push_back({"(none)", std::string(kOpenRecentPrefix)});
  return entries;
}

/// A submenu for each extension that has commands in the menu, after the window's own entries.
std::vector<MenuNode> extension_menus(const GuiApp& app) {
  std::vector<MenuNode> menus;
  for (const HostCommand& command : host_commands(app)) {
    // The three parts are the menu, the extension's name and the entry's label; a command with a
    // path of another length gets no entry here.
    if (command.menu.size() != 3) continue;
    const std::string& name = command.menu[1];
    auto menu = std::ranges::find(menus, name, &MenuNode::label);
    // Insertion may move the vector's storage, so the iterator is taken from its result.
    if (menu == menus.end()) menu = menus.insert(menus.end(), {.label = name, .section = 1});
    menu->children.push_back({command.menu[2], command.id});
  }
  return menus;
}

std::vector<MenuNode> templates(const GuiApp& app) {
  std::vector<MenuNode> entries;
  for (const std::string& path : list_templates(app)) {
    entries.push_back({file_stem_or_model(path), std::string(kNewFromTemplatePrefix) + path});
  }
  if (entries.empty()) entries.push_back({"(no templates)", std::string(kNewFromTemplatePrefix)});
  return entries;
}

/// A menu or an entry on its way into the tree.
struct Placed {
  MenuPath path;
  MenuNode node;
};

/// The window's command of the same id, or at the same place, stands in for the engine's.
bool has_stand_in(const CommandSpec& spec) {
  const auto replaces = [&](const UiCommand& command) { return command.id == spec.id || command.menu == spec.menu; };
  // The two ids named here are left out because gather_entries adds live lists in their place.
  return spec.id == "new_from_template" || spec.id == "recent_files" || std::ranges::any_of(ui_commands(), replaces);
}

std::vector<Placed> gather_entries() {
  std::vector<Placed> all;
  for (const CommandSpec& spec : registry()) {
    // A command without a menu path is still a command, but has no place in the tree.
    if (spec.menu.empty() || has_stand_in(spec)) continue;
    all.push_back({spec.menu, {std::string(spec.menu.back()), std::string(spec.id)}});
  }
  for (const UiCommand& command : ui_commands()) {
    if (!command.menu.empty()) all.push_back({command.menu, {std::string(command.label), std::string(command.id)}});
  }
  // These nodes have a list and no command, so they count as menus even while their static
  // children are empty.
  all.push_back({{"File", "Recent Files"}, {.label = "Recent Files", .list = recent_files}});
  all.push_back({{"File", "New from Template"}, {.label = "New from Template", .list = templates}});
  return all;
}

// Turns the flat list of paths into nested menus. The entries are gathered once, when the builder
// is made, and then searched again for each menu, level by level.
class TreeBuilder {
 public:
  /// In the outline's order, and then the menus and the entries that it lacks, as they were gathered.
  std::vector<MenuNode> children_of(const MenuPath& menu) const {
    std::vector<Placed> found;
    for (const Placed& entry : entries_) {
      // Keeps the entries that lie strictly below the menu. The length is tested first, since
      // comparing the beginnings would otherwise read past the end of a shorter path.
      if (entry.path.size() <= menu.size() || !std::equal(menu.begin(), menu.end(), entry.path.begin())) continue;
      // The path of the direct child through which the entry is reached: for the menu File and the
      // entry File > Export > 3D Model, it is File > Export.
      const MenuPath path(entry.path.begin(), entry.path.begin() + std::ssize(menu) + 1);
      if (path == entry.path) {
        found.push_back(entry);
      } else if (std::ranges::count(found, path, &Placed::path) == 0) {
        // The first entry found under a submenu creates it, complete with its children. Later ones
        // find its path already there and add nothing.
        found.push_back({path, {.label = std::string(path.back()), .children = children_of(path)}});
      }
    }
    // False sorts before true, so at equal lines menus come before entries. That matters for what
    // the outline lacks, which all shares the line SIZE_MAX; within those two groups the stable
    // sort keeps the gathered order.
    std::ranges::stable_sort(
        found, {}, [&](const Placed& one) { return std::pair(place_of(one.path).line, !one.node.is_menu()); });

    std::vector<MenuNode> children;
    for (Placed& one : found) children.emplace_back(std::move(one.node)).section = place_of(one.path).section;
    return children;
  }

 private:
  static MenuPlace place_of(const MenuPath& path) {
    const auto found = menu_order_map().find(join(path, kPathSeparator));
    return found == menu_order_map().end() ? kUnlisted : found->second;
  }

  std::vector<Placed> entries_ = gather_entries();
};

std::vector<MenuNode> build_menu_tree() {
  const TreeBuilder builder;
  std::vector<MenuNode> menus;
  for (const std::string_view title : kTopMenus) {
    // The bar's own order comes from kTopMenus, not from the outline, and a title stays in the bar
    // even if no command lies under it.
    menus.push_back({.label = std::string(title), .children = builder.children_of({title})});
    // Extension commands are asked for at each showing, as the tree itself is never built again.
    if (title == "Extensions") menus.back().list = extension_menus;
  }
  return menus;
}

// Brings a label to the form in which two are compared: "Export…" and " export..." both become
// "export".
std::string comparable(std::string_view label) {
  label = trim(label);
  for (const std::string_view dots : {"…", "..."}) {
    while (label.ends_with(dots)) label.remove_suffix(dots.size());
  }
  return to_lower(label);
}

bool is_shown_as(const MenuNode& node, std::string_view label) {
  return comparable(menu_item_label(node)) == comparable(label);
}

// A menu gives its label, text and children and stops there; the command, shortcut and live state
// are written for entries alone.
Json menu_node_json(const GuiApp& app, const MenuNode& node) {
  Json json{{"label", node.label}, {"text", menu_item_label(node)}};
  if (node.is_menu()) {
    Json& children = json["children"] = Json::array();
    for (const MenuNode& child : menu_children(app, node)) children.push_back(menu_node_json(app, child));
    return json;
  }
  const Refusal reason = menu_command_refusal(app, node.command);
  json["command"] = node.command;
  json["shortcut"] = or_null(command_shortcut(app.ui_state.prefs, node.command));
  json["enabled"] = !reason;
  json["reason"] = or_null(reason);
  json["checked"] = or_null(menu_item_checked(app, node.command));
  return json;
}

}  // namespace

const std::map<std::string, MenuPlace, std::less<>>& menu_order_map() {
  static const std::map<std::string, MenuPlace, std::less<>> places = read_menu_order();
  return places;
}

std::span<const MenuNode> menu_tree() {
  // The vector lives until the program ends, so the span handed out stays valid.
  static const std::vector<MenuNode> menus = build_menu_tree();
  return menus;
}

std::vector<MenuNode> menu_children(const GuiApp& app, const MenuNode& menu) {
  // Works on a copy, so the live entries are never added to the static tree.
  std::vector<MenuNode> children = menu.children;
  if (menu.list) std::ranges::move(menu.list(app), std::back_inserter(children));
  return children;
}

std::string menu_item_label(const MenuNode& node) {
  // The placeholders for an empty list carry a bare prefix, and their label is translated as menu
  // text, not through a command.
  const bool for_no_file = node.command == kOpenRecentPrefix || node.command == kNewFromTemplatePrefix;
  return node.is_menu() || for_no_file ? std::string(tr_menu(node.label)) : tr_label(node.command, node.label);
}

Result<std::string> menu_path_resolve(const GuiApp& app, std::span<const std::string> path) {
  if (path.empty()) return fail("empty menu path");
  // In the bar the English label is accepted beside the shown one. Further down only the shown
  // label counts.
  const auto top = std::ranges::find_if(menu_tree(), [&](const MenuNode& menu) {
    return equal_ignoring_ascii_case(trim(path[0]), menu.label) || is_shown_as(menu, path[0]);
  });
  if (top == menu_tree().end()) return fail(fmt::format("no menu `{}`", first_chars(path[0], kMaxEchoedMenuChars)));
  const std::string whole = join(path, kPathSeparator);
  if (path.size() == 1) return fail(fmt::format("`{}` is a menu, not an item", whole));

  const std::string no_item = fmt::format("no menu item `{}`", first_chars(whole, kMaxEchoedPathChars));
  // Held by value, because the list of children it is taken from is gone after each round of the
  // loop.
  MenuNode node = *top;
  // Going on below an entry fails here as well: an entry has neither children nor a list, so no
  // label can match.
  for (const std::string& label : path.subspan(1)) {
    const std::vector<MenuNode> children = menu_children(app, node);
    const auto found = std::ranges::find_if(children, [&](const MenuNode& child) { return is_shown_as(child, label); });
    if (found == children.end()) return fail(no_item);
    node = *found;
  }
  if (node.is_menu()) return fail(no_item);
  if (const Refusal reason = menu_command_refusal(app, node.command)) {
    return fail(fmt::format("`{}` is disabled: {}", whole, *reason));
  }
  return node.command;
}

Json menu_list_json(const GuiApp& app) {
  Json menus = Json::array();
  for (const MenuNode& menu : menu_tree()) menus.push_back(menu_node_json(app, menu));
  return menus;
}

}  // namespace qm::ui
