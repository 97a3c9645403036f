/*
 * Builds the requests for height grids and aerial photos in each region, sends them and checks
 * what comes back. Heights come from a WCS in Flanders and the Netherlands and from a WMS in
 * France; photos come from a WMS in all three. Heights are decoded into a grid, while a photo is
 * passed on as the bytes received once its first bytes look like an image.
 */
#include "geo/rasters.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/check.h"

namespace qm::geo {
namespace {

struct HeightSource {
  Host host;
  std::string_view path;
  std::string_view terrain;
  std::string_view surface;
};

// The region's value is the index, so the rows must stand in the order of the enumerators. The
// table in photo_source relies on the same order.
const HeightSource& height_source(Region region) {
  static constexpr HeightSource kSources[]{
      {Host::Flanders, "/DHMV/wcs", "DHMVII_DTM_1m", "DHMVII_DSM_1m"},
      {Host::NlServices, "/rws/ahn/wcs/v1_0", "dtm_05m", "dsm_05m"},
      {Host::Fr, "/wms-r/wms", "IGNF_LIDAR-HD_MNT_ELEVATION.ELEVATIONGRIDCOVERAGE.LAMB93",
       "IGNF_LIDAR-HD_MNS_ELEVATION.ELEVATIONGRIDCOVERAGE.LAMB93"},
  };
  return kSources[static_cast<std::size_t>(region)];
}

constexpr std::string_view kFrenchTerrainFallback = "ELEVATION.ELEVATIONGRIDCOVERAGE.HIGHRES";

constexpr Host photo_host(Region region) {
  switch (region) {
    case Region::BeFlanders: return Host::Flanders;
    case Region::Nl: return Host::NlServices;
    case Region::Fr: return Host::Fr;
  }
  QM_UNREACHABLE();
}

/// Two pixels a metre, rounded, and held to 1 to 4000.
std::uint32_t half_metre_pixels(double metres) {
  // A side of 100.3 m gives 200.6, so 201 pixels. The upper limit equals kMaxGridSide, which
  // decoding enforces; a side of 2500 m is held to 4000 pixels, each then 0.625 m wide.
  return static_cast<std::uint32_t>(std::clamp(std::round(2 * metres), 1.0, 4000.0));
}

std::string french_height_url(std::string_view base, std::string_view layer, const SiteBox& box) {
  return fmt::format(
      "{}?SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&LAYERS={}&STYLES=&CRS=EPSG:2154&BBOX={},{},{},{}&WIDTH={}&HEIGHT={}"
      "&FORMAT=image/geotiff",
      base, layer, coordinate_text(box.min_x), coordinate_text(box.min_y), coordinate_text(box.max_x),
      coordinate_text(box.max_y), half_metre_pixels(box.max_x - box.min_x), half_metre_pixels(box.max_y - box.min_y));
}

// A given `base` replaces both host and path, while the layer and the form of the query still
// follow the region.
std::string height_base(Region region, const std::optional<std::string>& base) {
  return base ? *base : host_base(height_source(region).host) + std::string(height_source(region).path);
}

Result<HeightGrid, GeoError> fetch_and_decode(std::string_view version, const std::string& url, const SiteBox& box) {
  const Bytes answer = QM_TRY(http_get(version, url, kRasterAnswerCap));
  // `box` is needed again here, to place a TIFF that carries no placement. A decoding failure
  // becomes an Answer error, while a failed request is passed on as it is.
  auto grid = decode_height_grid(answer, box);
  if (!grid) return fail(GeoError{GeoError::Kind::Answer, grid.error().text()});
  return *std::move(grid);
}

}  // namespace

const PhotoSource& photo_source(Region region) {
  static constexpr PhotoSource kSources[]{
      {"/OMWRGBMRVL/wms", "Ortho", "EPSG:31370",
       "Orthofoto: Bron: Luchtopnamen Digitaal Vlaanderen (Modellicentie Gratis Hergebruik v1.0)"},
      {"/hwh/luchtfotorgb/wms/v1_0", "Actueel_orthoHR", "EPSG:28992",
       "Luchtfoto: Beeldmateriaal Nederland / PDOK (CC BY 4.0)"},
      {"/wms-r/wms", "HR.ORTHOIMAGERY.ORTHOPHOTOS", "EPSG:2154",
       "Photo : Source : IGN, BD ORTHO\u00ae (Licence Ouverte 2.0)"},
  };
  return kSources[static_cast<std::size_t>(region)];
}

std::string height_url(Region region, bool surface, const std::optional<std::string>& base, const SiteBox& box) {
  const HeightSource& source = height_source(region);
  const std::string_view layer = surface ? source.surface : source.terrain;
  if (region == Region::Fr) return french_height_url(height_base(region, base), layer, box);
  // SUBSET takes the lowest and highest value per axis, unlike the corner pairs of a WMS BBOX.
  return fmt::format(
      "{}?SERVICE=WCS&VERSION=2.0.1&REQUEST=GetCoverage&COVERAGEID={}&SUBSET=x({},{})&SUBSET=y({},{})"
      "&FORMAT=image/tiff",
      height_base(region, base), layer, coordinate_text(box.min_x), coordinate_text(box.max_x),
      coordinate_text(box.min_y), coordinate_text(box.max_y));
}

Result<HeightGrid, GeoError> fetch_height_grid(std::string_view version, Region region, bool surface,
                                               const std::optional<std::string>& base, const SiteBox& box) {
  if (!site_box_ok(box)) return fail(GeoError{GeoError::Kind::BadRequest, "area"});
  HeightGrid grid = QM_TRY(fetch_and_decode(version, height_url(region, surface, base, box), box));
  if (region == Region::Fr && !surface) {
    // French terrain that is mostly empty is asked for again from another layer. Of 100 cells, 49
    // heights give 98 < 100 and a second request, while 50 are enough. The second result is
    // returned whatever it is, even an error; surface grids have no such fallback.
    const auto heights = std::ranges::count_if(grid.heights, [](float h) { return !std::isnan(h); });
    if (grid.heights.empty() || 2 * static_cast<std::size_t>(heights) < grid.heights.size()) {
      return fetch_and_decode(version, french_height_url(height_base(region, base), kFrenchTerrainFallback, box), box);
    }
  }
  return grid;
}

std::string photo_url(Region region, const SiteBox& box, std::uint32_t width, std::uint32_t height) {
  const PhotoSource& source = photo_source(region);
  return fmt::format(
      "{}{}?SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&LAYERS={}&STYLES=&CRS={}&BBOX={},{},{},{}&WIDTH={}&HEIGHT={}"
      "&FORMAT=image/png",
      host_base(photo_host(region)), source.path, source.layer, source.crs, coordinate_text(box.min_x),
      coordinate_text(box.min_y), coordinate_text(box.max_x), coordinate_text(box.max_y), width, height);
}

Result<Orthophoto, GeoError> fetch_photo(std::string_view version, Region region, const SiteBox& box,
                                         std::uint32_t width, std::uint32_t height) {
  if (!site_box_ok(box) || width < 1 || width > kMaxPhotoSide || height < 1 || height > kMaxPhotoSide) {
    return fail(GeoError{GeoError::Kind::BadRequest, "photo size"});
  }
  Bytes answer = QM_TRY(http_get(version, photo_url(region, box, width, height), kRasterAnswerCap));
  // A WMS can report an error as an XML document, so the content is judged by its first bytes.
  // JPEG is accepted although PNG was asked for, and an answer shorter than a signature fails the
  // test. `start` looks into `answer`, so it must be used before the move below.
  const std::string_view start = text_of(answer).substr(0, 4);
  if (start != "\x89PNG" && !start.starts_with("\xFF\xD8\xFF")) {
    return fail(GeoError{GeoError::Kind::Answer, "the photo service did not send a PNG or JPEG image"});
  }
  return Orthophoto{std::move(answer)};
}

}  // namespace qm::geo
