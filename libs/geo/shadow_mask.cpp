/*
 * Sorts the pixels of an aerial photo into buildings, shadow and open ground. Buildings are marked
 * first, so that roofs do not affect the brightness of the ground. The remaining pixels fill one
 * brightness histogram per tile, each tile takes a bright reference from its own, and the
 * brightest reference nearby becomes the level against which its pixels are judged. Rows run down
 * from the top while y runs north, so each conversion between them measures from `max.y`.
 */
#include "geo/shadow_mask.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "geo/answer.h"
#include "geom/polygon.h"

namespace qm::geo {
namespace {

constexpr std::uint64_t kMaxPixels = 16'777'216;

/// The pixel's brightness, 0 to 255.
int luma(const std::uint8_t* pixel) { return (299 * pixel[0] + 587 * pixel[1] + 114 * pixel[2]) / 1000; }

std::size_t clamped_index(double value, std::size_t count) {
  // Negative values and NaN must be caught before the cast, which is undefined for them. `count`
  // must be at least 1.
  if (!(value > 0)) return 0;
  return static_cast<std::size_t>(std::min(value, static_cast<double>(count - 1)));
}

void mark_buildings(PhotoShadowMask& mask, const std::vector<BuildingFootprint>& buildings) {
  const double px = mask.pixel_size.x, py = mask.pixel_size.y;
  for (const BuildingFootprint& building : buildings) {
    if (building.outline.empty()) continue;
    Vec2 low{INFINITY, INFINITY}, high{-INFINITY, -INFINITY};
    for (const Vec2 p : building.outline) {
      low = {std::min(low.x, p.x), std::min(low.y, p.y)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    // Clamping would otherwise turn an outline outside the photo into a strip of border pixels to
    // test.
    if (!(high.x > mask.min.x && low.x < mask.max.x && high.y > mask.min.y && low.y < mask.max.y)) continue;
    const std::size_t first_column = clamped_index(std::floor((low.x - px - mask.min.x) / px), mask.width);
    const std::size_t last_column = clamped_index(std::floor((high.x + px - mask.min.x) / px), mask.width);
    const std::size_t first_row = clamped_index(std::floor((mask.max.y - (high.y + py)) / py), mask.height);
    const std::size_t last_row = clamped_index(std::floor((mask.max.y - (low.y - py)) / py), mask.height);
    // A pixel counts as building if its centre, or that centre moved one pixel along either axis,
    // lies in the outline. This grows the building by a pixel.
    const Vec2 offsets[]{{0, 0}, {px, 0}, {-px, 0}, {0, py}, {0, -py}};
    for (std::size_t row = first_row; row <= last_row; ++row) {
      for (std::size_t column = first_column; column <= last_column; ++column) {
        const Vec2 centre{mask.min.x + (static_cast<double>(column) + 0.5) * px,
                          mask.max.y - (static_cast<double>(row) + 0.5) * py};
        if (std::ranges::any_of(offsets, [&](Vec2 d) { return ring_contains(building.outline, centre + d); })) {
          mask.cells[row * mask.width + column] = PhotoCell::Building;
        }
      }
    }
  }
}

}  // namespace

std::optional<PhotoCell> PhotoShadowMask::at(Vec2 point) const {
  const double column = std::floor((point.x - min.x) / pixel_size.x),
               row = std::floor((max.y - point.y) / pixel_size.y);
  // The left and top edges belong to the photo, the right and bottom edges do not. NaN fails the
  // comparisons and gives none.
  if (!(column >= 0 && row >= 0 && column < static_cast<double>(width) && row < static_cast<double>(height))) {
    return std::nullopt;
  }
  return cells[static_cast<std::size_t>(row) * width + static_cast<std::size_t>(column)];
}

std::optional<PhotoShadowMask> shadow_mask(const RgbaImage& photo, const SiteBox& box,
                                           const std::vector<BuildingFootprint>& buildings) {
  const std::uint64_t count = std::uint64_t{photo.width} * photo.height;
  // The box check also ensures positive pixel sizes for the divisions that follow.
  if (count == 0 || count > kMaxPixels || photo.pixels.size() < 4 * count || !site_box_ok(box)) return std::nullopt;
  PhotoShadowMask mask;
  mask.width = photo.width;
  mask.height = photo.height;
  mask.cells.assign(count, PhotoCell::Open);
  mask.min = {box.min_x, box.min_y};
  mask.max = {box.max_x, box.max_y};
  mask.pixel_size = {(box.max_x - box.min_x) / photo.width, (box.max_y - box.min_y) / photo.height};
  mark_buildings(mask, buildings);

  // Tiles are about 2 m wide, measured by the finer pixel side: 0.25 m gives 8 pixels. The limits
  // keep a tile between 1 and 512 pixels.
  const double tile_guess = std::round(2 / std::min(mask.pixel_size.x, mask.pixel_size.y));
  const std::size_t tile = std::max<std::size_t>(1, static_cast<std::size_t>(std::min(tile_guess, 512.0)));
  // Rounded up, so that a partial tile at the edge has a histogram too: 1001 pixels in tiles of 8
  // need 126.
  const std::size_t across = (mask.width + tile - 1) / tile, down = (mask.height + tile - 1) / tile;
  std::vector<std::array<std::uint32_t, 64>> histograms(across * down, std::array<std::uint32_t, 64>{});
  for (std::size_t row = 0; row < mask.height; ++row) {
    for (std::size_t column = 0; column < mask.width; ++column) {
      if (mask.cells[row * mask.width + column] != PhotoCell::Open) continue;
      ++histograms[(row / tile) * across + column / tile][luma(photo.at(column, row)) / 4];
    }
  }
  std::vector<int> reference(histograms.size(), 0);
  for (std::size_t t = 0; t < histograms.size(); ++t) {
    std::uint64_t total = 0;
    for (const std::uint32_t n : histograms[t]) total += n;
    // Too few open pixels say little, so the reference stays 0 and a neighbour's is used.
    if (total < 8) continue;
    std::uint64_t running = 0;
    for (int bin = 0; bin < 64; ++bin) {
      running += histograms[t][bin];
      // The first bin that reaches 80% of the pixels, so lit ground sets the reference even where
      // shadow covers most of the tile. Bin 40 holds 160 to 163 and gives 162.
      if (running * 5 >= 4 * total) {
        reference[t] = 4 * bin + 2;
        break;
      }
    }
  }
  std::vector<int> spread(reference.size(), 0);
  for (std::size_t ty = 0; ty < down; ++ty) {
    for (std::size_t tx = 0; tx < across; ++tx) {
      int best = 0;
      // Taking the maximum over 3 tiles each way lets a tile wholly in shadow borrow the level of
      // lit ground nearby.
      for (std::size_t y = ty >= 3 ? ty - 3 : 0; y <= std::min(down - 1, ty + 3); ++y) {
        for (std::size_t x = tx >= 3 ? tx - 3 : 0; x <= std::min(across - 1, tx + 3); ++x) {
          best = std::max(best, reference[y * across + x]);
        }
      }
      spread[ty * across + tx] = best;
    }
  }
  for (std::size_t row = 0; row < mask.height; ++row) {
    for (std::size_t column = 0; column < mask.width; ++column) {
      PhotoCell& cell = mask.cells[row * mask.width + column];
      if (cell != PhotoCell::Open) continue;
      const std::uint8_t* pixel = photo.at(column, row);
      const int level = spread[(row / tile) * across + column / tile];
      // At level 162 a pixel is dark up to a brightness of 100. The second test leaves out
      // greenery: green 80 needs blue of at least 68. A level of 0 marks nothing.
      if (100 * luma(pixel) < 62 * level && 100 * pixel[2] >= 85 * pixel[1]) cell = PhotoCell::Shadow;
    }
  }
  return mask;
}

}  // namespace qm::geo
