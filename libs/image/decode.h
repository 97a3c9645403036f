#pragma once

#include <cstdint>
#include <string>

#include "base/bytes.h"
#include "base/result.h"
#include "image/format.h"
#include "image/image.h"

// Reading image files, which are recognised by their content and never trusted. An error is a text fit to show.

namespace qm {

/// Checked against a file's header, before any pixel is allocated.
struct DecodeLimits {
  std::uint32_t max_side = kMaxImageSide;
  /// The most memory that the decoded pixels may take.
  std::uint64_t max_bytes = 1 << 30;
};

struct ImageInfo {
  ImageFormat format = ImageFormat::Png;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool operator==(const ImageInfo&) const = default;
};

/// The format and size, read from the header alone. Neither side is 0.
Result<ImageInfo> probe_image(ByteView file);

/// The pixels as bytes. Floats are held within 0 to 1 and scaled, without a transfer curve.
Result<RgbaImage> decode_image(ByteView file, const DecodeLimits& limits = {});

struct DecodedFloats {
  FloatImage image;
  /// Set when the file held floats, which are light and come as they are. Integers are sRGB, scaled to 0 to 1.
  bool linear = false;
};

/// The pixels as floats, without alpha.
Result<DecodedFloats> decode_float_image(ByteView file, const DecodeLimits& limits = {});

/// The same, brought to this size by `resize_image`. A large photograph is never held as floats at its full size.
Result<DecodedFloats> decode_float_image(ByteView file, std::uint32_t width, std::uint32_t height,
                                         const DecodeLimits& limits = {});

}  // namespace qm
