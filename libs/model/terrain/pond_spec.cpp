/*
 * Checks the numbers of a pond and turns them into the cross-section of its bank, a line of inset
 * and depth pairs that `pond_inset_at` reads backwards, from depth to inset. Neither function
 * checks its input, so `check_pond_spec` has to pass first.
 */
#include "model/terrain/pond_spec.h"

#include <cmath>

namespace qm {
namespace {

constexpr double kMinDepth = 0.01;
constexpr double kMaxDepth = 3937.0078740157483;  // 100 m
constexpr double kMinBankSlope = 0.05;
constexpr double kMaxBankSlope = 100;
constexpr double kMinWall = 0.01;
constexpr double kMinShelf = 0.001;
constexpr double kWallRun = 0.3937007874015748;  // 1 cm

}  // namespace

ModelResult<> check_pond_spec(const PondSpec& spec) {
  // Comes first because a NaN would slip through the `<` and `>` tests below.
  const bool finite = std::isfinite(spec.depth) && std::isfinite(spec.bank_slope) && std::isfinite(spec.wall) &&
                      std::isfinite(spec.coping) && std::isfinite(spec.floor_slope.x) &&
                      std::isfinite(spec.floor_slope.y) && std::isfinite(spec.freeboard) &&
                      std::isfinite(spec.batter) &&
                      (!spec.shelf || (std::isfinite(spec.shelf->depth) && std::isfinite(spec.shelf->width)));
  if (!finite) return fail(ModelError::non_finite());
  if (spec.depth <= kMinDepth || spec.depth > kMaxDepth) {
    return fail(ModelError::degenerate("the depth must be between 0 and 100 m"));
  }
  if (spec.bank_slope < kMinBankSlope || spec.bank_slope > kMaxBankSlope || spec.freeboard < 0 ||
      !(spec.freeboard < spec.depth)) {
    return fail(ModelError::out_of_range());
  }
  if (spec.kind == PondKind::Formal && (spec.wall <= kMinWall || spec.coping < 0 || length(spec.floor_slope) > 1)) {
    return fail(ModelError::out_of_range());
  }
  if (spec.shelf &&
      (spec.shelf->width <= kMinShelf || spec.shelf->depth <= kMinShelf || !(spec.shelf->depth < spec.depth))) {
    return fail(ModelError::degenerate("the shelf must be above the floor and have a width"));
  }
  return {};
}

std::vector<std::pair<double, double>> pond_profile(const PondSpec& spec) {
  // Nearly a sheer drop that runs well past the floor: a depth of 30 gives 121 over a run of 0.39,
  // so 30 is passed at an inset of about 0.1.
  if (spec.kind == PondKind::Formal) return {{0, 0}, {kWallRun, 4 * spec.depth + 1}};
  const double s = spec.bank_slope;
  if (!spec.shelf) return {{0, 0}, {s * spec.depth, spec.depth}};
  const double c = spec.shelf->depth;
  const double w = spec.shelf->width;
  // A slope of 3, a depth of 30 and a shelf 10 down and 12 wide give (0, 0), (30, 10), (42, 10),
  // (102, 30).
  return {{0, 0}, {s * c, c}, {s * c + w, c}, {s * c + w + s * (spec.depth - c), spec.depth}};
}

double pond_inset_at(const PondSpec& spec, double depth) {
  const std::vector<std::pair<double, double>> profile = pond_profile(spec);
  for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
    const auto [inset0, depth0] = profile[i];
    const auto [inset1, depth1] = profile[i + 1];
    // The second test skips the flat shelf, which would divide by zero. In that profile a depth of
    // 20 gives 72, and a depth of 10 gives 30, the shelf's outer edge.
    if (depth1 >= depth && depth1 > depth0) {
      const double t = std::clamp((depth - depth0) / (depth1 - depth0), 0.0, 1.0);
      return inset0 + t * (inset1 - inset0);
    }
  }
  // Deeper than the whole profile: the bank's full reach.
  return profile.back().first;
}

}  // namespace qm
