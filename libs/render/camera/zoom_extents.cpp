#include "render/camera/zoom_extents.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "model/core/walk.h"
#include "model/core/walk_items.h"
#include "render/camera/fitting.h"
#include "render/camera/navigation.h"

namespace qm {
namespace {

constexpr std::size_t kFittedPoints = 20'000;

/// The outer corners of the visible faces, then the ends of the visible edges.
std::vector<Vec3> visible_points(const Model& model) {
  std::vector<Vec3> points;
  std::vector<Vec3> ends;
  walk_entities(model, TreeScope{}, {Visibility::VisibleOnly}, [&](const Visit& visit) {
    visit_faces(model, visit, Visibility::VisibleOnly,
                [&](FaceItem& face) { points.insert(points.end(), face.outer.begin(), face.outer.end()); });
    visit_edges(model, visit, Visibility::VisibleOnly, [&](const EdgeItem& edge) {
      ends.insert(ends.end(), {edge.start, edge.end});
    });
  });
  points.insert(points.end(), ends.begin(), ends.end());
  std::erase_if(points, [](const Vec3& point) { return !is_finite(point); });
  return points;
}

/// The outermost point each way along each axis, an even share of the rest, and the points that decide the framing
/// in `view`, which an even share can miss.
std::vector<Vec3> sample_of(const ViewParams& view, const std::vector<Vec3>& points) {
  std::vector<Vec3> sample;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    const auto [low, high] = std::ranges::minmax_element(points, {}, [axis](const Vec3& point) { return point[axis]; });
    sample.insert(sample.end(), {*low, *high});
  }
  const std::size_t stride = std::max<std::size_t>(points.size() / kFittedPoints, 1);
  for (std::size_t i = 0; i < points.size(); i += stride) sample.push_back(points[i]);
  const std::vector<Vec3> framing = framing_points(view, points);
  sample.insert(sample.end(), framing.begin(), framing.end());
  return sample;
}

}  // namespace

Camera zoom_extents_camera(const ViewParams& view, const Model& model) {
  const Aabb bounds = model_bounds(model, TreeScope{}, {Visibility::VisibleOnly});
  const Camera boxed = fit_camera_to_box(view, bounds);
  const std::vector<Vec3> points = visible_points(model);
  if (points.empty()) return boxed;
  const ViewParams fitted{bounds, boxed, view.width, view.height};
  return accepted_camera(fit_camera_to_points(fitted, sample_of(fitted, points)), usable_camera(view.camera));
}

}  // namespace qm
