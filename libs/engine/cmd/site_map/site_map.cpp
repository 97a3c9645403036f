// Finding an address and the cadastral parcel under a point, from the public geodata services.

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "base/version.h"
#include "engine/cmd/site_map/site_args.h"
#include "engine/command.h"
#include "engine/results.h"
#include "engine/session.h"
#include "geo/parcels.h"

namespace qm {
namespace {

constexpr std::uint64_t kDefaultPlaces = 5, kMostPlaces = 10;
constexpr double kDefaultParcelSide = 60, kLeastSide = 10, kMostSide = 400;  // Metres.

CommandResult geocode(Session& session, const Args& args) {
  const std::string query(trim(QM_TRY(args.text_or("query", ""))));
  if (query.empty()) return args.invalid("`query` (an address) is required");
  const auto region = QM_TRY(arg_region(args));
  const std::uint64_t most = std::clamp<std::uint64_t>(QM_TRY(args.count_or("max", kDefaultPlaces)), 1, kMostPlaces);
  QM_TRY(require_online_services(session, args));
  const std::vector<geo::Region> regions = region ? std::vector{*region} : geo::guess_region_order(query);
  const auto hits = geo::geocode_address(app_version(), query, regions, static_cast<std::uint32_t>(most));
  if (!hits) return args.invalid("{}", hits.error().message());
  Json places = Json::array();
  for (const geo::AddressHit& hit : *hits) places.push_back(address_hit_to_json(hit));
  return Json{{"places", std::move(places)}};
}

Json parcel_to_json(const geo::Parcel& parcel) {
  Json outline = Json::array();
  for (const Vec2 point : parcel.outline) outline.push_back({point.x, point.y});
  return {{"id", parcel.id}, {"area", number_to_json(geo::parcel_area(parcel))}, {"outline", std::move(outline)}};
}

CommandResult parcel_at(Session& session, const Args& args) {
  const auto region = QM_TRY(arg_region(args));
  if (!region) return args.invalid("`region` (be-flanders, nl or fr) is required");
  const auto x = QM_TRY(args.optional_number("x")), y = QM_TRY(args.optional_number("y"));
  if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) return args.invalid("`x` and `y` are required");
  const double side = std::clamp(QM_TRY(args.number_or("side", kDefaultParcelSide)), kLeastSide, kMostSide);
  QM_TRY(require_online_services(session, args));
  const geo::SiteBox box{*x - side / 2, *y - side / 2, *x + side / 2, *y + side / 2};
  const auto parcels = geo::fetch_parcels(app_version(), *region, box);
  if (!parcels) return args.invalid("{}", parcels.error().message());
  const auto holder = std::ranges::find_if(*parcels, [&](const geo::Parcel& p) {
    return geo::parcel_contains(p, {*x, *y});
  });
  return Json{{"parcel", holder == parcels->end() ? Json() : parcel_to_json(*holder)}, {"parcels", parcels->size()}};
}

}  // namespace

CommandList site_map_commands() {
  return {
      {.id = "geocode",
       .label = "Find Address",
       .doc =
           R"({"query": "Brouwerslaan 9, Wendelbeek", "region"?: "be-flanders" | "nl" (default: guessed, Belgium first unless a Dutch postcode), "max"?: 1…10} — searches the regions' open address services (goes online) → {"places": [{label, region, latitude, longitude, x, y}]} (x, y: metres in the region's grid))",
       .run = geocode},
      {.id = "parcel_at",
       .label = "Parcel at Point",
       .doc =
           R"({"region": "be-flanders" | "nl" | "fr", "x", "y" (metres in the region's grid), "side"?: metres around (default 60)} — the cadastral parcels around a point (goes online) → {"parcel": {id, area, outline} | null (the one containing the point), "parcels": n})",
       .run = parcel_at},
  };
}

}  // namespace qm
