/*
 * Checks the rules that fit the ribbon into a width, hand out and match keytips, and wrap the
 * classic toolbar. They run on plain numbers and strings, without a window. Many widths come in
 * pairs on either side of a limit, so a sum that is off by one fails here.
 */
#include <gmock/gmock.h>

#include "ui/menus/classic_toolbar.h"
#include "ui/ribbon/fitting.h"
#include "ui/ribbon/keytips.h"

namespace qm::ui {
namespace {

using testing::ElementsAre;
using enum GroupMode;

// Hiding a tab costs room of its own: four tabs at padding 4 take 8 + 4 * 60 = 248, yet a second
// one goes at 275. The active tab and the flagged one stay even at width 10.
TEST(TabFit, NarrowsThenHidesMainTabsFromTheRight) {
  // With a padding of p the row takes 8 + 5 * (50 + 2p + 2).
  const TabMeasure tabs[]{{50}, {50}, {50}, {50}, {50, true}};
  const struct {
    double width;
    std::size_t active;
    double padding;
    std::vector<bool> visible;
  } cases[]{
      {388, 0, 12, {1, 1, 1, 1, 1}}, {387, 0, 8, {1, 1, 1, 1, 1}}, {308, 0, 4, {1, 1, 1, 1, 1}},
      {307, 0, 4, {1, 1, 1, 0, 1}},  {275, 0, 4, {1, 1, 0, 0, 1}}, {307, 3, 4, {1, 1, 0, 1, 1}},
      {10, 2, 4, {0, 0, 1, 0, 1}},
  };
  for (const auto& [width, active, padding, visible] : cases) {
    const TabFit fit = tab_fit(tabs, active, width);
    EXPECT_EQ(fit.padding, padding) << width;
    EXPECT_EQ(fit.visible, visible) << width;
  }
}

// The 20 shares a column with the 100, whose width is the same in each mode: max(20 + 36, 100) =
// 100. The Icons columns make 170 + 8 + 16 = 194, which is raised to 224.
TEST(GroupFit, SmallItemsStackInPairsAndLargeOnesStandAlone) {
  const ItemMeasure items[]{
      {10, ItemSize::Small}, {40, ItemSize::Large, true}, {20, ItemSize::Small}, {100}, {30, ItemSize::Small}};
  const auto widths = [&](GroupMode mode) {
    std::vector<double> found;
    for (const Column& column : group_columns(items, mode)) found.push_back(column.width);
    return found;
  };
  EXPECT_THAT(widths(Full), ElementsAre(10 + 36, 40 + 16 + 8, 100, 30 + 36));
  EXPECT_THAT(widths(Small), ElementsAre(40 + 36 + 14, 100, 30 + 36));
  EXPECT_THAT(widths(Icons), ElementsAre(28 + 14, 100, 28));
  EXPECT_THAT(measure_group(items, 200, 1).widths, ElementsAre(276 + 12 + 16, 256 + 8 + 16, 224, 224));
}

// Between equal priorities the right one gives way first. At 201 the second group collapses too,
// which leaves 152, so the first grows back to Small at 182; Full would take 202.
TEST(GroupFit, TheLowestPriorityShrinksFirstAndSkipsStepsThatGainNothing) {
  const GroupMeasure groups[]{{{100, 80, 60, 50}, 5}, {{100, 100, 100, 50}, 9}, {{100, 100, 70, 50}, 5}};
  const std::pair<double, std::vector<GroupMode>> cases[]{
      {302, {Full, Full, Full}},
      {301, {Full, Full, Icons}},
      {271, {Full, Full, Collapsed}},
      {251, {Small, Full, Collapsed}},
      {231, {Icons, Full, Collapsed}},
      {211, {Collapsed, Full, Collapsed}},
      {201, {Small, Collapsed, Collapsed}},
      {151, {Collapsed, Collapsed, Collapsed}},
      {0, {Collapsed, Collapsed, Collapsed}},
  };
  for (const auto& [width, modes] : cases) EXPECT_EQ(choose_group_modes(groups, width), modes) << width;
}

TEST(GroupFit, AGroupThatGaveWayTakesBackWhatALaterStepFreed) {
  // The first collapses and is still too wide for the second; the second then frees enough for both.
  const GroupMeasure groups[]{{{200, 200, 200, 60}, 3}, {{400, 150, 100, 60}, 4}};
  // With the second group Small, the first needs 200 + 150 + 1 = 351 to be Full again.
  EXPECT_EQ(choose_group_modes(groups, 370), (std::vector{Full, Small}));
  EXPECT_EQ(choose_group_modes(groups, 350), (std::vector{Collapsed, Small}));
}

// Z only starts the numbered keytips, so Zoom gets M, its O being taken. After A and Z1 to Z9 come
// ZA to ZY, and then none are left.
TEST(Keytips, EachItemTakesTheFirstFreeLetterOfItsLabel) {
  const std::vector<std::string> labels{"Cut", "Copy", "Zoom", "Échelle", "co", "2", "Coo"};
  EXPECT_THAT(item_keytips(labels), ElementsAre("C", "O", "M", "H", "Z1", "Z2", "Z3"));
  const auto many = item_keytips(std::vector<std::string>(36, "a"));
  EXPECT_EQ(many[34], "ZY");
  EXPECT_EQ(many[35], "");
}

TEST(Keytips, TypingWaitsForALongerKeytipAndStartsOverAfterAMiss) {
  const std::vector<std::string> keytips{quick_access_keytip(0), quick_access_keytip(9), "JG", "G", ""};
  const auto reached = [&](std::string_view keys) {
    std::string typed;
    std::vector<std::size_t> hits;
    for (const char key : keys) {
      if (const auto hit = keytip_type(typed, key, keytips)) hits.push_back(*hit);
    }
    return hits;
  };
  EXPECT_THAT(reached("JG"), ElementsAre(2));
  EXPECT_THAT(reached("JXG"), ElementsAre(3));
  // The second 1 does not hit item 0 again, because the 0 before it has begun the longer keytip.
  EXPECT_THAT(reached("1010"), ElementsAre(0, 1));
}

TEST(ClassicToolbar, WrapsWholeGroups) {
  using Rows = std::vector<std::vector<std::size_t>>;
  const std::size_t groups[]{5, 4, 5, 2, 6, 4, 6, 2, 7};
  EXPECT_EQ(classic_toolbar_wrap(groups, 1480), (Rows{{0, 1, 2, 3, 4, 5, 6, 7, 8}}));
  EXPECT_EQ(classic_toolbar_wrap(groups, 1479), (Rows{{0, 1, 2, 3, 4, 5, 6, 7}, {8}}));
  EXPECT_EQ(classic_toolbar_wrap(groups, 500), (Rows{{0, 1, 2}, {3, 4, 5}, {6, 7}, {8}}));
  // Even a group wider than the row is not split.
  EXPECT_EQ(classic_toolbar_wrap(groups, 10).size(), 9);
}

}  // namespace
}  // namespace qm::ui
