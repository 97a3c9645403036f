#include "render/texture/decoded_texture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <tuple>
#include <utility>
#include <vector>

#include "geom/easing.h"
#include "image/decode.h"
#include "image/resize.h"
#include "render/texture/texel_pair.h"

namespace qm {
namespace {

RgbaImage halved(const RgbaImage& image) {
  RgbaImage half{std::max(image.width / 2, 1u), std::max(image.height / 2, 1u), {}};
  half.pixels.resize(4 * half.pixel_count());
  for (std::uint32_t y = 0; y < half.height; ++y) {
    const std::uint32_t below = std::min(2 * y + 1, image.height - 1);
    for (std::uint32_t x = 0; x < half.width; ++x) {
      const std::uint32_t right = std::min(2 * x + 1, image.width - 1);
      for (std::size_t c = 0; c < 4; ++c) {
        const int sum = image.at(2 * x, 2 * y)[c] + image.at(right, 2 * y)[c] + image.at(2 * x, below)[c] +
                        image.at(right, below)[c];
        half.at(x, y)[c] = static_cast<std::uint8_t>((sum + 2) / 4);
      }
    }
  }
  return half;
}

Rgba8 mean_colour_of(const RgbaImage& image) {
  std::array<std::uint64_t, 4> sums{};
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    for (std::size_t c = 0; c < 4; ++c) sums[c] += image.pixels[i + c];
  }
  const auto mean = [&](std::size_t c) { return static_cast<std::uint8_t>(sums[c] / image.pixel_count()); };
  return {mean(0), mean(1), mean(2), mean(3)};
}

/// Gives each clear texel the mean colour of the neighbours that had one before it, ring by ring outwards from what
/// shows, as the texture repeats. A lookup that mixes a clear texel into one that shows then fades that colour out,
/// where the clear texel's own colour, often black, would darken the edge of a cut-out or a map.
void spread_colour_into_clear(RgbaImage& image) {
  const std::size_t width = image.width, height = image.height, count = image.pixel_count();
  std::vector<std::uint8_t> coloured(count);
  std::vector<std::size_t> ring;
  for (std::size_t i = 0; i < count; ++i) coloured[i] = image.pixels[4 * i + 3] != 0;
  const auto for_each_neighbour = [&](std::size_t i, auto&& visit) {
    const std::size_t x = i % width, y = i / width;
    for (const std::size_t dy : {height - 1, std::size_t{0}, std::size_t{1}}) {
      for (const std::size_t dx : {width - 1, std::size_t{0}, std::size_t{1}}) {
        const std::size_t n = (y + dy) % height * width + (x + dx) % width;
        if (n != i) visit(n);
      }
    }
  };
  std::vector<std::uint8_t> queued(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (!coloured[i]) continue;
    for_each_neighbour(i, [&](std::size_t n) {
      if (!coloured[n] && !queued[n]) queued[n] = 1, ring.push_back(n);
    });
  }
  std::vector<std::size_t> next;
  while (!ring.empty()) {
    for (const std::size_t i : ring) {
      std::array<unsigned, 3> sums{};
      unsigned found = 0;
      for_each_neighbour(i, [&](std::size_t n) {
        if (!coloured[n]) return;
        for (std::size_t c = 0; c < 3; ++c) sums[c] += image.pixels[4 * n + c];
        ++found;
      });
      for (std::size_t c = 0; c < 3; ++c)
        image.pixels[4 * i + c] = static_cast<std::uint8_t>((sums[c] + found / 2) / found);
    }
    // Marked only now, so that a ring takes its colours from the rings inside it alone.
    for (const std::size_t i : ring) coloured[i] = 1;
    next.clear();
    for (const std::size_t i : ring) {
      for_each_neighbour(i, [&](std::size_t n) {
        if (!coloured[n] && !queued[n]) queued[n] = 1, next.push_back(n);
      });
    }
    std::swap(ring, next);
  }
}

}  // namespace

Result<DecodedTexture, TextureError> decoded_texture_new(RgbaImage image) {
  const auto side_fits = [](std::uint32_t side) { return side >= 1 && side <= kMaxImageSide; };
  if (!side_fits(image.width) || !side_fits(image.height) || image.pixels.size() != 4 * image.pixel_count()) {
    return fail(
        TextureError{.kind = TextureError::Kind::UnsupportedSize, .width = image.width, .height = image.height});
  }
  DecodedTexture texture{.width = image.width,
                         .height = image.height,
                         .file_width = image.width,
                         .file_height = image.height,
                         .mean_colour = mean_colour_of(image)};
  // The mean is rounded down, so one translucent texel shows in it.
  texture.has_alpha = texture.mean_colour.a < 255;
  if (texture.has_alpha) spread_colour_into_clear(image);
  texture.levels.push_back(std::move(image));
  while (texture.levels.back().pixel_count() > 1) texture.levels.push_back(halved(texture.levels.back()));
  return texture;
}

Result<DecodedTexture, TextureError> decode_texture_image(ByteView file) {
  RgbaImage image = QM_TRY(decode_or_unreadable(file, [](ByteView bytes) { return decode_image(bytes); }));
  const std::pair file_size{image.width, image.height};
  DecodedTexture texture = QM_TRY(decoded_texture_new(shrink_to_fit(std::move(image), kMaxTextureSide)));
  std::tie(texture.file_width, texture.file_height) = file_size;
  return texture;
}

}  // namespace qm
