/*
 * Decides how tabs and groups share a limited width, by arithmetic on measured widths and without
 * painting. For tabs, tab_fit tries ever smaller paddings before it hides any. For groups, items
 * are packed into columns, measure_group turns the columns into one width for each mode, and
 * choose_group_modes picks a mode for each group from those widths. The item widths here must
 * match what the button painting takes up, or labels would overrun.
 */
#include "ui/ribbon/fitting.h"

#include <algorithm>
#include <cmath>
#include <ranges>
#include <utility>

namespace qm::ui {
namespace {

constexpr double kTabPaddings[]{12, 8, 4};
constexpr double kMinLargeWidth = 52;
constexpr double kGroupPadding = 8;
constexpr double kGroupLabelPadding = 12;

double tab_room(const TabMeasure& tab, double padding) { return tab.label_width + 2 * padding + kTabGap; }

double row_width(std::span<const TabMeasure> tabs, double padding) {
  // The gap before the contextual tabs is counted once, however many of them there are.
  double width = std::ranges::any_of(tabs, &TabMeasure::contextual) ? kContextTabsGap : 0;
  for (const TabMeasure& tab : tabs) width += tab_room(tab, padding);
  return width;
}

double item_width(const ItemMeasure& item, GroupMode mode) {
  if (!item.size) return std::ceil(item.width);
  const double arrow = item.arrow ? kArrowWidth : 0;
  switch (size_in_mode(*item.size, mode)) {
    // A label of 40 gives 56, or 64 with an arrow; a label of 30 gives 46 and is raised to 52. The
    // arrow adds at most 8 because the label moves aside for it.
    case ItemSize::Large: return std::ceil(std::max(item.width + 16 + std::min(arrow, 8.0), kMinLargeWidth));
    // The 36 is the label's inset of 28 plus 8 points after the label.
    case ItemSize::Small: return std::ceil(item.width + 36 + arrow);
    case ItemSize::Icon: return 28 + arrow;
  }
  QM_UNREACHABLE();
}

/// Steps that gain nothing are skipped.
GroupMode next_smaller(const GroupMeasure& group, GroupMode mode) {
  for (const GroupMode smaller : {GroupMode::Small, GroupMode::Icons}) {
    // A step must save more than half a point to count. The result is always a later mode than the
    // given one, which is what lets the shrinking loop end.
    if (smaller > mode && group.width(smaller) < group.width(mode) - 0.5) return smaller;
  }
  return GroupMode::Collapsed;
}

/// With a rule of one point between neighbours.
double total_width(std::span<const GroupMeasure> groups, std::span<const GroupMode> modes) {
  // Starts at -1 because the loop adds a rule after every group, the last included.
  double width = -1;
  for (std::size_t i = 0; i < groups.size(); ++i) width += groups[i].width(modes[i]) + 1;
  return width;
}

}  // namespace

TabFit tab_fit(std::span<const TabMeasure> tabs, std::size_t active, double width) {
  TabFit fit{.visible = std::vector<bool>(tabs.size(), true)};
  for (const double padding : kTabPaddings) {
    fit.padding = padding;
    if (row_width(tabs, padding) <= width) return fit;
  }
  // Reached only when the tightest padding still overflows, so room for the overflow button is now
  // needed as well.
  double needed = row_width(tabs, fit.padding) + kOverflowButtonRoom;
  for (std::size_t i = tabs.size(); i-- > 0 && needed > width;) {
    // Active and contextual tabs are never hidden, so the row can still be too wide when the loop
    // runs out of tabs.
    if (i == active || tabs[i].contextual) continue;
    fit.visible[i] = false;
    needed -= tab_room(tabs[i], fit.padding);
  }
  return fit;
}

ItemSize size_in_mode(ItemSize size, GroupMode mode) {
  if (mode == GroupMode::Full) return size;
  // The max relies on ItemSize running from largest to smallest: Large becomes Small, while Icon
  // stays Icon.
  return mode == GroupMode::Small ? std::max(size, ItemSize::Small) : ItemSize::Icon;
}

std::vector<Column> group_columns(std::span<const ItemMeasure> items, GroupMode mode) {
  std::vector<Column> columns;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const bool large = items[i].size && size_in_mode(*items[i].size, mode) == ItemSize::Large;
    // Two items that are not large share a column. Small, small, small, large, small gives the
    // columns {0,1}, {2}, {3}, {4}: the last item can't join the third across the large one.
    const bool stacks = !large && !columns.empty() && !columns.back().large && columns.back().items.size() == 1;
    Column& column = stacks ? columns.back() : columns.emplace_back();
    column.items.push_back(i);
    column.width = std::max(column.width, item_width(items[i], mode));
    column.large = large;
  }
  return columns;
}

double columns_width(std::span<const Column> columns) {
  double width = 0;
  for (const Column& column : columns) width += column.width + kColumnGap;
  // Takes off the gap after the last column; the max keeps an empty list at 0 instead of -4.
  return std::max(width - kColumnGap, 0.0);
}

GroupMeasure measure_group(std::span<const ItemMeasure> items, double label_width, int priority) {
  const auto at_least_the_label = [&](double width) {
    return std::ceil(std::max(label_width + 2 * kGroupLabelPadding, width));
  };
  const auto width_in = [&](GroupMode mode) {
    return at_least_the_label(columns_width(group_columns(items, mode)) + 2 * kGroupPadding);
  };
  // In the order of GroupMode, since width() indexes by it. A collapsed group is as wide as its
  // padded label, but at least 52: a label of 40 gives 64, one of 20 gives 52.
  return {{width_in(GroupMode::Full), width_in(GroupMode::Small), width_in(GroupMode::Icons),
           at_least_the_label(kMinLargeWidth)},
          priority};
}

std::vector<GroupMode> choose_group_modes(std::span<const GroupMeasure> groups, double width) {
  std::vector<GroupMode> modes(groups.size(), GroupMode::Full);
  std::vector<std::size_t> gave_way;
  while (total_width(groups, modes) > width) {
    std::optional<std::size_t> next;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      // The <= lets a later group of equal priority replace an earlier one, so the rightmost is
      // chosen.
      if (modes[i] != GroupMode::Collapsed && (!next || groups[i].priority <= groups[*next].priority)) next = i;
    }
    // Every group is collapsed and there is nothing left to shrink, so the result may be wider
    // than asked.
    if (!next) break;
    if (std::ranges::find(gave_way, *next) == gave_way.end()) gave_way.push_back(*next);
    modes[*next] = next_smaller(groups[*next], modes[*next]);
  }

  // A late step can free more than was missing. The groups that gave way before it then take back what fits, the
  // last to give way first, each as large as the room lets it be, so that no group is smaller than the room asks. A
  // group of icons can be narrower than its collapsed button, so one taking back can make room for another.
  for (bool grown = true; grown;) {
    grown = false;
    // For a width of 200, let A be 150 full and 80 small, and let B, of lower priority, be 100
    // full and 60 collapsed. B collapses first, which leaves 211, so A goes small and the total is
    // 141. A can't grow back, but B returns to full at 181. Each success makes a group strictly
    // larger, so the passes come to an end.
    for (const std::size_t group : gave_way | std::views::reverse) {
      const GroupMode shrunk = modes[group];
      for (const GroupMode larger : {GroupMode::Full, GroupMode::Small, GroupMode::Icons}) {
        if (larger >= shrunk) break;
        modes[group] = larger;
        if (total_width(groups, modes) <= width) {
          grown = true;
          break;
        }
        modes[group] = shrunk;
      }
    }
  }
  return modes;
}

}  // namespace qm::ui
