#pragma once

#include <cstddef>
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
};

/// A few whole rows of the picture, which one thread draws from background to edges while they stay in its cache.
class Band {
 public:
  /// The depth of a pixel that no opaque face covers.
  static constexpr float kUncovered = std::numeric_limits<float>::infinity();

  /// A band of blank pixels, in `storage` when it has room.
  Band(PixelRange rows, int width, BandStorage storage = {})
      : rows_(rows), width_(width), colours_(std::move(storage.colours)), depths_(std::move(storage.depths)) {
    colours_.assign(index(0, rows.end), Rgba8{});
    depths_.assign(colours_.size(), kUncovered);
  }

  /// Gives the band's memory back for the next band.
  BandStorage release() && { return {std::move(colours_), std::move(depths_)}; }

  PixelRange rows() const { return rows_; }
  PixelRange columns() const { return {0, width_}; }
  std::size_t pixel_count() const { return colours_.size(); }
  std::size_t index(int x, int y) const { return static_cast<std::size_t>((y - rows_.begin) * width_ + x); }

  Rgba8& colour(int x, int y) { return colours_[index(x, y)]; }
  /// The colours of row `y`, from its first column.
  const Rgba8* row(int y) const { return &colours_[index(0, y)]; }
  Rgba8 colour(int x, int y) const { return colours_[index(x, y)]; }
  float& depth(int x, int y) { return depths_[index(x, y)]; }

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
