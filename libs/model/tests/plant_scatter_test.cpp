/*
 * Checks scatter_area, which plants a polygon on a jittered triangular grid, and scatter_line,
 * which spaces plants along a polyline. Fixed shapes pin exact grid positions, headings, limits
 * and refusal messages. Random outlines are compared with walked_area, a plain double loop over
 * the bounds that makes the same scatter_random draws. The two agree only while they number the
 * grid points alike and keep plants in the same order.
 */
#include "model/garden/plant_scatter.h"

#include <random>

#include <gmock/gmock.h>

#include "geom/polygon.h"
#include "model/terrain/plan_rings.h"
#include "model/tests/expectations.h"

namespace qm {
namespace {

using testing::IsEmpty;
using testing::SizeIs;

/// Every grid point of the bounds, walked one by one.
std::vector<Vec3> walked_area(std::span<const Vec3> boundary, std::uint64_t seed, double spacing, double jitter) {
  // The bounds start inside out, so the first corner sets both ends.
  Vec2 low{kInfinity, kInfinity};
  Vec2 high{-kInfinity, -kInfinity};
  for (const Vec3& p : boundary) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
  }
  const Vec3 n = polygon_area_vector(boundary);
  const PlanRing ring = plan_ring_of(boundary);
  // This is half the square root of three times the spacing, the height of an equilateral
  // triangle. Spacing 10 gives rows 8.66 apart.
  const double dy = 1.7320508075688772 * spacing * 0.5;
  std::vector<Vec3> kept;
  // The counter numbers grid points row by row and picks their random draws. It also advances for
  // points that are dropped, so a point's jitter depends on its place in the grid and not on how
  // many were kept before it.
  std::uint64_t c = 0;
  for (int row = 0; low.y + dy / 2 + row * dy <= high.y; ++row) {
    const double y = low.y + dy / 2 + row * dy;
    // Odd rows start half a spacing further in, which makes the grid triangular.
    const double start = low.x + (row % 2 == 0 ? spacing / 2 : spacing);
    for (int column = 0; start + column * spacing <= high.x; ++column, ++c) {
      const double x = start + column * spacing;
      const double angle = kTau * scatter_random(seed, 3 * c + 4);
      // The square root spreads the points evenly over the disc; without it they would crowd
      // towards the centre.
      const double radius = std::sqrt(scatter_random(seed, 3 * c + 5)) * jitter * spacing;
      Vec2 q{x + radius * std::cos(angle), y + radius * std::sin(angle)};
      // A plant pushed over the boundary goes back to its grid point, and is dropped only if that
      // lies outside too.
      if (!ring_contains(ring, q)) {
        if (!ring_contains(ring, {x, y})) continue;
        q = {x, y};
      }
      const Vec3& p0 = boundary.front();
      // Height comes from the plane through the first corner with the outline's normal. A nearly
      // upright plane would divide by almost zero, so the corner's own height is used there.
      kept.push_back({q.x, q.y, std::abs(n.z) > 1e-9 ? p0.z - ((q.x - p0.x) * n.x + (q.y - p0.y) * n.y) / n.z : p0.z});
    }
  }
  return kept;
}

TEST(PlantScatter, FillsAnAreaOnATriangularGrid) {
  const std::vector<Vec3> square{{0, 0, 5}, {100, 0, 5}, {100, 100, 5}, {0, 100, 5}};
  const auto grid = scatter_area(square, 1, 10, 0).value();
  ASSERT_THAT(grid, SizeIs(testing::Gt(2u)));
  EXPECT_NEAR(grid[0].x, 5, 1e-12);
  EXPECT_NEAR(grid[0].y, 4.330127018922193, 1e-12);
  // The first row lies at 4.33, so the first point above 5 opens the second row, at 4.33 + 8.66 =
  // 12.99 and half a spacing further along.
  const auto second_row = std::ranges::find_if(grid, [](const Vec3& p) { return p.y > 5; });
  EXPECT_NEAR(second_row->x, 10, 1e-12);
  EXPECT_NEAR(second_row->y, 12.99038105676658, 1e-12);
  for (const Vec3& p : grid) EXPECT_EQ(p.z, 5);

  EXPECT_EQ(scatter_area(square, 7, 10, 0.15).value(), scatter_area(square, 7, 10, 0.15).value());
  EXPECT_NE(scatter_area(square, 7, 10, 0.15).value(), scatter_area(square, 8, 10, 0.15).value());
  // Jitter is held to a range: 0.9 gives the same plants as 0.5, and -1 below the same as none.
  EXPECT_EQ(scatter_area(square, 7, 10, 0.9).value(), scatter_area(square, 7, 10, 0.5).value());
  EXPECT_EQ(scatter_area(square, 7, 10, -1).value(), grid);

  const std::vector<Vec3> tilted{{0, 0, 0}, {100, 0, 50}, {100, 100, 50}, {0, 100, 0}};
  const auto on_tilted = scatter_area(tilted, 3, 10, 0.3);
  ASSERT_TRUE(on_tilted);
  // The outline rises 50 over 100 in x, so each plant must stand at half its x, jitter included.
  for (const Vec3& p : *on_tilted) EXPECT_NEAR(p.z, p.x / 2, 1e-9);
}

TEST(PlantScatter, KeepsTheResultsOfWalkingEveryGridPoint) {
  // The fixed seed gives the same outlines on each run. They have three to eight corners in random
  // order, so sides may cross.
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> coordinate(-300, 300);
  for (int trial = 0; trial < 40; ++trial) {
    std::vector<Vec3> outline;
    const int corners = 3 + trial % 6;
    for (int i = 0; i < corners; ++i) outline.push_back({coordinate(random), coordinate(random), 0});
    // The values run from 0 to 0.45, below the 0.5 at which scatter_area and the unclamped walk
    // would part.
    const double jitter = (trial % 4) * 0.15;
    const auto fast = scatter_area(outline, trial, 12, jitter);
    if (!fast) continue;
    const auto walked = walked_area(outline, trial, 12, jitter);
    ASSERT_EQ(fast->size(), walked.size()) << trial;
    for (std::size_t i = 0; i < walked.size(); ++i) {
      EXPECT_NEAR(fast->at(i).x, walked[i].x, 1e-9);
      EXPECT_NEAR(fast->at(i).y, walked[i].y, 1e-9);
    }
  }
}

TEST(PlantScatter, VisitsOnlyTheGridNearAThinOutline) {
  // A thin diagonal strip within the area limit, whose bounds hold some 10^11 grid points.
  const double far = 8e6;
  const std::vector<Vec3> strip{{0, 0, 0}, {far, far, 0}, {far, far + 0.01, 0}, {0, 0.01, 0}};
  const auto plants = scatter_area(strip, 1, 10, 0.15);
  ASSERT_OK(plants);
  EXPECT_THAT(*plants, SizeIs(testing::Gt(0u)));
  for (const Vec3& p : *plants) EXPECT_TRUE(ring_contains(plan_ring_of(strip), p.xy()));
  // Above a million rows the grid is refused before anything is made.
  const std::vector<Vec3> taller{{0, 0, 0}, {far, 1e7, 0}, {far, 1e7 + 0.1, 0}, {0, 0.1, 0}};
  EXPECT_REFUSED(scatter_area(taller, 1, 10, 0), "limit exceeded: plants in one scatter");
}

TEST(PlantScatter, RefusesWhatItCannotPlant) {
  const std::vector<Vec3> square{{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
  EXPECT_REFUSED(scatter_area(square, 1, 0.4, 0), "value out of range");
  // The outline is empty as well, so the message shows that the spacing is checked before the
  // points are counted.
  EXPECT_REFUSED(scatter_area({}, 1, std::nan(""), 0), "non-finite number");
  EXPECT_REFUSED(scatter_area(std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}}, 1, 1, 0),
                 "degenerate geometry: an area needs three points");
  // These points span a triangle in space but lie on one line seen from above.
  EXPECT_REFUSED(scatter_area(std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {2, 0, 5}}, 1, 1, 0),
                 "degenerate geometry: the area is empty in plan");
  EXPECT_REFUSED(scatter_area(square, 1, 0.5, 0), "limit exceeded: plants in one scatter");
  // Just under the estimate, yet more than 5,000 points come out inside.
  const std::vector<Vec3> field{{0, 0, 0}, {100, 0, 0}, {100, 85, 0}, {0, 85, 0}};
  // One plant takes 1 x 0.866 of ground, so 8,500 square units hold about 9,800 plants.
  EXPECT_REFUSED(scatter_area(field, 1, 1, 0), "limit exceeded: plants in one scatter");
}

TEST(PlantScatter, PlantsARowAlongALine) {
  const std::vector<Vec3> line{{0, 0, 0}, {10, 0, 0}};
  // Both ends get a plant: 10 / 5 gives two gaps and three plants.
  const auto row = scatter_line(line, 1, 5, 0).value();
  ASSERT_THAT(row, SizeIs(3u));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(row[i], (LinePosition{{5.0 * i, 0, 0}, 0}));

  const std::vector<Vec3> corner{{0, 0, 0}, {30, 0, 0}, {30, 1e-4, 0}, {30, 30, 0}};
  const auto turned = scatter_line(corner, 1, 20, 0).value();
  ASSERT_THAT(turned, SizeIs(3u));
  EXPECT_EQ(turned[1], (LinePosition{{20, 0, 0}, 0}));
  // The third plant stands 40 along the line, 10 past the corner at 30, and takes the heading of
  // the side it stands on. The tolerance leaves room for the tiny side at the corner.
  EXPECT_NEAR(turned[2].point.y, 10, 1e-3);
  EXPECT_NEAR(turned[2].heading, kPi / 2, 1e-9);

  const std::vector<Vec3> slope{{0, 0, 0}, {30, 0, 40}};
  // Spacing is measured in space. The line is 50 long, so 25 is its middle, although it covers
  // only 30 in plan.
  EXPECT_EQ(scatter_line(slope, 1, 25, 0).value().at(1).point, (Vec3{15, 0, 20}));
  EXPECT_NE(scatter_line(line, 1, 5, 0.3).value(), scatter_line(line, 2, 5, 0.3).value());

  EXPECT_REFUSED(scatter_line(std::vector<Vec3>{{1, 1, 1}, {1, 1, 1}}, 1, 1, 0), "zero-length edge");
  EXPECT_REFUSED(scatter_line(std::vector<Vec3>{{1, 1, 1}}, 1, 1, 0), "degenerate geometry: a line needs two points");
  const std::vector<Vec3> exact{{0, 0, 0}, {5000, 0, 0}};
  // A length of 5000 at spacing 1 needs 5001 plants because both ends count; 4999 below gives
  // exactly the 5000 allowed.
  EXPECT_REFUSED(scatter_line(exact, 1, 1, 0), "limit exceeded: plants in one scatter");
  EXPECT_REFUSED(scatter_line(exact, 1, 0.99, 0), "limit exceeded: plants in one scatter");
  EXPECT_THAT(scatter_line(std::vector<Vec3>{{0, 0, 0}, {4999, 0, 0}}, 1, 1, 0).value(), SizeIs(5000u));
}

}  // namespace
}  // namespace qm
