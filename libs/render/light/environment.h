#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "color/linear_rgb.h"
#include "geom/vec3f.h"
#include "model/core/material.h"
#include "model/view/rendering.h"
#include "render/light/environment_image.h"
#include "render/light/pbr.h"
#include "render/light/prefilter.h"

// The lighting of the realistic look, in two halves: the sky's light, which is slow to work out and so is cached, and
// the settings around it, which cost nothing.

namespace qm {

struct Model;

/// All that a `SkyLight` is made from. It holds its own share of the image, so it can go to another thread.
struct SkyKey {
  Sky sky{};
  std::optional<ImageBytes> image{};  ///< Of an HDRI sky, if the model holds it.
  float intensity = 1;
  Vec3f sun_direction{};
  LinearRgb ground_albedo{};
  bool operator==(const SkyKey&) const = default;
};

/// The light of the surroundings, made ready for shading.
struct SkyLight {
  SkyKey key{};
  std::vector<EnvironmentImage> levels{};  ///< By roughness, as `prefilter_environment` gives them.
  float rotation = 0;                      ///< Of `levels` about +z, in radians.
  ShCoefficients sh{};                     ///< With the rotation applied.
  LinearRgb sun_color{};                   ///< The irradiance on a surface that faces the sun.
  LinearRgb ground_sun_share{};            ///< Of the light on the ground of a physical sky, 0..1.
  LinearRgb haze{};                        ///< The extinction of a physical sky, per metre.

  LinearRgb radiance(Vec3f direction, float roughness) const {
    return environment_radiance(levels, rotation, direction, roughness);
  }

  /// What a surface sends towards the eye of this light, the sun left out.
  LinearRgb ambient_light(const PbrSurface& surface, Vec3f normal, Vec3f to_eye) const;
};

SkyKey sky_cache_key(const Model& model);

/// Takes a good part of a second. An image that is missing or unreadable gives an even grey.
SkyLight build_sky_light(const SkyKey& key);

/// The same, kept until another key is asked for.
std::shared_ptr<const SkyLight> sky_light_cached(const SkyKey& key);

/// The light of the built-in studio, under which materials are previewed.
const SkyLight& studio_lighting();

struct RealisticEnvironment {
  std::shared_ptr<const SkyLight> sky;  ///< Never null.
  bool sun_active = false;
  Vec3f sun_direction{};      ///< Unit vector towards the sun.
  bool ground_shown = false;  ///< A ground plane at z = 0 takes the shadows.
  LinearRgb ground_albedo{};
  float exposure = 1;
  bool physical_sky = false;
  bool show_background = true;
  ToneMap tone_map = ToneMap::Aces;

  /// The pixel that shows an amount of light.
  Rgba8 display(LinearRgb light) const;
};

/// The model's settings around `sky`, which may be one of an earlier moment while the new one is being built.
RealisticEnvironment build_realistic_environment(const Model& model, std::shared_ptr<const SkyLight> sky);

/// The albedo of the ground under a style: grass, unless the user chose a ground colour.
LinearRgb ground_plane_albedo(const BackgroundSettings& background);

}  // namespace qm
