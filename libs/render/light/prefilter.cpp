/*
 * Prepares a panorama for lighting surfaces and reads the result back. Mirrored light comes from a
 * stack of images, each blurred by the GGX lobe of a higher roughness, and diffuse light from nine
 * spherical harmonic coefficients projected from that same stack. The stack is therefore built
 * first, then handed to the mirror lookup and to the projection, whose coefficients are all that
 * the irradiance lookup needs. Rotation is applied while reading and projecting, not baked into
 * the stack, so turning the panorama calls for new coefficients but no new blurring.
 */
#include "render/light/prefilter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "geom/easing.h"
#include "render/light/pbr.h"

// The twin of ui/gpu/shaders/environment.glsl; a change here must be made there too.
namespace qm {
namespace {

constexpr int kRoughLevels = 5;

/// Reads a stack of panoramas at a fractional level.
LinearRgb sample_levels(std::span<const EnvironmentImage> levels, Vec2f place, float level) {
  // The level must lie in 0 to size - 1 and the stack must not be empty. Level 2.5 mixes images 2
  // and 3 equally; the last level has no coarser neighbour, so it is returned alone.
  const auto lower = static_cast<std::size_t>(level);
  const float fraction = level - static_cast<float>(lower);
  const LinearRgb sharper = environment_bilinear(levels[lower], place);
  if (fraction <= 1e-4f || lower + 1 == levels.size()) return sharper;
  return mix(sharper, environment_bilinear(levels[lower + 1], place), fraction);
}

std::vector<EnvironmentImage> mip_chain(const EnvironmentImage& panorama) {
  std::vector<EnvironmentImage> chain{panorama};
  while (chain.back().width > 1 || chain.back().height > 1) chain.push_back(downsample_environment(chain.back()));
  return chain;
}

/// One direction of a reflection lobe about +z, with the mip level whose texels are as large as its share of the lobe.
struct LobeSample {
  Vec3f direction;
  float level;
};

// The eye is taken to look straight down the normal, so one lobe about +z serves all texels of a
// level and blur_about only has to turn it.
std::vector<LobeSample> reflection_lobe(float roughness, std::span<const EnvironmentImage> chain) {
  constexpr std::uint32_t kSamples = 48;
  const float alpha = roughness * roughness;
  const float texel_angle = 4 * kPiF / static_cast<float>(chain.front().pixels.size());
  std::vector<LobeSample> lobe;
  for (std::uint32_t i = 0; i < kSamples; ++i) {
    const Vec3f facet = ggx_sample_normal(alpha, i, kSamples);
    const Vec3f direction = reflect_about(kZenith, facet);
    // Facets that lean too far reflect below the surface, where the cosine weight in blur_about
    // would turn negative.
    if (direction.z <= 0) continue;
    // With the eye on the normal, the density of reflected directions is the facet density over 4.
    // The floor keeps a vanishing density from dividing by zero.
    const float sample_angle = 1 / (kSamples * std::max(ggx_distribution(alpha * alpha, facet.z) / 4, 1e-8f));
    // A texel grows fourfold in solid angle per mip level, hence half the base-2 logarithm. A
    // sample as large as 16 texels gives 0.5 × 4 + 1 = 3, the 1 being an extra level of blur that
    // hides the gaps between samples.
    const float level = 0.5f * std::log2(sample_angle / texel_angle) + 1;
    lobe.push_back({direction, std::clamp(level, 0.0f, static_cast<float>(chain.size() - 1))});
  }
  return lobe;
}

LinearRgb blur_about(Vec3f normal, std::span<const LobeSample> lobe, std::span<const EnvironmentImage> chain) {
  constexpr Vec3f kEast{1, 0, 0};
  // The cross product with the zenith vanishes for a normal along ±z, so east takes its place
  // there.
  const Vec3f tangent = normalized_or(cross(std::abs(normal.z) < 0.999f ? kZenith : kEast, normal), kEast);
  const Vec3f bitangent = cross(normal, tangent);
  LinearRgb sum;
  float weight = 0;
  for (const auto& [local, level] : lobe) {
    const Vec3f direction = tangent * local.x + bitangent * local.y + normal * local.z;
    sum += sample_levels(chain, panorama_place(direction), level) * local.z;
    weight += local.z;
  }
  return sum / weight;
}

std::array<float, 9> sh_basis(Vec3f d) {
  return {0.282095f,
          0.488603f * d.y,
          0.488603f * d.z,
          0.488603f * d.x,
          1.092548f * d.x * d.y,
          1.092548f * d.y * d.z,
          0.315392f * (3 * d.z * d.z - 1),
          1.092548f * d.x * d.z,
          0.546274f * (d.x * d.x - d.y * d.y)};
}

/// Turning a panorama about the vertical slides it along its rows.
Vec2f turned_place(Vec2f place, float angle) { return {place.x - angle / (2 * kPiF), place.y}; }

}  // namespace

std::vector<EnvironmentImage> prefilter_environment(const EnvironmentImage& panorama) {
  const std::vector<EnvironmentImage> chain = mip_chain(panorama);
  std::vector<EnvironmentImage> levels{panorama};
  for (int level = 1; level <= kRoughLevels; ++level) {
    // Each level is blurred from the mip chain of the original panorama rather than from the level
    // before it, so blurs do not add up.
    const std::vector<LobeSample> lobe = reflection_lobe(static_cast<float>(level) / kRoughLevels, chain);
    levels.push_back(paint_environment(std::max(levels.back().width / 2, 4u), std::max(levels.back().height / 2, 2u),
                                       [&](Vec3f normal) { return blur_about(normal, lobe, chain); }));
  }
  return levels;
}

LinearRgb environment_radiance(std::span<const EnvironmentImage> levels, float rotation, Vec3f direction,
                               float roughness) {
  if (levels.empty()) return {};
  // The comparison sends a NaN roughness to level 0 as well. With six levels, roughness 0.5 reads
  // level 2.5.
  const float level = (roughness > 0 ? std::min(roughness, 1.0f) : 0) * static_cast<float>(levels.size() - 1);
  // The sign is opposite to the one in sh_project_environment: here a world direction is taken
  // back into the panorama, there a panorama texel is taken out into the world. Flip both or
  // neither.
  return sample_levels(levels, turned_place(panorama_place(direction), -rotation), level);
}

ShCoefficients sh_project_environment(std::span<const EnvironmentImage> levels, float rotation) {
  constexpr int kRows = 64;
  constexpr int kColumns = 128;
  // The factors for orders 0, 1 and 2, in the same sequence as the terms of sh_basis.
  constexpr std::array<float, 9> kCosineLobe{1, 2.0f / 3, 2.0f / 3, 2.0f / 3, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};

  ShCoefficients sh{};
  if (levels.empty()) return sh;
  // Levels shrink along the stack, so this finds the largest that is at most 256 wide. Each of the
  // 128 sample columns then spans no more than two texels, and small bright spots are not skipped.
  const auto small = std::ranges::find_if(levels, [](const EnvironmentImage& level) { return level.width <= 256; });
  const EnvironmentImage& source = small == levels.end() ? levels.back() : *small;

  float total_weight = 0;
  for (int row = 0; row < kRows; ++row) {
    const float v = (static_cast<float>(row) + 0.5f) / kRows;
    // Rows near the poles cover less of the sphere, in proportion to this sine.
    const float weight = std::sin(v * kPiF);
    total_weight += weight * kColumns;
    for (int column = 0; column < kColumns; ++column) {
      const Vec2f place{(static_cast<float>(column) + 0.5f) / kColumns, v};
      const LinearRgb radiance = environment_bilinear(source, place) * weight;
      const auto basis = sh_basis(panorama_direction(turned_place(place, rotation)));
      for (std::size_t k = 0; k < sh.size(); ++k) sh[k] += radiance * basis[k];
    }
  }
  // Dividing by the total weight makes the sum an integral over the sphere. An even radiance of 1
  // gives sh[0] = 4π × 0.282095 ≈ 3.545, which sh_irradiance turns back into 3.545 × 0.282095 ≈ 1.
  for (std::size_t k = 0; k < sh.size(); ++k) sh[k] = sh[k] * (4 * kPiF / total_weight * kCosineLobe[k]);
  return sh;
}

LinearRgb sh_irradiance(const ShCoefficients& sh, Vec3f normal) {
  const auto basis = sh_basis(normal);
  LinearRgb sum;
  for (std::size_t k = 0; k < sh.size(); ++k) sum += sh[k] * basis[k];
  // Nine terms can swing below zero opposite a strong light.
  return sum.map([](float c) { return std::max(c, 0.0f); });
}

}  // namespace qm
