#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "geom/segment.h"
#include "model/solids/operand.h"

// How the sides that part a face that the snap bent, and the face's own, pass the sides and faces of the other solid.

namespace qm {

/// The sine of the angle beyond which a side of the other solid crosses a parting side steeply.
inline constexpr double kSteepCrossingSine = 0.5;

/// The sine below which two sides run alike.
inline constexpr double kAlikeSine = 0.01;

/// Which sides of the other solid a parting side is to pass clear of.
enum class Crossings {
  Count,     ///< All of them.
  Steep,     ///< All but those that cross it steeply, away from their ends by more than `kFarthestLaying`.
  Meeting,   ///< All but those that cross it so, meet it within the tolerance and pass the moved corner farther off.
  Floating,  ///< All but those that float over the face near an end of it as they pass that end (`floats_past_end`).
  FloatingByCorner,  ///< All but those that do so near its end at the corner that it parts off.
  Lying,  ///< All but those that lie in the face near an end of it, as near as they pass that end (`lies_past_end`).
};

/// Whether a side passes clear of the sides and corners of `other` by `kFarthestLaying`, away from its own ends: the
/// snap never saw a side that parting adds, so nothing made the two meet where they pass close. `corner` is the corner
/// that the side parts off; `plane` is the face's, that sides of `other` may float over or lie in
/// (`Crossings::Floating`, `Crossings::FloatingByCorner`, `Crossings::Lying`).
bool passes_clear(const Vec3& from, const Vec3& to, const SolidOperand& other, Crossings crossings = Crossings::Count,
                  const Vec3& corner = {}, const Plane& plane = {});

/// Whether the sides of the first `count` of `pieces`, each a triangle, pass clear of `other` (`passes_clear`).
bool triangles_pass_clear(std::span<const FacePolygon> pieces, std::size_t count, const SolidOperand& other);

/// Whether no parting side passes through the plane of a face of `other`, within that face, nearer than
/// `kFarthestLaying` to an end of it that lies beyond the tolerance of that plane: the face's own sides from that end
/// pass through the plane just beside it, and the parting side would cross it between them, so that the cuts there
/// would end a hair apart with nothing long enough between them to join them. An end within the tolerance of the plane
/// is taken as on it, so that the cuts end there; a parting side that passes through the plane farther than the
/// tolerance from it then has the cut leave a sliver as narrow beside that end. So is a fan's `hub` where it is a
/// corner of that face: the other solid touches the face there, the pieces of both meet at that one point, and a
/// side from it that runs nearly along a face bent through it crosses the plane fitted to that face only by the bend.
bool partings_pass_clear(std::span<const Segment> partings, const SolidOperand& other,
                         const std::optional<Vec3>& hub = std::nullopt);

/// Whether a side of `other` runs along the face over it and leaves its plane there: within the tolerance of the plane
/// at one end, beyond it at the other and no farther than `kFarthestLaying`. A side that floats over the face beyond
/// the tolerance from end to end lies on neither the face kept whole nor its pieces.
bool has_side_leaving_along(const FacePolygon& face, const SolidOperand& other);

/// Whether a side of the face runs beside a side of `other` at a hair's angle: alike with it and within
/// `kFarthestLaying` of it, away from its own ends, without lying on it.
bool has_side_beside_a_side(const FacePolygon& face, const SolidOperand& other);

}  // namespace qm
