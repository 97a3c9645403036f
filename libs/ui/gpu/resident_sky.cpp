/*
 * Keeps the panorama, the lookup table and the uniforms that light the realistic look. The table
 * is written once at construction, while `assign` rewrites the uniforms at every call and the
 * panorama when the sky is another object. `bind` is due after `assign`, which fills what it
 * binds.
 */
#include "ui/gpu/resident_sky.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "render/light/sky.h"
#include "ui/gpu/shaders.h"

namespace qm::ui {
namespace {

using desktop::record_bytes;

/// The block `Environment` of shaders/environment.glsl.
struct EnvironmentUniforms {
  struct Harmonic {
    LinearRgb light;
    // Rounds the element up to sixteen bytes, the stride that std140 gives to array elements.
    // Below, a scalar after each colour fills the same gap.
    float padding = 0;
  };

  std::array<Harmonic, 9> harmonics{};
  LinearRgb sunlight;
  float exposure;
  LinearRgb ground_albedo;
  std::uint32_t tone_map;
  LinearRgb haze;
  float rotation;
  LinearRgb ground_sun_share;
  float roughest_level;
  std::uint32_t physical_sky, ground_shown;
  float sharpest_level;
  float padding = 0;
};

constexpr int kLutSide = kBrdfLutSize;

}  // namespace

ResidentSky::ResidentSky(std::uint32_t max_side)
    : max_side_(max_side), split_sum_({kLutSide, kLutSide, desktop::TexelFormat::HalfRg}) {
  split_sum_.write(0, record_bytes(brdf_lut().cells()));
}

void ResidentSky::upload_panorama() {
  std::span levels(sky_->levels);
  // Drops levels that are too wide but keeps at least one: with widths 8192, 4096, 2048 and a
  // limit of 4096, one level is skipped.
  for (skipped_levels_ = 0; levels.size() > 1 && levels[0].width > max_side_; ++skipped_levels_)
    levels = levels.subspan(1);

  // A reduced panorama takes the place of the first level that fits, which is too blurred to show as the background.
  EnvironmentImage sharp = sky_->levels.front();
  for (int i = 0; i < skipped_levels_; ++i) sharp = downsample_environment(sharp);
  const auto is_halved = [&](std::size_t i) {
    // Levels of one texture must halve at each step, so the chain ends at the first level that
    // does not fit the reduced image. For a width of 2048, level 2 must be 512 wide.
    return levels[i].width == sharp.width >> i && levels[i].height == sharp.height >> i;
  };
  std::size_t count = 1;
  while (count < levels.size() && is_halved(count)) ++count;

  panorama_ =
      desktop::GpuTexture({static_cast<int>(sharp.width), static_cast<int>(sharp.height), desktop::TexelFormat::HalfRgb,
                           static_cast<int>(count), desktop::TextureWrap::RepeatAcross});
  for (std::size_t i = 0; i < count; ++i)
    panorama_.write(static_cast<int>(i), record_bytes((i == 0 ? sharp : levels[i]).pixels));
}

void ResidentSky::assign(const RealisticEnvironment& environment) {
  // The sky is stored before `upload_panorama` reads it. Skies are compared by pointer, so one
  // altered in place would not be sent again, and the pointer must not be null.
  if (std::exchange(sky_, environment.sky) != environment.sky) upload_panorama();
  EnvironmentUniforms uniforms{.sunlight = environment.sun_active ? sky_->sun_color : LinearRgb{},
                               .exposure = environment.exposure,
                               .ground_albedo = environment.ground_albedo,
                               .tone_map = std::to_underlying(environment.tone_map),
                               .haze = sky_->haze * kGroundViewerHeight,
                               .rotation = sky_->rotation,
                               .ground_sun_share = sky_->ground_sun_share,
                               .roughest_level = static_cast<float>(sky_->levels.size() - 1),
                               .physical_sky = environment.physical_sky,
                               .ground_shown = environment.ground_shown,
                               .sharpest_level = static_cast<float>(skipped_levels_)};
  for (std::size_t i = 0; i < sky_->sh.size(); ++i) uniforms.harmonics[i].light = sky_->sh[i];
  uniforms_.assign(record_bytes(std::span(&uniforms, 1)));
}

void ResidentSky::bind() const {
  uniforms_.buffer().bind_as_uniforms(kEnvironmentBinding, 0, sizeof(EnvironmentUniforms));
  panorama_.bind(kPanoramaUnit);
  split_sum_.bind(kSplitSumUnit);
}

}  // namespace qm::ui
