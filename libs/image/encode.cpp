/*
 * Sends an 8-bit image to the encoder of the chosen format, once its buffer and size have been
 * checked, and turns typed errors into text.
 */
#include "image/encode.h"

#include "base/check.h"
#include "image/codecs/codec.h"

namespace qm {
namespace {

constexpr int kDefaultJpegQuality = 90;

}  // namespace

Result<Bytes> encode_image(const RgbaImage& image, ImageFormat format) {
  QM_CHECK(image.pixels.size() == 4 * image.pixel_count());
  const auto text = [](const PixelsError& error) { return error.message(); };
  // Comes before the switch because an encoder may not check the size itself, as
  // `encode_image_tiff` does not.
  QM_TRY(map_error(check_image_size(image.width, image.height), text));
  switch (format) {
    case ImageFormat::Png: return map_error(encode_image_png(image), text);
    case ImageFormat::Jpeg: return map_error(encode_image_jpeg(image, kDefaultJpegQuality), text);
    case ImageFormat::Bmp: return encode_image_bmp(image);
    case ImageFormat::Tga: return encode_image_tga(image);
    case ImageFormat::Tiff: return encode_image_tiff(image);
    // These take floats, through functions of their own.
    case ImageFormat::Hdr:
    case ImageFormat::Exr: return fail("this image format does not hold 8-bit pixels");
  }
  QM_UNREACHABLE();
}

}  // namespace qm
