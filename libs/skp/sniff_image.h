#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"

// What kind of image the bytes embedded in a .skp file are, and its size, from their first bytes alone.
namespace qm {

enum class ImageKind : std::uint8_t { Jpeg = 0, Bmp = 1, Png = 2, Tga = 3, Unknown = 4 };

struct SniffedImage {
  ImageKind kind = ImageKind::Unknown;
  bool has_size = false;
  /// In pixels; meaningful only with `has_size`.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const SniffedImage&) const = default;
};

/// The image type code that files give TGA images, which have no signature.
inline constexpr std::uint32_t kTgaTypeCode = 7;

/// None when the bytes are of no kind it knows; `type_hint` is the type code that the file stores beside them.
std::optional<SniffedImage> sniff_image(ByteView bytes, std::uint32_t type_hint);

}  // namespace qm
