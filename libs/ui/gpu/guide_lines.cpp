/*
 * Cuts the model's axes and guides to the part near the view's window and turns them into records
 * for drawing. Each call builds a `GuideCutter`, whose constructor sets up the cutting planes,
 * adds its segments and moves the records out. Records hold ends relative to the eye, and widths
 * and dashes in pixels.
 */
#include "ui/gpu/guide_lines.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "mesh/clip.h"
#include "ui/gpu/view_uniforms.h"

namespace qm::ui {
namespace {

/// In points.
struct Pen {
  Rgba8 colour;
  double width;
  double dash_period;
};

class GuideCutter {
 public:
  GuideCutter(const Projector& view, double pixels_per_point) : view_(view), scale_(pixels_per_point) {
    constexpr double kMargin = 8;
    const Aabb2 window = Aabb2{{}, {view.width, view.height}}.grown(kMargin);
    const std::array corners{window.min, Vec2{window.max.x, window.min.y}, window.max,
                             Vec2{window.min.x, window.max.y}};
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const Ray first = view.depth_ray(corners[i]);
      const Ray second = view.depth_ray(corners[(i + 1) % corners.size()]);
      // Perspective rays differ in direction and parallel ones in origin, so the side of the
      // window is taken from whichever varies.
      const Vec3 along_side = view.perspective ? second.direction - first.direction : second.origin - first.origin;
      add_plane(first.origin, cross(along_side, first.direction));
    }
    if (view.perspective)
      add_plane(view.frame.eye + view.frame.forward * (4 * gpu_near_depth(view)), -view.frame.forward);
  }

  void add(const Segment& whole, const Pen& pen) {
    const auto part = clip_segment_by_planes(whole, planes_);
    if (!part) return;
    // Dashes are counted from the line's own start where that is in front of the eye, so that they stay in place.
    const auto skipped = project_segment(view_, whole.a, part->a);
    const double period = pen.dash_period * scale_;
    // At two pixels per point a period of 8 becomes 16; a cut 25 pixels from the start gives a
    // phase of 9.
    const double phase = skipped && period > 0 ? std::fmod(distance((*skipped)[0], (*skipped)[1]), period) : 0;
    // The eye is subtracted before narrowing to float, which keeps precision far from the origin.
    records.push_back({to_vec3f(part->a - view_.frame.eye), to_vec3f(part->b - view_.frame.eye), pen.colour,
                       static_cast<float>(pen.width * scale_), static_cast<float>(period), static_cast<float>(phase)});
  }

  std::vector<GuideRecord> records;

 private:
  void add_plane(const Vec3& point, const Vec3& outward) {
    if (const auto plane = plane_from_point_normal(point, outward)) planes_.push_back(*plane);
  }

  const Projector& view_;
  double scale_;
  std::vector<Plane> planes_;
};

}  // namespace

std::vector<GuideRecord> axis_lines(const Projector& view, double pixels_per_point, const Aabb& scene) {
  // An eye 500 from its target and a scene 2000 across give axes 8000 long.
  const double length =
      std::clamp(4 * std::max(distance(view.camera.eye, view.camera.target), aabb_diagonal(scene)), 100.0, 1e8);
  GuideCutter cutter(view, pixels_per_point);
  for (std::size_t axis = 0; axis < 3; ++axis) {
    Vec3 end;
    end[axis] = length;
    cutter.add({{}, end}, {kAxisColours[axis], 1.5, 0});
    // The negative half is dashed and fainter; the period of 0 above leaves the positive half
    // without a dash phase.
    cutter.add({{}, -end}, {kAxisColours[axis].with_alpha(200), 1.5, 7});
  }
  return std::move(cutter.records);
}

std::vector<GuideRecord> guide_lines(const Projector& view, double pixels_per_point,
                                     const AnnotationOverlay& annotations) {
  GuideCutter cutter(view, pixels_per_point);
  for (const AnnotationOverlay::Line& line : annotations.lines) {
    if (line.guide) cutter.add({line.start, line.end}, {line.colour.with_alpha(255), 1, 8});
  }
  return std::move(cutter.records);
}

}  // namespace qm::ui
