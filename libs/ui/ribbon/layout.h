#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/words.h"

// What stands where on the ribbon. An entry whose command does not exist is left out, and so is a group or a tab that
// has no other. Labels are the texts "ribbon.tab.ID", "ribbon.group.ID" and "ribbon.menu.ID".
namespace qm::ui {

/// From the roomiest down.
enum class ItemSize : std::uint8_t {
  Large,  ///< An icon above its label, in a column of its own.
  Small,  ///< An icon beside its label; two stack in a column.
  Icon,
};

/// What calls for a contextual tab.
enum class ContextKind : std::uint8_t {
  Group,
  Face,
  Terrain,
  Plant,
  Annotation,
  Section,
  MatchPhoto,
  GardenArea,
  Tool
};

struct ItemDef {
  enum class Kind : std::uint8_t {
    Button,
    Split,  ///< A button for the child that was chosen last, and an arrow that lists them all.
    Menu,
    Check,
    Control,  ///< One of controls.h.
  };

  Kind kind;
  std::string_view id;
  ItemSize size = ItemSize::Small;
  std::vector<std::string_view> children{};
  std::string_view icon{};  ///< The command whose icon a menu shows.
};

struct GroupDef {
  std::string_view id;
  int priority;           ///< The lowest shrinks first.
  std::string_view icon;  ///< The command whose icon stands for the collapsed group.
  std::vector<ItemDef> items;
};

struct TabDef {
  std::string_view id;
  std::string_view keytip;
  std::optional<ContextKind> context;
  std::vector<GroupDef> groups;  ///< None for the tool's tab, which is made from its options.
};

/// The main tabs from the left, and then one for each `ContextKind`.
std::span<const TabDef> ribbon_layout();

/// They open the quick-access bar and cannot be removed from it.
inline constexpr std::string_view kDefaultQuickAccess[]{"save", "undo", "redo"};

}  // namespace qm::ui

template <>
struct qm::Words<qm::ui::ItemSize> {
  using Size = ui::ItemSize;
  static constexpr Word<Size> table[]{{Size::Large, "large"}, {Size::Small, "small"}, {Size::Icon, "icon"}};
};

template <>
struct qm::Words<qm::ui::ContextKind> {
  using Kind = ui::ContextKind;
  static constexpr Word<Kind> table[]{{Kind::Group, "group"},
                                      {Kind::Face, "face"},
                                      {Kind::Terrain, "terrain"},
                                      {Kind::Plant, "plant"},
                                      {Kind::Annotation, "annotation"},
                                      {Kind::Section, "section"},
                                      {Kind::MatchPhoto, "match_photo"},
                                      {Kind::GardenArea, "garden_area"},
                                      {Kind::Tool, "tool_options"}};
};
