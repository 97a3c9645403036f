#pragma once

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

/// A run-length encoded Radiance file of linear light.
Result<Bytes> encode_image_hdr(const FloatImage& image);

/// An OpenEXR file with the 32-bit float channels R, G and B.
Result<Bytes> encode_image_exr(const FloatImage& image);

/// The image in any format that is not linear.
Result<Bytes> encode_image(const RgbaImage& image, ImageFormat format);

}  // namespace qm
