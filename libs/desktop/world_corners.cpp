/*
 * Places the vertices of a world block in the window, in pixels, one out for each one in and in
 * the same order. A point goes from world to eye coordinates, then to points of the view, then to
 * pixels; the vertex's own offset is added last, so distance does not change its size. A line is
 * also cut at the near depth and at the view's cut rectangle before its vertices are offset.
 */
#include <algorithm>
#include <cmath>
#include <optional>

#include "desktop/frame.h"
#include "geom/window_clip.h"

namespace qm::desktop {
namespace {

struct Seen {
  double x, y, depth;
};

using Triple = std::array<double, 3>;

double dot(const Triple& a, const Triple& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Seen to_view(const WorldView& view, const std::array<float, 3>& point) {
  const Triple offset{point[0] - view.eye[0], point[1] - view.eye[1], point[2] - view.eye[2]};
  return {dot(view.right, offset), dot(view.up, offset), dot(view.forward, offset)};
}

/// In points from the view's corner; none at or behind the eye of a perspective view.
std::optional<Vec2> to_screen(const WorldView& view, const Seen& seen) {
  if (view.perspective && !(seen.depth > 1e-12)) return std::nullopt;
  const double scale = view.perspective ? seen.depth : 1;
  // Up in the view is down in the window, hence the 1 minus. `shift` counts in half heights: a
  // centred point in a view 800 high lands at 400 with shift 0 and at 200 with shift 0.5.
  const Vec2 at{(seen.x / (view.half_width * scale) + 1) * 0.5 * view.width,
                (1 - (seen.y / (view.half_height * scale) + view.shift)) * 0.5 * view.height};
  if (!std::isfinite(at.x) || !std::isfinite(at.y)) return std::nullopt;
  return at;
}

// Both calls have one end nearer than `depth` and the other at it or beyond, so the divisor is
// never zero. From depth -1 to 3, a cut at 1 gives t = 0.5.
Seen at_depth(const Seen& from, const Seen& to, double depth) {
  const double t = (depth - from.depth) / (to.depth - from.depth);
  return {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, depth};
}

/// The seen part of a line, in pixels of the window.
std::optional<std::array<Vec2, 2>> line_ends(const WorldView& view, const WorldVertex& corner) {
  Seen from = to_view(view, corner.a);
  Seen to = to_view(view, corner.b);
  const bool finite = std::isfinite(from.x + from.y + from.depth + to.x + to.y + to.depth);
  if (!finite || (from.depth < view.near && to.depth < view.near)) return std::nullopt;
  if (from.depth < view.near) from = at_depth(from, to, view.near);
  if (to.depth < view.near) to = at_depth(to, from, view.near);
  const auto first = to_screen(view, from);
  const auto second = to_screen(view, to);
  const auto too_far = [&](Vec2 end) { return std::abs(end.x) >= view.farthest || std::abs(end.y) >= view.farthest; };
  if (!first || !second || too_far(*first) || too_far(*second)) return std::nullopt;

  const Vec2 corner_of_view{view.left, view.top};
  const Vec2 a = *first + corner_of_view;
  const Vec2 b = *second + corner_of_view;
  const auto part = clip_to_window(a, b, Aabb2{{view.cut_left, view.cut_top}, {view.cut_right, view.cut_bottom}});
  if (!part) return std::nullopt;
  const Vec2 in = lerp(a, b, (*part)[0]);
  const Vec2 out = lerp(a, b, (*part)[1]);
  const Vec2 start = in * view.scale;
  const Vec2 end = out * view.scale;
  // Ends closer than a tenth of a pixel make no line.
  const Vec2 step = end - start;
  // The caller divides by this length, so a zero or NaN step must stop here.
  if (!(step.x * step.x + step.y * step.y > 0.01)) return std::nullopt;
  return std::array{start, end};
}

}  // namespace

std::vector<Vertex> place_world_corners(const WorldView& view, const WorldBlock& block) {
  std::vector<Vertex> placed;
  placed.reserve(block.vertices.size());
  for (const WorldVertex& corner : block.vertices) {
    // Corners of what is not seen fall together, and their triangles cover nothing.
    Vec2 at{-1e4, -1e4};
    // Vertices that share both ends work out the same direction, and agree on whether the line is
    // seen. On a line from (10, 20) to (50, 20), a vertex at the second end with dx 2 and dy 3
    // goes to (52, 23).
    if (corner.line != 0) {
      if (const auto ends = line_ends(view, corner)) {
        const Vec2 step = (*ends)[1] - (*ends)[0];
        const Vec2 along = step / std::sqrt(step.x * step.x + step.y * step.y);
        const Vec2 across{-along.y, along.x};
        at = (*ends)[corner.end != 0 ? 1 : 0] + along * corner.dx + across * corner.dy;
      }
    } else if (const auto seen = to_screen(view, to_view(view, corner.a))) {
      // Moved by whole floats, as shapes recorded once are moved.
      const Vec2 origin = (*seen + Vec2{view.left, view.top}) * view.scale;
      placed.push_back({corner.dx + static_cast<float>(origin.x), corner.dy + static_cast<float>(origin.y), corner.u,
                        corner.v, corner.colour});
      continue;
    }
    placed.push_back({static_cast<float>(at.x), static_cast<float>(at.y), corner.u, corner.v, corner.colour});
  }
  return placed;
}

}  // namespace qm::desktop
