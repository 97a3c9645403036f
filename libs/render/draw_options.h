#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <variant>

#include "color/color.h"
#include "geom/vec.h"
#include "model/core/ids.h"
#include "model/core/instance_path.h"
#include "render/texture/texture_set.h"

namespace qm {

struct Model;
struct RealisticScene;

/// What lies outside the open group is moved this far towards this colour.
inline constexpr Rgba8 kFadeColour{252, 252, 250};
inline constexpr float kFadeMix = 0.6f;

/// Hidden faces, when they are shown, keep this much of their opacity.
inline constexpr float kGhostOpacity = 0.3f;

/// Of the x, y and z axes, and of edges that are coloured by their direction.
inline constexpr std::array<Rgba8, 3> kAxisColours{{{204, 70, 64}, {58, 152, 82}, {60, 104, 200}}};

enum class DrawMode : std::uint8_t {
  Shaded,
  Wireframe,   ///< Edges only.
  HiddenLine,  ///< Faces in the background colour.
  XRay,        ///< Faces at half their opacity.
  BackEdges,   ///< Shaded, with the hidden parts of edges dashed.
  ShadedWithTextures,
  Realistic
};

struct FogDraw {
  double start = 0, end = 1;  ///< Fractions of the distance to the farthest corner of the scene.
  Rgba8 colour{};
};

struct SunDraw {
  Vec3 direction = kUnitZ;    ///< Unit vector towards the sun.
  float light = 1, dark = 0;  ///< How bright the lit and the shaded sides are, 0..1.
  bool cast_shadows = false;
  bool shadows_on_faces = true;
  bool shadows_on_ground = true;
  bool shadows_from_edges = false;

  /// The brightness of a surface that gets the share `sunlight` of the sun, by its angle and by shadow.
  float shade(float sunlight) const { return sunlight * (light * 0.75f) + (dark * 0.55f + 0.2f); }
};

struct MonochromeColours {
  Rgba8 front, back;
};

struct EdgeColour {
  enum class Rule : std::uint8_t {
    ByMesh,  ///< Each line in its own colour.
    Single,  ///< All in `colour`.
    ByAxis   ///< Lines along an axis in its colour, the others in `colour`.
  };
  Rule rule = Rule::ByMesh;
  Rgba8 colour{};
};

/// How much nearer than they are the faces of the open group are taken to be, as a fraction of their depth, so that
/// they are drawn over the faces of closed groups in their plane. The GPU's face shader holds the same number.
inline constexpr double kOpenContextDepthBias = 2e-5;

/// The selected entities, which all lie in the open group. `path` names the open group also when nothing is selected.
struct SelectionHighlight {
  InstancePath path{};
  std::unordered_set<FaceId> selected_faces{};
  std::unordered_set<EdgeId> selected_edges{};
  Rgba8 selection_colour{36, 110, 255};
};

/// The face under the pointer, of the container at `path`, tinted where it is seen.
struct HoverHighlight {
  InstancePath path{};
  FaceId face{};
  Rgba8 colour{82, 156, 255};
  bool operator==(const HoverHighlight&) const = default;
};

/// How much of the hover colour a hovered face takes.
inline constexpr float kHoverTint = 0.3f;

/// A sky and a ground that meet at the horizon; where one is absent, `colour` shows. The default is the built-in one.
struct GradientBackground {
  std::optional<Rgba8> sky = Rgba8{186, 213, 236};
  std::optional<Rgba8> ground = Rgba8{190, 198, 172};
  bool ground_from_below = true;
  Rgba8 colour{252, 252, 250};
};

/// One colour, whose alpha the picture keeps so that it can be laid over another.
struct PlainBackground {
  Rgba8 colour{};
};

using BackgroundDraw = std::variant<GradientBackground, PlainBackground>;

/// How a view is drawn; `DrawOptions{}` needs no style. Widths and lengths are pixels, and 0 turns the effect off.
struct DrawOptions {
  DrawMode mode = DrawMode::Shaded;
  bool textures = false;  ///< Show textures in the modes that do not by themselves.
  std::optional<MonochromeColours> monochrome{};
  std::optional<SunDraw> sun{};  ///< Without one, a light that moves with the camera.
  std::optional<FogDraw> fog{};
  BackgroundDraw background{};
  Rgba8 background_colour{252, 252, 250};  ///< Of the faces of a hidden-line drawing.

  bool edges = true;
  EdgeColour edge_colour{};
  std::uint32_t line_width = 1;
  std::uint32_t profile_width = 0;
  std::uint32_t depth_cue_width = 0;
  std::uint32_t extension_length = 0;
  std::uint32_t section_cut_width = 0;

  bool axes = false;
  bool antialias = false;  ///< Draw at twice the size and reduce.
  SelectionHighlight selection{};
  std::optional<HoverHighlight> hover{};

  // Shared, so that a caller who draws often can keep them; null when they are not made yet.
  std::shared_ptr<const TextureSet> texture_set{};
  std::shared_ptr<const RealisticScene> realistic_scene{};  ///< Without one, `Realistic` draws shaded with textures.

  bool shows_textures() const;
};

/// The options that the model's style, shadows and fog ask for. The rest is the caller's to set.
DrawOptions view_draw_options(const Model& model);

/// The colours that a gradient background eases between.
struct SkyGradient {
  Rgba8 sky;         ///< At the horizon.
  Rgba8 sky_top;     ///< At the zenith.
  Rgba8 ground;      ///< At the horizon.
  Rgba8 ground_far;  ///< At the nadir.
};

SkyGradient sky_gradient(std::optional<Rgba8> sky, std::optional<Rgba8> ground, Rgba8 background);

/// The brightness of a face under the light that moves with the camera; both are unit vectors.
float camera_shade(const Vec3& normal, const Vec3& key_light);

}  // namespace qm
