/*
 * Colours pixels by physically based shading under a sky and, if it is active, a sun with shadows.
 * The constructor builds the shadow map and resolves the materials, after which the paint methods
 * only read them. For a triangle, what is constant over the face is worked out once; each pixel
 * then applies its texture and maps, gathers light, is turned into a display colour, and takes on
 * fading, fog, selection and hover marks in that order. Background pixels follow their ray to the
 * sky or the ground instead. Translucent faces are finally blended with the pixel already in the
 * band, so what lies behind must be painted first.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "geom/easing.h"
#include "render/light/ground_patchwork.h"
#include "render/light/pbr.h"
#include "render/light/sky.h"
#include "render/pixel.h"
#include "render/raster/background.h"
#include "render/raster/look.h"
#include "render/raster/shadow_map.h"
#include "render/raster/texture_mapping.h"
#include "render/realistic_scene.h"

namespace qm {
namespace {

/// The cosine of the angle that the sun's disc is drawn with, and its radiance for each unit of its irradiance.
constexpr float kSunDiscCosine = 0.99996388f;
constexpr float kSunDiscRadiance = 2000;
/// The ground of a plain sky fades in over this sine below the horizon.
constexpr float kGroundFadeIn = 0.08f;
constexpr double kMetresPerInch = 0.0254;

LinearRgb light_of_texel(const RgbaF& texel) { return LinearRgb{texel[0], texel[1], texel[2]}.map(srgb_to_linear); }

/// A point of a face as the light finds it.
struct SurfacePoint {
  PbrSurface surface;
  Vec3f normal;
  LinearRgb emission;
  float opacity;
};

// The maps for roughness, metalness and emission scale the values already in the point, while
// those for normal and occlusion replace them. Roughness is read from the second channel,
// metalness from the third and occlusion from the first.
void apply_maps(SurfacePoint& point, const RealisticMaterial& material, const TangentFrame& frame,
                const TextureMapping::Footprint& footprint) {
  if (material.metallic_roughness_map) {
    const RgbaF texel = footprint.sample(*material.metallic_roughness_map);
    point.surface.roughness *= texel[1];
    point.surface.metallic *= texel[2];
  }
  if (material.normal_map) {
    point.normal = frame.bent_normal(footprint.sample(*material.normal_map), material.pbr.normal_scale);
  }
  if (material.occlusion_map) point.surface.occlusion = footprint.sample(*material.occlusion_map)[0];
  if (material.emission_map) point.emission = point.emission * light_of_texel(footprint.sample(*material.emission_map));
}

/// Lays a translucent surface over `under` in linear light. What glass lets through takes on its colour.
Rgba8 blend_in_light(Rgba8 colour, const SurfacePoint& point, float transmission, Vec3f to_eye, Rgba8 under) {
  // What the surface reflects cannot pass through it. With full transmission, opacity 1 and a
  // reflectance of 0.04 seen head on, 0.96 passes: the surface's own colour counts for 0.04, and
  // what lies behind is multiplied by 0.96 of the base colour. Without transmission this comes
  // down to plain alpha blending.
  const float passed = transmission * (1 - fresnel_schlick(point.surface.f0, dot(point.normal, to_eye)));
  const float own = (1 - passed) * point.opacity;
  // The linear sum below has no alpha, so a pixel that is not yet opaque takes the blend that
  // works with alpha.
  if (under.a < 255) return blend_over(colour, own, under);
  const LinearRgb filter = LinearRgb::grey(1 - point.opacity) + point.surface.base_color * (point.opacity * passed);
  return encode_srgb_pixel(decode_srgb_pixel(colour) * own + decode_srgb_pixel(under) * filter);
}

class RealisticLook final : public Look {
 public:
  RealisticLook(const RasterView& view, const RealisticScene& scene)
      : view_(view), environment_(scene.environment), sky_(*scene.environment.sky) {
    if (environment_.sun_active) {
      shadows_ = sun_shadow_map(view.mesh, to_vec3(environment_.sun_direction),
                                environment_.ground_shown ? ShadowReach::SceneAndGround : ShadowReach::Scene,
                                ShadowCasters::Faces);
    }
    for (const MeshMaterial& material : view.mesh.materials) {
      const auto found = scene.materials.find(material.id);
      // A material that the scene does not list points at this object's own `plain_material_`, so
      // the look must stay where it was built.
      materials_.push_back(found == scene.materials.end() ? &plain_material_ : &found->second);
    }
    // Built now rather than by the first pixel, which all other threads would have to wait for.
    brdf_lut();
  }

  // Decided for a whole side, before its pixels are looked at: a texture with alpha makes the side
  // translucent even where its texels are opaque. `paint_triangle` asks the same question, so
  // sorting and blending agree.
  bool is_translucent(const MeshFace& face, FaceSide side) const override {
    const DecodedTexture* texture = view_.texture_of(face.side(side));
    return opacity_of(face, side) < kLeastOpaqueAlpha || material_of(face.side(side)).pbr.transmission > 0 ||
           (texture && texture->has_alpha);
  }

  void paint_background(std::span<const PixelRun> runs, Band& band) const override {
    if (!environment_.show_background) return draw_background(view_, runs, band);
    const double bias = shadows_ ? shadows_->bias(std::nullopt) : 0;
    band.for_each_pixel(runs, [&](int x, int y, Rgba8& pixel) {
      pixel = environment_.display(background_light(view_.projector.depth_ray(pixel_centre(x, y)), bias));
    });
  }

  void paint_triangle(const SeenTriangle& seen, std::span<const PixelRun> runs, Band& band) const override {
    const MeshFace& face = view_.mesh.faces[seen.triangle->face];
    const MeshSide& side = face.side(seen.side);
    const RealisticMaterial& material = material_of(side);
    const Pbr& pbr = material.pbr;
    const Vec3f normal = normalized_or(face.normal_of(seen.side), kZenith);
    const TangentFrame frame{side.tangent, cross(normal, side.tangent) * side.handedness, normal};
    const SurfacePoint plain{{decode_srgb_pixel(side.color), pbr.metallic, pbr.roughness, dielectric_f0(pbr.ior)},
                             normal,
                             emitted_light(pbr),
                             opacity_of(face, seen.side)};
    const DecodedTexture* texture = view_.texture_of(side);
    const auto mapping = texture || material.has_maps() ? TextureMapping::of(view_, seen) : std::nullopt;
    const double bias = shadows_ ? shadows_->bias(to_vec3(normal)) : 0;
    const bool blended = is_translucent(face, seen.side);
    const bool selected = view_.is_selected(face);
    const bool hovered = !selected && view_.is_hovered(face);

    band.for_each_pixel(runs, [&](int x, int y, Rgba8& pixel) {
      SurfacePoint point = plain;
      if (mapping) {
        const TextureMapping::Footprint footprint = mapping->at(x, y);
        if (texture) {
          const RgbaF texel = footprint.sample(*texture);
          // The texture takes the place of the side's colour, but its alpha multiplies the face's
          // opacity.
          point.surface.base_color = light_of_texel(texel);
          point.opacity *= texel[3];
        }
        apply_maps(point, material, frame, footprint);
      }
      const Vec3 position = seen.point_at(view_, x, y);
      const Vec3f to_eye = to_eye_from(position);
      Rgba8 colour = environment_.display(surface_light(point, pbr.transmission, to_eye, position, bias));
      if (face.faded) colour = tinted(colour, kFadeColour, kFadeMix);
      colour = view_.fogged(colour, position);
      // Marks one pixel in four; at a scale of 2, samples 0 and 1 lie on the grid and 2 and 3 do
      // not, both ways. Selection dots replace the fogged colour and so stay clear at a distance,
      // whereas ghost dots are darkened from it.
      if ((selected || face.hidden) && view_.on_dot_grid(x, y, 2)) {
        colour = selected ? view_.options.selection.selection_colour.with_alpha(255) : ghost_dot(colour);
      }
      if (hovered) colour = tinted(colour, view_.options.hover->colour, kHoverTint);
      pixel = blended ? blend_in_light(colour, point, pbr.transmission, to_eye, pixel) : colour;
    });
  }

 private:
  const RealisticMaterial& material_of(const MeshSide& side) const {
    return side.material ? *materials_[*side.material] : plain_material_;
  }

  /// A surface that lets light through covers the whole face: how much it passes is its transmission's to say, and
  /// its alpha, which the styled looks show, would let most of it be seen past.
  float opacity_of(const MeshFace& face, FaceSide side) const {
    const MeshSide& seen = face.side(side);
    const float alpha = material_of(seen).pbr.transmission > 0 ? 1 : static_cast<float>(seen.color.a) / 255;
    // Applied after the choice above, so that hidden glass turns ghostly too.
    return alpha * (face.hidden ? kGhostOpacity : 1);
  }

  // In a parallel view the direction to the eye is the same for all points.
  Vec3f to_eye_from(const Vec3& position) const {
    const CameraFrame& frame = view_.projector.frame;
    return view_.projector.perspective ? normalized_or(to_vec3f(frame.eye - position), kZenith)
                                       : to_vec3f(-frame.forward);
  }

  float sun_seen_from(const Vec3& position, double bias) const {
    return shadows_ ? shadows_->lit_fraction(position, bias) : 1;
  }

  LinearRgb surface_light(const SurfacePoint& point, float transmission, Vec3f to_eye, const Vec3& position,
                          double bias) const {
    // Works on a copy without the share of colour that belongs to transmitted light.
    // `blend_in_light` brings that share in from behind and needs the point's full base colour for
    // it.
    PbrSurface surface = point.surface;
    surface.base_color = untransmitted_color(surface.base_color, surface.metallic, transmission);
    LinearRgb light = point.emission;
    // A surface turned away from the sun gets no direct light, which also saves the shadow lookup.
    // The ambient light below is added with or without sun.
    if (environment_.sun_active && dot(environment_.sun_direction, point.normal) > 0) {
      if (const float sun_seen = sun_seen_from(position, bias); sun_seen > 0) {
        light += pbr_direct_light(surface, point.normal, to_eye, environment_.sun_direction, sky_.sun_color) * sun_seen;
      }
    }
    return light + sky_.ambient_light(surface, point.normal, to_eye);
  }

  LinearRgb background_light(const Ray& ray, double bias) const {
    const Vec3f direction = normalized_or(to_vec3f(ray.direction), kZenith);
    LinearRgb light = sky_.radiance(direction, 0);
    if (environment_.physical_sky && environment_.sun_active &&
        dot(direction, environment_.sun_direction) > kSunDiscCosine) {
      light += sky_.sun_color * kSunDiscRadiance;
    }
    const auto ground = environment_.ground_shown && ray.origin.z > 0 ? ground_hit(ray) : std::nullopt;
    if (!ground) return light;

    const float sun_seen = sun_seen_from(*ground, bias);
    // Fading avoids a hard edge at the horizon: a ray with z at -0.04 is halfway into the fade and
    // mixes sky and ground equally, and from -0.08 down the ground shows alone.
    if (!environment_.physical_sky)
      return mix(light, ground_light(*ground, sun_seen), smoothstep(-direction.z / kGroundFadeIn));
    // The physical sky already shows a sunlit ground, which only lacks the shadows.
    if (sun_seen == 1) return light;
    // The product is the part of the light that is direct sun off the ground and gets through the
    // haze. The blocked fraction of it is taken away: with a quarter of the sun seen, three
    // quarters of that part go.
    return light - light * sky_.ground_sun_share * haze_transmittance(sky_.haze, direction.z) * (1 - sun_seen);
  }

  LinearRgb ground_light(const Vec3& point, float sun_seen) const {
    LinearRgb irradiance = sh_irradiance(sky_.sh, kZenith);
    // The sun's height scales its light on level ground, and dividing by pi turns that into what a
    // matte surface sends out.
    if (environment_.sun_active) irradiance += sky_.sun_color * (environment_.sun_direction.z * sun_seen / kPiF);
    const LinearRgb light = environment_.ground_albedo * irradiance;
    // Only ground with the grass colour gets the patchwork; another colour stays even.
    if (environment_.ground_albedo != kGrassAlbedo) return light;
    const Vec3f metres = to_vec3f(point * kMetresPerInch);
    return light * ground_patchwork_tint(metres.x, metres.y);
  }

  const RasterView& view_;
  const RealisticEnvironment& environment_;
  const SkyLight& sky_;
  // Empty without an active sun; the bias is then 0 and `sun_seen_from` answers 1.
  std::optional<ShadowMap> shadows_;
  RealisticMaterial plain_material_;
  std::vector<const RealisticMaterial*> materials_;  ///< For each material of the mesh.
};

}  // namespace

// The look keeps references to `view` and to the scene's environment, sky and materials, so both
// arguments must outlive it. The scene's sky must not be null, as the constructor dereferences it.
std::unique_ptr<Look> make_realistic_look(const RasterView& view, const RealisticScene& scene) {
  return std::make_unique<RealisticLook>(view, scene);
}

}  // namespace qm
