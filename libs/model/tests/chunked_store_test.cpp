/*
 * Checks a chunked store against a plain std::map that receives the same writes. Copies of the
 * store share its chunks, so the tests look both at values, which must not leak from one copy to
 * another, and at record addresses, which show what is still shared. A batch insert is held to the
 * result of inserting its records one at a time.
 */
#include "model/core/chunked_store.h"

#include <map>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "model/core/ids.h"

namespace qm {
namespace {

using Store = ChunkedStore<EdgeId, int>;
using Plain = std::map<EdgeId, int>;

// Reads from the given position to the end, and checks on the way that ids come strictly
// ascending.
Plain contents(Store::Iterator records) {
  Plain plain;
  for (const auto& [id, value] : records) {
    EXPECT_TRUE(plain.empty() || plain.rbegin()->first < id);
    plain[id] = value;
  }
  return plain;
}

std::vector<EdgeId> differing_ids(const Plain& a, const Plain& b) {
  Plain differences;
  // The difference is taken over pairs of id and value, so an id whose value changed turns up
  // twice, once from each side. Collecting into a map leaves it once.
  std::ranges::set_symmetric_difference(a, b, std::inserter(differences, differences.end()));
  std::vector<EdgeId> ids;
  for (const auto& [id, value] : differences) ids.push_back(id);
  return ids;
}

TEST(ChunkedStore, BehavesAsAMapAndLeavesItsCopiesAlone) {
  std::mt19937_64 random(1);
  Store store;
  Plain plain;
  std::vector<std::pair<Store, Plain>> copies{{}};
  // The ids spread ever wider, so that copies differ in height; the last ones wrap round to the end of the range.
  for (const std::uint64_t base : {0ul, 20ul, 1000ul, 1ul << 33, UINT64_MAX - 50}) {
    for (int step = 0; step < 600; ++step) {
      // Unsigned overflow is meant here: with the last base, UINT64_MAX - 50 + 60 gives id 9, so
      // both ends of the range are in use at once.
      const EdgeId id{(random() % 2 ? base : 0) + random() % (base == 0 ? 30 : 100)};
      if (random() % 2) {
        store.insert(id, plain[id] = step % 3);
      } else if (int* value = random() % 4 == 0 ? store.get_mut(id) : nullptr) {
        // Writes in place through the pointer. The copies taken earlier must keep their old value,
        // which the comparison below would catch.
        plain[id] = ++*value;
      } else {
        ASSERT_EQ(store.remove(id).has_value(), plain.erase(id) == 1);
      }
      if (step % 150 == 0) copies.emplace_back(store, plain);
    }
    EXPECT_EQ(contents(store.from(EdgeId{base + 7})), Plain(plain.lower_bound(EdgeId{base + 7}), plain.end()));
    for (const auto& [copy, expected] : copies) {
      ASSERT_EQ(contents(copy.begin()), expected);
      EXPECT_EQ(copy.size(), expected.size());
      // Compares in both directions, since neither store need be the older or the larger one.
      EXPECT_EQ(store.changed_ids(copy), differing_ids(plain, expected));
      EXPECT_EQ(copy.changed_ids(store), differing_ids(plain, expected));
      EXPECT_EQ(store == copy, plain == expected);
    }
  }
  for (const EdgeId id : store.ids()) store.remove(id);
  EXPECT_TRUE(store.begin() == store.end() && store == Store{});
}

TEST(ChunkedStore, AWriteCopiesOnlyItsOwnChunk) {
  Store store;
  for (std::uint64_t id = 0; id < 5000; ++id) store.insert(EdgeId{id}, 0);
  Store copy = store;

  EXPECT_EQ(copy.get_mut(EdgeId{9999}), nullptr);
  EXPECT_FALSE(copy.remove(EdgeId{9999}));
  // A miss must not copy a chunk: looking for an id that is absent leaves everything shared.
  EXPECT_TRUE(copy.shares_all_with(store));

  // Writes the value that is already there, so the stores remain equal while the chunk is no
  // longer shared. Equality and sharing are separate questions.
  copy.at_mut(EdgeId{100}) = 0;
  EXPECT_FALSE(copy.shares_all_with(store));
  EXPECT_TRUE(copy == store);
  EXPECT_NE(copy.get(EdgeId{100}), store.get(EdgeId{100}));
  EXPECT_EQ(copy.get(EdgeId{200}), store.get(EdgeId{200}));
}

TEST(ChunkedStore, MovingOnToANewChunkLeavesASharedOneWhereItIs) {
  Store store;
  for (std::uint64_t id = 0; id < 6; ++id) store.insert(EdgeId{id}, static_cast<int>(id));
  const Store copy = store;
  const int* shared = store.get(EdgeId{3});
  store.insert(EdgeId{100}, 100);
  EXPECT_EQ(copy.get(EdgeId{3}), shared);
  EXPECT_EQ(store.get(EdgeId{3}), shared);

  Store alone;
  // As 3 and 70 have no common factor, every id from 0 to 69 comes exactly once but out of order:
  // 0, 3, up to 69, then 2.
  for (std::uint64_t id = 0; id < 70; ++id) alone.insert(EdgeId{id * 3 % 70}, static_cast<int>(id));
  for (std::uint64_t id = 0; id < 70; ++id) EXPECT_EQ(alone.at(EdgeId{id * 3 % 70}), static_cast<int>(id));
}

TEST(ChunkedStore, ABatchStoresWhatInsertingItsRecordsOneByOneWould) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 200; ++round) {
    // The store already holds scattered records, and a copy shares its chunks.
    Store one_by_one;
    for (int i = 0; i < 40; ++i) one_by_one.insert(EdgeId{random() % 400}, -1);
    Store batched = one_by_one;
    const Store copy = one_by_one;
    const Plain copied = contents(copy.begin());
    // Mostly ascending runs, as a file brings them, now and then jumping back or repeating an id.
    Store::Batch batch;
    std::uint64_t id = random() % 300;
    for (int i = 0; i < 150; ++i) {
      const int step = static_cast<int>(random() % 20);
      // Of twenty steps one jumps anywhere, one repeats the id, thirteen go to the next id and
      // five skip 15 to 19 ahead. On a repeat the later value has to win, as it does with single
      // inserts.
      id = step == 0 ? random() % 400 : id + (step == 1 ? 0 : step < 15 ? 1 : step);
      one_by_one.insert(EdgeId{id}, i);
      batch.add(EdgeId{id}, i);
    }
    batched.insert(std::move(batch));
    ASSERT_EQ(contents(batched.begin()), contents(one_by_one.begin())) << round;
    EXPECT_EQ(batched.size(), one_by_one.size());
    EXPECT_TRUE(batched == one_by_one);
    EXPECT_EQ(contents(copy.begin()), copied);
    EXPECT_EQ(batched.changed_ids(copy), one_by_one.changed_ids(copy));
  }
}

}  // namespace
}  // namespace qm
