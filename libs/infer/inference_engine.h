#pragma once

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "geom/axis.h"
#include "geom/plane.h"
#include "geom/segment.h"
#include "infer/inference_result.h"

namespace qm {

/// Holds the point to an axis through the tool's anchor.
struct AxisLock {
  Axis axis;
  bool operator==(const AxisLock&) const = default;
};

/// Holds it to the line through the anchor that is parallel or perpendicular to the reference edge.
enum class EdgeLock { Parallel, Perpendicular };

/// Holds it to the line through the anchor that it was on when Shift went down, with that line's hint.
struct LineLock {
  Vec3 direction;
  InferenceKind kind;
  Axis axis;
  bool operator==(const LineLock&) const = default;
};

/// A `Plane` holds the point to the face that it was on when Shift went down.
using InferenceLock = std::variant<AxisLock, EdgeLock, LineLock, Plane>;

/// The centre of an arc that was drawn lately. It snaps for as long as an edge ends at `arc_point`.
struct RecentCentre {
  Vec3 centre;
  Vec3 arc_point;
};

/// What inference remembers from one pointer event to the next, in world coordinates.
struct InferenceEngine {
  std::optional<Segment> reference_edge;     ///< The edge or piece of guide that the pointer was last on.
  std::optional<InferenceResult> last;       ///< The latest result.
  std::vector<Vec3> recent_points;           ///< Points snapped to, newest first.
  std::vector<RecentCentre> recent_centres;  ///< Newest first.
  std::optional<InferenceLock> lock;
};

/// The axis that "right", "left" or "up" stands for.
std::optional<Axis> axis_of_arrow(std::string_view key);

/// Right, left and up toggle the lock on an axis; down goes through parallel, perpendicular and no lock. False for
/// any other key.
bool lock_axis_key(InferenceEngine& engine, std::string_view key);

/// Locks to the line or face of the last result, as pressing Shift does. False when there is nothing to lock to.
bool lock_to_inference(InferenceEngine& engine, std::optional<Vec3> anchor);

/// Ends a lock made by `lock_to_inference`; a lock made with an arrow key stays.
void release_inference_lock(InferenceEngine& engine);

/// Drops the lock and the last result.
void infer_reset(InferenceEngine& engine);

/// Remembers a snapped point, through which axis lines are then offered.
void infer_add_recent_point(InferenceEngine& engine, const Vec3& point);

/// Remembers the centre of an arc that was just drawn, with one of its vertices.
void infer_add_recent_segment(InferenceEngine& engine, const Vec3& centre, const Vec3& arc_point);

}  // namespace qm
