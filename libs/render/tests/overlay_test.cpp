/*
 * Checks annotations twice over, as the shapes that annotation_overlay computes and as pixels of
 * the finished picture, and then the dash pattern of draw_line_2d by itself. Both views of an
 * annotation use the same plan view of 100 by 100 units, so that model coordinates and pixels can
 * be compared directly.
 */
#include <string>

#include <gmock/gmock.h>

#include "model/core/model.h"
#include "model/core/tags.h"
#include "model/view/annotations.h"
#include "render/overlay/canvas.h"
#include "render/overlay/draw_overlay.h"
#include "render/pixel.h"
#include "render/render_image.h"
#include "render/tests/fixtures/meshes.h"
#include "render/tests/matchers.h"

namespace qm {
namespace {

using testing::SizeIs;

constexpr Rgba8 kDimensionInk{17, 24, 39};

// GoogleTest builds a new fixture for each test, so the model starts empty every time. A failed
// ASSERT in add leaves that helper but not the test that called it.
class Annotated : public testing::Test {
 protected:
  Model model;

  void add(Annotation annotation) { ASSERT_TRUE(add_annotation(model.annotations, std::move(annotation))); }
  AnnotationOverlay overlay() const { return annotation_overlay(model, plan_view()); }
  RgbaImage on_black() const {
    return render_view_image(model, {}, plan_view().camera, 100, 100, {.background = PlainBackground{}}).value();
  }
};

TEST_F(Annotated, ADimensionHasExtensionLinesArrowsAndItsText) {
  // The offset lifts the dimension line from y = 20 to 20 + 30.5 = 50.5, the centre of pixel row
  // 50. The extension lines run 6 units past it, to 56.5, and the label sits at the middle, (10.5
  // + 90.5) / 2 = 50.5.
  add({LinearDimension{.start = {10.5, 20, 0}, .end = {90.5, 20, 0}, .offset = {0, 30.5, 0}, .text = "A"}});
  const AnnotationOverlay shapes = overlay();
  ASSERT_THAT(shapes.lines, SizeIs(3));
  EXPECT_THAT(shapes.lines[0].end, IsAt(Vec3{10.5, 56.5, 0}));
  EXPECT_THAT(std::get<Vec3>(shapes.labels.at(0).anchor), IsAt(Vec3{50.5, 50.5, 0}));

  const RgbaImage image = on_black();
  EXPECT_EQ(plan_pixel(image, 30, 50), kDimensionInk);
  EXPECT_EQ(plan_pixel(image, 30, 52), kOpaqueBlack);
  // Two rows off the line there is ink only where an arrowhead widens: the centres of pixels 19
  // and 81 are both 9 units in from their ends, at 10.5 and 90.5.
  for (const std::size_t in_arrow : {19, 81}) EXPECT_EQ(plan_pixel(image, in_arrow, 52), kDimensionInk);
}

TEST_F(Annotated, ADiameterRunsThroughTheCentreWithTwoEnds) {
  // The line starts opposite the picked point: 2 × 50 − 70 = 30.
  add({RadialDimension{.center = {50, 50, 0}, .normal = kUnitZ, .radius = 20, .at = {70, 50, 0}, .diameter = true}});
  EXPECT_THAT(overlay().ends, SizeIs(2));
  EXPECT_THAT(overlay().lines.at(0).start, IsAt(Vec3{30, 50, 0}));
}

TEST_F(Annotated, ALabelStandsOnAWhiteBox) {
  // Spaces leave no ink, so the whole box can be counted. It is 217 rather than 255 because the
  // black behind shows through.
  add({Text{.text = "   ", .screen = Vec2{20, 30}}});
  const RgbaImage image = on_black();
  const Rgba8 box{217, 217, 217};
  EXPECT_EQ(count_pixels(image, box), 42 * 22);
  EXPECT_EQ(pixel_at(image, 16, 26), box);

  // The two pixels are the top of the L's stem and the end of its foot.
  add({Text{.text = "L", .screen = Vec2{20, 30}}});
  EXPECT_EQ(pixel_at(on_black(), 20, 30), kDimensionInk);
  EXPECT_EQ(pixel_at(on_black(), 29, 43), kDimensionInk);
}

TEST_F(Annotated, WhatIsHiddenIsLeftOut) {
  const TagId tag = add_tag(model.tags, "Notes", {}).value();
  // The line is given by a point far outside the view, yet its drawn part is centred on x = 50,
  // because it is clipped to what the view shows.
  add({GuideLine{{1e6, 7, 0}, kUnitX}});
  add({GuidePoint{{5, 5, 0}}});
  add({.kind = Text{"hidden"}, .hidden = true});
  add({.kind = Text{"tagged"}, .tag = tag});
  EXPECT_THAT(midpoint(overlay().lines.at(0).start, overlay().lines.at(0).end), IsAt(Vec3{50, 7, 0}));
  EXPECT_THAT(overlay().points, SizeIs(1));
  EXPECT_THAT(overlay().labels, SizeIs(1));

  // The guide line, the guide point and the tagged text go now; the other text was hidden from the
  // start. Nothing is left to paint, so all pixels stay black.
  model.annotations.show_guides = false;
  ASSERT_TRUE(set_tag_visible(model.tags, tag, false));
  EXPECT_EQ(count_pixels(on_black(), kOpaqueBlack), 100 * 100);
}

// The pattern is 6 pixels on and 4 off. Pixel 0 lies 1002 from the start, 2 into a dash, so 4
// inked pixels come first, then a gap of 4 and a full dash of 6.
TEST(Canvas, DashesCountFromTheStartOfTheLineEvenOffTheImage) {
  RgbaImage image = blank_image(20, 1).value();
  draw_line_2d(image, {-1002, 0}, {1e6, 0}, kOpaqueWhite, Pen2d::Dashed);
  std::string ink;
  for (std::size_t x = 0; x < 20; ++x) ink += pixel_at(image, x, 0).r == 255 ? '#' : '.';
  EXPECT_EQ(ink, "####....######....##");
}

}  // namespace
}  // namespace qm
