/*
 * Decides whether a point along a line falls on a dash or a gap, from a repeating table that
 * starts with a dash.
 */
#include "render/dash_pattern.h"

#include <cmath>
#include <numeric>

namespace qm {

std::span<const float> dash_lengths(DashStyle style) {
  // Static, so the returned span stays valid after the call.
  static constexpr float kDashed[]{6, 4};
  static constexpr float kDotted[]{1.5f, 3};
  static constexpr float kDashDot[]{8, 3, 1.5f, 3};
  static constexpr float kLongDash[]{16, 5};
  switch (style) {
    case DashStyle::Dashed: return kDashed;
    case DashStyle::Dotted: return kDotted;
    case DashStyle::DashDot: return kDashDot;
    case DashStyle::LongDash: return kLongDash;
    case DashStyle::Solid: break;
  }
  return {};
}

bool tag_dash_on(DashStyle style, float distance) {
  const std::span<const float> lengths = dash_lengths(style);
  if (lengths.empty() || !std::isfinite(distance)) return true;
  // Dashed repeats every 10: distance 17 leaves 7, which passes the dash of 6 and ends in the gap.
  float rest = std::fmod(distance, std::accumulate(lengths.begin(), lengths.end(), 0.0f));
  bool on = true;
  for (const float length : lengths) {
    if (rest < length) break;
    rest -= length;
    on = !on;
  }
  return on;
}

}  // namespace qm
