#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geo/client.h"
#include "geo/region.h"
#include "json/fwd.h"

// Addresses to positions, through the address services of the three regions.
namespace qm::geo {

struct AddressHit {
  std::string label;  ///< As the service words it, at most 200 characters.
  double latitude = 0;
  double longitude = 0;
  double x = 0;  ///< In the grid of `region`, metres.
  double y = 0;
  Region region = Region::BeFlanders;

  bool operator==(const AddressHit&) const = default;
};

/// Asks the services of `regions` in turn, until one region gives a hit; at most `limit` hits. An address that no
/// service knows is an empty list; the last failure is returned only when no hit came.
Result<std::vector<AddressHit>, GeoError> geocode_address(std::string_view version, std::string_view query,
                                                          const std::vector<Region>& regions, std::uint32_t limit);

/// The three regions in the order in which to ask about `query`: a Dutch postcode puts the Netherlands first, a
/// French one France, and anything else Belgium.
std::vector<Region> guess_region_order(std::string_view query);

/// The hits in one answer of each service.
std::vector<AddressHit> read_flemish_hits(const Json& answer);
std::vector<AddressHit> read_dutch_hits(const Json& answer);
std::vector<AddressHit> read_french_hits(const Json& answer);
/// Pairs the items of the answer in the Belgian grid with those of the answer in WGS84.
std::vector<AddressHit> read_brussels_hits(const Json& grid_answer, const Json& wgs84_answer);

/// The request URLs; `query` is encoded already and `rows` clamped.
std::string flemish_geocode_url(std::string_view query, std::uint32_t rows);
std::string brussels_geocode_url(std::string_view query, int spatial_reference);
std::string dutch_geocode_url(std::string_view query, std::uint32_t rows);
std::string french_geocode_url(std::string_view query, std::uint32_t rows);

}  // namespace qm::geo
