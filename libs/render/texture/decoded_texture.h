#pragma once

#include <cstdint>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "color/color.h"
#include "image/image.h"
#include "render/texture/texture_error.h"

namespace qm {

/// A larger image file is reduced to this many texels a side.
inline constexpr std::uint32_t kMaxTextureSide = 2048;

/// Where a texture is read. It repeats both ways, and v grows from the image's foot to its top.
struct TextureLookup {
  float u = 0, v = 0;
  float lod = 0;  ///< The mip level; the nearest one is read.
};

/// An image ready to be drawn on faces. It never changes, so any number of threads may read it.
struct DecodedTexture {
  std::vector<RgbaImage> levels{};  ///< The image, then its halves down to one texel.
  std::uint32_t width = 0;          ///< Of level 0.
  std::uint32_t height = 0;
  std::uint32_t file_width = 0;  ///< Before it was reduced.
  std::uint32_t file_height = 0;
  Rgba8 mean_colour{};
  bool has_alpha = false;  ///< Some texel is not opaque.

  /// The bilinear mix of four texels, still sRGB-encoded.
  RgbaF sample(const TextureLookup& at) const;
  /// Asks memory for the texels that `sample(at)` reads, so that the lookups of several textures wait for it together.
  void prefetch(const TextureLookup& at) const;
};

Result<DecodedTexture, TextureError> decoded_texture_new(RgbaImage image);

/// Decodes an image file of any known format.
Result<DecodedTexture, TextureError> decode_texture_image(ByteView file);

}  // namespace qm
