/*
 * Colours the pixels that arrive as runs, for the background and for the triangles. What depends
 * on the view alone, such as the camera light and the shadow map, is settled in the constructor,
 * and the paint methods read it without changing it. For a triangle, lighting, opacity and texture
 * mapping are worked out before the pixel loop, which then applies shadow, texture, fog,
 * highlights and blending in that order.
 */
#include <algorithm>
#include <memory>
#include <optional>

#include "render/open_context.h"
#include "render/pixel.h"
#include "render/raster/background.h"
#include "render/raster/look.h"
#include "render/raster/shadow_map.h"
#include "render/raster/texture_mapping.h"

namespace qm {
namespace {

std::optional<ShadowMap> shadow_map_of(const RasterView& view) {
  const auto& sun = view.options.sun;
  // `cast_shadows` is the main switch, and with neither faces nor ground to receive shadows no map
  // is made. A map therefore implies that `options.sun` is set, which `paint_background` and
  // `shade_ground` rely on when they dereference it.
  if (!sun || !sun->cast_shadows || !(sun->shadows_on_faces || sun->shadows_on_ground)) return std::nullopt;
  return sun_shadow_map(view.mesh, sun->direction,
                        sun->shadows_on_ground ? ShadowReach::SceneAndGround : ShadowReach::Scene,
                        sun->shadows_from_edges ? ShadowCasters::FacesAndEdges : ShadowCasters::Faces);
}

Rgba8 shaded(const RgbaF& colour, float shade) {
  return rgba8_from_floats({colour[0] * shade, colour[1] * shade, colour[2] * shade, 1});
}

RgbaF faded(RgbaF colour) {
  constexpr RgbaF kFade = rgba8_to_floats(kFadeColour);
  for (std::size_t c = 0; c < 3; ++c) colour[c] += (kFade[c] - colour[c]) * kFadeMix;
  return colour;
}

/// How one side of a face is lit.
struct FaceLight {
  float shade = 1;  ///< Where no shadow falls.
  // Cosine of the angle between the side's normal and the sun's direction, 0 when turned away. A
  // partial shadow scales it before the shade is taken.
  float sunlight = 0;
  std::optional<double> shadow_bias{};  ///< None when no shadow can fall on it.
};

class StyledLook final : public Look {
 public:
  explicit StyledLook(const RasterView& view)
      : view_(view),
        options_(view.options),
        lit_(options_.mode != DrawMode::HiddenLine),
        key_light_(key_light_of(view.projector.frame)),
        shadows_(shadow_map_of(view)) {}

  // A texture with alpha makes the whole side count as translucent, whatever its opacity.
  // `paint_triangle` asks the same question to choose between blending and overwriting.
  bool is_translucent(const MeshFace& face, FaceSide side) const override {
    const DecodedTexture* texture = view_.texture_of(face.side(side));
    return opacity_of(face, side) < kLeastOpaqueAlpha || (texture && texture->has_alpha);
  }

  void paint_background(std::span<const PixelRun> runs, Band& band) const override {
    draw_background(view_, runs, band);
    // Comes after the background because it darkens the pixels already in the band.
    if (shadows_ && options_.sun->shadows_on_ground) shade_ground(runs, band);
  }

  void paint_triangle(const SeenTriangle& seen, std::span<const PixelRun> runs, Band& band) const override {
    const MeshFace& face = view_.mesh.faces[seen.triangle->face];
    const FaceLight light = light_of(face, seen.side);
    // An unlit face takes the background colour, so it covers what lies behind it without showing
    // a colour of its own.
    const RgbaF plain = rgba8_to_floats(lit_ ? colour_of(face, seen.side) : options_.background_colour);
    const Rgba8 flat = shaded(plain, light.shade);
    const float opacity = opacity_of(face, seen.side);
    const bool blended = is_translucent(face, seen.side);
    const bool selected = view_.is_selected(face);
    const bool hovered = !selected && view_.is_hovered(face);
    const bool foggy = lit_ && options_.fog;
    const DecodedTexture* texture = view_.texture_of(face.side(seen.side));
    const auto mapping = texture ? TextureMapping::of(view_, seen) : std::nullopt;

    band.for_each_pixel(runs, [&](int x, int y, Rgba8& pixel) {
      const Vec3 point = foggy || light.shadow_bias ? seen.point_at(view_, x, y) : Vec3{};
      const float sun_seen = light.shadow_bias ? shadows_->lit_fraction(point, *light.shadow_bias) : 1;
      // With sunlight 0.8 and half the sun seen, the shade is that of 0.4. A pixel in full sun
      // reuses the shade worked out for the triangle.
      const float shade = sun_seen < 1 ? options_.sun->shade(sun_seen * light.sunlight) : light.shade;
      float alpha = opacity;
      Rgba8 colour = flat;
      if (mapping) {
        const RgbaF texel = mapping->at(x, y).sample(*texture);
        colour = shaded(face.faded ? faded(texel) : texel, shade);
        alpha *= texel[3];
      } else if (sun_seen < 1) {
        colour = shaded(plain, shade);
      }
      if (foggy) colour = view_.fogged(colour, point);
      if (selected) {
        const Rgba8 highlight = options_.selection.selection_colour;
        colour = tinted(colour, highlight, view_.on_dot_grid(x, y, 3) ? 1 : kSelectionTint);
      } else if (face.hidden && view_.on_dot_grid(x, y, 2)) {
        // Starts from `flat`, so texture, shadow and fog do not show in the dots.
        colour = ghost_dot(flat);
      }
      if (hovered) colour = tinted(colour, options_.hover->colour, kHoverTint);
      pixel = blended ? blend_over(colour, alpha, pixel) : colour;
    });
  }

 private:
  Rgba8 colour_of(const MeshFace& face, FaceSide side) const {
    // The fill of a section cut keeps its colour in a monochrome drawing.
    if (!options_.monochrome || !face.source) return face.side(side).color;
    const Rgba8 colour = side == FaceSide::Front ? options_.monochrome->front : options_.monochrome->back;
    return face.faded ? faded_colour(colour) : colour;
  }

  float opacity_of(const MeshFace& face, FaceSide side) const {
    // A face of a hidden-line drawing that is not itself hidden must cover fully, whatever its
    // alpha. Otherwise the factors multiply: alpha 51 alone gives 51 / 255 = 0.2, which x-ray mode
    // and a hidden face each scale again.
    if (!lit_ && !face.hidden) return 1;
    return (options_.mode == DrawMode::XRay ? kXRayOpacity : 1) * (face.hidden ? kGhostOpacity : 1) *
           (static_cast<float>(colour_of(face, side).a) / 255);
  }

  FaceLight light_of(const MeshFace& face, FaceSide side) const {
    const auto normal = vec3_normalize_checked(to_vec3(face.normal_of(side)));
    // The defaults mean shade 1 and no shadow, for unlit drawings and for faces whose normal
    // cannot be normalised.
    if (!lit_ || !normal) return {};
    if (!options_.sun) return {.shade = camera_shade(*normal, key_light_)};

    const SunDraw& sun = *options_.sun;
    const auto sunlight = static_cast<float>(std::max(dot(*normal, sun.direction), 0.0));
    FaceLight light{.shade = sun.shade(sunlight), .sunlight = sunlight};
    // A side turned from the sun has no sunlight to lose, so the shadow lookup is spared.
    if (shadows_ && sun.shadows_on_faces && sunlight > 0) light.shadow_bias = shadows_->bias(normal);
    return light;
  }

  /// The plane z = 0 takes shadows whether or not the background shows a ground.
  void shade_ground(std::span<const PixelRun> runs, Band& band) const {
    const SunDraw& sun = *options_.sun;
    const auto sunlight = static_cast<float>(sun.direction.z);
    const double bias = shadows_->bias(kUnitZ);
    band.for_each_pixel(runs, [&](int x, int y, Rgba8& pixel) {
      const auto point = ground_hit(view_.projector.depth_ray(pixel_centre(x, y)));
      const float sun_seen = point ? shadows_->lit_fraction(*point, bias) : 1;
      // The background counts as painted in full sun, so it is darkened by the ratio of the two
      // shades: 0.5 in shadow against 0.8 in the sun keeps 0.625 of the pixel, a black tint of
      // 0.375.
      if (sun_seen < 1) pixel = tinted(pixel, kOpaqueBlack, 1 - sun.shade(sun_seen * sunlight) / sun.shade(sunlight));
    });
  }

  // Held by reference, like the options below: the view must outlive the look.
  const RasterView& view_;
  const DrawOptions& options_;
  bool lit_;  ///< The faces of a hidden-line drawing only hide.
  Vec3 key_light_;
  std::optional<ShadowMap> shadows_;
};

}  // namespace

std::unique_ptr<Look> make_styled_look(const RasterView& view) { return std::make_unique<StyledLook>(view); }

}  // namespace qm
