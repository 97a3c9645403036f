/*
 * Turns a model's visible annotations into plain lines, points, end marks and labels, which stay
 * in world space unless a text is pinned to the view. The scene is measured once to decide how far
 * guides reach. Each annotation is then visited by a short-lived `ShapeMaker`, whose overload for
 * that kind works out the geometry and appends to the shared overlay.
 */
#include "render/overlay/annotation_overlay.h"

#include <algorithm>
#include <utility>

#include "model/core/model.h"
#include "model/core/tags.h"
#include "model/view/annotations.h"

namespace qm {
namespace {

constexpr Rgba8 kGuideColour{71, 85, 105};
constexpr Rgba8 kDimensionColour{17, 24, 39};
/// How far the extension lines of a dimension pass its line, in pixels.
constexpr double kExtensionOvershoot = 6;
// In world units. Two places no further apart than this count as one, and no line is drawn between
// them.
constexpr double kShortestLeader = 1e-9;

/// Adds the shapes of one annotation.
struct ShapeMaker {
  AnnotationOverlay& overlay;
  const Model& model;
  const Projector& view;
  double guide_reach;
  AnnotationId id;

  void operator()(const GuideLine& guide) const {
    // A direction that cannot be normalized leaves the guide with no course to follow, so it is
    // skipped.
    const auto direction = vec3_normalize_checked(guide.direction);
    if (!model.annotations.show_guides || !direction) return;
    // The point of the guide nearest the camera's target, so that the finite piece drawn is
    // centred on what is looked at. A guide along x through the origin, with the target at (50,
    // 20, 0), is centred on (50, 0, 0).
    const Vec3 nearest = guide.point + *direction * dot(view.camera.target - guide.point, *direction);
    const Vec3 centre = is_finite(nearest) ? nearest : guide.point;
    add_guide(centre - *direction * guide_reach, centre + *direction * guide_reach);
  }

  void operator()(const GuidePoint& guide) const {
    if (!model.annotations.show_guides) return;
    overlay.points.push_back({guide.point, kGuideColour});
    if (guide.from && distance(*guide.from, guide.point) > kShortestLeader) add_guide(*guide.from, guide.point);
  }

  void operator()(const LinearDimension& dimension) const {
    const Vec3 first = dimension.start + dimension.offset;
    const Vec3 second = dimension.end + dimension.offset;
    // Six pixels are turned into a world length at `first` and used for both extension lines. A
    // zero offset has no direction, and so gives no overshoot.
    const Vec3 overshoot = vec3_normalize_checked(dimension.offset).value_or(Vec3{}) *
                           (kExtensionOvershoot * pixel_world_size(view, first));
    add_line(dimension.start, first + overshoot);
    add_line(dimension.end, second + overshoot);
    add_line(first, second);
    // Each end takes the other as its tail, so the two marks point outward, away from each other.
    add_end(first, second, dimension.arrow);
    add_end(second, first, dimension.arrow);
    add_label(midpoint(first, second), dimension);
  }

  void operator()(const RadialDimension& dimension) const {
    // A diameter starts at the point opposite `at`: with the centre at 5 and `at` at 8 on one
    // axis, it starts at 2.
    const Vec3 start = dimension.diameter ? dimension.center * 2 - dimension.at : dimension.center;
    add_line(start, dimension.at);
    add_line(dimension.at, dimension.at + dimension.leader);
    add_end(dimension.at, dimension.center, dimension.arrow);
    if (dimension.diameter) add_end(start, dimension.center, dimension.arrow);
    add_label(dimension.at + dimension.leader, dimension);
  }

  void operator()(const Text& text) const {
    // A pinned text has no place in the world, so it gets neither a leader nor a dot.
    if (text.screen) return add_label(*text.screen, text);
    const Vec3 place = text.point + text.leader;
    if (length(text.leader) > kShortestLeader) {
      add_line(text.point, place);
      add_end(text.point, place, ArrowStyle::Dot);
    }
    add_label(place, text);
  }

  void add_guide(const Vec3& from, const Vec3& to) const {
    overlay.lines.push_back({from, to, kGuideColour, true, id});
  }
  void add_line(const Vec3& from, const Vec3& to) const {
    overlay.lines.push_back({from, to, kDimensionColour, false, id});
  }
  void add_end(const Vec3& tip, const Vec3& tail, ArrowStyle kind) const {
    overlay.ends.push_back({tip, tail, kDimensionColour, kind, id});
  }
  void add_label(std::variant<Vec3, Vec2> anchor, const AnnotationKind& kind) const {
    // An annotation without text loses only its label; the lines and marks already added remain.
    if (auto text = annotation_text(kind, model.units)) {
      overlay.labels.push_back({anchor, *std::move(text), id, kDimensionColour});
    }
  }
};

}  // namespace

AnnotationOverlay annotation_overlay(const Model& model, const ViewParams& params) {
  const Projector view(params);
  // The distance to the target counts as well, so that guides still reach far when the camera
  // stands well back from a small model.
  const double scene_size = std::max(aabb_diagonal(params.extent), distance(view.camera.eye, view.camera.target));
  // A scene of size 10 would give 200 and is raised to 1000; one of 500 gives 10000.
  const double guide_reach = std::clamp(20 * scene_size, 1e3, 1e8);
  AnnotationOverlay overlay;
  for (const auto& [id, annotation] : model.annotations.items) {
    if (annotation.hidden || !tag_visible(model.tags, annotation.tag)) continue;
    std::visit(ShapeMaker{overlay, model, view, guide_reach, id}, annotation.kind);
  }
  return overlay;
}

}  // namespace qm
