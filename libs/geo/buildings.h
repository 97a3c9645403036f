#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geo/client.h"
#include "geo/region.h"
#include "geom/vec.h"
#include "json/fwd.h"

// The footprints of the existing buildings around a site.
namespace qm::geo {

/// What a building is to its plot; its word is what the model stores of it.
enum class BuildingKind { MainBuilding, Annex, Unclassified };

/// Which register a footprint comes from.
enum class BuildingSource : std::uint8_t { Flanders, Brussels, Netherlands, France };

struct BuildingFootprint {
  std::vector<Vec2> outline;         ///< One polygon's exterior ring, open, 3 to 5001 points.
  std::string id;                    ///< At most 60 characters; may be empty.
  std::optional<double> height;      ///< Metres, as the register states it, from 1 to 300.
  std::optional<std::int32_t> year;  ///< Of construction, from 1000 to 2100.
  BuildingKind kind = BuildingKind::Unclassified;
  BuildingSource source = BuildingSource::Netherlands;

  bool operator==(const BuildingFootprint&) const = default;
};

inline constexpr std::size_t kMaxBuildings = 2000;

/// The buildings that touch `box`, at most 2000. Flanders asks the Brussels register too where the box reaches into
/// the Brussels region, and keeps the Flemish building where both hold one.
Result<std::vector<BuildingFootprint>, GeoError> fetch_buildings(std::string_view version, Region region,
                                                                 const SiteBox& box);

/// The requests of `fetch_buildings`, in the order in which they are sent.
std::vector<std::string> buildings_urls(Region region, const SiteBox& box);

/// The footprints of one answer, at most 2000, without buildings that are demolished, planned or wrongly registered.
std::vector<BuildingFootprint> read_buildings(const Json& answer);

/// The mean of the outline's points; (0, 0) for none.
Vec2 footprint_centroid(const BuildingFootprint& footprint);

}  // namespace qm::geo

template <>
struct qm::Words<qm::geo::BuildingKind> {
  static constexpr Word<geo::BuildingKind> table[]{{geo::BuildingKind::MainBuilding, "main"},
                                                   {geo::BuildingKind::Annex, "annex"},
                                                   {geo::BuildingKind::Unclassified, "building"}};
};
