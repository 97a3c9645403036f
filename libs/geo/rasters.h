#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"
#include "geo/client.h"
#include "geo/height_grid.h"
#include "geo/region.h"

// The height grids and the aerial photo of a site box.
namespace qm::geo {

/// A PNG or JPEG file exactly as the photo service sent it, covering the box that was asked for.
struct Orthophoto {
  Bytes bytes;
  bool operator==(const Orthophoto&) const = default;
};

/// Where a region's aerial photo comes from, and whom it credits.
struct PhotoSource {
  std::string_view path;
  std::string_view layer;
  std::string_view crs;
  std::string_view attribution;
};

const PhotoSource& photo_source(Region region);

/// The most pixels along a side of a photo.
inline constexpr std::uint32_t kMaxPhotoSide = 4096;

/// The request for a terrain grid (or, with `surface`, the surface grid) of `box`; `base` replaces the region's
/// service address, path included.
std::string height_url(Region region, bool surface, const std::optional<std::string>& base, const SiteBox& box);

/// Fetches and decodes a height grid. A French terrain grid of which less than half holds heights is asked for once
/// more from the coarser layer, whose answer is then the result.
Result<HeightGrid, GeoError> fetch_height_grid(std::string_view version, Region region, bool surface,
                                               const std::optional<std::string>& base, const SiteBox& box);

std::string photo_url(Region region, const SiteBox& box, std::uint32_t width, std::uint32_t height);

/// Fetches the aerial photo of `box` at `width` by `height` pixels.
Result<Orthophoto, GeoError> fetch_photo(std::string_view version, Region region, const SiteBox& box,
                                         std::uint32_t width, std::uint32_t height);

}  // namespace qm::geo
