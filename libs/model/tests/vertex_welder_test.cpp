#include "model/edit/vertex_welder.h"

#include <random>

#include <gmock/gmock.h>

#include "model/core/tolerances.h"

namespace qm {
namespace {

/// The welding rule, the slow way: a position seen before goes where it went then; a new one joins the nearest point
/// within the tolerance, the older of two as near, or else becomes a point.
class WeldingByHand {
 public:
  std::uint32_t insert(const Vec3& position) {
    for (const auto& [seen, index] : seen_) {
      if (seen == position) return index;
    }
    std::uint32_t index = static_cast<std::uint32_t>(points_.size());
    double nearest = kTolerance * kTolerance;
    for (std::uint32_t i = 0; i < points_.size(); ++i) {
      const double d = distance_squared(points_[i], position);
      if (d < nearest || (d == nearest && index == points_.size())) {
        nearest = d;
        index = i;
      }
    }
    if (index == points_.size()) points_.push_back(position);
    seen_.emplace_back(position, index);
    return index;
  }

  const std::vector<Vec3>& points() const { return points_; }

 private:
  std::vector<Vec3> points_;
  std::vector<std::pair<Vec3, std::uint32_t>> seen_;
};

TEST(VertexWelder, WeldsAsTheRuleSaysWhereverPointsCrowdAndHoweverFarItGrows) {
  // Clusters around corners of a coarse grid, some at the walls of the welder's cells, with repeats, signed zeros,
  // far coordinates and runs of points each within the tolerance of the last.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> jitter(-0.0025, 0.0025);
  std::uniform_int_distribution<int> corner(-3, 3);
  std::uniform_int_distribution<int> kind(0, 9);
  const double wall = (1 - 0.37) * 4 * kTolerance;
  std::vector<Vec3> positions;
  for (int i = 0; i < 6000; ++i) {
    const Vec3 centre{corner(random) * wall, corner(random) * 0.25, corner(random) == 0 ? 1e7 : 0.0};
    switch (kind(random)) {
      case 0:
        if (!positions.empty()) positions.push_back(positions[random() % positions.size()]);
        break;
      case 1: positions.push_back({-0.0, centre.y, -0.0}); break;
      case 2:
        if (!positions.empty()) positions.push_back(positions.back() + Vec3{0.0009, 0, 0});
        break;
      default: positions.push_back(centre + Vec3{jitter(random), jitter(random), jitter(random)});
    }
  }
  for (const std::size_t expected : {std::size_t{0}, std::size_t{1}, positions.size()}) {
    VertexWelder welder(expected);
    WeldingByHand by_hand;
    for (std::size_t i = 0; i < positions.size(); ++i) {
      ASSERT_EQ(welder.insert(positions[i]), by_hand.insert(positions[i])) << "position " << i << ", for " << expected;
    }
    EXPECT_EQ(welder.positions(), by_hand.points());

    // With each lookup made some positions ahead, while the table grows in between, and some positions passed over.
    VertexWelder ahead(expected);
    WeldingByHand taken_by_hand;
    const auto takes = [](std::size_t i) { return i % 5 != 3; };
    const bool all = insert_looking_ahead(
        ahead, positions.size(), [&](std::size_t i) { return positions[i]; }, takes,
        [&](std::size_t i, const VertexWelder::Lookup& lookup) {
          EXPECT_TRUE(takes(i));
          return ahead.insert(positions[i], lookup) == taken_by_hand.insert(positions[i]);
        });
    EXPECT_TRUE(all) << "for " << expected;
    EXPECT_EQ(ahead.positions(), taken_by_hand.points());
  }
}

TEST(VertexWelder, WeldsPointsAsCrowdedAsTheyCanStandAsTheRuleSays) {
  // A cube of points a little over the tolerance apart across many cells, each followed now and then by a repeat of an
  // earlier position or by one halfway between two points, which is as near to both.
  std::mt19937 random(11);
  std::vector<Vec3> positions;
  const double step = 1.1 * kTolerance;
  for (int x = 0; x < 12; ++x) {
    for (int y = 0; y < 12; ++y) {
      for (int z = 0; z < 12; ++z) {
        positions.push_back(Vec3{x * step, y * step, z * step} + Vec3{0.0003, -0.0007, 0.0011});
        if (random() % 4 == 0) positions.push_back(positions[random() % positions.size()]);
        if (random() % 4 == 0 && x > 0) positions.push_back(positions.back() - Vec3{step / 2, 0, 0});
      }
    }
  }
  // Pairs a hair within the tolerance of each other in any direction, across a cell wall as often as not.
  std::uniform_real_distribution<double> anywhere(-0.05, 0.05);
  std::normal_distribution<double> direction;
  for (int i = 0; i < 1500; ++i) {
    const Vec3 a{anywhere(random), anywhere(random), anywhere(random)};
    const Vec3 towards{direction(random), direction(random), direction(random)};
    positions.insert(positions.end(), {a, a + towards * (0.999 * kTolerance / length(towards))});
  }
  VertexWelder welder(16);
  WeldingByHand by_hand;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    ASSERT_EQ(welder.insert(positions[i]), by_hand.insert(positions[i])) << "position " << i;
  }
  EXPECT_EQ(welder.positions(), by_hand.points());
}

TEST(VertexWelder, OfTwoPointsAsNearTheOlderWins) {
  // Powers of two, so that both distances are exactly the same.
  const Vec3 a{0, 0, 0};
  const Vec3 b{0x1p-9, 0, 0};
  const Vec3 between{0x1p-10, 0, 0};
  for (const bool a_first : {true, false}) {
    VertexWelder welder(2);
    welder.insert(a_first ? a : b);
    welder.insert(a_first ? b : a);
    EXPECT_EQ(welder.insert(between), 0u);
    EXPECT_EQ(welder.positions().size(), 2u);
  }
}

}  // namespace
}  // namespace qm
