/*
 * Feeds one parsed JSON value to the address, parcel and building readers and checks the limits of
 * what they return. Input that is not JSON ends the run early.
 */
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "base/check.h"
#include "geo/buildings.h"
#include "geo/geocode.h"
#include "geo/parcels.h"
#include "json/json.h"

// Every reader takes any JSON value, and what it gives keeps its limits.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm;
  using namespace qm::geo;
  const auto value = json::parse(text_of(ByteView(data, size)));
  if (!value) return 0;
  // The Brussels reader gets the same value as both of its answers, so an item with a key can find
  // a partner and the join is exercised too.
  for (const auto& hits : {read_flemish_hits(*value), read_dutch_hits(*value), read_french_hits(*value),
                           read_brussels_hits(*value, *value)}) {
    QM_CHECK(hits.size() <= 10);
    for (const AddressHit& hit : hits) QM_CHECK(std::isfinite(hit.x) && std::isfinite(hit.latitude));
  }
  for (const Parcel& parcel : read_parcels(*value)) QM_CHECK(parcel.outline.size() >= 3 && parcel.id.size() <= 240);
  for (const BuildingFootprint& building : read_buildings(*value)) {
    QM_CHECK(building.outline.size() >= 3 && building.outline.size() <= 5001);
    QM_CHECK(!building.year || (*building.year >= 1000 && *building.year <= 2100));
  }
  return 0;
}
