#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/function_ref.h"
#include "render/raster/scan.h"

namespace qm {

/// Finds the triangles or lines that reach into a band of rows. Neighbours in a mesh mostly lie close together, so
/// whole blocks of them are passed over at once.
class RowIndex {
 public:
  /// Asks `rows_of` about each item, on all cores. Rows lie within 0..65535.
  RowIndex(std::size_t count, FunctionRef<PixelRange(std::size_t)> rows_of);

  /// Calls `visit(item)` for the items that reach into `rows`, in their order.
  template <class Visit>
  void for_each_in(PixelRange rows, Visit visit) const {
    for (std::size_t block = 0; block < blocks_.size(); ++block) {
      if (!blocks_[block].reaches(rows)) continue;
      const std::size_t end = std::min(items_.size(), (block + 1) * kBlockSize);
      for (std::size_t item = block * kBlockSize; item < end; ++item) {
        if (items_[item].reaches(rows)) visit(item);
      }
    }
  }

 private:
  static constexpr std::size_t kBlockSize = 64;

  struct Rows {
    std::uint16_t begin = UINT16_MAX, end = 0;

    bool reaches(PixelRange rows) const { return begin < rows.end && rows.begin < end; }
  };

  std::vector<Rows> items_;
  std::vector<Rows> blocks_;
};

}  // namespace qm
