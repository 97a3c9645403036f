#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "color/color.h"
#include "render/raster/scan.h"

namespace qm {

/// Some pixels of one row.
struct PixelRun {
  int y;
  PixelRange columns;
};

/// The pixel memory of a band, handed from one band to the next that a thread draws.
struct BandStorage {
  std::vector<Rgba8> colours;
  std::vector<float> depths;
  std::vector<std::uint32_t> seen;
  std::vector<ScreenPlane> planes;
};

/// A few whole rows of the picture, which one thread draws from background to edges while they stay in its cache.
class Band {
 public:
  /// The depth of a pixel that no opaque face covers.
  static constexpr float kUncovered = std::numeric_limits<float>::infinity();
  /// The number of the face that a pixel shows when it shows none.
  static constexpr std::uint32_t kNoFace = std::numeric_limits<std::uint32_t>::max();

  /// A band of blank pixels, in `storage` when it has room.
  Band(PixelRange rows, int width, BandStorage storage = {})
      : rows_(rows),
        width_(width),
        colours_(std::move(storage.colours)),
        depths_(std::move(storage.depths)),
        seen_(std::move(storage.seen)),
        planes_(std::move(storage.planes)) {
    colours_.assign(index(0, rows.end), Rgba8{});
    depths_.assign(colours_.size(), kUncovered);
    seen_.assign(colours_.size(), kNoFace);
    planes_.clear();
  }

  /// Gives the band's memory back for the next band.
  BandStorage release() && { return {std::move(colours_), std::move(depths_), std::move(seen_), std::move(planes_)}; }

  PixelRange rows() const { return rows_; }
  PixelRange columns() const { return {0, width_}; }
  std::size_t pixel_count() const { return colours_.size(); }
  std::size_t index(int x, int y) const { return static_cast<std::size_t>((y - rows_.begin) * width_ + x); }

  Rgba8& colour(int x, int y) { return colours_[index(x, y)]; }
  /// The colours of row `y`, from its first column.
  const Rgba8* row(int y) const { return &colours_[index(0, y)]; }
  Rgba8 colour(int x, int y) const { return colours_[index(x, y)]; }
  /// The depth that decides which opaque face a pixel shows: that face's own, pushed back by its slope.
  float& depth(int x, int y) { return depths_[index(x, y)]; }

  /// Numbers an opaque face by the plane of its depth, as `RasterView::screen_linear` gives it.
  std::uint32_t add_face(const ScreenPlane& linear_depth) {
    planes_.push_back(linear_depth);
    return static_cast<std::uint32_t>(planes_.size() - 1);
  }
  /// The number of the opaque face that a pixel shows, or `kNoFace`.
  std::uint32_t& seen_face(int x, int y) { return seen_[index(x, y)]; }
  std::uint32_t seen_face(int x, int y) const { return seen_[index(x, y)]; }
  /// The plane of the depth of the opaque face that a pixel shows, or null when it shows none.
  const ScreenPlane* seen_plane(int x, int y) const {
    const std::uint32_t face = seen_face(x, y);
    return face == kNoFace ? nullptr : &planes_[face];
  }

  /// Calls `paint(x, y, colour)` for each pixel of `runs`.
  template <class Paint>
  void for_each_pixel(std::span<const PixelRun> runs, Paint paint) {
    for (const auto& [y, columns] : runs) {
      for (int x = columns.begin; x < columns.end; ++x) paint(x, y, colour(x, y));
    }
  }

 private:
  PixelRange rows_;
  int width_;
  std::vector<Rgba8> colours_;
  std::vector<float> depths_;
  std::vector<std::uint32_t> seen_;
  std::vector<ScreenPlane> planes_;
};

/// Adds to `runs` the pixels among `columns` of row `y` for which `wanted(x)` holds.
template <class Test>
void add_runs(std::vector<PixelRun>& runs, int y, PixelRange columns, Test wanted) {
  for (int x = columns.begin; x < columns.end; ++x) {
    const int begin = x;
    while (x < columns.end && wanted(x)) ++x;
    if (x > begin) runs.push_back({y, {begin, x}});
  }
}

}  // namespace qm
