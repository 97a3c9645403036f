/*
 * Picks the credit line for a region or a building source. The lines are fixed text except the one
 * for the Flemish parcels, which is formatted with a licence address that can change while the
 * program runs. That address lives in one object for the whole process, and its getter and setter
 * both take the object's mutex.
 */
#include "engine/cmd/site_map/site_credits.h"

#include <mutex>

#include <fmt/format.h>

namespace qm {
namespace {

struct LicenceSetting {
  std::mutex lock;
  std::string address{kFlemishParcelLicence};
};

LicenceSetting& licence_setting() {
  // Made on the first call, which C++ guarantees to happen once even when threads race for it.
  static LicenceSetting setting;
  return setting;
}

}  // namespace

std::string flemish_parcel_licence() {
  LicenceSetting& setting = licence_setting();
  const std::scoped_lock hold(setting.lock);
  // The copy is made while the lock is held, so the caller's text cannot change under a later call
  // of the setter.
  return setting.address;
}

void set_flemish_parcel_licence(std::string address) {
  LicenceSetting& setting = licence_setting();
  const std::scoped_lock hold(setting.lock);
  setting.address = address.empty() ? std::string(kFlemishParcelLicence) : std::move(address);
}

std::string_view heights_credit(geo::Region region) {
  switch (region) {
    case geo::Region::BeFlanders:
      return "Hoogte: Bron: Digitaal Vlaanderen, DHM-Vlaanderen II (Modellicentie Gratis Hergebruik v1.0)";
    case geo::Region::Nl: return "Hoogte: AHN / PDOK (CC0)";
    case geo::Region::Fr: return "Altitudes : Source : IGN, LiDAR HD, RGE ALTI\u00ae (Licence Ouverte 2.0)";
  }
  return {};
}

// Returns a string of its own, not a view, because the Flemish line is built on each call with the
// address of that moment. Credits already written to a model keep the older address.
std::string parcels_credit(geo::Region region) {
  switch (region) {
    case geo::Region::BeFlanders:
      return fmt::format(
          "Percelen: \u00a9 FOD Financi\u00ebn, AAPD, kadastraal percelenplan, open data licentie {}; zonder "
          "garantie; bewerkt (omtrek, indicatief)",
          flemish_parcel_licence());
    case geo::Region::Nl: return "Percelen: Kadaster BRK / PDOK (CC BY 4.0)";
    case geo::Region::Fr:
      return "Parcelles : Source : IGN, Parcellaire Express (PCI), DGFiP (Licence Ouverte 2.0) ; contour indicatif";
  }
  return {};
}

std::string_view building_credit(geo::BuildingSource source) {
  switch (source) {
    case geo::BuildingSource::Flanders:
      return "Gebouwen: Bron: Grootschalig Referentie Bestand Vlaanderen, Digitaal Vlaanderen (Modellicentie Gratis "
             "Hergebruik v1.0)";
    case geo::BuildingSource::Brussels: return "Gebouwen / B\u00e2timents: UrbIS, paradigm.brussels (CC0)";
    case geo::BuildingSource::Netherlands: return "Gebouwen: BAG / Kadaster, PDOK (Public Domain Mark 1.0)";
    case geo::BuildingSource::France: return "B\u00e2timents : Source : IGN, BD TOPO\u00ae (Licence Ouverte 2.0)";
  }
  return {};
}

// Never answers Brussels, although building_credit has a line for it: the region BeFlanders maps
// to Flanders alone.
geo::BuildingSource region_building_source(geo::Region region) {
  switch (region) {
    case geo::Region::BeFlanders: return geo::BuildingSource::Flanders;
    case geo::Region::Nl: return geo::BuildingSource::Netherlands;
    case geo::Region::Fr: return geo::BuildingSource::France;
  }
  return geo::BuildingSource::Flanders;
}

}  // namespace qm
