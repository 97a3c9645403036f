#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "desktop/frame.h"

namespace qm::ui::kit {

/// The triangles of a cached block as it was painted, to be shown again as they are. Their vertices are in pixels, laid
/// out as the toolkit's own, and the frame's picture shares them.
struct CachedTriangles : desktop::TriangleBlock {
  /// Triangles painted within one clip rectangle from one texture, their indices counted from the first corner.
  struct Segment {
    std::array<float, 4> clip{};  ///< In pixels: left, top, right, bottom.
    void* texture = nullptr;
    std::uint32_t first_index = 0;
    std::uint32_t index_count = 0;
  };

  std::vector<Segment> segments;
};

}  // namespace qm::ui::kit
