#include "geom/plan_clip.h"

#include <vector>

#include <gmock/gmock.h>

#include "geom/polygon.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Points = std::vector<Vec2>;

const Points kSquare{{0, 0}, {2, 0}, {2, 2}, {0, 2}};

TEST(PlanClip, ConvexClipKeepsWhatLiesInside) {
  const struct {
    Points clip;
    double area;
  } cases[] = {
      {{{1, -1}, {3, 1}, {1, 3}}, 2},             // a corner of the square
      {{{-1, -1}, {3, -1}, {3, 3}, {-1, 3}}, 4},  // around the whole square
      {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 4},      // its own rim counts as inside
      {{{5, 5}, {6, 5}, {5, 6}}, 0},              // apart: nothing is left
      {{{2, 0}, {3, 0}, {3, 1}, {2, 1}}, 0},      // touching along a side
  };
  for (const auto& [clip, area] : cases) {
    const Points piece = clip_to_convex(kSquare, clip);
    EXPECT_NEAR(piece.size() >= 3 ? polygon_area_2d(piece) : 0, area, 1e-12) << piece.size();
  }
  EXPECT_EQ(clip_to_convex(kSquare, kSquare), kSquare);
}

TEST(PlanClip, HalfPlaneAddsCrossingsAfterThePointBeforeThem) {
  // x ≤ 1 and x ≥ 1: each half keeps the square's order, starting where the square does.
  EXPECT_THAT(clip_half_plane(kSquare, 1, 0, 1), ElementsAre(Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 2}, Vec2{0, 2}));
  EXPECT_THAT(clip_half_plane(kSquare, -1, 0, -1), ElementsAre(Vec2{1, 0}, Vec2{2, 0}, Vec2{2, 2}, Vec2{1, 2}));
  EXPECT_EQ(clip_half_plane(kSquare, 1, 1, 4), kSquare);
  EXPECT_THAT(clip_half_plane(kSquare, 1, 1, -1), IsEmpty());
}

}  // namespace
}  // namespace qm
