/*
 * Checks LinkList against std::vector by giving both the same random edits and comparing them
 * after each step. With room for three ids in the record, short lists and longer ones with a block
 * of their own both come up. A second test pins down where the block begins and that copies do not
 * share it.
 */
#include "model/core/link_list.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "model/core/ids.h"

namespace qm {
namespace {

using Links = LinkList<EdgeId, 3>;

// The size is asserted first, and a mismatch leaves this helper but not the calling test.
void expect_same(const Links& links, const std::vector<EdgeId>& expected) {
  ASSERT_EQ(links.size(), expected.size());
  EXPECT_TRUE(std::ranges::equal(links, expected));
}

TEST(LinkList, KeepsOrderAcrossTheRecordAndItsOwnBlockAsAVectorWould) {
  // The fixed seed makes a failing step come back at the same place in each run.
  std::mt19937 random(7);
  Links links;
  std::vector<EdgeId> expected;
  for (int step = 0; step < 4000; ++step) {
    // Nine possible ids make duplicates common, so erasing by value often has several entries to
    // drop.
    const auto id = EdgeId{random() % 9};
    switch (random() % 6) {
      case 0:
      case 1:
        links.push_back(id);
        expected.push_back(id);
        break;
      case 2: {
        // The position may equal the size, which inserts at the end.
        const std::size_t at = expected.empty() ? 0 : random() % (expected.size() + 1);
        links.insert(links.begin() + at, id);
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), id);
        break;
      }
      case 3: EXPECT_EQ(erase(links, id), std::erase(expected, id)); break;
      case 4:
        // An empty list has no position to erase, and the modulo by zero below would be undefined.
        if (!expected.empty()) {
          const std::size_t at = random() % expected.size();
          links.erase(links.begin() + at);
          expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
        }
        break;
      case 5: {
        // Copies and moves, from the record's own room or from a block, leave both sides whole.
        Links copy = links;
        expect_same(copy, expected);
        Links moved = std::move(copy);
        EXPECT_TRUE(copy.empty());
        // Assigns by copy and then by move onto a list that already has contents, which must be
        // replaced and not added to.
        links = moved;
        links = std::move(moved);
        break;
      }
    }
    expect_same(links, expected);
    // Starting again from empty keeps the lengths near the limit of three, so it is crossed many
    // times.
    if (expected.size() > 12) {
      links.clear();
      expected.clear();
    }
  }
}

TEST(LinkList, TakesABlockOnlyBeyondWhatTheRecordHolds) {
  Links links{EdgeId{1}, EdgeId{2}, EdgeId{3}};
  EXPECT_EQ(links.capacity(), 3);
  links.push_back(EdgeId{4});
  EXPECT_GT(links.capacity(), 3);
  Links copy = links;
  EXPECT_EQ(copy, links);
  // Both lists hold four ids here, beyond the record's room, so a shared block would show the 5 in
  // links as well.
  copy.back() = EdgeId{5};
  EXPECT_NE(copy, links);
  EXPECT_EQ(links.back(), EdgeId{4});
}

}  // namespace
}  // namespace qm
