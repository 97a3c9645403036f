#pragma once

#include <optional>
#include <span>
#include <vector>

#include "geom/polygon.h"
#include "model/core/entities.h"

// Draws whole shapes, each as one edit. Neighbouring points within `kTolerance` of each other count as one.

namespace qm {

struct DrawResult {
  /// The face that covers the shape.
  std::optional<FaceId> face;
  std::optional<CurveId> curve;
  /// The edges along its sides, in drawing order.
  std::vector<EdgeId> edges;
};

/// Draws a line from each point to the next. Returns the edges that lie along them in the end, in order.
ModelResult<std::vector<EdgeId>> draw_polyline(Entities& entities, std::span<const Vec3> points);

/// Draws a closed loop of lines, which closes a face when it is planar.
ModelResult<DrawResult> draw_polygon(Entities& entities, std::span<const Vec3> points);

/// Draws the parallelogram with the sides `u` and `v` at `corner`.
ModelResult<DrawResult> draw_rectangle(Entities& entities, Vec3 corner, Vec3 u, Vec3 v);

/// Makes exactly one face, facing as `outer` winds; it neither fills its holes nor splits other faces.
ModelResult<FaceId> add_face_outline(Entities& entities, std::span<const Vec3> outer, HoleLoops holes = {});

/// Lays edges once around the points and returns their uses. For use inside an edit.
ModelResult<Loop> outline_loop(Entities& entities, std::span<const Vec3> points);

}  // namespace qm
