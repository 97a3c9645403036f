#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/error.h"
#include "geo/canopy.h"
#include "geo/region.h"

// What already stands on and around a captured site: the buildings, raised to the height the surface heights show,
// and the trees found in them, kept as plants of an unknown species. What stands on the plot goes on tag Existing,
// the rest on Surroundings.
namespace qm {

struct Session;
struct SiteFrame;

/// The dictionary in which the definition of a building or tree that the capture placed keeps what it knows of it: its
/// "kind" (a building's, as `geo::BuildingKind` words it), heights, roof and sources.
inline constexpr std::string_view kExistingDictionary = "quillmere.existing";

struct PlacedCounts {
  std::size_t on_plot = 0;
  std::size_t beyond = 0;
};

/// Places the downloaded buildings whose outline is centred in the square, adding notes and credits to the frame's.
EngineResult<PlacedCounts> place_existing_buildings(Session& session, SiteFrame& site);

/// Places the trees found in the surface heights, their heights read from their shadows where the photo shows the
/// sun clearly.
EngineResult<PlacedCounts> place_existing_trees(Session& session, SiteFrame& site);

/// The trees in `box`, bounds included, whose height was read from their shadow.
std::size_t count_measured_trees(const std::vector<geo::CanopyTree>& trees, const geo::SiteBox& box);

}  // namespace qm
