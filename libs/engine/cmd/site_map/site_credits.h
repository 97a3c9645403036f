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

/// The address of that licence that the Flemish parcels' credit names: a setting of the program, which any thread
/// may read.
std::string flemish_parcel_licence();
/// An empty address gives back the default.
void set_flemish_parcel_licence(std::string address);

std::string_view heights_credit(geo::Region region);
std::string parcels_credit(geo::Region region);
std::string_view building_credit(geo::BuildingSource source);

/// The buildings' source of a region's own services.
geo::BuildingSource region_building_source(geo::Region region);

}  // namespace qm
