#pragma once

#include <cstdint>
#include <memory>

#include "base/bytes.h"
#include "base/result.h"
#include "image/format.h"
#include "image/image.h"

// Writing image files. The same pixels always give the same bytes.

namespace qm {

/// An 8-bit RGBA PNG without metadata, compressed for speed.
Result<Bytes, PixelsError> encode_image_png(const RgbaImage& image);

/// A JPEG of the image laid on white. `quality` is held within 1 to 100.
Result<Bytes, PixelsError> encode_image_jpeg(const RgbaImage& image, int quality);

/// Writes the same JPEG a few rows at a time, from the top, so that the whole picture need never be in memory.
class JpegRowEncoder {
 public:
  static Result<JpegRowEncoder, PixelsError> start(std::uint32_t width, std::uint32_t height, int quality);
  JpegRowEncoder(JpegRowEncoder&&) noexcept;
  JpegRowEncoder& operator=(JpegRowEncoder&&) noexcept;
  ~JpegRowEncoder();

  /// The next rows of the picture, as wide as it is.
  Result<void, PixelsError> add_rows(const RgbaImage& rows);
  /// The file, once every row has been added.
  Result<Bytes, PixelsError> finish() &&;

 private:
  JpegRowEncoder();
  struct State;
  std::unique_ptr<State> state_;
};

/// A run-length encoded Radiance file of linear light.
Result<Bytes> encode_image_hdr(const FloatImage& image);

/// An OpenEXR file with the 32-bit float channels R, G and B.
Result<Bytes> encode_image_exr(const FloatImage& image);

/// The image in any format that is not linear.
Result<Bytes> encode_image(const RgbaImage& image, ImageFormat format);

}  // namespace qm
