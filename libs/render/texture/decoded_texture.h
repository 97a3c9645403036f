#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/bytes.h"
#include "base/result.h"
#include "color/color.h"
#include "geom/easing.h"
#include "image/image.h"
#include "render/texture/texel_pair.h"
#include "render/texture/texture_error.h"

namespace qm {

/// A larger image file is reduced to this many texels a side.
inline constexpr std::uint32_t kMaxTextureSide = 2048;

/// Where a texture is read. It repeats both ways, and v grows from the image's foot to its top.
struct TextureLookup {
  float u = 0, v = 0;
  float lod = 0;  ///< The mip level; the nearest one is read.
};

/// Where a bilinear lookup falls in a texture: the level, its two columns and two rows, and how far the mix leans to
/// the second of each. It depends on the sizes of the levels alone, so textures of one size share it.
struct TexelPlace {
  std::size_t level = 0;
  std::uint32_t columns[2]{}, rows[2]{};
  float across = 0, down = 0;
};

/// The four texels that a bilinear lookup mixes, found once so that memory can be asked for them before they are
/// mixed: two columns of one row, the same columns of the row after it (which wraps round), and how far the mix leans
/// to the second column and to the second row.
struct TexelQuad {
  const std::uint8_t* texels[4]{};  ///< Null for a texture without an image, which reads as opaque white.
  float across = 0, down = 0;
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
  RgbaF sample(const TextureLookup& at) const { return sample(locate(at)); }
  /// Where `sample(at)` reads.
  TexelQuad locate(const TextureLookup& at) const { return texels_at(place(at)); }
  TexelPlace place(const TextureLookup& at) const;
  /// The texels at `place`, found in this texture or in one of the same size.
  TexelQuad texels_at(const TexelPlace& place) const;
  bool same_size(const DecodedTexture& other) const { return width == other.width && height == other.height; }
  static RgbaF sample(const TexelQuad& quad);
  /// Asks memory for the texels of `quad`, so that the lookups of several textures wait for it together.
  static void prefetch(const TexelQuad& quad);
};

// These are inlined where a renderer's inner loop reads its textures.
inline TexelPlace DecodedTexture::place(const TextureLookup& at) const {
  if (levels.empty()) return {};
  const float level = std::isfinite(at.lod) ? std::clamp(at.lod, 0.0f, static_cast<float>(levels.size() - 1)) : 0;
  const auto index = static_cast<std::size_t>(level + 0.5f);
  const RgbaImage& image = levels[index];
  const auto wrapped = [](float coordinate) { return std::isfinite(coordinate) ? fract(coordinate) : 0; };
  const TexelPair columns = repeating_texels(wrapped(at.u), image.width);
  const TexelPair rows = repeating_texels(1 - wrapped(at.v), image.height);
  return {index, {columns.first, columns.second}, {rows.first, rows.second}, columns.fraction, rows.fraction};
}

inline TexelQuad DecodedTexture::texels_at(const TexelPlace& place) const {
  if (levels.empty()) return {};
  const RgbaImage& image = levels[place.level];
  return {{image.at(place.columns[0], place.rows[0]), image.at(place.columns[1], place.rows[0]),
           image.at(place.columns[0], place.rows[1]), image.at(place.columns[1], place.rows[1])},
          place.across,
          place.down};
}

inline RgbaF DecodedTexture::sample(const TexelQuad& quad) {
  if (!quad.texels[0]) return {1, 1, 1, 1};
  // The four channels side by side, each mixed as a number of its own would be.
  using Float4 = float __attribute__((vector_size(16)));
  const auto channels = [](const std::uint8_t* texel) -> Float4 {
#if defined(__SSE2__)
    // The bytes widened in two unpackings and converted at once, where the compiler converts each byte on its own.
    std::int32_t word;
    __builtin_memcpy(&word, texel, sizeof word);
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero));
#else
    using Bytes4 = std::uint8_t __attribute__((vector_size(4)));
    Bytes4 bytes;
    __builtin_memcpy(&bytes, texel, sizeof bytes);
    return __builtin_convertvector(bytes, Float4);
#endif
  };
  const auto along = [&](const std::uint8_t* first, const std::uint8_t* second) {
    return mix(channels(first), channels(second), quad.across);
  };
  const Float4 mixed = mix(along(quad.texels[0], quad.texels[1]), along(quad.texels[2], quad.texels[3]), quad.down);
  const Float4 colour = mixed / 255;
  return {colour[0], colour[1], colour[2], colour[3]};
}

inline void DecodedTexture::prefetch(const TexelQuad& quad) {
  for (const std::uint8_t* texel : quad.texels) {
    if (texel) __builtin_prefetch(texel);
  }
}

Result<DecodedTexture, TextureError> decoded_texture_new(RgbaImage image);

/// Decodes an image file of any known format.
Result<DecodedTexture, TextureError> decode_texture_image(ByteView file);

}  // namespace qm
