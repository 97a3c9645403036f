#pragma once

#include <optional>
#include <span>

// The direction of a plan grid that most of a drawing's lines follow.
namespace qm {

/// A direction angle in radians, with the weight it votes with (a line's length, say).
struct WeightedAngle {
  double angle = 0;
  double weight = 0;
};

/// The winning angle and the weight gathered for it.
struct GridVote {
  double angle = 0;
  double score = 0;
};

/// The angle among `angles` whose score, the weight of all angles within `tolerance` radians of it on the circle of a
/// quarter turn (itself included), is greatest; the later of equal scores wins. None of no angles.
std::optional<GridVote> grid_vote(std::span<const WeightedAngle> angles, double tolerance);

}  // namespace qm
