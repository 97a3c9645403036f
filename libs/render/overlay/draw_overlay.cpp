/*
 * Projects the world-space shapes of an overlay into the view, scales them to the image and paints
 * them with the flat canvas calls. One painter holds the target, the projection and both scales
 * for a whole overlay. The kinds are painted in a fixed order, in which later shapes cover earlier
 * ones. A shape that has no place on the screen is left out.
 */
#include "render/overlay/draw_overlay.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "model/view/block_font.h"
#include "render/overlay/canvas.h"
#include "render/pixel.h"

namespace qm {
namespace {

constexpr float kLabelBoxOpacity = 0.85f;
/// A closed arrowhead that would be larger than this many pixels is left out.
constexpr double kLargestArrowhead = 64;

class OverlayPainter {
 public:
  // `scale_` is 2 for an image 1600 pixels wide of a view 800 wide. The cell size is apart from
  // it: text is measured in image pixels and does not grow with that scale.
  OverlayPainter(PictureRows target, const ViewParams& view, int text_scale)
      : target_(target), view_(view), scale_(target.image.width / view_.width), cell_(std::clamp(text_scale, 1, 4)) {}

  void paint(const AnnotationOverlay::Line& line) {
    const auto ends = project_segment(view_, line.start, line.end);
    if (!ends) return;
    draw_line_2d(target_, (*ends)[0] * scale_, (*ends)[1] * scale_, line.colour,
                 line.guide ? Pen2d::Dashed : Pen2d::Thin);
  }

  void paint(const AnnotationOverlay::Point& point) {
    const auto centre = place_of(point.position);
    if (!centre) return;
    // Two crossing diagonals, each reaching 4 view pixels to either side of the centre.
    for (const Vec2 arm : {Vec2{4, 4} * scale_, Vec2{4, -4} * scale_}) {
      draw_line_2d(target_, *centre - arm, *centre + arm, point.colour);
    }
  }

  void paint(const AnnotationOverlay::End& end) {
    const auto tip = place_of(end.tip);
    const auto tail = place_of(end.tail);
    // A line seen end on shrinks to a point and gives its mark no direction; the division below
    // would also fail at zero.
    if (!tip || !tail || distance(*tip, *tail) <= 1e-6) return;
    // `along` and `across` are as long as one view pixel is in the image, so the factors below are
    // view pixels. At a scale of 2, an arrowhead is 20 image pixels long and 7 wide to each side.
    const Vec2 along = (*tip - *tail) * (scale_ / distance(*tip, *tail));
    const Vec2 across = -left_normal(along);
    const Vec2 left = *tip - along * 10 + across * 3.5;
    const Vec2 right = *tip - along * 10 - across * 3.5;
    switch (end.kind) {
      case ArrowStyle::None: break;
      case ArrowStyle::Slash:
        draw_line_2d(target_, *tip - (along + across) * 5, *tip + (along + across) * 5, end.colour, Pen2d::Thick);
        break;
      case ArrowStyle::Dot: fill_rect_blend(target_, Aabb2{*tip, *tip}.grown(2.5 * scale_), end.colour); break;
      case ArrowStyle::Closed:
        // The side of the head is about 10.6 view pixels, so the limit is passed once the scale
        // goes beyond about 6.
        if (distance(*tip, left) <= kLargestArrowhead) fill_triangle_2d(target_, *tip, left, right, end.colour);
        break;
      case ArrowStyle::Open:
        draw_line_2d(target_, *tip, left, end.colour);
        draw_line_2d(target_, *tip, right, end.colour);
        break;
    }
  }

  void paint(const AnnotationOverlay::Label& label) {
    const Vec2 size = text_extent(label.text) * cell_;
    const auto corner = corner_of(label, size);
    // Uses the height of the whole picture, not of the rows held, so that every strip makes the
    // same choice about a label.
    const Aabb2 picture{{}, Vec2{view_.width * scale_, static_cast<double>(target_.picture_height)}};
    if (!corner || !picture.overlaps({*corner, *corner + size})) return;

    // The box adds two cells at the left, right and top, and none at the bottom.
    fill_rect_blend(target_, {*corner - Vec2{2, 2} * cell_, *corner + size + Vec2{2, 0} * cell_}, kOpaqueWhite,
                    kLabelBoxOpacity);
    // Whole pixels keep the glyph cells even. A cell of 2 pixels starting at 10.3 would be rounded
    // outward to cover 10 to 13, three pixels instead of two.
    const Vec2 origin{std::floor(corner->x), std::floor(corner->y)};
    for (const TextCell& lit : text_cells(label.text)) {
      // The rows of a glyph count upward while image rows count downward: `lit.y` of 0 is the
      // lowest row of a capital, and a negative one hangs below it.
      const Vec2 block =
          origin + Vec2{static_cast<double>(lit.x), static_cast<double>(kCapitalHeightCells - 1 - lit.y)} * cell_;
      fill_rect_blend(target_, {block, block + Vec2{cell_, cell_}}, label.colour);
    }
  }

 private:
  std::optional<Vec2> place_of(const Vec3& point) const {
    const auto seen = world_to_screen(view_, point);
    return seen ? std::optional(seen->pixel * scale_) : std::nullopt;
  }

  std::optional<Vec2> corner_of(const AnnotationOverlay::Label& label, Vec2 size) const {
    if (const Vec2* pinned = std::get_if<Vec2>(&label.anchor)) return *pinned * scale_;
    const auto centre = place_of(std::get<Vec3>(label.anchor));
    return centre ? std::optional(*centre - size / 2) : std::nullopt;
  }

  // Members are initialized in this order, and `scale_` reads `view_`, which must therefore stay
  // above it.
  PictureRows target_;
  Projector view_;
  double scale_;  ///< Pixels of the image for each of the view.
  double cell_;
};

}  // namespace

void draw_overlay(PictureRows target, const ViewParams& view, const AnnotationOverlay& overlay, int text_scale) {
  OverlayPainter painter(target, view, text_scale);
  for (const auto& line : overlay.lines) painter.paint(line);
  for (const auto& point : overlay.points) painter.paint(point);
  for (const auto& end : overlay.ends) painter.paint(end);
  // Labels come last, so that their boxes cover the lines that run behind them.
  for (const auto& label : overlay.labels) painter.paint(label);
}

}  // namespace qm
