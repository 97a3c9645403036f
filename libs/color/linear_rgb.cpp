#include "color/linear_rgb.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace qm {
namespace {

/// Both directions of the sRGB curve for bytes, without a power function per pixel.
class SrgbTables {
 public:
  SrgbTables() {
    for (std::size_t byte = 0; byte < 256; ++byte) {
      light_[byte] = srgb_to_linear(static_cast<float>(byte) / 255);
      next_byte_from_[byte] = srgb_to_linear((static_cast<float>(byte) + 0.5f) / 255);
    }
    next_byte_from_.back() = std::numeric_limits<float>::infinity();
    std::uint8_t byte = 0;
    for (std::size_t cell = 0; cell <= kCells; ++cell) {
      if (static_cast<float>(cell) / kCells >= next_byte_from_[byte]) ++byte;
      first_byte_[cell] = byte;
    }
  }

  float decode(std::uint8_t byte) const { return light_[byte]; }

  std::uint8_t encode(float unit_light) const {
    const std::uint8_t byte = first_byte_[static_cast<std::size_t>(unit_light * kCells)];
    return static_cast<std::uint8_t>(byte + (unit_light >= next_byte_from_[byte]));
  }

 private:
  /// Narrower than the closest two bytes lie together, so that a cell spans two bytes at most.
  static constexpr std::size_t kCells = 4096;

  std::array<float, 256> light_;
  std::array<float, 256> next_byte_from_;
  std::array<std::uint8_t, kCells + 1> first_byte_;
};

const SrgbTables& srgb_tables() {
  static const SrgbTables tables;
  return tables;
}

}  // namespace

LinearRgb decode_srgb_pixel(Rgba8 color) {
  const SrgbTables& tables = srgb_tables();
  return {tables.decode(color.r), tables.decode(color.g), tables.decode(color.b)};
}

Rgba8 encode_srgb_pixel(LinearRgb light) {
  const SrgbTables& tables = srgb_tables();
  const LinearRgb unit = light.clamped(0, 1);
  return {tables.encode(unit.r), tables.encode(unit.g), tables.encode(unit.b), 255};
}

}  // namespace qm
