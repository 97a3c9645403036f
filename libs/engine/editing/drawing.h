#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/error.h"
#include "geom/arc.h"
#include "geom/vec.h"
#include "model/core/ids.h"
#include "model/edit/shape_outlines.h"

// Drawing, as commands and tools both do it. Like all of engine/editing it works in the open context and in its
// coordinates, inside the caller's undo step, which takes back whatever a failure leaves half done.
namespace qm {

struct Session;

/// What a drawing operation made.
struct Drawn {
  std::vector<EdgeId> edges{};   ///< Along the lines, in drawing order.
  std::vector<FaceId> faces{};   ///< All that are new, ascending.
  std::optional<FaceId> face{};  ///< The one that covers a closed shape.
  std::optional<CurveId> curve{};
};

/// The edges and faces of drawings made one after another, less those that the later ones have replaced.
Drawn joined_drawings(const Session& session, std::span<const Drawn> parts);

/// Draws lines through `points` and, when `closed`, back to the first.
EngineResult<Drawn> add_line(Session& session, std::span<const Vec3> points, bool closed = false);

/// Draws a closed outline, of four corners or any other number, with its face.
EngineResult<Drawn> add_rectangle(Session& session, std::span<const Vec3> corners);

/// Draws a circle or a regular polygon as one curve, with its face.
EngineResult<Drawn> add_circle(Session& session, const CircleShape& shape);

/// A pie is an arc closed by its two radii.
enum class ArcForm { Open, Pie };

/// Draws an arc as one curve, and has inference offer its centre. The radii of a pie follow the arc's edges.
EngineResult<Drawn> add_arc(Session& session, const ArcPlacement& arc, std::uint64_t segments, ArcForm form);

/// The most points of a freehand stroke.
inline constexpr std::size_t kMaxStrokePoints = 5000;

/// Whether a stroke is drawn as an outline with its face: it is closed and flat.
bool stroke_makes_face(std::span<const Vec3> points, bool closed);

/// Draws a freehand stroke. A closed one does not repeat its first point.
EngineResult<Drawn> draw_stroke(Session& session, std::span<const Vec3> points, bool closed);

}  // namespace qm
