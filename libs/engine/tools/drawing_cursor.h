#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/tool.h"
#include "geom/axis.h"
#include "geom/plane.h"

// How the tools that draw in a plane follow the pointer and choose that plane. All in world coordinates.
namespace qm {

/// Where one pointer event puts a tool. A tool keeps the latest, for its view and for typed values.
struct DrawingCursor {
  InferenceResult inference;
  Vec3 point;         ///< The inferred point, or its counterpart on the drawing plane.
  double pixel_size;  ///< Inches, at the inferred point.
};

/// Infers from `anchor` and, when there is a `plane`, keeps the point on it.
DrawingCursor track_pointer(Session& session, const PointerEvent& event, std::optional<Vec3> anchor = {},
                            std::optional<Plane> plane = {});

/// Whether the point is held by a point or an edge of the model, so that a distance can be measured to it.
bool snaps_to_geometry(const InferenceResult& inference);

/// The first point of a shape, with the plane that the shape is drawn in.
struct PlacedPoint {
  Vec3 point;
  Vec3 normal;  ///< A unit vector.

  std::optional<Plane> plane() const { return plane_from_point_normal(point, normal); }
};

/// `track_pointer` from the first point and on its plane; free while there is none.
DrawingCursor track_pointer_from(Session& session, const PointerEvent& event, const PlacedPoint* first);

/// The drawing plane as the arrow keys choose it: Right, Left and Up lock its normal to an axis and Down frees it.
class PlaneLock {
 public:
  /// Handles the arrow keys. A lock also turns the plane of `first`, if the tool passes one.
  KeyOutcome key(const KeyEvent& event, PlacedPoint* first = nullptr);

  /// The same, but the arrow of the locked axis frees it too.
  KeyOutcome toggle(const KeyEvent& event);

  /// The inferred point as a first point. Its normal is the locked axis, or else that of the face there, or else up.
  PlacedPoint place(const InferenceResult& inference) const;

 private:
  std::optional<Axis> axis_;
};

/// Whether the event is a press, and not a release, of the key with this normal name.
bool is_key_press(const KeyEvent& event, std::string_view name);

/// Flips `flag` on a press of the key `name`.
KeyOutcome toggle_on_key(const KeyEvent& event, std::string_view name, bool& flag);

/// World points in the coordinates of the open group or component.
std::vector<Vec3> points_to_context(const Session& session, std::span<const Vec3> points);

}  // namespace qm
