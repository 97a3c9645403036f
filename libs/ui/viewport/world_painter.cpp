/*
 * Projects points, segments, loops and boxes of the model onto the viewport and draws them with
 * the flat painter. Drawing goes through project, which adds the viewport's corner, so results are
 * in window points. Solid lines are then cut near the clip rectangle, while dashed ones are not.
 * The same limits are handed out in world_view for a painter that does its own projecting.
 */
#include "ui/viewport/world_painter.h"

#include "geom/triangulate.h"
#include "render/raster/scan.h"

namespace qm::ui {
namespace {

constexpr double kHaloWidth = 4;
constexpr double kHaloOpacity = 0.16;
/// Lines are cut this far outside the view, where their ends cannot be seen.
constexpr double kCutMargin = 8;
/// A segment with an end this many points or more from the viewport's corner is left out, whatever of it shows.
constexpr double kFarthestEnd = 1e7;

}  // namespace

// Empty where world_to_screen finds no place on the screen for the point.
std::optional<Vec2> WorldPainter::project(const Vec3& point) const {
  const auto seen = world_to_screen(view_, point);
  return seen ? std::optional(corner + seen->pixel) : std::nullopt;
}

std::optional<std::array<Vec2, 2>> WorldPainter::project(const Segment& segment) const {
  const auto ends = project_segment(view_, segment.a, segment.b, kFarthestEnd);
  return ends ? std::optional(std::array{corner + (*ends)[0], corner + (*ends)[1]}) : std::nullopt;
}

std::optional<std::array<Vec2, 2>> WorldPainter::visible_part(const Segment& segment) const {
  const auto ends = project(segment);
  if (!ends) return std::nullopt;
  const auto& [from, to] = *ends;
  // The clip answers two fractions along the projected line, not points. A line from x = 0 to 100
  // with fractions 0.2 and 0.7 is drawn from 20 to 70.
  const auto part = clip_to_window(from, to, Aabb2{flat.clip().min, flat.clip().max}.grown(kCutMargin));
  if (!part) return std::nullopt;
  return std::array{lerp(from, to, (*part)[0]), lerp(from, to, (*part)[1])};
}

void WorldPainter::line(const Segment& segment, kit::Stroke stroke, std::optional<Dashes> dashes) const {
  if (!dashes) {
    if (const auto ends = visible_part(segment)) flat.polyline(*ends, stroke);
  } else if (const auto ends = project(segment)) {
    // Dashes get the whole projected segment. Cutting it first would move its starting point
    // whenever the view moved.
    flat.dashed_line(*ends, stroke, dashes->dash, dashes->gap);
  }
}

// Carries the same far limit and cut margin as project and visible_part, so lines drawn from it
// end where theirs do. A parallel view has no near plane, hence minus infinity.
desktop::WorldView WorldPainter::world_view() const {
  const auto triple = [](const Vec3& v) { return std::array{v.x, v.y, v.z}; };
  const CameraFrame& frame = view_.frame;
  const kit::Rect& clip = flat.clip();
  return {.eye = triple(frame.eye),
          .right = triple(frame.right),
          .up = triple(frame.up),
          .forward = triple(frame.forward),
          .perspective = view_.perspective,
          .near = view_.perspective ? view_.depths.near : -kInfinity,
          .half_width = view_.half_width,
          .half_height = view_.half_height,
          .shift = view_.shift,
          .width = view_.width,
          .height = view_.height,
          .left = corner.x,
          .top = corner.y,
          .scale = flat.pixels_per_point(),
          .farthest = kFarthestEnd,
          .cut_left = clip.min.x - kCutMargin,
          .cut_top = clip.min.y - kCutMargin,
          .cut_right = clip.max.x + kCutMargin,
          .cut_bottom = clip.max.y + kCutMargin};
}

void WorldPainter::halo_lines(std::span<const Segment> segments, kit::Stroke stroke) const {
  // The visible parts are worked out once and drawn twice. A stroke 2 wide gets a halo 6 wide at
  // 0.16 opacity beneath it.
  std::vector<std::array<Vec2, 2>> lines;
  for (const Segment& segment : segments) {
    if (const auto ends = visible_part(segment)) lines.push_back(*ends);
  }
  // Every halo goes under every line, so that none dims a line that it crosses.
  for (const kit::Stroke pass :
       {kit::Stroke{stroke.width + kHaloWidth, kit::faded(stroke.colour, kHaloOpacity)}, stroke}) {
    for (const auto& ends : lines) flat.polyline(ends, pass);
  }
}

// Draws the whole polygon or nothing: one point that cannot be projected, or a failed
// triangulation, leaves it out. The triangle indices refer to the outer loop and holes in the
// order polygon_points gives them, so no point may be skipped.
void WorldPainter::fill(std::span<const Vec3> outer, HoleLoops holes, Rgba8 colour) const {
  std::vector<Vec2> points;
  for (const Vec3& point : polygon_points(outer, holes)) {
    const auto seen = project(point);
    if (!seen) return;
    points.push_back(*seen);
  }
  const auto triangles =
      triangulate_polygon(outer, holes, vec3_normalize_checked(polygon_area_vector(outer)).value_or(kUnitZ));
  if (!triangles) return;
  std::vector<Vec2> corners;
  for (const TriangleIndices& triangle : *triangles) {
    for (const std::uint32_t index : triangle) corners.push_back(points[index]);
  }
  flat.triangles(corners, colour);
}

void add_box_edges(std::vector<Segment>& segments, const Aabb& box) {
  // Around the bottom, around the top, then the four uprights.
  static constexpr std::array<std::array<unsigned, 2>, 12> kEdges{
      {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7}, {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}}};
  // An empty box still adds twelve segments, all zero, so the number added per box is constant and
  // a caller can rely on positions in the list.
  for (const auto& [from, to] : kEdges) {
    segments.push_back(box.empty() ? Segment{} : Segment{box.corner(from), box.corner(to)});
  }
}

void add_loop_sides(std::vector<Segment>& segments, std::span<const Vec3> loop) {
  // The remainder closes the loop: three points give 0-1, 1-2 and 2-0. An empty loop adds nothing,
  // and a single point adds a segment of no length.
  for (std::size_t i = 0; i < loop.size(); ++i) segments.push_back({loop[i], loop[(i + 1) % loop.size()]});
}

}  // namespace qm::ui
