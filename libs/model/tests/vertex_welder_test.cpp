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
  const double wall = (1 - 0.37) / 64;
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
  }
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
