#pragma once

#include <optional>
#include <span>
#include <vector>

#include "desktop/frame.h"
#include "geom/polygon.h"
#include "geom/segment.h"
#include "render/camera/view.h"
#include "ui/kit/painter.h"

namespace qm::ui {

/// The lengths of a dash and of the gap after it, in points.
struct Dashes {
  double dash = 0;
  double gap = 0;
};

/// Paints shapes of the world flat over the viewport. What lies behind the eye is left out.
class WorldPainter {
 public:
  WorldPainter(const kit::Painter& painter, const ViewParams& view, Vec2 corner)
      : flat(painter), corner(corner), view_(view) {}

  /// Where a point, or the part of a segment in front of the eye, lies in the window; none for a segment with an end
  /// too far out to be drawn.
  std::optional<Vec2> project(const Vec3& point) const;
  std::optional<std::array<Vec2, 2>> project(const Segment& segment) const;

  void line(const Segment& segment, kit::Stroke stroke, std::optional<Dashes> dashes = {}) const;

  /// Lines over a faint wide halo, which keeps them readable on any background.
  void halo_lines(std::span<const Segment> segments, kit::Stroke stroke) const;

  /// How the window shows the world, for shapes that the GPU places as `line` and `project` do.
  desktop::WorldView world_view() const;

  /// Fills a flat polygon, if all of it lies in front of the eye.
  void fill(std::span<const Vec3> outer, HoleLoops holes, Rgba8 colour) const;

  const kit::Painter flat;
  const Vec2 corner;  ///< The viewport's top-left one.

 private:
  std::optional<std::array<Vec2, 2>> visible_part(const Segment& segment) const;

  Projector view_;
};

/// Adds the twelve edges of a box: around the bottom, around the top, then the uprights. An empty box adds twelve
/// points at the origin.
void add_box_edges(std::vector<Segment>& segments, const Aabb& box);

/// Adds the sides of a closed loop.
void add_loop_sides(std::vector<Segment>& segments, std::span<const Vec3> loop);

}  // namespace qm::ui
