/*
 * Paints guides, dimension ends, labels and section planes over the model's picture. Lines and
 * fills go to the painter as model positions, while crosses, arrowheads and labels are projected
 * first and drawn flat, so their size on screen does not follow the zoom. paint_annotations stacks
 * by call order: lines lie lowest and labels cover everything before them. Nothing is kept between
 * calls.
 */
#include "ui/viewport/annotations.h"

#include <cmath>

#include "base/overloaded.h"

namespace qm::ui {
namespace {

constexpr Rgba8 kLabelBacking{255, 255, 255, 215};
constexpr std::uint8_t kSectionFillAlpha = 28;

void paint_guide_point(const WorldPainter& painter, const AnnotationOverlay::Point& point) {
  const auto at = painter.project(point.position);
  if (!at) return;
  for (const Vec2 arm : {Vec2{4, 4}, Vec2{4, -4}}) painter.flat.line(*at - arm, *at + arm, {1.2, point.colour});
}

void paint_line_end(const WorldPainter& painter, const AnnotationOverlay::End& end) {
  const auto tip = painter.project(end.tip);
  const auto tail = painter.project(end.tail);
  // Written as a negated comparison so that a NaN distance is refused too; the next line divides
  // by this distance.
  if (!tip || !tail || !(distance(*tip, *tail) > 0.001)) return;
  const Vec2 along = (*tip - *tail) / distance(*tip, *tail);
  const Vec2 across{-along.y, along.x};
  // The sum of two perpendicular unit vectors is √2 long, so the slash reaches about 7 to each
  // side of the tip, at 45° to the line.
  const Vec2 slash = (along + across) * 5;
  // The tip is the middle point, so the same three points serve as a filled triangle and as an
  // open polyline. The head is 10 long and 7 wide.
  const std::array head{*tip - along * 10 + across * 3.5, *tip, *tip - along * 10 - across * 3.5};
  switch (end.kind) {
    case ArrowStyle::None: return;
    case ArrowStyle::Slash: return painter.flat.line(*tip - slash, *tip + slash, {2, end.colour});
    case ArrowStyle::Dot: return painter.flat.circle(*tip, 2.5, end.colour);
    case ArrowStyle::Closed: return painter.flat.polygon(head, end.colour);
    case ArrowStyle::Open: return painter.flat.polyline(head, {1, end.colour});
  }
}

void paint_label(const WorldPainter& painter, const AnnotationOverlay::Label& label) {
  // A Vec3 anchor is a model position and may have no projection. A Vec2 anchor is an offset from
  // the view's corner, so it stays put when the camera moves.
  const auto at = match(
      label.anchor, [&](const Vec3& centre) { return painter.project(centre); },
      [&](Vec2 corner) { return std::optional(painter.corner + corner); });
  if (!at) return;
  const kit::Anchor anchor = std::holds_alternative<Vec3>(label.anchor) ? kit::kCentre : kit::kTopLeft;
  const auto block = kit::Rect::anchored(*at, anchor, painter.flat.text_size(label.text, kit::kBodyFont));
  if (!painter.flat.clip().overlaps(block.expanded(2))) return;
  painter.flat.rect(block.expanded(2), 2, kLabelBacking);
  painter.flat.text(block.min, kit::kTopLeft, label.text, kit::kBodyFont, label.colour);
}

void paint_arrow(const WorldPainter& painter, const Segment& shaft, kit::Stroke stroke) {
  const auto ends = painter.project(shaft);
  if (!ends) return;
  const auto& [base, tip] = *ends;
  // The barbs are a quarter of the projected shaft, turned 36° to either side: a shaft 40 long on
  // screen gets barbs of 10.
  const Vec2 back = (base - tip) / 4;
  const Vec2 along = back * std::cos(to_radians(36));
  const Vec2 across = Vec2{-back.y, back.x} * std::sin(to_radians(36));
  painter.line(shaft, stroke);
  painter.flat.polyline({tip + along + across, tip, tip + along - across}, stroke);
}

}  // namespace

void paint_annotations(const WorldPainter& painter, const AnnotationOverlay& overlay) {
  for (const auto& line : overlay.lines) {
    painter.line({line.start, line.end}, {1, line.colour}, line.guide ? std::optional(Dashes{5, 4}) : std::nullopt);
  }
  for (const auto& point : overlay.points) paint_guide_point(painter, point);
  for (const auto& end : overlay.ends) paint_line_end(painter, end);
  for (const auto& label : overlay.labels) paint_label(painter, label);
}

void paint_section_planes(const WorldPainter& painter, std::span<const SectionPlaneQuad> quads, Rgba8 colour,
                          const SectionMarks& marks) {
  for (const SectionPlaneQuad& quad : quads) {
    const bool selected = quad.id == marks.selected;
    const kit::Stroke stroke{quad.active || selected ? 2 : 1.2, (selected ? marks.selection : colour).with_alpha(255)};
    if (quad.active) painter.fill(quad.corners, {}, colour.with_alpha(kSectionFillAlpha));
    std::vector<Segment> sides;
    add_loop_sides(sides, quad.corners);
    for (const Segment& side : sides)
      painter.line(side, stroke, quad.active ? std::nullopt : std::optional(Dashes{6, 4}));

    // The arrows point against the normal and scale with the square: a diagonal of 100 gives a
    // shaft of 8.
    const Vec3 shaft = quad.normal * (-0.08 * distance(quad.corners[0], quad.corners[2]));
    for (const Vec3& corner : {quad.corners[0], quad.corners[2]}) {
      // Moves the arrow 15% of the way from the corner to the origin, so that it stands inside the
      // outline.
      const Vec3 base = lerp(corner, quad.origin, 0.15);
      paint_arrow(painter, {base, base + shaft}, stroke);
    }
  }
}

}  // namespace qm::ui
