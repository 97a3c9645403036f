/*
 * Turns strokes and recorded shapes into corners and indices that carry their world points with
 * them, which leaves their placing on screen to the GPU. Both `line` and `shapes` end in `add`,
 * which appends to the block that `room_for` gives it. A line is recorded flat, once for a stroke,
 * and that stencil then serves other lines of the same stroke. `blocks` hands over what was
 * gathered and starts afresh, while the stencils stay.
 */
#include "ui/kit/world_shapes.h"

#include <algorithm>
#include <limits>

namespace qm::ui::kit {
namespace {

/// The length of the line that a stencil is recorded along, in points.
constexpr double kStencilLength = 100;
/// Strokes beyond this many are recorded for every line rather than kept.
constexpr std::size_t kMaxStencils = 64;

std::array<float, 3> to_floats(const Vec3& p) {
  return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

}  // namespace

// Index 65535 is the last that fits, so a block takes 65536 corners: with 65530 in it, 6 more fit
// and a 7th would start a new block.
desktop::WorldBlock& WorldShapes::room_for(std::size_t corners) {
  // Indices are 16 bits.
  if (blocks_.empty() ||
      blocks_.back()->vertices.size() + corners > std::numeric_limits<std::uint16_t>::max() + std::size_t{1}) {
    blocks_.push_back(std::make_shared<desktop::WorldBlock>());
  }
  return *blocks_.back();
}

void WorldShapes::add(const Vec3& a, const Vec3& b, bool line, const PaintedShapes& shapes, double length) {
  if (shapes.empty()) return;
  // As `Painter::shapes` fades them.
  const double opacity = line ? 1 : painter_.opacity();
  desktop::WorldBlock& block = room_for(shapes.corners_.size());
  const auto first = static_cast<std::uint32_t>(block.vertices.size());
  const std::array<float, 3> from = to_floats(a);
  const std::array<float, 3> to = to_floats(b);
  // At 2 pixels per point the stencil is 200 pixels long. A corner at x = 201 is stored as 1 past
  // the end and one at x = -1 as 1 before the start, so the stroke's ends keep their shape
  // whatever the line's length.
  for (const PaintedShapes::Corner& corner : shapes.corners_) {
    // A line's corners lie at its start or at its end, across it.
    const bool at_end = line && corner.x > length / 2;
    block.vertices.push_back(
        {from, to, line ? 1.0F : 0.0F, at_end ? 1.0F : 0.0F, at_end ? static_cast<float>(corner.x - length) : corner.x,
         corner.y, corner.u, corner.v,
         opacity == 1 ? corner.colour : faded(Rgba8::from_packed(corner.colour), opacity).packed()});
  }
  for (const PaintedShapes::Run& run : shapes.runs_) {
    for (std::uint32_t i = run.first_index; i < run.first_index + run.index_count; ++i) {
      // Recorded indices count from their run's first corner: with 10 corners already in the block
      // and a run that starts at corner 4, index 2 becomes 16.
      block.indices.push_back(static_cast<std::uint16_t>(first + run.first_corner + shapes.indices_[i]));
    }
  }
}

void WorldShapes::line(const Vec3& a, const Vec3& b, Stroke stroke) {
  if (!is_finite(a) || !is_finite(b)) return;
  // The opacity goes into the recording here, which is why `add` does not fade a line again.
  const auto record = [&] {
    return PaintedShapes::record(painter_.context(), [&](const Painter& recording) {
      recording.with_opacity(painter_.opacity()).polyline({{0, 0}, {kStencilLength, 0}}, stroke);
    });
  };
  const double length = kStencilLength * painter_.pixels_per_point();
  const auto kept = std::ranges::find_if(stencils_, [&](const Stencil& stencil) {
    return stencil.stroke.width == stroke.width && stencil.stroke.colour == stroke.colour;
  });
  if (kept != stencils_.end()) return add(a, b, true, kept->shapes, length);
  if (stencils_.size() == kMaxStencils) return add(a, b, true, record(), length);
  stencils_.push_back({stroke, record()});
  add(a, b, true, stencils_.back().shapes, length);
}

void WorldShapes::shapes(const Vec3& at, const PaintedShapes& shapes) {
  if (is_finite(at)) add(at, at, false, shapes, 0);
}

std::vector<std::shared_ptr<const desktop::WorldBlock>> WorldShapes::blocks() {
  std::vector<std::shared_ptr<const desktop::WorldBlock>> blocks(blocks_.begin(), blocks_.end());
  blocks_.clear();
  return blocks;
}

}  // namespace qm::ui::kit
