#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.h"
#include "geo/buildings.h"
#include "geo/region.h"
#include "geom/vec.h"
#include "image/image.h"

// The aerial photo classified into open ground, shadow and buildings, for reading the shadows that it shows.
namespace qm::geo {

enum class PhotoCell : std::uint8_t { Open = 0, Shadow = 1, Building = 2 };

struct PhotoShadowMask {
  std::vector<PhotoCell> cells;  ///< Rows from the top, each from the left.
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  Vec2 pixel_size;  ///< Metres of one pixel in x and in y.
  Vec2 min;         ///< The box that the photo covers.
  Vec2 max;

  /// The cell of the pixel that holds a plan point, or none outside the photo.
  std::optional<PhotoCell> at(Vec2 point) const;

  bool operator==(const PhotoShadowMask&) const = default;
};

/// Classifies `photo`, which covers `box`: the buildings grown by a pixel, then shadow where a pixel is clearly darker
/// than the open ground around it and not green; none when the photo or the box cannot be used.
std::optional<PhotoShadowMask> shadow_mask(const RgbaImage& photo, const SiteBox& box,
                                           const std::vector<BuildingFootprint>& buildings);

}  // namespace qm::geo
