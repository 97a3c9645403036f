#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "geo/client.h"
#include "geo/region.h"
#include "geom/vec.h"
#include "json/fwd.h"

// Cadastral parcels: the indicative plot boundaries around a site.
namespace qm::geo {

struct Parcel {
  std::string id;             ///< As the service gives it, at most 60 characters; may be empty.
  std::vector<Vec2> outline;  ///< The exterior ring, open, 3 to 5001 points.

  bool operator==(const Parcel&) const = default;
};

/// The parcels that touch `box`, at most 500, in the answer's order.
Result<std::vector<Parcel>, GeoError> fetch_parcels(std::string_view version, Region region, const SiteBox& box);

std::string parcels_url(Region region, const SiteBox& box);

/// The parcels of one answer.
std::vector<Parcel> read_parcels(const Json& answer);

bool parcel_contains(const Parcel& parcel, Vec2 point);

/// The first parcel, in list order, whose outline holds the point; null when none does.
const Parcel* first_parcel_containing(std::span<const Parcel> parcels, Vec2 point);

/// Square metres.
double parcel_area(const Parcel& parcel);

/// The edges of the outline of the parcels together: every edge that no other parcel shares, to the millimetre.
std::vector<std::pair<Vec2, Vec2>> outline_edges(const std::vector<Parcel>& parcels);

}  // namespace qm::geo
