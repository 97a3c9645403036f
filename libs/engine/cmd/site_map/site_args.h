#pragma once

#include <optional>

#include "engine/args.h"
#include "engine/error.h"
#include "geo/geocode.h"
#include "geo/region.h"
#include "json/fwd.h"

// What the site-map commands share: the region argument, the switch for online services and the JSON of a hit.
namespace qm {

struct Session;

/// The sides of the squares that the site-map commands ask about, in metres.
inline constexpr double kLeastSiteSide = 10, kMostSiteSide = 400;

/// The optional "region": none when it is absent, the refusal "unknown region" when it names none.
EngineResult<std::optional<geo::Region>> arg_region(const Args& args);

/// Refuses, with the words that say where to turn them on, while the session may not use online services.
EngineResult<> require_online_services(const Session& session, const Args& args);

/// {"label", "region", "latitude", "longitude", "x", "y"}.
Json address_hit_to_json(const geo::AddressHit& hit);

}  // namespace qm
