/*
 * Turns a model's settings into lighting in two stages. The key gathers the inputs of the slow
 * stage, which paints or loads a panorama, scales it by the intensity and filters it into
 * roughness levels and spherical harmonics. The quick stage wraps that shared result with the
 * exposure, tone map and ground settings read from the model. It takes the sun's direction and the
 * kind of sky from the key inside the light, not from the model, so that they match the panorama
 * even when that is older than the settings.
 */
#include "render/light/environment.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "base/overloaded.h"
#include "model/core/model.h"
#include "model/view/sanitize.h"
#include "model/view/sun.h"
#include "render/light/air.h"
#include "render/light/environment_file.h"
#include "render/light/ground_patchwork.h"
#include "render/light/recent_cache.h"
#include "render/light/sky.h"
#include "render/light/tone_map.h"

namespace qm {
namespace {

EnvironmentImage even_panorama(LinearRgb radiance) { return uniform_environment(128, 64, radiance); }

EnvironmentImage photographed_panorama(const std::optional<ImageBytes>& image) {
  if (image) {
    if (auto loaded = load_environment_image(**image)) return *std::move(loaded);
  }
  return even_panorama(LinearRgb::grey(0.5f));
}

// The rotation has to be set in `light` before this call: it is worked into the coefficients,
// while the levels stay unrotated and `radiance` turns each lookup instead.
void prepare_panorama(SkyLight& light, const EnvironmentImage& panorama) {
  light.levels = prefilter_environment(panorama);
  light.sh = sh_project_environment(light.levels, light.rotation);
}

}  // namespace

LinearRgb SkyLight::ambient_light(const PbrSurface& surface, Vec3f normal, Vec3f to_eye) const {
  return pbr_ambient_light(surface, normal, to_eye, sh_irradiance(sh, normal),
                           radiance(reflect_about(to_eye, normal), surface.roughness));
}

SkyKey sky_cache_key(const Model& model) {
  const Rendering& rendering = model.rendering;
  const Environment environment = sanitize_environment(rendering.environment);
  // The user's ground colour enters the key for a physical sky alone, so that changing it under
  // another sky does not force a rebuild.
  const bool physical = std::holds_alternative<PhysicalSky>(environment.sky);
  SkyKey key{.sky = environment.sky,
             .intensity = environment.intensity,
             .sun_direction = to_vec3f(shadow_sun_position(rendering.shadows, rendering.location).direction),
             .ground_albedo = physical ? ground_plane_albedo(rendering.style.background) : kGrassAlbedo};
  if (const auto* hdri = std::get_if<HdriSky>(&key.sky)) {
    if (const ImageBytes* image = model.texture_images.get(hdri->image)) key.image = *image;
  }
  return key;
}

SkyLight build_sky_light(const SkyKey& key) {
  // Every kind of sky takes its sun from the physical one.
  const SkyModel physical = build_sky_model(key.sun_direction, key.ground_albedo, kClearTurbidity);
  // This sun is not scaled by the intensity. Only the physical sky replaces it with a scaled one;
  // for the others the intensity acts on the panorama alone.
  SkyLight light{.key = key, .sun_color = physical.sun_irr};
  EnvironmentImage panorama = match(
      key.sky,
      [&](const PhysicalSky&) {
        light.sun_color = physical.sun_irr * key.intensity;
        light.ground_sun_share = sun_share_on_ground(physical);
        light.haze = physical.haze;
        return sky_equirect(physical, 512);
      },
      [](const ColorSky& sky) { return even_panorama(decode_srgb_pixel(sky.color)); },
      [&](const HdriSky& sky) {
        light.rotation = static_cast<float>(to_radians(sky.rotation_deg));
        return photographed_panorama(key.image);
      });
  // The clamp has to follow the scaling: a texel of 40,000 at intensity 2 would be 80,000 and is
  // held at 65,000.
  for (LinearRgb& texel : panorama.pixels) texel = (texel * key.intensity).clamped(0, kBrightestTexel);
  prepare_panorama(light, panorama);
  return light;
}

std::shared_ptr<const SkyLight> sky_light_cached(const SkyKey& key) {
  static RecentCache<SkyKey, SkyLight> cache(1);
  return cache.get(key, [&] { return build_sky_light(key); });
}

const SkyLight& studio_lighting() {
  static const SkyLight studio = [] {
    SkyLight light;
    prepare_panorama(light, studio_environment_image(256));
    return light;
  }();
  return studio;
}

Rgba8 RealisticEnvironment::display(LinearRgb light) const {
  // The exposure scales linear light, so it has to come before the tone curve.
  return encode_srgb_pixel(tone_map_pixel(light * exposure, tone_map));
}

RealisticEnvironment build_realistic_environment(const Model& model, std::shared_ptr<const SkyLight> sky) {
  const Rendering& rendering = model.rendering;
  const Environment environment = sanitize_environment(rendering.environment);
  const SkyKey& key = sky->key;
  const bool physical = std::holds_alternative<PhysicalSky>(key.sky);
  const bool sun_wanted = physical || rendering.shadows.enabled || rendering.shadows.use_sun_for_shading;
  return {.sky = sky,
          .sun_active = sun_wanted && key.sun_direction.z > 0 && sky->sun_color.max_channel() > 0,
          .sun_direction = key.sun_direction,
          .ground_shown = rendering.style.background.ground && !std::holds_alternative<HdriSky>(key.sky),
          .ground_albedo = ground_plane_albedo(rendering.style.background),
          .exposure = exposure_factor(environment.exposure_ev),
          .physical_sky = physical,
          .show_background = environment.show_background,
          .tone_map = environment.tone_map};
}

LinearRgb ground_plane_albedo(const BackgroundSettings& background) {
  constexpr Rgba8 kStockGreen{190, 198, 172};
  constexpr Rgba8 kStockSand{206, 200, 184};
  const Rgba8 color = background.ground_color;
  // Both stock colours must give exactly the grass value, since the field pattern depends on
  // equality with it.
  if (!background.ground || color == kStockGreen || color == kStockSand) return kGrassAlbedo;
  // White would give 0.45 and is held at 0.35; black is raised to 0.04.
  return (decode_srgb_pixel(color) * 0.45f).clamped(0.04f, 0.35f);
}

}  // namespace qm
