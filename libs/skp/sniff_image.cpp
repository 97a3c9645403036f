/*
 * Recognizes an image by its signature and reads its size from fixed offsets, or for JPEG by
 * walking the segments. The stored type code is consulted only after the signatures have failed. A
 * known kind whose header is cut short is still returned, without a size.
 */
#include "skp/sniff_image.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace qm {
namespace {

std::uint32_t big_u32(ByteView b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}
std::uint32_t big_u16(ByteView b, std::size_t at) { return std::uint32_t{b[at]} << 8 | b[at + 1]; }
std::uint32_t little_u16(ByteView b, std::size_t at) { return std::uint32_t{b[at + 1]} << 8 | b[at]; }
// Some BMP files store a negative height for rows from top to bottom, so the sign is dropped: -2
// gives 2. Subtracting as unsigned also works for the lowest value, whose negation would overflow
// a signed integer.
std::uint32_t little_abs_i32(ByteView b, std::size_t at) {
  const std::uint32_t raw =
      std::uint32_t{b[at + 3]} << 24 | std::uint32_t{b[at + 2]} << 16 | std::uint32_t{b[at + 1]} << 8 | b[at];
  const auto value = static_cast<std::int32_t>(raw);
  return value < 0 ? 0u - raw : raw;
}

// C4, C8 and CC lie within the range but are not frame headers, so they hold no size.
bool is_start_of_frame(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

SniffedImage sniff_jpeg(ByteView b) {
  SniffedImage image{ImageKind::Jpeg};
  std::size_t q = 2;
  // The bound covers the farthest byte read below, `q + 8`.
  while (q + 9 < b.size() && b[q] == 0xFF) {
    const std::uint8_t marker = b[q + 1];
    if (marker == 0xFF) {
      // Extra FF bytes may pad a marker, so only one byte is passed.
      ++q;
    } else if (is_start_of_frame(marker)) {
      image.height = big_u16(b, q + 5);
      image.width = big_u16(b, q + 7);
      image.has_size = true;
      break;
    } else if (marker == 0xD9 || marker == 0xDA) {
      break;
    } else {
      const std::uint32_t length = big_u16(b, q + 2);
      if (length < 2) break;
      // The length counts its own two bytes but not the marker's: a length of 16 moves on by 18.
      q += length + 2;
    }
  }
  return image;
}

}  // namespace

std::optional<SniffedImage> sniff_image(ByteView b, std::uint32_t type_hint) {
  static constexpr std::array<std::uint8_t, 8> kPng{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  if (b.size() >= 8 && std::memcmp(b.data(), kPng.data(), kPng.size()) == 0) {
    if (b.size() < 24) return SniffedImage{ImageKind::Png};
    // The width follows the 8 signature bytes and the first chunk's 4-byte length and 4-byte type.
    return SniffedImage{ImageKind::Png, true, big_u32(b, 16), big_u32(b, 20)};
  }
  if (b.size() < 2) return std::nullopt;
  if (b[0] == 0xFF && b[1] == 0xD8) return sniff_jpeg(b);
  if (b[0] == 'B' && b[1] == 'M') {
    if (b.size() < 26) return SniffedImage{ImageKind::Bmp};
    return SniffedImage{ImageKind::Bmp, true, little_abs_i32(b, 18), little_abs_i32(b, 22)};
  }
  if (type_hint == kTgaTypeCode && b.size() >= 18) {
    return SniffedImage{ImageKind::Tga, true, little_u16(b, 12), little_u16(b, 14)};
  }
  return std::nullopt;
}

}  // namespace qm
