/*
 * Turns a file into bytes or floats along one path: recognise the format, read the header, check
 * its size against the limits, read the pixels, then convert them to what the caller wants. A
 * codec returns either bytes or floats, so each public decoding function passes `decode` a pair of
 * conversions, along with the pixel size to check the limits at. `probe_image` stops after the
 * header.
 */
#include "image/decode.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include <fmt/format.h>

#include "base/check.h"
#include "base/overloaded.h"
#include "image/codecs/codec.h"
#include "image/resize.h"

namespace qm {
namespace {

const ImageReader& reader_of(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png: return kPngReader;
    case ImageFormat::Jpeg: return kJpegReader;
    case ImageFormat::Bmp:
    case ImageFormat::Tga: return kBmpAndTgaReader;
    case ImageFormat::Tiff: return kTiffReader;
    case ImageFormat::Hdr: return kHdrReader;
    case ImageFormat::Exr: return kExrReader;
  }
  QM_UNREACHABLE();
}

struct RecognisedFile {
  ImageFormat format;
  ImageHeader header;
};

// Probing and decoding both come through here, so both refuse an empty file and a side of 0.
Result<RecognisedFile> recognise(ByteView file) {
  if (file.empty()) return fail("empty");
  const ImageFormat format = QM_TRY(ok_or(detect_image_format(file), "the image format could not be determined"));
  const ImageHeader header = QM_TRY(reader_of(format).read_header(file));
  if (header.width == 0 || header.height == 0) return fail("the image has no pixels");
  return RecognisedFile{format, header};
}

constexpr std::uint64_t kBytePixelSize = 4;
constexpr std::uint64_t kFloatPixelSize = 3 * sizeof(float);

Result<void> check_limits(const ImageHeader& header, std::uint64_t pixel_size, const DecodeLimits& limits) {
  if (std::max(header.width, header.height) > limits.max_side) {
    return fail(fmt::format("the image is {}x{}, above the limit of {} pixels a side", header.width, header.height,
                            limits.max_side));
  }
  // Dividing the limit, rather than multiplying the pixels, avoids overflow. A limit of 1 << 30
  // bytes allows 268435456 pixels of 4 bytes, which is 16384x16384, or 89478485 pixels of 12
  // bytes.
  if (std::uint64_t{header.width} * header.height > limits.max_bytes / pixel_size) {
    return fail(fmt::format("the image is {}x{} and needs more than {} bytes of memory", header.width, header.height,
                            limits.max_bytes));
  }
  return {};
}

/// Reads the pixels, if they keep the limits at `pixel_size` bytes each or more, and passes them through `convert`.
template <class Image, class Convert>
Result<Image> decode(ByteView file, std::uint64_t pixel_size, const DecodeLimits& limits, Convert convert) try {
  const auto [format, header] = QM_TRY(recognise(file));
  // A deep file is read as floats whatever the caller wants, so it counts 12 bytes a pixel.
  QM_TRY(check_limits(header, header.deep ? kFloatPixelSize : pixel_size, limits));
  // The handler below also covers memory that runs out inside `convert`.
  return std::visit(convert, QM_TRY(reader_of(format).read_pixels(file, header)));
} catch (const std::bad_alloc&) {
  return fail(PixelsError{PixelsError::Kind::OutOfMemory}.message());
}

RgbaImage to_byte_image(const FloatImage& image) {
  // Alpha starts as 255, and the loop steps over it: i + i / 3 sends floats 0, 1, 2 to bytes 0, 1,
  // 2 and floats 3, 4, 5 to bytes 4, 5, 6.
  RgbaImage bytes{image.width, image.height, Bytes(4 * image.pixel_count(), 255)};
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const float value = image.pixels[i];
    // NaN and negative values become 0, and 0.5 gives 127.5, which is rounded to 128.
    bytes.pixels[i + i / 3] = static_cast<std::uint8_t>(std::lround(255 * (value > 0 ? std::min(value, 1.0F) : 0)));
  }
  return bytes;
}

}  // namespace

Result<ImageInfo> probe_image(ByteView file) {
  const auto [format, header] = QM_TRY(recognise(file));
  return ImageInfo{format, header.width, header.height};
}

Result<RgbaImage> decode_image(ByteView file, const DecodeLimits& limits) {
  return decode<RgbaImage>(file, kBytePixelSize, limits,
                           Overloaded{[](RgbaImage&& bytes) { return std::move(bytes); },
                                      [](DecodedFloats&& floats) { return to_byte_image(floats.image); }});
}

// For a file of bytes, resizing to the same size serves as the conversion to floats, and `linear`
// keeps its default of false.
Result<DecodedFloats> decode_float_image(ByteView file, const DecodeLimits& limits) {
  return decode<DecodedFloats>(
      file, kFloatPixelSize, limits,
      Overloaded{[](RgbaImage&& bytes) { return DecodedFloats{resize_image(bytes, bytes.width, bytes.height)}; },
                 [](DecodedFloats&& floats) { return std::move(floats); }});
}

// Bytes go straight to the target size, hence the 4 bytes a pixel. The limits apply to the size in
// the file, not to `width` and `height`.
Result<DecodedFloats> decode_float_image(ByteView file, std::uint32_t width, std::uint32_t height,
                                         const DecodeLimits& limits) {
  return decode<DecodedFloats>(
      file, kBytePixelSize, limits,
      Overloaded{[=](RgbaImage&& bytes) { return DecodedFloats{resize_image(bytes, width, height)}; },
                 [=](DecodedFloats&& floats) {
                   return DecodedFloats{resize_image(floats.image, width, height), floats.linear};
                 }});
}

}  // namespace qm
