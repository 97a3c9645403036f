/*
 * Keeps the small state that inference carries between pointer events: the lock, the last result
 * and two bounded lists, newest first. Arrow keys and inference locking write the same `lock`
 * field, so one replaces the other, and the variant's alternative later tells which of them set
 * it. Locking to an inference reads `last`, so a result must have been stored there first.
 */
#include "infer/inference_engine.h"

#include <string>

#include "base/text.h"
#include "model/core/tolerances.h"

namespace qm {
namespace {

constexpr std::size_t kMaxRecentPoints = 4;
constexpr std::size_t kMaxRecentCentres = 32;

template <class Item>
void put_first(std::vector<Item>& recent, const Item& item, std::size_t limit) {
  recent.insert(recent.begin(), item);
  if (recent.size() > limit) recent.pop_back();
}

std::optional<InferenceLock> lock_for(const InferenceResult& last, std::optional<Vec3> anchor) {
  using enum InferenceKind;
  const bool on_inference_line = last.kind == OnAxis || last.kind == Parallel || last.kind == Perpendicular ||
                                 last.kind == ExtendEdge || last.kind == FromPoint;
  if (on_inference_line && last.direction) return LineLock{*last.direction, last.kind, last.axis};
  if (last.kind == OnFace) return plane_from_point_normal(last.point, last.face_normal.value_or(Vec3{}));
  // Other kinds lock to the direction from the anchor to the point: anchor (0,0,0) and point
  // (3,4,0) give (0.6,0.8,0). Without an anchor there is no lock.
  const auto direction = anchor ? vec3_normalize_checked(last.point - *anchor) : std::nullopt;
  if (direction) return LineLock{*direction, last.kind, last.axis};
  return std::nullopt;
}

}  // namespace

std::optional<Axis> axis_of_arrow(std::string_view key) {
  if (key == "right") return Axis::X;
  if (key == "left") return Axis::Y;
  if (key == "up") return Axis::Z;
  return std::nullopt;
}

bool lock_axis_key(InferenceEngine& engine, std::string_view key) {
  constexpr std::string_view kArrow = "arrow";
  std::string name = ascii_lower(trim(key));
  while (name.starts_with(kArrow)) name.erase(0, kArrow.size());

  const auto axis = axis_of_arrow(name);
  if (!axis && name != "down") return false;
  // The state from which another press of the same key unlocks. Down starts at parallel from no
  // lock or an axis lock, goes on to perpendicular, and then clears.
  const InferenceLock last_of_key = axis ? InferenceLock(AxisLock{*axis}) : EdgeLock::Perpendicular;
  if (engine.lock == last_of_key) {
    engine.lock.reset();
  } else if (axis || engine.lock == InferenceLock(EdgeLock::Parallel)) {
    engine.lock = last_of_key;
  } else {
    engine.lock = EdgeLock::Parallel;
  }
  return true;
}

bool lock_to_inference(InferenceEngine& engine, std::optional<Vec3> anchor) {
  if (!engine.last) return false;
  engine.lock = lock_for(*engine.last, anchor);
  return engine.lock.has_value();
}

void release_inference_lock(InferenceEngine& engine) {
  auto& lock = engine.lock;
  if (lock && (std::holds_alternative<LineLock>(*lock) || std::holds_alternative<Plane>(*lock))) lock.reset();
}

void infer_reset(InferenceEngine& engine) {
  engine.lock.reset();
  engine.last.reset();
}

void infer_add_recent_point(InferenceEngine& engine, const Vec3& point) {
  const auto coincides = [&](const Vec3& other) { return distance(other, point) <= kTolerance; };
  // A repeat of the newest point changes nothing; a repeat of an older one moves it to the front
  // instead of filling a second place.
  if (!engine.recent_points.empty() && coincides(engine.recent_points.front())) return;
  std::erase_if(engine.recent_points, coincides);
  put_first(engine.recent_points, point, kMaxRecentPoints);
}

void infer_add_recent_segment(InferenceEngine& engine, const Vec3& centre, const Vec3& arc_point) {
  // A NaN distance never passes the test below, so such entries would pile up rather than replace
  // one another.
  if (!is_finite(centre) || !is_finite(arc_point)) return;
  std::erase_if(engine.recent_centres,
                [&](const RecentCentre& other) { return distance(other.centre, centre) <= kTolerance; });
  put_first(engine.recent_centres, {centre, arc_point}, kMaxRecentCentres);
}

}  // namespace qm
