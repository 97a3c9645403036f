#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "image/decode.h"
#include "image/image.h"

// What the formats offer to `image/decode.h` and `image/encode.h`, which are their only callers.

namespace qm {

struct ImageHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  /// Whether the samples are finer than bytes and are decoded to floats.
  bool deep = false;
};

/// A file's pixels in the form that loses least.
using FilePixels = std::variant<RgbaImage, DecodedFloats>;

/// Reads one format. `read_pixels` is given the file's header once that has passed the limits.
struct ImageReader {
  Result<ImageHeader> (*read_header)(ByteView file);
  Result<FilePixels> (*read_pixels)(ByteView file, const ImageHeader& header);
};

extern const ImageReader kPngReader;
extern const ImageReader kJpegReader;
extern const ImageReader kBmpAndTgaReader;
extern const ImageReader kTiffReader;
extern const ImageReader kHdrReader;
extern const ImageReader kExrReader;

Result<Bytes> encode_image_bmp(const RgbaImage& image);
Result<Bytes> encode_image_tga(const RgbaImage& image);
Result<Bytes> encode_image_tiff(const RgbaImage& image);

inline constexpr const char* kImageCutShort = "the file ends before its last pixel";

/// Room for the pixels that `header` announces.
inline RgbaImage bytes_for(const ImageHeader& header) {
  return {header.width, header.height, Bytes(std::size_t{4} * header.width * header.height)};
}

inline FloatImage floats_for(const ImageHeader& header) {
  return {header.width, header.height, std::vector<float>(std::size_t{3} * header.width * header.height)};
}

}  // namespace qm
