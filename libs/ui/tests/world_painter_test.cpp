#include "ui/viewport/world_painter.h"

#include <gmock/gmock.h>

#include "desktop/software_painter.h"
#include "desktop/window.h"
#include "ui/kit/world_shapes.h"
#include "ui/tests/fixtures/ui_harness.h"
#include "ui/tests/fixtures/viewport_app.h"
#include "ui/viewport/snap_glyphs.h"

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

TEST(PointMarkShapes, KeepTheMarksOfTheFirstSixteenColoursOnly) {
  std::vector<bool> kept;
  bool first_kept_again = false;
  UiHarness h([&](kit::Ui& ui) {
    if (!kept.empty()) return;
    PointMarkShapes marks(ui.ctx());
    std::vector<const kit::PaintedShapes*> found;
    for (std::uint8_t i = 0; i < 18; ++i) found.push_back(marks.find({i, 0, 0, 255}));
    for (const kit::PaintedShapes* shapes : found) kept.push_back(shapes && !shapes->empty());
    first_kept_again = marks.find({0, 0, 0, 255}) == found[0];
  });
  h.frame();
  std::vector<bool> expected(18, true);
  expected[16] = expected[17] = false;
  EXPECT_EQ(kept, expected);
  EXPECT_TRUE(first_kept_again);
}

/// Lines and points that stand in the world, painted where the view shows them in every frame, or sent once as world
/// blocks that the window places from the view.
struct Marks {
  std::vector<Segment> lines;
  std::vector<Vec3> points;
  std::vector<Rgba8> colours{{200, 40, 40, 255}, {40, 40, 200, 255}, {40, 160, 40, 120}};

  void paint_afresh(const WorldPainter& world) const {
    PointMarks marks(world.flat);
    for (std::size_t i = 0; i < lines.size(); ++i) world.line(lines[i], {1.6, colours[i % 3]});
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (const auto at = world.project(points[i])) marks.paint(*at, colours[i % 3]);
    }
  }

  void paint_in_world(const WorldPainter& world) const {
    kit::WorldShapes shapes(world.flat);
    for (std::size_t i = 0; i < lines.size(); ++i) shapes.line(lines[i].a, lines[i].b, {1.6, colours[i % 3]});
    std::vector<kit::PaintedShapes> glyphs;
    for (const Rgba8 colour : colours) glyphs.push_back(record_point_mark(world.flat.context(), colour));
    for (std::size_t i = 0; i < points.size(); ++i) shapes.shapes(points[i], glyphs[i % 3]);
    world.flat.world(shapes.blocks(), world.world_view());
  }
};

/// Marks on the ground around the origin and up a post, some of them crossing the window's sides, and a line from
/// before the eye to behind it.
Marks marks_around(const Vec3& eye) {
  Marks marks;
  for (int i = 0; i < 400; ++i) {
    const Vec3 at{(i % 20) * 9.0 - 90, (i / 20) * 9.0 - 90, 0};
    marks.lines.push_back({at, at + Vec3{7, 2.0 * (i % 3), 0}});
    marks.points.push_back(at + Vec3{0, 4, 0});
  }
  marks.lines.push_back({{-400, 0, 0}, {400, 10, 0}});
  marks.lines.push_back({{0, 0, 0}, {0, 0, 60}});
  marks.lines.push_back({{0, 0, 0}, eye * 2});
  marks.lines.push_back({{3, 3, 3}, {3, 3, 3}});
  return marks;
}

struct Look {
  const char* name;
  Camera camera;
  double opacity = 1;
};

const Look kLooks[] = {
    {"Above", {.eye = {-150, -220, 160}, .target = {0, 0, 0}}},
    {"OrbitedALittle", {.eye = {-140, -226, 160}, .target = {0, 0, 0}}},
    {"Low", {.eye = {200, -60, 12}, .target = {0, 0, 0}}},
    {"Close", {.eye = {10, -30, 20}, .target = {0, 0, 0}}},
    {"Parallel", {.eye = {-150, -220, 160}, .target = {0, 0, 0}, .projection = Projection::Parallel}},
    {"Faded", {.eye = {-150, -220, 160}, .target = {0, 0, 0}}, 0.5}};

class WorldMarks : public testing::TestWithParam<Look> {};

/// The picture of a frame that paints the marks one way or the other, by the processor and by the GPU.
std::pair<RgbaImage, RgbaImage> pictures(const Look& look, bool in_world, desktop::Window& window) {
  const Vec2 size{240, 180};
  const Vec2 corner{20, 10};
  Camera camera = look.camera;
  camera.ortho_height = 300;
  const ViewParams view{{{-400, -400, -1}, {400, 400, 60}}, camera, 200, 150};
  const Marks marks = marks_around(camera.eye);
  UiHarness h(
      [&](kit::Ui& ui) {
        const WorldPainter world(
            ui.painter().clipped(kit::Rect::from_size(corner, {200, 150})).with_opacity(look.opacity), view, corner);
        in_world ? marks.paint_in_world(world) : marks.paint_afresh(world);
      },
      size);
  h.frame();
  window.present(h.output());
  return {desktop::paint_in_software(h.output().picture), window.screenshot().value()};
}

TEST_P(WorldMarks, AreSeenAsThoughPaintedAnewWhereTheViewShowsThem) {
  const HiddenWindow shown({240, 180});
  const auto [afresh, afresh_on_gpu] = pictures(GetParam(), false, *shown.window);
  const auto [in_world, in_world_on_gpu] = pictures(GetParam(), true, *shown.window);
  ASSERT_EQ(afresh.pixels.size(), in_world.pixels.size());
  // Placed in floats by other sums, a corner may move by a millionth of a pixel, and a pixel at the edge of a line
  // change by a level of rounding.
  const auto expect_alike = [](const RgbaImage& a, const RgbaImage& b) {
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
      EXPECT_LE(std::abs(a.pixels[i] - b.pixels[i]), 1) << i / 4 % a.width << ", " << i / 4 / a.width;
      differing += a.pixels[i] != b.pixels[i];
    }
    EXPECT_LT(differing, a.pixels.size() / 1000);
  };
  expect_alike(afresh, in_world);
  expect_alike(afresh_on_gpu, in_world_on_gpu);
  // The marks are there at all.
  std::size_t marked = 0;
  for (std::size_t i = 0; i < afresh.pixels.size(); ++i) marked += afresh.pixels[i] != afresh.pixels[i % 4];
  EXPECT_GT(marked, 500);
}

INSTANTIATE_TEST_SUITE_P(, WorldMarks, testing::ValuesIn(kLooks), [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace qm::ui
