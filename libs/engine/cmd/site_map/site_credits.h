#pragma once

#include <string>
#include <string_view>

#include "geo/buildings.h"
#include "geo/region.h"

// Whom a captured site credits for each of its sources, in the words their licences ask for.
namespace qm {

/// The page of the licence under which the Flemish cadastral plan is published: the default of its setting.
inline constexpr std::string_view kFlemishParcelLicence =
    "https://financien.belgium.be/nl/particulieren/woning/kadaster/kadastraal-plan";

std::string_view heights_credit(geo::Region region);
/// `licence` is the address of the Flemish cadastral plan's licence, which the Flemish credit names.
std::string parcels_credit(geo::Region region, std::string_view licence);
std::string_view building_credit(geo::BuildingSource source);

/// The buildings' source of a region's own services.
geo::BuildingSource region_building_source(geo::Region region);

}  // namespace qm
