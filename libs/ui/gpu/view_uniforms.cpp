/*
 * Works out the values that the viewport's shaders read, and whether shadows are cast and from
 * which volume. view_uniforms starts from a value-initialised block and passes it through one
 * setter per topic. The caller runs shadows_of first and hands its result in, so that the uniforms
 * and the shadow pass agree. Geometry is computed in doubles and narrowed to floats only when it
 * is stored.
 */
#include "ui/gpu/view_uniforms.h"

#include <algorithm>
#include <utility>

#include "base/overloaded.h"
#include "render/dash_pattern.h"
#include "render/raster/background.h"
#include "render/raster/look.h"
#include "render/realistic_scene.h"

namespace qm::ui {
namespace {

// Under std140 a block is made of rows of 16 bytes, so the struct has to end on a whole row.
static_assert(sizeof(ViewUniforms) % 16 == 0);

float single(double value) { return static_cast<float>(value); }

// The fourth component carries how strongly the colour is mixed in; the colour's own alpha is
// dropped.
RgbaF with_share(Rgba8 colour, float share) {
  RgbaF floats = rgba8_to_floats(colour);
  floats[3] = share;
  return floats;
}

Mat4f by_columns(const Mat4& matrix) {
  Mat4f floats;
  // GLSL reads matrices column by column, so the transpose is what gets copied out.
  std::ranges::transform(mat4_transpose(matrix).m, floats.begin(), single);
  return floats;
}

/// From points measured from the eye, with y down and the depth reversed. A perspective view has no far plane.
Mat4 to_clip(const Projector& view) {
  Mat4 projection = mat4_scale({1, -1, 1}) * projection_matrix(view);
  // A parallel view turns a depth d into 1 − d, so 0.25 becomes 0.75. In perspective the clip z is
  // the constant near depth, and dividing by the distance gives near / distance: with near at 0.1,
  // a point at 0.1 gets 1, one at 10 gets 0.01, and endless distance tends to 0.
  projection(2, 2) = view.perspective ? 0 : -projection(2, 2);
  projection(2, 3) = view.perspective ? gpu_near_depth(view) : 1 - projection(2, 3);
  // The axes are perpendicular unit vectors, so the transpose is the inverse. There is no
  // translation, because points arrive already measured from the eye.
  return projection * mat4_transpose(mat4_from_axes({}, view.frame.right, view.frame.up, -view.frame.forward));
}

void set_camera(ViewUniforms& u, const Projector& view) {
  const Mat4 clip = to_clip(view);
  u.to_clip = by_columns(clip);
  // All zero when there is none, which makes a line follow no plane.
  u.from_clip = by_columns(mat4_inverse(clip).value_or(Mat4{{}}));
  u.eye = to_vec3f(view.frame.eye);
  u.right = to_vec3f(view.frame.right);
  u.up = to_vec3f(view.frame.up);
  u.forward = to_vec3f(view.frame.forward);
  u.parallel = !view.perspective;
  u.half_width = single(view.half_width);
  u.half_height = single(view.half_height);
  u.lens_shift = single(view.shift);
  u.size = {single(view.width), single(view.height)};
  u.target_depth = single(distance(view.camera.eye, view.camera.target));
}

void set_background(ViewUniforms& u, const Projector& view, const BackgroundDraw& background) {
  // A plain colour is expressed as a gradient too, so both kinds of background fill the same four
  // fields.
  const SkyGradient gradient = match(
      background, [](const PlainBackground& plain) { return sky_gradient({}, {}, plain.colour); },
      [&](const GradientBackground& settings) { return seen_gradient(view, settings); });
  u.sky = rgba8_to_floats(gradient.sky);
  u.sky_top = rgba8_to_floats(gradient.sky_top);
  u.ground = rgba8_to_floats(gradient.ground);
  u.ground_far = rgba8_to_floats(gradient.ground_far);
}

void set_light(ViewUniforms& u, const Projector& view, const DrawOptions& options) {
  using enum ViewUniforms::Lighting;
  u.lighting = options.mode == DrawMode::HiddenLine ? Unlit : options.sun ? Sun : Camera;
  u.light = to_vec3f(options.sun ? options.sun->direction : key_light_of(view.frame));
  // Replaces the direction chosen just above, so it has to stay after it; the lighting rule is
  // left as it was.
  if (options.realistic_scene) u.light = options.realistic_scene->environment.sun_direction;
  const SunDraw sun = options.sun.value_or(SunDraw{});
  u.ambient_light = sun.shade(0);
  // The shader's light is split into a base and a slope: shades of 0.3 at 0 and 1.0 at 1 give 0.3
  // ambient and 0.7 direct.
  u.direct_light = sun.shade(1) - sun.shade(0);
}

void set_shadow_map(ViewUniforms& u, const ShadowFrustum& frustum) {
  const Vec3 size = frustum.max - frustum.min;
  const Vec3 origin = at_height(midpoint(frustum.min, frustum.max).xy(), frustum.min.z);
  const Mat4 turn = mat4_transpose(mat4_from_axes({}, frustum.axis_u, frustum.axis_v, frustum.light_dir));
  // Applied from right to left: turn into the light's axes, move the origin, then scale. Across
  // the light the volume spans −1 to 1, and along it 0 to 1: with z from 10 to 30, 10 maps to 0
  // and 30 to 1.
  u.world_to_light = by_columns(mat4_scale({2 / size.x, 2 / size.y, 1 / size.z}) * mat4_translation(-origin) * turn);
  // The width of one shadow texel as a share of the volume's depth. With a map 2048 texels wide, a
  // volume 2048 across and 50 deep gives 1 / 50 = 0.02.
  u.shadow_texel = single(std::max(size.x, size.y) / kShadowMapSide / size.z);
}

void set_faces(ViewUniforms& u, const DrawOptions& options) {
  using enum ViewUniforms::Colouring;
  const Rgba8 blank = options.background_colour.with_alpha(255);
  const MonochromeColours plain = options.monochrome.value_or(MonochromeColours{blank, blank});
  // Hidden line takes precedence over monochrome, so its faces stay in the background colour, made
  // opaque above.
  u.face_colouring = options.mode == DrawMode::HiddenLine ? Blank : options.monochrome ? Monochrome : Own;
  u.plain_front = rgba8_to_floats(plain.front);
  u.plain_back = rgba8_to_floats(plain.back);
  u.opacity = options.mode == DrawMode::XRay ? kXRayOpacity : 1;
  u.ghost_opacity = kGhostOpacity;
  u.highlight = with_share(options.selection.selection_colour, kSelectionTint);
  u.hover = with_share(options.hover.value_or(HoverHighlight{}).colour, kHoverTint);
  u.fade = with_share(kFadeColour, kFadeMix);
}

void set_edges(ViewUniforms& u, const DrawOptions& options, DepthRange depths) {
  u.edge_colouring = std::to_underlying(options.edge_colour.rule);
  u.edge_colour = rgba8_to_floats(options.edge_colour.colour);
  std::ranges::transform(kAxisColours, u.axis_colours.begin(), rgba8_to_floats);
  // Each row is found by the number of its DashStyle, and the copy checks no bounds: a style's
  // lengths must fit in its row.
  for (std::size_t style = 0; style < u.dashes.size(); ++style) {
    std::ranges::copy(dash_lengths(static_cast<DashStyle>(style)), u.dashes[style].begin());
  }
  u.profile_width = single(options.profile_width);
  u.depth_cue_width = single(options.depth_cue_width);
  u.extension = single(options.extension_length);
  u.cut_width = single(options.section_cut_width);
  u.nearest = single(depths.near);
  u.farthest = single(depths.far);
}

void set_fog(ViewUniforms& u, const FogDraw& fog, double reach) {
  u.fog = rgba8_to_floats(fog.colour);
  // Fog distances are fractions of the scene's reach: a start of 0.25 with a reach of 200 begins
  // at 50.
  u.fog_start = single(fog.start * reach);
  u.fog_end = single(fog.end * reach);
}

}  // namespace

std::optional<Shadows> shadows_of(const DrawOptions& options, const Aabb& scene) {
  SunDraw sun = options.sun.value_or(SunDraw{});
  if (options.realistic_scene) {
    const RealisticEnvironment& environment = options.realistic_scene->environment;
    // A realistic scene replaces the sun settings altogether; members not named here fall back to
    // SunDraw's defaults, not to the options' sun.
    sun = {.direction = to_vec3(environment.sun_direction),
           .cast_shadows = environment.sun_active,
           .shadows_on_ground = environment.ground_shown && environment.show_background};
  }
  if (!sun.cast_shadows || options.mode == DrawMode::HiddenLine || !(sun.shadows_on_faces || sun.shadows_on_ground))
    return std::nullopt;
  // Shadows on the ground need a volume that takes in the ground as well as the scene. When no
  // volume can be made, there are no shadows.
  const auto frustum =
      shadow_frustum(scene, sun.direction, sun.shadows_on_ground ? ShadowReach::SceneAndGround : ShadowReach::Scene);
  if (!frustum) return std::nullopt;
  return Shadows{*frustum, sun.shadows_on_faces, sun.shadows_on_ground, sun.shadows_from_edges};
}

double gpu_near_depth(const Projector& view) {
  // The near plane is at most a thousandth of the distance to the target: at 500 away, a near
  // depth of 2 becomes 0.5 while 0.1 stays.
  return std::min(view.depths.near, 1e-3 * distance(view.camera.eye, view.camera.target));
}

ViewUniforms view_uniforms(const Projector& view, double pixels_per_point, const DrawOptions& options,
                           const Aabb& scene, const std::optional<Shadows>& shadows) {
  ViewUniforms u{};
  u.pixels_per_point = single(pixels_per_point);
  set_camera(u, view);
  set_background(u, view, options.background);
  set_light(u, view, options);
  set_faces(u, options);
  set_edges(u, options, scene_depths(scene, view));
  // Without shadows or fog these fields keep their initial values; ViewRenderer then asks for
  // shader variants without SHADOWS or FOG.
  if (shadows) set_shadow_map(u, shadows->frustum);
  if (options.fog) set_fog(u, *options.fog, scene_reach(scene, view.camera));
  return u;
}

}  // namespace qm::ui
