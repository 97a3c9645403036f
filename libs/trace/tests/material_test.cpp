#include "trace/material.h"

#include <gmock/gmock.h>

#include "color/color.h"

namespace qm {
namespace {

/// A texture of `width` × `height` texels whose texel in column x and row y (from the top) is `colour(x, y)`.
template <class Colour>
SharedTexture texture(std::uint32_t width, std::uint32_t height, Colour colour) {
  RgbaImage image{width, height, Bytes(std::size_t{4} * width * height)};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const Rgba8 c = colour(x, y);
      std::uint8_t* texel = image.at(x, y);
      texel[0] = c.r, texel[1] = c.g, texel[2] = c.b, texel[3] = c.a;
    }
  }
  return std::make_shared<const DecodedTexture>(decoded_texture_new(std::move(image)).value());
}

float byte(std::uint32_t value) { return static_cast<float>(value) / 255; }

// Images of one size share where a coordinate falls in them; one of another size is read at its own place.
TEST(TraceMaterial, ShadesEachImageAtItsOwnTexels) {
  TraceMaterial m;
  m.roughness = 0.8f;
  m.metallic = 1;
  m.base_texture = texture(4, 4, [](std::uint32_t x, std::uint32_t y) {
    return Rgba8{static_cast<std::uint8_t>(40 * x + 10 * y), 100, 200};
  });
  m.metallic_roughness_texture = texture(4, 4, [](std::uint32_t x, std::uint32_t y) {
    return Rgba8{0, static_cast<std::uint8_t>(60 * x + 5 * y), static_cast<std::uint8_t>(250 - 50 * y)};
  });
  // Its columns differ and its rows do not, so only the place across matters.
  m.normal_texture = texture(2, 2, [](std::uint32_t x, std::uint32_t) {
    return Rgba8{static_cast<std::uint8_t>(x == 0 ? 64 : 192), 128, 255};
  });
  // The centre of column 1, row 2 of the 4 × 4 images (v counts up from the foot): a quarter of the way from column 0
  // to column 1 of the 2 × 2 one.
  const Shade s = mat_shade(m, Vec2f{0.375f, 0.375f});
  EXPECT_FLOAT_EQ(s.base.r, srgb_to_linear(byte(60)));
  EXPECT_FLOAT_EQ(s.base.g, srgb_to_linear(byte(100)));
  EXPECT_FLOAT_EQ(s.base.b, srgb_to_linear(byte(200)));
  EXPECT_FLOAT_EQ(s.roughness, 0.8f * byte(70));
  EXPECT_FLOAT_EQ(s.metallic, byte(150));
  ASSERT_TRUE(s.has_nt);
  const Vec3f n{2 * byte(96) - 1, 2 * byte(128) - 1, 1};
  const Vec3f unit = n * (1 / length(n));
  EXPECT_NEAR(s.nt.x, unit.x, 1e-6);
  EXPECT_NEAR(s.nt.y, unit.y, 1e-6);
  EXPECT_NEAR(s.nt.z, unit.z, 1e-6);
}

}  // namespace
}  // namespace qm
