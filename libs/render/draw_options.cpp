/*
 * Turns a model's style, shadow and fog settings into the resolved values that a view is drawn by.
 * `view_draw_options` reads the model once and hands its parts to small helpers, which settle how
 * settings override one another, clamp what is out of range and leave an effect empty or zero when
 * it is off. `sky_gradient` and `camera_shade` read no model: they work out colours and brightness
 * from their arguments alone. No state is kept between calls.
 */
#include "render/draw_options.h"

#include <algorithm>
#include <cmath>

#include "model/core/model.h"
#include "model/view/sun.h"
#include "render/pixel.h"

namespace qm {
namespace {

// Anything over 100 counts as 100, so the result stays within 0..1; a stored 250 gives 1.
float from_percent(std::uint8_t percent) { return static_cast<float>(std::min<int>(percent, 100)) / 100; }

Rgba8 backdrop_colour(const BackgroundSettings& background) {
  return background.sky ? background.sky_color : background.color;
}

std::optional<SunDraw> sun_of(const Rendering& rendering) {
  const ShadowSettings& shadows = rendering.shadows;
  // The sun is wanted for shading even when shadows are off, so only both switches being off
  // leaves it out; the camera's light then takes over.
  if (!shadows.enabled && !shadows.use_sun_for_shading) return std::nullopt;
  const SunPosition sun = shadow_sun_position(shadows, rendering.location);
  return SunDraw{.direction = sun.direction,
                 .light = from_percent(shadows.light),
                 .dark = from_percent(shadows.dark),
                 .cast_shadows = shadows.enabled && sun.altitude > 0,
                 .shadows_on_faces = shadows.on_faces,
                 .shadows_on_ground = shadows.on_ground,
                 .shadows_from_edges = shadows.from_edges};
}

std::optional<FogDraw> fog_of(const Rendering& rendering) {
  const FogSettings& fog = rendering.fog;
  if (!fog.enabled) return std::nullopt;
  const double start = std::isfinite(fog.start) ? clamp01(fog.start) : 0.25;
  const double end = std::isfinite(fog.end) ? clamp01(fog.end) : 1;
  // The end is never before the start: 0.7 and 0.4 become 0.7 and 0.7.
  return FogDraw{start, std::max(end, start),
                 fog.use_background ? backdrop_colour(rendering.style.background) : fog.color};
}

GradientBackground background_of(const BackgroundSettings& settings) {
  GradientBackground background{.sky = std::nullopt,
                                .ground = std::nullopt,
                                .ground_from_below = settings.ground_from_below,
                                .colour = settings.color};
  if (settings.sky) background.sky = settings.sky_color;
  // The ground is mixed with the backdrop here, once, so what draws it needs no transparency. At
  // 50 percent it lies halfway between the two; at 100 it is left out altogether.
  if (const float transparency = from_percent(settings.ground_transparency); settings.ground && transparency < 1) {
    background.ground = lerp_rgba8(settings.ground_color, backdrop_colour(settings), transparency);
  }
  return background;
}

EdgeColour edge_colour_of(const Style& style) {
  // The default rule is `ByMesh`, which leaves each line its own colour; colouring by tag
  // overrides whatever the edge style asks for.
  if (style.color_by_tag || style.edges.color_mode == EdgeColorMode::ByMaterial) return {};
  const bool by_axis = style.edges.color_mode == EdgeColorMode::ByAxis;
  return {by_axis ? EdgeColour::Rule::ByAxis : EdgeColour::Rule::Single, style.edges.color};
}

bool is_textured(const Style& style) {
  return !style.color_by_tag &&
         (style.faces.mode == FaceMode::ShadedWithTextures || style.faces.mode == FaceMode::Realistic);
}

// The order of the tests is the precedence: x-ray beats back edges, and both beat textures, which
// `DrawOptions::textures` still carries for them. Monochrome has no mode of its own and ends as
// `Shaded`.
DrawMode draw_mode_of(const Style& style) {
  if (style.faces.mode == FaceMode::Wireframe) return DrawMode::Wireframe;
  if (style.faces.mode == FaceMode::HiddenLine) return DrawMode::HiddenLine;
  if (style.faces.xray) return DrawMode::XRay;
  if (style.edges.back_edges) return DrawMode::BackEdges;
  if (!is_textured(style)) return DrawMode::Shaded;
  return style.faces.mode == FaceMode::Realistic ? DrawMode::Realistic : DrawMode::ShadedWithTextures;
}

// Zero means off in `DrawOptions`, so an enabled effect with a stored size of 0 is raised to 1
// pixel.
std::uint32_t effect_size(bool enabled, std::uint32_t pixels) { return enabled ? std::max(pixels, 1u) : 0; }

}  // namespace

bool DrawOptions::shows_textures() const {
  return textures || mode == DrawMode::ShadedWithTextures || mode == DrawMode::Realistic;
}

DrawOptions view_draw_options(const Model& model) {
  const Style& style = model.rendering.style;
  DrawOptions options{.mode = draw_mode_of(style),
                      .textures = is_textured(style),
                      .sun = sun_of(model.rendering),
                      .fog = fog_of(model.rendering),
                      .background = background_of(style.background),
                      .background_colour = style.background.color,
                      .edges = style.edges.edges,
                      .edge_colour = edge_colour_of(style),
                      .profile_width = effect_size(style.edges.profiles, style.edges.profile_width),
                      .depth_cue_width = effect_size(style.edges.depth_cue, style.edges.depth_cue_width),
                      .extension_length = effect_size(style.edges.extension, style.edges.extension_length),
                      .section_cut_width = style.modeling.section_cut_width};
  // Colouring by tag wins over monochrome, as it does over textures.
  if (style.faces.mode == FaceMode::Monochrome && !style.color_by_tag) {
    options.monochrome = MonochromeColours{style.faces.front_color, style.faces.back_color};
  }
  return options;
}

SkyGradient sky_gradient(std::optional<Rgba8> sky, std::optional<Rgba8> ground, Rgba8 background) {
  SkyGradient gradient{background, background, background, background};
  if (sky) {
    gradient.sky = lerp_rgba8(*sky, kOpaqueWhite, 0.42f);
    gradient.sky_top = lerp_rgba8(*sky, kOpaqueBlack, 0.05f);
  }
  if (ground) {
    // Mixes in the sky's horizon colour, so the sky must be worked out first. Without a sky that
    // colour is still the plain background.
    gradient.ground = lerp_rgba8(*ground, gradient.sky, 0.4f);
    gradient.ground_far = lerp_rgba8(*ground, kOpaqueBlack, 0.1f);
  }
  return gradient;
}

float camera_shade(const Vec3& normal, const Vec3& key_light) {
  const auto skyward = static_cast<float>(clamp01(0.5 * normal.z + 0.5));
  // The weights add up to 1: a face turned straight up and straight at the light gets 1, and a
  // vertical one turned away from it gets 0.54 + 0.06 = 0.6.
  const float shade = 0.54f + 0.12f * skyward + 0.34f * std::max(static_cast<float>(dot(normal, key_light)), 0.0f);
  // A normal that is not a number would spoil the shade, so such a face is drawn at full
  // brightness.
  return std::isfinite(shade) ? std::min(shade, 1.0f) : 1;
}

}  // namespace qm
