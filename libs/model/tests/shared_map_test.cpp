/*
 * Puts SharedMap and a std::map through the same random writes and expects them to agree, with
 * copies kept along the way. Each copy must still hold its old contents, and the changes listed
 * since it, replayed over those, must give the final map. A second test pins which keys are listed
 * and that equality ignores insertion order.
 */
#include "model/core/shared_map.h"

#include <map>
#include <random>
#include <set>
#include <vector>

#include <gmock/gmock.h>

namespace qm {
namespace {

using Map = SharedMap<int, int>;
using Plain = std::map<int, int>;

Plain contents(const Map& map) {
  Plain plain;
  for (const auto& [key, value] : map) {
    // Assigning into a std::map would hide a repeated or misplaced key, so strictly rising order
    // is checked first.
    EXPECT_TRUE(plain.empty() || plain.rbegin()->first < key);
    plain[key] = value;
  }
  return plain;
}

TEST(SharedMap, BehavesAsAMapWhileItsCopiesStayAsTheyWere) {
  std::mt19937 random(1);
  Map map;
  Plain plain;
  std::vector<std::pair<Map, Plain>> history;
  for (int step = 0; step < 12'000; ++step) {
    const int key = random() % 1000;
    // Steps 4000 to 7999 only overwrite or erase, between two stretches that mostly insert.
    const bool growing = step / 4000 != 1;
    if (growing && random() % 4 != 0) {
      map.insert(key, plain[key] = step);
    } else if (random() % 8 == 0 && plain.contains(key)) {
      *map.get_mut(key) = plain[key] = -step;
    } else {
      ASSERT_EQ(map.erase(key), plain.erase(key) == 1);
    }
    const auto next = plain.lower_bound(key);
    // Keys run from 0 to 999, so -1 can stand for the end.
    ASSERT_EQ(map.lower_bound(key) == map.end() ? -1 : (*map.lower_bound(key)).first,
              next == plain.end() ? -1 : next->first);
    if (step % 400 == 0) history.emplace_back(map, plain);
  }
  for (const auto& [copy, expected] : history) {
    EXPECT_EQ(contents(copy), expected);
    EXPECT_EQ(copy.size(), expected.size());

    Plain replayed = expected;
    map.all_changes_since(copy, [&](int key, const int* was, const int* now) {
      EXPECT_EQ(was, copy.get(key));
      // A null `now` means the key is gone, and the erase must find it.
      return now ? (replayed[key] = *now, true) : replayed.erase(key) == 1;
    });
    EXPECT_EQ(replayed, plain);
  }
}

TEST(SharedMap, ListsOnlyWhatWasWrittenAndComparesByContent) {
  Map rising, falling;
  for (int key = 0; key < 2000; ++key) {
    rising.insert(key, key);
    falling.insert(1999 - key, 1999 - key);
  }
  EXPECT_TRUE(rising == falling);

  const Map before = rising;
  // Held from before the write, so it must still read 700 afterwards.
  const auto held = rising.share(700);
  *rising.get_mut(700) = -1;
  rising.erase(5);
  rising.insert(9000, 1);
  std::vector<int> listed;
  rising.all_changes_since(before, [&](int key, const int*, const int*) { return listed.push_back(key), true; });
  EXPECT_THAT(listed, testing::ElementsAre(5, 700, 9000));
  EXPECT_EQ(*held, 700);
  EXPECT_FALSE(rising == falling);
}

}  // namespace
}  // namespace qm
