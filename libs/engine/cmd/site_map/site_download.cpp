/*
 * Reads and checks a capture request, then fetches its sources side by side and gathers what came.
 * Each source has a thread and a slot of its own, filled by fetch_into; once all threads are
 * joined, collect moves each slot into the SiteDownload or turns its error into a note. A source
 * that fails thus costs only its own part of the site. The square asked of every service is the
 * one that was checked with the request.
 */
#include "engine/cmd/site_map/site_download.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <thread>

#include "base/freed_memory.h"
#include "base/text.h"
#include "base/words.h"
#include "engine/cmd/site_map/site_args.h"
#include "engine/results.h"

namespace qm {
namespace {

constexpr double kFinestResolution = 0.05, kCoarsestResolution = 1;
constexpr std::size_t kMostParcels = 20;

EngineResult<double> required_number(const Args& args, std::string_view key) {
  const auto number = QM_TRY(args.optional_number(key));
  // Infinity and NaN are refused like a missing number, so the coordinates are finite from here
  // on.
  if (!number || !std::isfinite(*number)) return args.invalid("`{}` is required", key);
  return *number;
}

EngineResult<std::vector<std::string>> read_parcel_ids(const Args& args) {
  const Json* list = args.find("parcels");
  if (!list) return std::vector<std::string>{};
  if (!list->is_array() || list->size() > kMostParcels) {
    return args.invalid("`parcels` must be a list of at most 20 parcel ids");
  }
  std::vector<std::string> ids;
  for (const Json& id : *list) {
    if (!id.is_string()) return args.invalid("`parcels` must be a list of parcel ids");
    ids.emplace_back(first_chars(id.get_ref<const std::string&>(), 60));
  }
  return ids;
}

/// A switch that a JSON boolean sets; any other value keeps its default.
void read_switch(const Args& args, std::string_view key, bool& value) {
  if (const Json* given = args.find(key); given && given->is_boolean()) value = given->get<bool>();
}

/// One source of a capture: not asked for, what came, or why nothing did.
template <class T>
using Source = std::optional<Result<T, std::string>>;

/// Runs `fetch` when `wanted`, keeping a fault's text as the source's failure. On a thread of its own, whose heap the
/// answer's texts and pixels leave for the next hand-back.
template <class T, class F>
void fetch_into(Source<T>& source, bool wanted, F fetch) {
  // The slot stays empty, by which collect knows that the source was not asked for and writes no
  // note.
  if (!wanted) return;
  try {
    auto result = fetch();
    source = result ? Result<T, std::string>(*std::move(result)) : fail(result.error().message());
  } catch (const std::exception& fault) {
    source = fail(std::string("internal error: ") + fault.what());
  } catch (...) {
    source = fail(std::string("internal error"));
  }
  // Comes after the result has been stored, and is reached after an exception as well.
  leave_thread_heap();
}

template <class T>
void collect(Source<T>& source, std::string_view what, std::optional<T>& into, std::vector<std::string>& notes) {
  // Tells the three states apart: an empty slot leaves no trace, a value is moved out, and an
  // error becomes a note such as "heights: " followed by its text.
  if (!source) return;
  if (*source) {
    into = **std::move(source);
  } else {
    notes.push_back(fmt::format("{}: {}", what, source->error()));
  }
}

}  // namespace

EngineResult<MapCaptureArgs> read_map_capture_args(const Args& args) {
  MapCaptureArgs request;
  const auto region = QM_TRY(arg_region(args));
  // arg_region accepts an absent region; a capture cannot do without one.
  if (!region) return args.invalid("`region` (be-flanders, nl or fr) is required");
  request.region = *region;
  request.x = QM_TRY(required_number(args, "x"));
  request.y = QM_TRY(required_number(args, "y"));
  request.latitude = QM_TRY(required_number(args, "latitude"));
  request.longitude = QM_TRY(required_number(args, "longitude"));
  if (!(std::abs(request.latitude) <= 90 && std::abs(request.longitude) <= 180)) {
    return args.invalid("`latitude` / `longitude` out of range");
  }
  request.side = QM_TRY(args.number_or("side", request.side));
  // Written as "not within the limits", so that a NaN, for which both comparisons are false, is
  // refused too.
  if (!(request.side >= kLeastSiteSide && request.side <= kMostSiteSide))
    return args.invalid("`side` must be 10…400 m");
  request.resolution = QM_TRY(args.number_or("resolution", request.resolution));
  if (!(request.resolution >= kFinestResolution && request.resolution <= kCoarsestResolution)) {
    return args.invalid("`resolution` must be 0.05…1 m per pixel");
  }
  request.label = std::string(first_chars(QM_TRY(args.text_or("label", "")), 200));
  request.parcels = QM_TRY(read_parcel_ids(args));
  read_switch(args, "photo", request.photo);
  read_switch(args, "parcel", request.parcel);
  read_switch(args, "heights", request.heights);
  read_switch(args, "buildings", request.buildings);
  read_switch(args, "trees", request.trees);
  read_switch(args, "relief", request.relief);
  // Checked last, since the square depends on x, y and the side together: an address may be in
  // range while a corner of its square is not.
  if (!geo::site_box_ok(capture_square(request))) return args.invalid("`x` / `y` out of range");
  return request;
}

// Uses the same keys that read_map_capture_args reads, so a field added to one belongs in the
// other as well.
Json map_capture_args_json(const MapCaptureArgs& request) {
  return {{"region", word_of(request.region)},
          {"x", number_to_json(request.x)},
          {"y", number_to_json(request.y)},
          {"latitude", number_to_json(request.latitude)},
          {"longitude", number_to_json(request.longitude)},
          {"label", request.label},
          {"side", number_to_json(request.side)},
          {"resolution", number_to_json(request.resolution)},
          {"photo", request.photo},
          {"parcel", request.parcel},
          {"heights", request.heights},
          {"buildings", request.buildings},
          {"trees", request.trees},
          {"parcels", request.parcels},
          {"relief", request.relief}};
}

geo::SiteBox capture_square(const MapCaptureArgs& request) {
  // The address is the centre: x = 1000 and y = 2000 with a side of 100 give 950 to 1050 by 1950
  // to 2050.
  const double half = request.side / 2;
  return {request.x - half, request.y - half, request.x + half, request.y + half};
}

std::optional<std::string> heights_service_base(geo::Region region) {
  // No relay is built in: without the variable, heights come from the region's public service.
  const char* value = std::getenv("QUILLMERE_HEIGHTS_BASE");
  if (!value || !is_valid_utf8(value) || trim(value).empty()) return std::nullopt;
  std::string_view base = value;
  // Any address that does not begin with https is ignored without a note, and Fr never goes
  // through a relay. Slashes at the end are then removed, so that a single one stands before the
  // region's word.
  if (base.size() < 8 || !base.starts_with("https://") || region == geo::Region::Fr) return std::nullopt;
  while (base.ends_with('/')) base.remove_suffix(1);
  return fmt::format("{}/{}", base, word_of(region));
}

std::uint32_t capture_photo_pixels(const MapCaptureArgs& request) {
  // 100 m at 0.1 m per pixel gives 1000 pixels. The limits can override the resolution asked for:
  // 400 m at 0.05 would need 8000 and gets 4096, while 10 m at 1 is raised from 10 to 64.
  return static_cast<std::uint32_t>(std::clamp(std::round(request.side / request.resolution), 64.0, 4096.0));
}

SiteDownload download_site_data(const MapCaptureArgs& request, std::string_view version) {
  const geo::SiteBox square = capture_square(request);
  const std::optional<std::string> heights_base = heights_service_base(request.region);
  // The surface grid is fetched only for the sake of buildings or trees, and not at all when
  // heights are switched off.
  const bool surface_wanted = request.heights && (request.buildings || request.trees);
  const std::uint32_t pixels = capture_photo_pixels(request);

  // Each slot is written by one thread and read only after the join, so no lock is needed. They
  // are declared outside the block because they must outlive the threads.
  Source<geo::Orthophoto> photo;
  Source<std::vector<geo::Parcel>> parcels;
  Source<geo::HeightGrid> terrain, surface;
  Source<std::vector<geo::BuildingFootprint>> buildings;
  {
    // A jthread joins when it is destroyed. If starting a later one throws, those already running
    // are therefore still joined before the slots go away.
    const std::jthread workers[]{
        std::jthread([&] {
          fetch_into(photo, request.photo,
                     [&] { return geo::fetch_photo(version, request.region, square, pixels, pixels); });
        }),
        std::jthread([&] {
          fetch_into(parcels, request.parcel, [&] { return geo::fetch_parcels(version, request.region, square); });
        }),
        std::jthread([&] {
          fetch_into(terrain, request.heights, [&] {
            auto grid = geo::fetch_height_grid(version, request.region, false, heights_base, square);
            // A relay that cannot be reached is passed by, straight to the public service.
            if (!grid && heights_base && grid.error().kind == geo::GeoError::Kind::Network) {
              grid = geo::fetch_height_grid(version, request.region, false, std::nullopt, square);
            }
            // Any other error from the relay is kept and ends as the note on heights, without a
            // second attempt.
            return grid;
          });
        }),
        std::jthread([&] {
          // Passes no relay address, so surface heights are asked of the public service even when
          // the terrain goes through a relay.
          fetch_into(surface, surface_wanted,
                     [&] { return geo::fetch_height_grid(version, request.region, true, std::nullopt, square); });
        }),
        std::jthread([&] {
          fetch_into(buildings, request.buildings,
                     [&] { return geo::fetch_buildings(version, request.region, square); });
        }),
    };
  }  // All five are joined here.

  SiteDownload download;
  download.request = request;
  // Collected in a fixed order, so the order of the notes does not depend on which thread finished
  // first.
  collect(photo, "aerial photo", download.photo, download.notes);
  std::optional<std::vector<geo::Parcel>> fetched_parcels;
  collect(parcels, "parcels", fetched_parcels, download.notes);
  // The download holds a plain list, so a failed fetch and an area without parcels both leave it
  // empty; only the failure adds a note.
  if (fetched_parcels) download.parcels = *std::move(fetched_parcels);
  collect(terrain, "heights", download.terrain, download.notes);
  collect(surface, "surface heights", download.surface, download.notes);
  collect(buildings, "buildings", download.buildings, download.notes);
  return download;
}

}  // namespace qm
