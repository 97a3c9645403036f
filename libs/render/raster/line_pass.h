#pragma once

#include "render/raster/band.h"
#include "render/raster/raster_view.h"
#include "render/raster/row_index.h"

namespace qm {

/// Draws the axes, edges and section cuts over the faces, testing them against the faces that the pixels show but
/// never changing those.
class LinePass {
 public:
  explicit LinePass(const RasterView& view);

  void draw(Band& band) const;

 private:
  const RasterView& view_;
  RowIndex strokes_;
};

}  // namespace qm
