/*
 * Holds the queries of the box tree to a plain scan over the same boxes, then checks that a walk
 * can be cut short and that unusable boxes are left out. Results are compared as whole lists, so
 * the tree must report indices in ascending order as the scan does. The random shapes come from
 * fixed seeds.
 */
#include "geom/box_tree.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gmock/gmock.h>

#include "geom/tests/fixtures/random_shapes.h"

namespace qm {
namespace {

template <class Accept>
std::vector<std::uint32_t> scan(const std::vector<Aabb>& boxes, Accept accept) {
  std::vector<std::uint32_t> found;
  for (std::uint32_t index = 0; index < boxes.size(); ++index) {
    if (accept(boxes[index])) found.push_back(index);
  }
  return found;
}

TEST(BoxTree, FindsWhatAScanFinds) {
  RandomShapes random(1);
  std::vector<Aabb> boxes = random.boxes(500, 50, 15);
  // Forty copies of one box, which no split of space can part.
  boxes.insert(boxes.end(), 40, boxes.front());
  boxes.push_back({{-kInfinity, 0, 0}, {kInfinity, 9, 9}});
  boxes.emplace_back();
  // Halving the space parts only one of these from the rest at a time.
  for (int power = 0; power < 200; ++power) boxes.push_back({{std::ldexp(1, 2 * power), 0, 0}, {kInfinity, 1, 1}});
  for (int power = 0; power < 200; ++power) boxes.push_back(aabb_of({}, {std::ldexp(1, -2 * power), 0, 0}));
  const BoxTree tree(boxes);

  for (const Aabb& region : random.boxes(50, 30, 40)) {
    EXPECT_EQ(tree.find_overlapping(region), scan(boxes, [&](const Aabb& box) { return box.overlaps(region); }));
    const Ray ray{region.min, random.point(1)};
    EXPECT_EQ(tree.find_along(ray, 2, 60),
              scan(boxes, [&](const Aabb& box) { return RayBoxTest(ray, 2).entry(box) <= 60; }));
  }
}

TEST(BoxTree, SearchForTheFirstHitSkipsWhatLiesBehindIt) {
  std::vector<Aabb> row;
  for (double x = 0; x < 1000; ++x) row.push_back({{x, 0, 0}, {x + 0.5, 1, 1}});
  // The ray looks back along the row from x = 2000, so the last box, which ends at 999.5, is
  // entered first, after 1000.5. Lowering `reach` in the visitor must then spare the walk nearly
  // all the other boxes.
  const Ray ray{{2000, 0.5, 0.5}, -kUnitX};
  double reach = kInfinity;
  int visits = 0;
  BoxTree(row).visit_along(ray, 0, reach, [&](std::uint32_t index) {
    reach = std::min(reach, RayBoxTest(ray).entry(row[index]));
    ++visits;
  });
  EXPECT_EQ(reach, 1000.5);
  EXPECT_LE(visits, 4);
}

TEST(BoxTree, AVisitorCanStopTheQuery) {
  const BoxTree tree(RandomShapes(2).boxes(100, 10, 1));
  int visits = 0;
  // The seventh call returns false, as 7 < 7 fails, and no eighth may follow.
  tree.visit_overlapping(tree.bounds(), [&](std::uint32_t) { return ++visits < 7; });
  EXPECT_EQ(visits, 7);
}

TEST(BoxTree, HoldsNeitherEmptyNorUndefinedBoxes) {
  const BoxTree tree(std::vector<Aabb>{{}, {{NAN, 0, 0}, {1, 1, 1}}});
  EXPECT_TRUE(tree.empty());
  EXPECT_THAT(tree.find_along({{}, kUnitX}), testing::IsEmpty());
}

}  // namespace
}  // namespace qm
