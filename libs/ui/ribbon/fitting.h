#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ui/ribbon/layout.h"

// How the ribbon makes do with the width that it has. All measures are in points.
namespace qm::ui {

inline constexpr double kTabGap = 2;
inline constexpr double kContextTabsGap = 8;  ///< Before the first contextual tab.
inline constexpr double kOverflowButtonRoom = 28;

struct TabMeasure {
  double label_width = 0;
  bool contextual = false;
};

struct TabFit {
  double padding = 0;  ///< On either side of each label.
  std::vector<bool> visible;
};

/// Narrows the tabs, and then hides main tabs from the right. The active one stays.
TabFit tab_fit(std::span<const TabMeasure> tabs, std::size_t active, double width);

inline constexpr double kColumnGap = 4;
inline constexpr double kArrowWidth = 14;

/// The steps by which a group shrinks.
enum class GroupMode : std::uint8_t { Full, Small, Icons, Collapsed };

struct ItemMeasure {
  double width = 0;              ///< Of a button's label, or of the whole of any other item.
  std::optional<ItemSize> size;  ///< None for what is no button, and so never shrinks.
  bool arrow = false;
};

/// The size at which an item is drawn in a group of that mode.
ItemSize size_in_mode(ItemSize size, GroupMode mode);

struct Column {
  std::vector<std::size_t> items;  ///< One large item, or up to two others.
  double width = 0;
  bool large = false;
};

std::vector<Column> group_columns(std::span<const ItemMeasure> items, GroupMode mode);

/// With the gaps between them.
double columns_width(std::span<const Column> columns);

struct GroupMeasure {
  std::array<double, 4> widths{};  ///< By mode.
  int priority = 0;

  double width(GroupMode mode) const { return widths[static_cast<std::size_t>(mode)]; }
};

GroupMeasure measure_group(std::span<const ItemMeasure> items, double label_width, int priority);

/// Shrinks groups a step at a time until they fit: the lowest priority first, and of equals the rightmost. Room that
/// the last step freed beyond what was missing goes back to the groups that gave way before it.
std::vector<GroupMode> choose_group_modes(std::span<const GroupMeasure> groups, double width);

}  // namespace qm::ui

template <>
struct qm::Words<qm::ui::GroupMode> {
  using enum ui::GroupMode;
  static constexpr Word<ui::GroupMode> table[]{
      {Full, "full"}, {Small, "small"}, {Icons, "icons"}, {Collapsed, "collapsed"}};
};
