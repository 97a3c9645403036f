#pragma once

#include "render/raster/band.h"
#include "render/raster/look.h"
#include "render/raster/raster_view.h"
#include "render/raster/row_index.h"

namespace qm {

/// Draws the background and the faces. The opaque ones first settle which is nearest in each pixel, so that a pixel is
/// shaded once however many faces lie behind it; the translucent ones are then blended from far to near.
class FacePass {
 public:
  FacePass(const RasterView& view, const Look& look);

  /// Paints every pixel of the band and leaves in it which opaque face each pixel shows, with that face's depth.
  void draw(Band& band) const;

 private:
  const RasterView& view_;
  const Look& look_;
  RowIndex triangles_;
};

}  // namespace qm
