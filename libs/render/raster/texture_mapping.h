#pragma once

#include <optional>

#include "render/raster/look.h"
#include "render/raster/raster_view.h"
#include "render/raster/scan.h"
#include "render/texture/decoded_texture.h"

namespace qm {

/// The texture coordinates of one side of a triangle, over the screen.
class TextureMapping {
 public:
  /// None for a triangle without area.
  static std::optional<TextureMapping> of(const RasterView& view, const SeenTriangle& seen);

  /// The coordinates at a pixel, and how they change to the next pixel right and down.
  struct Footprint {
    Vec2 uv, right, down;

    /// The colour of `texture` here, from the mip level whose texels are about a pixel wide.
    RgbaF sample(const DecodedTexture& texture) const;
  };

  Footprint at(int x, int y) const;

 private:
  // The coordinates are (u / w, v / w).
  ScreenPlane u_, v_, w_;
};

}  // namespace qm
