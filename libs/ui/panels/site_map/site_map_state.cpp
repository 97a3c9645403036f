/*
 * Keeps the state behind the site map: which parcels are selected, the square to capture, and the
 * request made from them. A click either selects a parcel and refits the square around the whole
 * selection, or moves the centre. `site_capture_request` turns the outcome into JSON arguments and
 * reads those back as a typed request.
 */
#include "ui/panels/site_map/site_map_state.h"

#include <algorithm>
#include <cmath>

#include "engine/args.h"

namespace qm::ui {
namespace {

constexpr double kFitMargin = 20;  ///< Metres: 10 on each side.
constexpr double kLargestFit = 400;
constexpr double kFitStep = 5;

}  // namespace

// Follows the order of selection and skips ids the preview does not have. The pointers lead into
// `state.preview`, so they hold only as long as its parcels are left alone.
std::vector<const geo::Parcel*> plot_parcels(const SiteMapState& state) {
  std::vector<const geo::Parcel*> parcels;
  if (!state.preview) return parcels;
  for (const std::string& id : state.selected) {
    const auto found = std::ranges::find(state.preview->parcels, id, &geo::Parcel::id);
    if (found != state.preview->parcels.end()) parcels.push_back(&*found);
  }
  return parcels;
}

// A click on a parcel already selected, or on a new one when the limit is reached, changes
// nothing, not even the centre.
void site_map_click(SiteMapState& state, Vec2 point) {
  if (state.preview) {
    const auto& parcels = state.preview->parcels;
    if (const geo::Parcel* hit = geo::first_parcel_containing(parcels, point)) {
      if (std::ranges::find(state.selected, hit->id) != state.selected.end()) return;
      if (state.selected.size() >= kMaxPlotParcels) return;
      state.selected.push_back(hit->id);
      // Must follow the push, because the fit reads the selection.
      fit_capture_area(state);
      return;
    }
  }
  state.centre = point;
}

void fit_capture_area(SiteMapState& state) {
  std::optional<double> min_x, max_x, min_y, max_y;
  for (const geo::Parcel* parcel : plot_parcels(state)) {
    for (const Vec2& p : parcel->outline) {
      // Each axis is judged by itself, so a point with one non-finite coordinate still counts on
      // the other axis.
      if (std::isfinite(p.x)) {
        min_x = std::min(min_x.value_or(p.x), p.x);
        max_x = std::max(max_x.value_or(p.x), p.x);
      }
      if (std::isfinite(p.y)) {
        min_y = std::min(min_y.value_or(p.y), p.y);
        max_y = std::max(max_y.value_or(p.y), p.y);
      }
    }
  }
  // Minimum and maximum are set together, so testing the minimum covers both.
  if (!min_x || !min_y) return;
  state.centre = Vec2{(*min_x + *max_x) / 2, (*min_y + *max_y) / 2};
  // Parcels spanning 50 by 30 need 50 + 20 = 70; anything above 400 is cut to 400.
  const double extent = std::min(std::max(*max_x - *min_x, *max_y - *min_y) + kFitMargin, kLargestFit);
  // The side only ever grows here, so a larger one is kept, though the centre has moved by now.
  if (state.side >= extent) return;
  const auto listed = std::ranges::find_if(kSiteMapSides, [&](double side) { return side >= extent; });
  // Without a listed side that is large enough, the extent is rounded up to a multiple of 5: 123
  // gives 125.
  state.side = listed != std::end(kSiteMapSides) ? *listed : std::ceil(extent / kFitStep) * kFitStep;
}

Json capture_args(const SiteMapState& state) {
  if (!state.chosen || *state.chosen >= state.hits.size()) return nullptr;
  const geo::AddressHit& hit = state.hits[*state.chosen];
  // A moved centre replaces only x and y; latitude, longitude and label remain those of the chosen
  // hit.
  const Vec2 at = state.centre.value_or(Vec2{hit.x, hit.y});
  return map_capture_args_json({.region = hit.region,
                                .x = at.x,
                                .y = at.y,
                                .latitude = hit.latitude,
                                .longitude = hit.longitude,
                                .label = hit.label,
                                .parcels = state.with_parcel ? state.selected : std::vector<std::string>(),
                                .side = state.side,
                                .resolution = state.resolution,
                                .photo = state.with_photo,
                                .parcel = state.with_parcel,
                                .heights = state.with_heights,
                                .buildings = state.with_buildings,
                                .trees = state.with_trees});
}

std::optional<MapCaptureArgs> site_capture_request(SiteMapState& state) {
  const Json args = capture_args(state);
  return state.request.get(args, [&]() -> std::optional<MapCaptureArgs> {
    // No chosen hit and arguments that cannot be read both end as an empty result.
    if (args.is_null()) return std::nullopt;
    auto request = read_map_capture_args(Args("map_capture", args, LengthUnit::Meter));
    if (!request) return std::nullopt;
    return *std::move(request);
  });
}

}  // namespace qm::ui
