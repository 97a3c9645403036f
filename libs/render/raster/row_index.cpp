/*
 * Builds a two-level table of row ranges, one per item and one per block of 64. An item without
 * rows keeps the default 65535..0, which no band from row 0 down can reach.
 */
#include "render/raster/row_index.h"

#include "base/parallel.h"

namespace qm {

RowIndex::RowIndex(std::size_t count, FunctionRef<PixelRange(std::size_t)> rows_of)
    : items_(count), blocks_((count + kBlockSize - 1) / kBlockSize) {
  parallel_runs(count, kBlockSize, [&](std::size_t first, std::size_t end) {
    Rows block;
    for (std::size_t item = first; item < end; ++item) {
      const PixelRange rows = rows_of(item);
      if (rows.empty()) continue;
      items_[item] = {static_cast<std::uint16_t>(rows.begin), static_cast<std::uint16_t>(rows.end)};
      block = {std::min(block.begin, items_[item].begin), std::max(block.end, items_[item].end)};
    }
    // Each run writes only its own slot, so runs must start on multiples of kBlockSize.
    blocks_[first / kBlockSize] = block;
  });
}

}  // namespace qm
