#include "geo/height_grid.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "base/check.h"

// Whatever decodes is a grid of the size it claims, placed finitely, with heights in range or missing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm;
  const auto grid = geo::decode_height_grid(ByteView(data, size), {0, 0, 100, 100});
  if (!grid) return 0;
  QM_CHECK(grid->heights.size() == grid->width * grid->height);
  QM_CHECK(std::isfinite(grid->left) && std::isfinite(grid->top) && grid->cell_x > 0 && grid->cell_y > 0);
  for (const float h : grid->heights) QM_CHECK(std::isnan(h) || (h >= -500 && h <= 9000));
  return 0;
}
