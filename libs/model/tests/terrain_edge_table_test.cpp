/*
 * Checks a table of edge attributes, keyed by pairs of point indices, against a std::map that gets
 * the same writes. The table keeps its entries in the order in which they first came and tells
 * whether that order is ascending. The tests take it through both states, through clearing and
 * moving, and through the building of terrain lines, where the stored order must not show.
 */
#include "model/terrain/terrain_edge_table.h"

#include <map>
#include <random>

#include <gtest/gtest.h>

#include "model/terrain/terrain_generators.h"
#include "model/terrain/terrain_mesh.h"

namespace qm {
namespace {

// The tag holds the whole number, so two different numbers never give equal attributes and a stale
// or misplaced entry shows up in a comparison.
EdgeAttrs numbered(std::uint32_t n) { return {.soft = (n & 1) != 0, .hidden = (n & 2) != 0, .tag = TagId{n}}; }

TEST(TerrainEdgeTable, FindsWhatAMapWouldBeforeAndAfterPairsComeOutOfOrder) {
  std::mt19937 random(11);
  TerrainEdgeTable table;
  std::map<TerrainPair, EdgeAttrs> expected;
  std::vector<TerrainPair> order;
  // An ascending run first, as a generator lays it, then pairs in any order, some already there.
  for (std::uint32_t step = 0; step < 6000; ++step) {
    // The run goes (0, 0), (0, 1), (0, 2), (1, 3) and so on, each pair above the last. The braces
    // also fix which random number is drawn first, so the pairs are the same on each run.
    const TerrainPair pair = step < 1000 ? TerrainPair{step / 3, step} : TerrainPair{random() % 400, random() % 2000};
    if (!expected.contains(pair)) order.push_back(pair);
    // Both ways of writing are mixed: emplace leaves a pair that is already there as it was, while
    // the index operator overwrites it.
    if (step % 3 == 0) {
      table.emplace(pair, numbered(step));
      expected.try_emplace(pair, numbered(step));
    } else {
      table[pair] = numbered(step);
      expected[pair] = numbered(step);
    }
    if (step < 1000) {
      EXPECT_TRUE(table.ascending()) << step;
    }
    const TerrainPair probe{random() % 400, random() % 2000};
    const auto found = expected.find(probe);
    const EdgeAttrs* held = table.find(probe);
    ASSERT_EQ(held != nullptr, found != expected.end()) << step;
    if (held) {
      EXPECT_EQ(*held, found->second);
    }
  }
  EXPECT_FALSE(table.ascending());
  ASSERT_EQ(table.size(), expected.size());
  // A second write to a pair changes its attributes but not its place, which is why the order
  // records first arrivals only.
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(table.entries()[i].first, order[i]);
    EXPECT_EQ(table.entries()[i].second, expected.at(order[i]));
  }
  table.clear();
  EXPECT_TRUE(table.empty() && table.ascending() && !table.find(order.back()));
}

TEST(TerrainEdgeTable, ATableMovedAwayCanBeFilledAgain) {
  TerrainEdgeTable table;
  table[{5, 6}] = numbered(1);
  table[{1, 2}] = numbered(2);
  ASSERT_FALSE(table.ascending());
  const TerrainEdgeTable kept = std::move(table);
  EXPECT_EQ(kept.size(), 2);
  // A mesh handed on may be filled again, as a map that gave up its nodes could be.
  EXPECT_FALSE(table.find({5, 6}));
  // These two are out of order as well, so the refilled table needs its lookup for unsorted pairs
  // again. Anything left from before the move could answer (5, 6) with an entry that now belongs
  // to another pair.
  table[{3, 4}] = numbered(3);
  table[{0, 9}] = numbered(4);
  ASSERT_EQ(table.size(), 2);
  EXPECT_EQ(*table.find({3, 4}), numbered(3));
  EXPECT_EQ(*table.find({0, 9}), numbered(4));
  EXPECT_FALSE(table.find({5, 6}));
}

TEST(TerrainEdgeTable, GivesTheSameLinesWhateverOrderTheAttributesWereStoredIn) {
  const TerrainMesh grid = terrain_from_grid(40, 30, 10).value();
  ASSERT_TRUE(grid.edge_attrs.ascending());
  TerrainMesh shuffled = grid;
  shuffled.edge_attrs.clear();
  std::vector<TerrainEdgeTable::Entry> entries(grid.edge_attrs.begin(), grid.edge_attrs.end());
  std::ranges::reverse(entries);
  // After the reversal the last entry is the grid's first pair. Hiding it here and in the marked
  // copy gives both meshes the same attributes in opposite orders.
  entries.back().second.hidden = true;
  for (const auto& [pair, attrs] : entries) shuffled.edge_attrs[pair] = attrs;
  ASSERT_FALSE(shuffled.edge_attrs.ascending());
  TerrainMesh marked = grid;
  marked.edge_attrs[entries.back().first].hidden = true;

  const IndexedMesh ordered = terrain_geometry(marked);
  const IndexedMesh hashed = terrain_geometry(shuffled);
  ASSERT_EQ(ordered.edges.size(), hashed.edges.size());
  for (std::size_t i = 0; i < ordered.edges.size(); ++i) {
    EXPECT_EQ(ordered.edges[i].a, hashed.edges[i].a);
    EXPECT_EQ(ordered.edges[i].b, hashed.edges[i].b);
    EXPECT_EQ(ordered.edges[i].attrs, hashed.edges[i].attrs);
  }
  EXPECT_EQ(std::ranges::count_if(hashed.edges, [](const IndexedEdge& e) { return e.attrs.hidden; }), 1);
}

}  // namespace
}  // namespace qm
