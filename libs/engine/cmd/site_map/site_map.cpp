// Finding an address and the cadastral parcel under a point, from the public geodata services.

#include "engine/cmd/site_map/site_map.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "base/version.h"
#include "engine/cmd/site_map/site_args.h"
#include "engine/cmd/site_map/site_build.h"
#include "engine/cmd/site_map/site_download.h"
#include "engine/command.h"
#include "engine/results.h"
#include "engine/session.h"
#include "geo/parcels.h"

namespace qm {
namespace {

// `max` is clamped to 1…10 rather than refused: 0 becomes 1 and 50 becomes 10.
constexpr std::uint64_t kDefaultPlaces = 5, kMostPlaces = 10;
constexpr double kDefaultParcelSide = 60;  // Metres.

// The arguments are checked before require_online_services, so an empty query is refused for what
// it is, whether or not the services may be used.
CommandResult geocode(Session& session, const Args& args) {
  const std::string query(trim(QM_TRY(args.text_or("query", ""))));
  if (query.empty()) return args.invalid("`query` (an address) is required");
  const auto region = QM_TRY(arg_region(args));
  const std::uint64_t most = std::clamp<std::uint64_t>(QM_TRY(args.count_or("max", kDefaultPlaces)), 1, kMostPlaces);
  QM_TRY(require_online_services(session, args));
  // A region that was given is the only one asked; otherwise the wording of the query sets the
  // regions and their order.
  const std::vector<geo::Region> regions = region ? std::vector{*region} : geo::guess_region_order(query);
  const auto hits = geo::geocode_address(app_version(), query, regions, static_cast<std::uint32_t>(most));
  // A failure of the service is reported through the same channel as a bad argument, with its own
  // message.
  if (!hits) return args.invalid("{}", hits.error().message());
  Json places = Json::array();
  for (const geo::AddressHit& hit : *hits) places.push_back(address_hit_to_json(hit));
  return Json{{"places", std::move(places)}};
}

// The outline becomes a list of [x, y] pairs in the coordinates of the region's grid.
Json parcel_to_json(const geo::Parcel& parcel) {
  Json outline = Json::array();
  for (const Vec2 point : parcel.outline) outline.push_back({point.x, point.y});
  return {{"id", parcel.id}, {"area", number_to_json(geo::parcel_area(parcel))}, {"outline", std::move(outline)}};
}

CommandResult parcel_at(Session& session, const Args& args) {
  const auto region = QM_TRY(arg_region(args));
  // Unlike in `geocode`, the region can't be guessed: x and y mean nothing without the grid they
  // belong to.
  if (!region) return args.invalid("`region` (be-flanders, nl or fr) is required");
  const auto x = QM_TRY(args.optional_number("x")), y = QM_TRY(args.optional_number("y"));
  // Also refuses infinities and NaN, from which no box could be formed.
  if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) return args.invalid("`x` and `y` are required");
  const double side = std::clamp(QM_TRY(args.number_or("side", kDefaultParcelSide)), kLeastSiteSide, kMostSiteSide);
  QM_TRY(require_online_services(session, args));
  // Half the side each way: x = 1000 with a side of 60 spans 970 to 1030.
  const geo::SiteBox box{*x - side / 2, *y - side / 2, *x + side / 2, *y + side / 2};
  const auto parcels = geo::fetch_parcels(app_version(), *region, box);
  if (!parcels) return args.invalid("{}", parcels.error().message());
  // Points into `parcels`, so it may only be used while that list lives.
  const geo::Parcel* holder = geo::first_parcel_containing(*parcels, {*x, *y});
  // A point on no parcel is an answer, not an error: "parcel" is null and "parcels" still counts
  // those fetched around it.
  return Json{{"parcel", holder ? parcel_to_json(*holder) : Json()}, {"parcels", parcels->size()}};
}

/// Whether a download made for `prepared` serves `request`: the same sources of the same square.
bool serves(const MapCaptureArgs& prepared, const MapCaptureArgs& request) {
  // A micrometre, so that rounding of the numbers on their way here doesn't force a second
  // download.
  constexpr double kSamePlace = 1e-6;
  const auto near = [](double a, double b) { return std::abs(a - b) <= kSamePlace; };
  // Label, latitude, longitude and relief are not compared; build_site_model receives the new
  // request along with the download. The parcel ids have to match in order too. A new argument
  // that changes what is fetched must be added here, or a stale download would be used.
  return prepared.region == request.region && prepared.photo == request.photo && prepared.parcel == request.parcel &&
         prepared.heights == request.heights && prepared.buildings == request.buildings &&
         prepared.trees == request.trees && prepared.parcels == request.parcels && near(prepared.x, request.x) &&
         near(prepared.y, request.y) && near(prepared.side, request.side) &&
         near(prepared.resolution, request.resolution);
}

CommandResult map_capture(Session& session, const Args& args) {
  // Read first, so a refused request leaves the prepared download in the session for the next try.
  const MapCaptureArgs request = QM_TRY(read_map_capture_args(args));
  // Taken out of the session before it is checked: a prepared download serves one capture at most
  // and is dropped if it doesn't fit.
  std::shared_ptr<SiteDownload> download = std::move(session.prepared_site);
  session.prepared_site = nullptr;
  if (!download || !serves(download->request, request)) {
    // Only asked when something has to be fetched, so a capture from prepared data runs without
    // the online services.
    QM_TRY(require_online_services(session, args));
    // Returns no error of its own; sources that failed are missing from the result and have left
    // notes, and the build goes on with the rest.
    download = std::make_shared<SiteDownload>(download_site_data(request, app_version()));
  }
  return build_site_model(session, request, *download);
}

}  // namespace

// Only `map_capture` is marked as changing the model; the other two just look things up. Its id
// comes from the header, so other commands can refer to it without spelling it again.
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
      {.id = kMapCaptureCommand,
       .label = "Site from Map",
       .doc = R"({"region": "be-flanders" | "nl" | "fr", "x", "y" (the address in the region's grid, from `geocode`), )"
              R"("latitude", "longitude", "label"?, "side"?: metres (10…400, default 60), "resolution"?: metres per )"
              R"(pixel (0.05…1, default 0.1), "photo"?: true, "parcel"?: true, "heights"?: true, "buildings"?: true, )"
              R"("trees"?: true, "parcels"?: ["57219C0833/02P102", …] (the plot's cadastral parcels, when house and )"
              R"(garden lie on several; default: the one containing the address), "relief"?: false (true: leave the )"
              R"(terrain relief on; by default the site ends on the flat plan, see toggle_relief)} — the site around )"
              R"(the address: the aerial photo draped on the ground built from the terrain heights (tag Terrain; a )"
              R"(flat photo on tag Site without heights), the cadastral parcel as an indicative boundary (tag Site), )"
              R"(the buildings (footprints raised to the height the surface model shows) and the trees found in the )"
              R"(surface model (kept plants of an unknown species, aged by their height) — on the plot on tag )"
              R"(Existing, beyond it on tag Surroundings —, the geo-location with true north and drawing axes along )"
              R"(the plot; the south-west corner is the model origin (goes online unless the front end prepared the )"
              R"(data) → {"bbox", "photo", "terrain", "parcel", "existing": {buildings, trees}, "surroundings": )"
              R"({buildings, trees}, "relief", "notes", "credits"})",
       .run = map_capture,
       .changes_model = true},
  };
}

}  // namespace qm
