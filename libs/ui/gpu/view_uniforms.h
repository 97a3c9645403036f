#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "geom/vec3f.h"
#include "render/camera/view.h"
#include "render/draw_options.h"
#include "render/raster/shadow_map.h"

namespace qm::ui {

inline constexpr int kShadowMapSide = 2048;

/// Column by column.
using Mat4f = std::array<float, 16>;

/// The block `View` of shaders/view.glsl, which says what its members are.
struct ViewUniforms {
  enum class Lighting : std::uint32_t { Camera, Sun, Unlit };
  enum class Colouring : std::uint32_t { Own, Monochrome, Blank };

  Mat4f to_clip, from_clip, world_to_light;
  Vec3f eye;
  std::uint32_t parallel;
  Vec3f right;
  float half_width;
  Vec3f up;
  float half_height;
  Vec3f forward;
  float lens_shift;
  Vec2f size;
  float pixels_per_point, target_depth;

  RgbaF sky, sky_top, ground, ground_far, highlight, hover, fade, fog, plain_front, plain_back, edge_colour;
  std::array<RgbaF, 3> axis_colours;
  std::array<std::array<float, 4>, 5> dashes;

  Vec3f light;
  Lighting lighting;
  float direct_light, ambient_light, shadow_texel;
  Colouring face_colouring;
  float fog_start, fog_end, opacity, ghost_opacity;
  float profile_width, depth_cue_width, extension, cut_width;
  float nearest, farthest;
  std::uint32_t edge_colouring;
  std::uint32_t hovered_item = UINT32_MAX;  ///< Of the open placement's faces; none when it is the largest number.
};

/// The shadows of a picture.
struct Shadows {
  ShadowFrustum frustum;
  bool on_faces = true;
  bool on_ground = true;
  bool from_edges = false;
};

/// None when the options ask for none, or the sun is down.
std::optional<Shadows> shadows_of(const DrawOptions& options, const Aabb& scene);

/// The nearest depth that the GPU draws in a perspective view. Reversed depth lets it be far nearer than the CPU's.
double gpu_near_depth(const Projector& view);

ViewUniforms view_uniforms(const Projector& view, double pixels_per_point, const DrawOptions& options,
                           const Aabb& scene, const std::optional<Shadows>& shadows);

}  // namespace qm::ui
