/*
 * Paints the mark at a tool's point, with a shape chosen by the kind of snap, and speeds up the
 * plain mark by recording it once for a colour and replaying it at other places. When no recording
 * can be kept, the mark is painted directly, with the same look.
 */
#include "ui/viewport/snap_glyphs.h"

#include <algorithm>
#include <array>

namespace qm::ui {
namespace {

// A light rim and a dark hairline keep a glyph apart from any background.
constexpr kit::Stroke kRim{1.5, {255, 255, 255, 235}};
constexpr kit::Stroke kHairline{1, {0, 0, 0, 120}};
constexpr Rgba8 kShadow{0, 0, 0, 48};
constexpr Vec2 kShadowDrop{0, 1};
/// Marks of more colours than this are painted each for itself: looking among them would cost more.
constexpr std::size_t kMaxKeptColours = 16;

kit::Rect square(Vec2 centre, double half_side) { return kit::Rect{centre, centre}.expanded(half_side); }

std::array<Vec2, 4> diamond(Vec2 centre, double radius) {
  return {centre + Vec2{0, -radius}, centre + Vec2{radius, 0}, centre + Vec2{0, radius}, centre + Vec2{-radius, 0}};
}

}  // namespace

void paint_snap_glyph(const kit::Painter& painter, Vec2 at, std::optional<InferenceKind> kind, Rgba8 colour) {
  if (!kind) {
    painter.circle(at, 3.5, kit::kWhite.with_alpha(220));
    painter.circle(at, 2.5, colour);
  } else if (is_point_snap(*kind)) {
    painter.circle(at + kShadowDrop, 8, kShadow);
    painter.circle(at, 6, colour, kRim);
    // The hairline's radius is that of the disc plus half the rim's width: 6 + 1.5 / 2 = 6.75.
    painter.circle(at, 6.75, kit::kTransparent, kHairline);
  } else if (kind == InferenceKind::OnEdge) {
    painter.rect(square(at + kShadowDrop, 7), 3, kShadow);
    painter.rect(square(at, 5.5), 2, colour, kRim);
    painter.rect(square(at, 6.5), 2, kit::kTransparent, kHairline);
  } else if (kind == InferenceKind::OnFace) {
    painter.polygon(diamond(at + kShadowDrop, 9), kShadow);
    painter.polygon(diamond(at, 6.5), colour, kRim);
    painter.closed_line(diamond(at, 7.5), kHairline);
  } else {
    painter.circle(at + kShadowDrop, 6, kShadow);
    // The wider light ring goes first, so that 0.5 of it shows on either side of the coloured one.
    painter.circle(at, 4, kit::kTransparent, {2.5, kRim.colour});
    painter.circle(at, 4, kit::kTransparent, {1.5, colour});
  }
}

kit::PaintedShapes record_point_mark(kit::Context& context, Rgba8 colour) {
  return kit::PaintedShapes::record(context, [&](const kit::Painter& recording) {
    paint_snap_glyph(recording, {0, 0}, std::nullopt, colour);
  });
}

// The room reserved here is what keeps the pointers from `find` valid: the list never outgrows it,
// so its elements never move.
PointMarkShapes::PointMarkShapes(kit::Context& context) : context_(context) { kept_.reserve(kMaxKeptColours); }

const kit::PaintedShapes* PointMarkShapes::find(Rgba8 colour) {
  const auto kept = std::ranges::find(kept_, colour, &std::pair<Rgba8, kit::PaintedShapes>::first);
  if (kept != kept_.end()) return &kept->second;
  // Checked after the search, so colours kept earlier are still found when the list is full.
  if (kept_.size() == kMaxKeptColours) return nullptr;
  return &kept_.emplace_back(colour, record_point_mark(context_, colour)).second;
}

void PointMarks::paint(Vec2 at, Rgba8 colour) {
  if (const kit::PaintedShapes* shapes = shapes_.find(colour)) return painter_.shapes(*shapes, at);
  paint_snap_glyph(painter_, at, std::nullopt, colour);
}

}  // namespace qm::ui
