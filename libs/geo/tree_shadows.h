#pragma once

#include <optional>
#include <vector>

#include "geo/canopy.h"
#include "geo/shadow_mask.h"
#include "geo/sun_estimate.h"

// Tree heights from the lengths of their shadows in the aerial photo, once the sun of the photo is known.
namespace qm::geo {

/// The trees, taller where their shadows show them so, and with the trees that only their shadows reveal; highest
/// first. An unusable sun leaves them as they are.
std::vector<CanopyTree> read_tree_shadows(const PhotoShadowMask& mask, const SunEstimate& sun,
                                          const std::vector<CanopyTree>& trees);

/// The median width of the shadow across `direction` at seven stations from `from` to `to` metres along it from
/// `point`; none where a side runs on for more than 14 m.
std::optional<double> shadow_width(const PhotoShadowMask& mask, Vec2 point, Vec2 direction, double from, double to);

}  // namespace qm::geo
