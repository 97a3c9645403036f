#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/words.h"
#include "color/color.h"
#include "geom/axis.h"
#include "geom/segment.h"
#include "geom/vec.h"
#include "model/core/ids.h"
#include "model/core/instance_path.h"

namespace qm {

/// An entity anywhere in the model.
struct IndexSource {
  InstancePath path;  ///< From the root to the container that holds it.
  EntityId id;
  bool operator==(const IndexSource&) const = default;
};

/// What an inferred point lies on.
enum class InferenceKind : std::uint8_t {
  Endpoint,
  Midpoint,
  OnEdge,
  OnFace,
  Intersection,
  Center,
  Origin,
  OnAxis,
  Parallel,
  Perpendicular,
  ExtendEdge,
  FromPoint,
  GroundPlane,
  Free,
  OnGuide,
  GuidePoint,
};

template <>
struct Words<InferenceKind> {
  using enum InferenceKind;
  static constexpr Word<InferenceKind> table[]{
      {Endpoint, "endpoint"},
      {Midpoint, "midpoint"},
      {OnEdge, "on_edge"},
      {OnFace, "on_face"},
      {Intersection, "intersection"},
      {Center, "center"},
      {Origin, "origin"},
      {OnAxis, "on_axis"},
      {Parallel, "parallel"},
      {Perpendicular, "perpendicular"},
      {ExtendEdge, "extend_edge"},
      {FromPoint, "from_point"},
      {GroundPlane, "ground_plane"},
      {Free, "free"},
      {OnGuide, "on_guide"},
      {GuidePoint, "guide_point"},
  };
};

/// The point that a pick ray snapped to, and the hint that says why. All in world coordinates.
struct InferenceResult {
  Vec3 point{};
  InferenceKind kind = InferenceKind::Free;
  Axis axis = Axis::X;                  ///< Of the kinds `OnAxis` and `FromPoint`.
  std::optional<IndexSource> entity{};  ///< The edge or face that the point lies on.
  std::string tooltip{};
  std::optional<Vec3> direction{};  ///< Of the line that the point lies on; a unit vector.
  std::optional<Segment> guide{};   ///< The hint line to draw.
  bool dashed = false;
  Rgba8 color{};
  std::optional<Vec3> face_normal{};  ///< Of the face or plane that the point lies on.
  bool in_instance = false;           ///< The entity is in a group or component below the open one.
  bool locked = false;
  std::optional<AnnotationId> annotation{};  ///< The guide that the point came from.
  bool operator==(const InferenceResult&) const = default;
};

/// A result with the hint text and colour of its kind.
InferenceResult new_inference_result(const Vec3& point, InferenceKind kind, Axis axis = Axis::X);

/// Whether the kind names one point, as against a place on a line, a surface or in space.
bool is_point_snap(InferenceKind kind);

/// The colour in which hints and previews along an axis are drawn.
Rgba8 axis_hint_color(Axis axis);

}  // namespace qm
