#include "geom/grid_vote.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm {
namespace {

constexpr double kQuarterTurn = std::numbers::pi / 2;

/// How far apart two angles are when directions a quarter turn apart count as one: their difference taken into
/// [0, a quarter turn), then the smaller of it and the rest of the quarter turn.
double apart(double a, double b) {
  double d = std::fmod(a - b, kQuarterTurn);
  if (d < 0) d += kQuarterTurn;
  return std::min(d, kQuarterTurn - d);
}

}  // namespace

std::optional<GridVote> grid_vote(std::span<const WeightedAngle> angles, double tolerance) {
  if (angles.empty()) return std::nullopt;
  GridVote best{.angle = 0, .score = -1};
  for (const WeightedAngle& candidate : angles) {
    double score = 0;
    for (const WeightedAngle& other : angles) {
      if (apart(candidate.angle, other.angle) <= tolerance) score += other.weight;
    }
    if (score >= best.score) best = {candidate.angle, score};
  }
  return best;
}

}  // namespace qm
