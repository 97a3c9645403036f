/*
 * Turns a model's sky settings into the light of a scene: its sun, its environment map and what
 * camera rays see behind the model. The settings are sanitised first, then a physical sky, a plain
 * colour or a picture fills the scene, and a picture that can't be loaded falls back to the
 * physical sky. The sun's direction is set before that choice because the sky model is built from
 * it. Hiding the background and testing whether the map gives light come last, as both work on the
 * outcome.
 */
#include <cmath>
#include <memory>

#include "model/core/model.h"
#include "model/view/sanitize.h"
#include "model/view/sun.h"
#include "render/light/environment.h"
#include "render/light/ground_patchwork.h"
#include "render/light/recent_cache.h"
#include "render/light/sky.h"
#include "trace/constants.h"
#include "trace/scene.h"

namespace qm {
namespace {

using namespace trace;

// Straight up stands in when the computed direction has no usable length, which keeps the vector
// unit.
Vec3f sun_direction(const Model& model) {
  const Rendering& r = model.rendering;
  return unit_or(to_vec3f(shadow_sun_position(r.shadows, r.location).direction), {0, 0, 1});
}

/// Each picture traced and each scene built for the preview asks for the sky again, mostly of the same sun.
std::shared_ptr<const SkyModel> sky_model_cached(Vec3f sun_direction, LinearRgb ground_albedo, float turbidity) {
  // Holds every input of `build_sky_model`; one left out would let a sky built for another value
  // be returned. Intensity is applied after the lookup, so changing it alone reuses the model.
  struct Key {
    Vec3f sun_direction;
    LinearRgb ground_albedo;
    float turbidity;
    bool operator==(const Key&) const = default;
  };
  static RecentCache<Key, SkyModel> recent(4);
  return recent.get({sun_direction, ground_albedo, turbidity},
                    [&] { return build_sky_model(sun_direction, ground_albedo, turbidity); });
}

/// The physical sky: its map, its sun and its background.
void physical_sky(TraceScene& scene, const Model& model, float turbidity, float intensity, bool with_sun) {
  std::shared_ptr<const SkyModel> sky =
      sky_model_cached(scene.sun.direction, ground_plane_albedo(model.rendering.style.background), turbidity);
  scene.environment = bake_sky_env(*sky, kBakedSkyWidth, kBakedSkyHeight, intensity);
  // Irradiance divided by the solid angle of the disc gives its radiance.
  scene.sun.radiance = sky->sun_irr * intensity / kSunSolidAngle;
  scene.sun.enabled = with_sun && scene.sun.radiance.max_channel() > 0;
  if (!scene.sun.enabled) scene.sun.radiance = {};
  scene.background = trace_backgrounds::Physical{intensity, std::move(sky)};
}

/// The texels turned about the vertical: a positive angle turns the map counter-clockwise seen from above, which
/// moves its texels to the left.
void rotate_rows(EnvImage& image, float rotation_deg) {
  if (!std::isfinite(rotation_deg) || image.texels.empty() || image.width == 0) return;
  double r = std::fmod(static_cast<double>(rotation_deg), 360.0);
  if (r < 0) r += 360;
  // On a map 1024 wide, 90° shifts by 256 and -90°, read as 270°, by 768. An angle just under 360°
  // can round up to the full width, which the remainder brings back to 0.
  const auto shift = static_cast<std::size_t>(std::llround(r / 360 * image.width) % image.width);
  if (shift == 0) return;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const auto row = image.texels.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * image.width);
    std::rotate(row, row + static_cast<std::ptrdiff_t>(shift), row + image.width);
  }
}

// The first test is written so that a NaN intensity also counts as no light.
bool lights_anything(const EnvMap& map, float intensity) {
  if (!(intensity > 0) || map.empty()) return false;
  LinearRgb sum{};
  double weights = 0;
  for (std::uint32_t y = 0; y < map.height; ++y) {
    // Rows near the poles cover less of the sphere, so each is weighted by the sine of its polar
    // angle, taken at the row's middle.
    const float w = std::sin(kPiF * (static_cast<float>(y) + 0.5f) / static_cast<float>(map.height));
    for (std::uint32_t x = 0; x < map.width; ++x) sum += map.texels[std::size_t{y} * map.width + x] * w;
    weights += double{w} * map.width;
  }
  return weights > 0 && (sum.r > 0 || sum.g > 0 || sum.b > 0);
}

}  // namespace

TraceScene trace_scene_lighting(const Model& model, float turbidity) {
  const Environment environment = sanitize_environment(model.rendering.environment);
  const float intensity = environment.intensity;
  TraceScene scene;
  scene.sun.direction = sun_direction(model);
  scene.sun.cos_max = kSunCosMax;
  const LinearRgb background = decode_srgb_pixel(model.rendering.style.background.sky_color);

  if (std::holds_alternative<PhysicalSky>(environment.sky)) {
    physical_sky(scene, model, turbidity, intensity, true);
  } else if (const auto* colour = std::get_if<ColorSky>(&environment.sky)) {
    // One texel is enough for a uniform sky; if the map can't be built, an empty one is left and
    // lights nothing.
    scene.environment = build_env_map(1, 1, {decode_srgb_pixel(colour->color) * intensity}).value_or(EnvMap{});
    const auto sky = sky_model_cached(scene.sun.direction, kGrassAlbedo, turbidity);
    scene.sun.enabled = sky->sun_irr.max_channel() > 0 && model.rendering.shadows.enabled;
    if (scene.sun.enabled) scene.sun.radiance = sky->sun_irr / kSunSolidAngle;
    scene.background = trace_backgrounds::Map{};
  } else if (const auto* hdri = std::get_if<HdriSky>(&environment.sky)) {
    const ImageBytes* bytes = model.texture_images.get(hdri->image);
    Result<EnvImage> image = bytes ? load_env_image(**bytes) : fail(std::string("missing"));
    if (!image) {
      physical_sky(scene, model, turbidity, intensity, false);
    } else {
      rotate_rows(*image, hdri->rotation_deg);
      for (LinearRgb& t : image->texels) t = t * intensity;
      scene.environment = build_env_map(image->width, image->height, std::move(image->texels)).value_or(EnvMap{});
      scene.background = trace_backgrounds::Map{};
    }
  }
  // Replaces just what camera rays see; the environment map stays and still lights the model.
  if (!environment.show_background) scene.background = trace_backgrounds::Colour{background};
  scene.environment_lights = lights_anything(scene.environment, intensity);
  return scene;
}

}  // namespace qm
