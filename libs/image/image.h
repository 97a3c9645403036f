#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"

namespace qm {

inline constexpr std::uint32_t kMaxImageSide = 16'384;
/// The most pixels in an image that the program makes itself.
inline constexpr std::uint64_t kMaxImagePixels = 8192 * 8192;

/// Rows from the top, four bytes a pixel: sRGB red, green and blue, and straight alpha.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes pixels;

  std::size_t pixel_count() const { return std::size_t{width} * height; }
  /// The four bytes of the pixel in column `x` and row `y`.
  const std::uint8_t* at(std::size_t x, std::size_t y) const { return &pixels[4 * (y * width + x)]; }
  std::uint8_t* at(std::size_t x, std::size_t y) { return &pixels[4 * (y * width + x)]; }

  bool operator==(const RgbaImage&) const = default;
};

/// Rows from the top, three floats a pixel: red, green and blue.
struct FloatImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<float> pixels;

  std::size_t pixel_count() const { return std::size_t{width} * height; }

  bool operator==(const FloatImage&) const = default;
};

/// Why an image could not be made or encoded.
struct PixelsError {
  enum class Kind { InvalidSize, TooLarge, OutOfMemory, TooMuchGeometry, Png, Jpeg };

  Kind kind = Kind::InvalidSize;
  /// The size that was refused.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  /// The encoder's own words.
  std::string detail;

  /// The text shown to users and callers.
  std::string message() const;

  bool operator==(const PixelsError&) const = default;
};

/// Refuses a side outside 1 to `kMaxImageSide`, then more than `kMaxImagePixels` in all.
Result<void, PixelsError> check_image_size(std::uint32_t width, std::uint32_t height);

/// A transparent black image, if `check_image_size` and the memory allow it.
Result<RgbaImage, PixelsError> blank_image(std::uint32_t width, std::uint32_t height);

}  // namespace qm
