/*
 * Words the errors of image work and checks a size before memory is taken for it. `blank_image`
 * relies on `check_image_size` to bound its allocation, and reports memory running out as an
 * error.
 */
#include "image/image.h"

#include <new>

#include <fmt/format.h>

#include "base/check.h"

namespace qm {

std::string PixelsError::message() const {
  // Two kinds use the size and two others use `detail`, so whoever makes such an error must fill
  // those in.
  switch (kind) {
    case Kind::InvalidSize: return fmt::format("invalid image size {}x{}", width, height);
    case Kind::TooLarge: return fmt::format("image too large: {}x{}", width, height);
    case Kind::OutOfMemory: return "out of memory allocating the image";
    case Kind::TooMuchGeometry: return "limit exceeded: the model has too much geometry to draw at once";
    case Kind::Png: return "PNG encoding failed: " + detail;
    case Kind::Jpeg: return "JPEG encoding failed: " + detail;
  }
  QM_UNREACHABLE();
}

Result<void, PixelsError> check_image_size(std::uint32_t width, std::uint32_t height) {
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) {
    return fail(PixelsError{PixelsError::Kind::InvalidSize, width, height});
  }
  // Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32.
  if (std::uint64_t{width} * height > kMaxImagePixels) {
    return fail(PixelsError{PixelsError::Kind::TooLarge, width, height});
  }
  return {};
}

Result<RgbaImage, PixelsError> blank_image(std::uint32_t width, std::uint32_t height) {
  QM_TRY(check_image_size(width, height));
  try {
    // Starting with a `std::size_t` keeps the whole product out of 32-bit arithmetic.
    return RgbaImage{width, height, Bytes(std::size_t{4} * width * height)};
  } catch (const std::bad_alloc&) {
    return fail(PixelsError{PixelsError::Kind::OutOfMemory});
  }
}

}  // namespace qm
