/*
 * Turns pointer events into points on a drawing plane and keeps the axis that the plane is locked
 * to. A tool can place its first point through `PlaneLock::place` and pass it to
 * `track_pointer_from` on later events, which infers from that point and holds the result on its
 * plane. `axis_` carries a lock from the key handlers to `place`.
 */
#include "engine/tools/drawing_cursor.h"

#include <utility>

#include "engine/edit_context.h"
#include "engine/picking.h"

namespace qm {

DrawingCursor track_pointer(Session& session, const PointerEvent& event, std::optional<Vec3> anchor,
                            std::optional<Plane> plane) {
  InferenceResult inference = pick_inference(session, event, anchor);
  // A plane moves only the cursor's point. The inference keeps its own, and both values are
  // computed before the inference is moved into the result.
  const Vec3 point = plane ? pick_on_plane(inference, event.ray, *plane) : inference.point;
  const double pixel_size = pixel_size_at(effective_pick_scale(event), inference.point);
  return {std::move(inference), point, pixel_size};
}

bool snaps_to_geometry(const InferenceResult& inference) {
  return is_point_snap(inference.kind) || inference.kind == InferenceKind::OnEdge;
}

DrawingCursor track_pointer_from(Session& session, const PointerEvent& event, const PlacedPoint* first) {
  return first ? track_pointer(session, event, first->point, first->plane()) : track_pointer(session, event);
}

KeyOutcome PlaneLock::key(const KeyEvent& event, PlacedPoint* first) {
  const std::optional<ArrowKey> arrow = arrow_key_axis(event);
  if (event.released || !arrow) return KeyOutcome::Ignored;
  axis_ = arrow->lock;
  if (axis_ && first) first->normal = axis_vector(*axis_);
  return KeyOutcome::Handled;
}

KeyOutcome PlaneLock::toggle(const KeyEvent& event) {
  // `key` overwrites the lock, so the old one is kept for comparison: with X locked, the X arrow
  // sets X again, finds no change and frees it, while the Y arrow moves the lock to Y.
  const std::optional<Axis> before = axis_;
  const KeyOutcome outcome = key(event);
  if (outcome == KeyOutcome::Handled && axis_ == before) axis_.reset();
  return outcome;
}

PlacedPoint PlaneLock::place(const InferenceResult& inference) const {
  if (axis_) return {inference.point, axis_vector(*axis_)};
  // A face normal that cannot be normalized also falls back to up, which keeps
  // `PlacedPoint::normal` a unit vector.
  return {inference.point, vec3_normalize_checked(inference.face_normal.value_or(kUnitZ)).value_or(kUnitZ)};
}

bool is_key_press(const KeyEvent& event, std::string_view name) {
  return !event.released && normalize_key_name(event) == name;
}

KeyOutcome toggle_on_key(const KeyEvent& event, std::string_view name, bool& flag) {
  if (!is_key_press(event, name)) return KeyOutcome::Ignored;
  flag = !flag;
  return KeyOutcome::Handled;
}

std::vector<Vec3> points_to_context(const Session& session, std::span<const Vec3> points) {
  const Mat4 to_context = world_to_context_transform(session);
  std::vector<Vec3> local;
  for (const Vec3& point : points) local.push_back(mat4_transform_point(to_context, point));
  return local;
}

}  // namespace qm
