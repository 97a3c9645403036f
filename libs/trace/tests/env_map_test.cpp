#include "trace/env_map.h"

#include <cmath>

#include <gmock/gmock.h>

#include "image/encode.h"
#include "render/light/environment_image.h"
#include "trace/shade.h"

namespace qm {
namespace {

// The tracer must see a panorama the way the viewport and exported pictures do.
TEST(EnvMap, PlacesDirectionsAsTheRendererDoes) {
  for (const Vec3f d : {Vec3f{1, 0.2f, 0.3f}, Vec3f{-0.3f, 1, -0.5f}, Vec3f{0.1f, -1, 0.9f}, Vec3f{-1, -0.4f, 0}}) {
    const Vec3f unit = unit_or(d, {0, 0, 1});
    const Vec2f ours = dir_to_uv(unit), theirs = panorama_place(unit);
    EXPECT_NEAR(ours.x, theirs.x - std::floor(theirs.x), 1e-6);
    EXPECT_NEAR(ours.y, theirs.y, 1e-6);
    const Vec3f back = uv_to_dir(ours.x, ours.y);
    EXPECT_NEAR(dot(back, unit), 1, 1e-5);
  }
}

TEST(EnvMap, UniformMapSamplesAndDensityAgree) {
  const EnvMap map = build_env_map(1, 1, {{0.2f, 0.4f, 0.6f}}).value();
  for (const auto& [u1, u2] : {std::pair{0.3f, 0.7f}, {0.81f, 0.05f}, {0.5f, 0.5f}}) {
    const EnvSample s = env_sample(map, u1, u2).value();
    EXPECT_EQ(s.radiance, (LinearRgb{0.2f, 0.4f, 0.6f}));
    const float sin_theta = std::sqrt(1 - s.direction.z * s.direction.z);
    EXPECT_NEAR(s.pdf, 1 / (19.73921f * sin_theta), 1e-3 * s.pdf);
    EXPECT_NEAR(env_pdf(map, s.direction), s.pdf, 1e-3 * s.pdf);
  }
  EXPECT_EQ(env_pdf(map, {0, 0, 1}), 0);
  EXPECT_FALSE(env_sample(EnvMap{}, 0.5f, 0.5f));
}

// A map of one row or one column draws one of its two coordinates from a single cell, which it takes whole.
TEST(EnvMap, MapsOfOneRowOrColumnSampleWhereTheirDensitySays) {
  const std::vector<LinearRgb> texels{{0.1f, 0.1f, 0.1f}, {0.8f, 0.8f, 0.8f}, {0.3f, 0.3f, 0.3f}};
  for (const auto& [width, height] : {std::pair{1u, 3u}, {3u, 1u}}) {
    const EnvMap map = build_env_map(width, height, texels).value();
    for (const auto& [u1, u2] : {std::pair{0.3f, 0.7f}, {0.81f, 0.05f}, {0.5f, 0.5f}, {0.02f, 0.99f}}) {
      const EnvSample s = env_sample(map, u1, u2).value();
      EXPECT_EQ(s.radiance, env_radiance(map, s.direction));
      EXPECT_NEAR(env_pdf(map, s.direction), s.pdf, 1e-3 * s.pdf);
    }
  }
}

// The cell that a number falls in, found by walking the table from its start.
std::size_t cell_of(const Distribution1D& d, float u) {
  std::size_t above = 0;
  while (above < d.cdf.size() && !(d.cdf[above] > u)) ++above;
  return std::min(above == 0 ? 0 : above - 1, d.func.size() - 1);
}

// Every texel differs, so the radiance of a sample tells which cell it was drawn from; one is far brighter, so that
// the tables' steps are uneven, and a row is black.
TEST(EnvMap, SamplesComeFromTheCellsThatTheirNumbersFallIn) {
  constexpr std::uint32_t width = 9, height = 5;
  std::vector<LinearRgb> texels;
  for (std::uint32_t i = 0; i < width * height; ++i)
    texels.push_back(LinearRgb::grey(0.01f * static_cast<float>(i + 1)));
  texels[2 * width + 6] = LinearRgb::grey(40);
  for (std::uint32_t x = 0; x < width; ++x) texels[4 * width + x] = LinearRgb{0, 0, 0.001f * static_cast<float>(x)};
  const EnvMap map = build_env_map(width, height, texels).value();
  for (int a = 0; a < 200; ++a) {
    for (int b = 0; b < 50; ++b) {
      const float u1 = static_cast<float>(a) / 200 + 0.0013f, u2 = static_cast<float>(b) / 50 + 0.0007f;
      const std::optional<EnvSample> s = env_sample(map, u1, u2);
      if (!s) continue;
      const std::size_t y = cell_of(map.marginal, u1), x = cell_of(map.rows[y], u2);
      ASSERT_EQ(s->radiance, map.texels[y * width + x]) << u1 << " " << u2;
    }
  }
}

// A draw for a surface that takes no light from beneath is the same draw, left out only where it lies under the
// surface; the normals lean every way, and the first lies in the plane of the drawn directions' rounding.
TEST(EnvMap, DrawsAboveASurfaceAreTheDrawsThatAreNotUnderIt) {
  std::vector<LinearRgb> texels;
  for (std::uint32_t i = 0; i < 6 * 4; ++i) texels.push_back(LinearRgb::grey(0.05f * static_cast<float>(i % 7 + 1)));
  const EnvMap maps[] = {build_env_map(1, 1, {{0.2f, 0.4f, 0.6f}}).value(), build_env_map(6, 4, texels).value()};
  const Vec3f normals[] = {{1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0.48f, -0.6f, 0.64f}, {-0.36f, 0.8f, -0.48f}};
  for (const EnvMap& map : maps) {
    int left_out = 0;
    for (const Vec3f n : normals) {
      for (int a = 0; a < 64; ++a) {
        for (int b = 0; b < 16; ++b) {
          const float u1 = (static_cast<float>(a) + 0.5f) / 64, u2 = (static_cast<float>(b) + 0.3f) / 16;
          const std::optional<EnvSample> all = env_sample(map, u1, u2), above = env_sample_above(map, u1, u2, n);
          if (above) {
            ASSERT_TRUE(all);
            EXPECT_EQ(above->direction, all->direction);
            EXPECT_EQ(above->radiance, all->radiance);
            EXPECT_EQ(above->pdf, all->pdf);
          } else if (all) {
            EXPECT_LT(dot(all->direction, n), 0) << u1 << " " << u2;
            ++left_out;
          }
        }
      }
    }
    // Straight up, half the directions lie wholly under; along x, none do by their height alone.
    EXPECT_GT(left_out, 64 * 16);
  }
}

TEST(EnvMap, BlackMapStillSamplesDirections) {
  const EnvMap map = build_env_map(4, 2, std::vector<LinearRgb>(8)).value();
  const EnvSample s = env_sample(map, 0.4f, 0.6f).value();
  EXPECT_EQ(s.radiance, LinearRgb{});
  EXPECT_GT(s.pdf, 0);
}

TEST(EnvMap, ImagesAreLinearisedAndReducedByWholeFactors) {
  const EnvImage png = load_env_image(encode_image_png({2, 1, Bytes(8, 128)}).value()).value();
  EXPECT_NEAR(png.texels[0].g, 0.2158f, 1e-3);
  FloatImage wide{4098, 2, std::vector<float>(3 * 4098 * 2, 0.5f)};
  wide.pixels[0] = 4;
  const EnvImage reduced = load_env_image(encode_image_exr(wide).value()).value();
  EXPECT_EQ(reduced.width, 2049u);
  EXPECT_EQ(reduced.height, 1u);
  EXPECT_FLOAT_EQ(reduced.texels[0].r, (4 + 0.5f * 3) / 4);
  EXPECT_FLOAT_EQ(reduced.texels[1].g, 0.5f);
}

TEST(EnvMap, UnusableImagesAreRefusedInTheirOwnWords) {
  EXPECT_EQ(load_env_image({}).error(), "empty image");
  const Bytes png = encode_image_png({4, 4, Bytes(64, 255)}).value();
  EXPECT_FALSE(load_env_image(ByteView(png).first(png.size() / 2)));
}

}  // namespace
}  // namespace qm
