#pragma once

#include <optional>
#include <span>
#include <vector>

#include "base/result.h"
#include "geom/segment.h"
#include "geom/vec.h"
#include "model/topology/lookups.h"
#include "model/topology/planar_chain.h"

// Lines that run beside a chain or a face's loops. A positive distance is to the left, seen from the tip of the normal:
// for a face that is inward. Nothing here draws.

namespace qm {

struct OffsetPolyline {
  std::vector<Vec3> points;  ///< A closed one does not repeat its first.
  bool closed = false;

  bool operator==(const OffsetPolyline&) const = default;
};

/// What becomes of the offset loops of a face where they run into each other, or themselves.
enum class OffsetOverlap { Trim, Allow };

/// From each point to the next and, when `closed`, from the last to the first.
std::vector<Segment> polyline_segments(std::span<const Vec3> points, bool closed);

/// The chain moved sideways, with mitred corners. None when a side would vanish or turn back, a corner is too sharp or
/// the line would cross itself.
std::optional<OffsetPolyline> offset_chain(const PlanarChain& chain, double distance);

/// The closed lines at `distance` from the loops of a face. The error is a text for the user.
Result<std::vector<OffsetPolyline>> offset_face_loops(const FacePoints& face, const Vec3& normal, double distance,
                                                      OffsetOverlap overlap);

/// The distance at which the offset of a face passes `cursor`, seen along the normal: positive inside the face.
std::optional<double> face_cursor_offset(const FacePoints& face, const Vec3& normal, const Vec3& cursor);

/// The same for an open chain: positive on its left. None for fewer than two points.
std::optional<double> chain_cursor_offset(std::span<const Vec3> points, const Vec3& normal, const Vec3& cursor);

}  // namespace qm
