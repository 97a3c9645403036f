#include "ui/viewport/world_painter.h"

#include <gmock/gmock.h>

#include "ui/tests/fixtures/ui_harness.h"

namespace qm::ui {
namespace {

TEST(WorldPainter, LeavesOutASegmentWithAnEndFarOutsideTheWindow) {
  // Looking along +y from the origin: a point x inches to the side at a depth of 10 lands about 16 x points from the
  // middle of the window.
  const ViewParams view{{{-1, 1, -1}, {1e7, 20, 1}}, {.eye = {}, .target = {0, 10, 0}}, 100, 100};
  std::vector<std::optional<std::array<Vec2, 2>>> seen;
  UiHarness h([&](kit::Ui& ui) {
    const WorldPainter world(ui.painter(), view, {0, 0});
    seen.clear();
    for (const double side : {1.0, 2e5, 2e6}) seen.push_back(world.project(Segment{{0, 10, 0}, {side, 10, 0}}));
    // From in front of the eye to behind it: cut at the near plane, a million times its depth to the side, where it
    // lands some 1.6e8 points out.
    const double near = Projector(view).depths.near, cut = (10 - near) / 20;
    seen.push_back(world.project(Segment{{0, 10, 0}, {1e6 * near / cut, -10, 0}}));
  });
  h.frame();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_NEAR(seen[0].value()[1].x, 50 + 15.86, 0.1);
  EXPECT_GT(seen[1].value()[1].x, 3e6);
  EXPECT_FALSE(seen[2]);
  EXPECT_FALSE(seen[3]);
}

TEST(WorldPainter, BoxEdgesGoAroundTheBottomAndTopThenUp) {
  std::vector<Segment> edges;
  add_box_edges(edges, Aabb{{0, 0, 0}, {1, 2, 3}});
  const std::vector<std::array<Vec3, 2>> expected{
      {{{0, 0, 0}, {1, 0, 0}}}, {{{1, 0, 0}, {1, 2, 0}}}, {{{1, 2, 0}, {0, 2, 0}}}, {{{0, 2, 0}, {0, 0, 0}}},
      {{{0, 0, 3}, {1, 0, 3}}}, {{{1, 0, 3}, {1, 2, 3}}}, {{{1, 2, 3}, {0, 2, 3}}}, {{{0, 2, 3}, {0, 0, 3}}},
      {{{0, 0, 0}, {0, 0, 3}}}, {{{1, 0, 0}, {1, 0, 3}}}, {{{0, 2, 0}, {0, 2, 3}}}, {{{1, 2, 0}, {1, 2, 3}}}};
  ASSERT_EQ(edges.size(), expected.size());
  for (std::size_t i = 0; i < edges.size(); ++i) EXPECT_EQ(edges[i], (Segment{expected[i][0], expected[i][1]})) << i;

  edges.clear();
  add_box_edges(edges, Aabb{{0, 0, 0}, {1, -1, 1}});
  EXPECT_EQ(edges, std::vector<Segment>(12, Segment{}));
}

}  // namespace
}  // namespace qm::ui
