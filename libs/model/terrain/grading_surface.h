#pragma once

#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "geom/vec.h"
#include "model/core/model_error.h"
#include "model/plan/plan_path.h"
#include "model/terrain/plan_rings.h"

// Earthworks as pads: a plan outline and the design surface the ground takes inside it. Inches, in the terrain's frame.

namespace qm {

/// A sloped plane through (x0, y0, z0).
struct PlaneSurface {
  double x0 = 0, y0 = 0, gx = 0, gy = 0, z0 = 0;
  bool operator==(const PlaneSurface&) const = default;
};

/// Heights along a path, one for each of its points, taken at the nearest point of the path.
struct PathProfile {
  PlanPath path;
  std::vector<double> heights;
  bool operator==(const PathProfile&) const = default;
};

/// A pad that keeps the ground inside it as it is.
struct NoSurface {
  bool operator==(const NoSurface&) const = default;
};

/// A banked hollow: a depth below the rim for each distance inside the ring, cut off below by a floor plane.
struct BasinSurface {
  PlanRing ring;
  std::vector<std::pair<double, double>> depths;  ///< (distance inside, depth below the rim), by distance.
  double rim = 0;
  double x0 = 0, y0 = 0, z0 = 0, gx = 0, gy = 0;
  bool operator==(const BasinSurface&) const = default;
};

using GradeSurface = std::variant<PlaneSurface, PathProfile, NoSurface, BasinSurface>;

struct GradingPad {
  PlanRing outline;  ///< Counter-clockwise.
  GradeSurface surface;
  bool operator==(const GradingPad&) const = default;
};

/// Whether the pad has a design surface, and so a height at its points.
inline bool has_surface(const GradingPad& pad) { return !std::holds_alternative<NoSurface>(pad.surface); }

inline constexpr std::size_t kMaxBasinDepths = 64;

/// The design height at a plan point; none for a pad without surface.
std::optional<double> grade_surface_height(const GradeSurface& surface, Vec2 point);

/// The pad of a drawn outline and a surface whose numbers are usable.
ModelResult<GradingPad> checked_grading_pad(std::span<const Vec2> outline, GradeSurface surface);

/// The graded height of ground at a plan point and height `z`, and its plan distance to the pads (0 on one): the
/// first pad holding the point decides, and elsewhere the ground is kept within the `batter` (run per fall) of the
/// nearest pad's edge.
std::pair<double, double> pad_target(std::span<const GradingPad> pads, double batter, Vec2 point, double z);

}  // namespace qm
