/*
 * Keeps the scene on the graphics card between frames and draws one picture of it into a target of
 * its own. The prepare step compares the frame with what it remembers, updates the resident scene,
 * the draw lists, the guides and the uniforms, and stores a copy of the options. The draw step
 * works from that stored state alone, so it has to follow a prepare. It refreshes the shadow map
 * if that is stale, then draws faces, background, guides and edges in an order that depth testing
 * and blending rely on.
 */
#include "ui/gpu/view_renderer.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <tuple>
#include <utility>

#include "base/log.h"
#include "desktop/gpu/faults.h"
#include "render/raster/strokes.h"
#include "render/realistic_scene.h"
#include "ui/gpu/draw_lists.h"
#include "ui/gpu/guide_lines.h"
#include "ui/gpu/resident_sky.h"
#include "ui/gpu/shaders.h"
#include "ui/gpu/view_uniforms.h"

namespace qm::ui {
namespace {

using desktop::Blend;
using desktop::DepthTest;
using desktop::Pipeline;
using desktop::Primitive;
using desktop::record_bytes;

constexpr int kAntialiasingSamples = 4;
constexpr std::uint32_t kSmallestTextureLimit = 256;

// Depth is reversed, but for the shadow map's. Faces are pushed back by a few steps of depth, and no more however they
// slant: their edges lie on their planes (stroke_corner.glsl), so that a face a centimetre above a line hides it.
constexpr Pipeline kCasters{.depth_test = DepthTest::Less, .writes_depth = true, .bias = {2, 2}};
// With reversed depth the nearer face has the greater value, so the test is Greater and the
// negative bias pushes faces away from the eye.
constexpr Pipeline kOpaque{.depth_test = DepthTest::Greater, .writes_depth = true, .bias = {-4, 0}};
// Equality has to pass here: where nothing was drawn the target still holds the depth it was
// cleared to, 0, and a strict test would reject a fragment at that same depth.
constexpr Pipeline kBackground{.depth_test = DepthTest::GreaterOrEqual};
constexpr Pipeline kGuides{.depth_test = DepthTest::GreaterOrEqual, .blend = Blend::Over, .clamps_depth = true};
constexpr Pipeline kLinesOnTop{.blend = Blend::Over};
// Less passes only where something nearer is already in the depth buffer, so this draws just the
// hidden parts of lines.
constexpr Pipeline kLinesBehind{.depth_test = DepthTest::Less, .blend = Blend::Over};

// Zero takes the device's limit. Otherwise the preference is raised to at least 256 and then cut
// to the device's limit: 100 becomes 256, and 100000 on a device that allows 16384 becomes 16384.
std::uint32_t texture_limit(std::uint32_t preferred) {
  const auto device = static_cast<std::uint32_t>(desktop::max_texture_side());
  return preferred == 0 ? device : std::min(device, std::max(preferred, kSmallestTextureLimit));
}

/// All of the options that decides which surface a side has.
auto surface_choices(const DrawOptions& options) {
  // The result is compared between frames, and a difference rebuilds the draw lists. An option
  // that comes to affect the choice of surfaces must be added to the tuple, or a change of it
  // would leave the old lists in use.
  const auto plain =
      options.monochrome ? std::optional(std::pair(options.monochrome->front, options.monochrome->back)) : std::nullopt;
  return std::tuple(options.mode, options.shows_textures(), plain, options.texture_set, options.realistic_scene);
}

class GuideBuffer {
 public:
  void assign(const std::vector<GuideRecord>& records) {
    records_.assign(record_bytes(records));
    count_ = static_cast<std::uint32_t>(records.size());
  }

  void draw() const {
    layout_.bind({&records_.buffer()});
    // Six vertices make two triangles for each record. The attributes advance once per instance,
    // so all six see the same record and the shader has to tell the corners apart by vertex
    // number.
    desktop::draw_triangles(6, count_);
  }

 private:
  using enum desktop::AttributeType;

  desktop::MirroredBuffer records_;
  std::uint32_t count_ = 0;
  // The last attribute reads three floats from `width` on, so GuideRecord must keep twelve bytes
  // of floats there.
  desktop::VertexLayout layout_{{desktop::VertexStream::Rate::PerInstance,
                                 sizeof(GuideRecord),
                                 {{Float, 3, offsetof(GuideRecord, start)},
                                  {Float, 3, offsetof(GuideRecord, end)},
                                  {Unorm8, 4, offsetof(GuideRecord, colour)},
                                  {Float, 3, offsetof(GuideRecord, width)}}}};
};

}  // namespace

class ViewRenderer::State {
 public:
  // The target is one pixel until the first prepare fits it, but its sample count is settled here.
  // The device limits are read at once, so the OpenGL context must be current. max_texture_side_
  // must stay declared before surfaces_, which is built from it.
  explicit State(const GpuSettings& settings)
      : target(1, 1, settings.antialiasing ? kAntialiasingSamples : 1),
        largest_target_(desktop::max_texture_side()),
        max_texture_side_(texture_limit(settings.max_texture_size)),
        surfaces_(max_texture_side_) {}

  void prepare(const GpuFrame& frame) {
    // Runs before options_ is overwritten, because it compares the new options with those of the
    // previous frame.
    follow_scene(frame);
    options_ = frame.options;
    const Projector view = fit_target(frame.view);
    // If the view had to shrink, the pixels per point shrink with it, so that lines keep their
    // width relative to the picture: 2 pixels a point in a view 4000 high become 1 when it is
    // drawn 2000 high.
    const double scale = frame.pixels_per_point * view.height / frame.view.height;
    const Aabb& bounds = frame.scene.bounds();
    lists_.sort(view);
    axes_.assign(options_.axes ? axis_lines(view, scale, bounds) : std::vector<GuideRecord>());
    guides_.assign(guide_lines(view, scale, frame.annotations));

    shadows_ = shadows_of(options_, bounds);
    ViewUniforms uniforms = view_uniforms(view, scale, options_, bounds, shadows_);
    // view_uniforms does not know the resident scene, so the hovered item is filled in here, after
    // follow_scene has marked it.
    uniforms.hovered_item = scene_.hovered_item();
    uniforms_.assign(record_bytes(std::span(&uniforms, 1)));
    // The key covers the light's matrix and whether edges cast. Changes to the casters themselves
    // are not in it; follow_scene clears drawn_map_ for those.
    if (shadows_) wanted_map_ = {uniforms.world_to_light, shadows_->from_edges};
    if (options_.realistic_scene) {
      if (!sky_) sky_.emplace(max_texture_side_);
      sky_->assign(options_.realistic_scene->environment);
    }
  }

  Result<void> draw() {
    uniforms_.buffer().bind_as_uniforms(kViewBinding, 0, sizeof(ViewUniforms));
    // An empty drawn_map_ differs from every key, so clearing it forces a redraw. This pass begins
    // a target of its own and so has to finish before the picture's target begins.
    if (shadows_ && drawn_map_ != wanted_map_) QM_TRY(draw_shadow_map());
    if (shadows_) shadow_map_->depths().bind(kShadowMapUnit);
    if (options_.realistic_scene) sky_->bind();

    const auto surfaces = lists_.surfaces();
    // Relies on the list holding opaque surfaces first. With 10 surfaces of which 3 are
    // translucent, 0 to 6 are drawn before the background and 7 to 9 after the guides.
    const std::size_t opaque = surfaces.size() - std::ranges::count_if(surfaces, &Surface::translucent);
    const bool on_top = sees_through(options_.mode);
    // Zero is the far end of the reversed depth; the shadow map, whose depth is not reversed,
    // begins with 1.
    target.begin(0);
    QM_TRY(draw_surfaces(0, opaque));
    QM_TRY(draw_background());
    QM_TRY(draw_guides());
    // Edges leave their depth for translucent faces, which must dim those behind them and no others.
    if (!on_top) QM_TRY(draw_edges({DepthTest::GreaterOrEqual, opaque < surfaces.size(), Blend::Over}));
    QM_TRY(draw_surfaces(opaque, surfaces.size()));
    if (on_top) QM_TRY(draw_edges(kLinesOnTop));
    target.resolve();
    return {};
  }

  desktop::ColourTarget target;

 private:
  /// All that a shadow map depends on, besides what casts the shadows.
  using MapKey = std::pair<Mat4f, bool>;

  void follow_scene(const GpuFrame& frame) {
    // scene_version_ is empty before the first frame, so that frame always counts as changed.
    const bool changed = std::exchange(scene_version_, frame.scene.version()) != frame.scene.version();
    const bool restyled = surface_choices(frame.options) != surface_choices(options_);
    ResidentChanges changes;
    if (changed) changes = scene_.update(frame.scene);
    if (changes.moved) drawn_map_.reset();
    // The result has three states: empty means the lists need a rebuild, true that they were
    // updated but the shadow map is stale, and false that they were updated and the map still
    // holds.
    const auto in_place =
        changes.in_place && !restyled ? lists_.update(scene_, *changes.in_place, frame.options) : std::nullopt;
    if (in_place.value_or(false)) drawn_map_.reset();
    if ((changed || restyled) && !in_place) {
      if (lists_.rebuild(scene_, frame.options)) drawn_map_.reset();
      // Reassigned together with the lists, because draw_surfaces uses one index for both.
      surfaces_.assign(lists_.surfaces(), frame.options.realistic_scene.get());
    }
    // Stored by a statement of its own, since inside the condition below a short circuit could
    // skip the exchange and leave the old hover in place.
    const bool hover_moved = std::exchange(hover_, frame.options.hover) != frame.options.hover;
    if (std::exchange(revision_, frame.revision) != frame.revision || changed || hover_moved) {
      scene_.mark(frame.scene, frame.edit_path, frame.selection, frame.options.hover);
    }
  }

  /// A view that is larger than the device allows is drawn smaller.
  Projector fit_target(ViewParams view) {
    // Both sides are halved, rounding up so that neither reaches zero, until they fit: with a
    // limit of 16384, 20000 × 1001 becomes 10000 × 501.
    while (std::max(view.width, view.height) > static_cast<std::uint32_t>(largest_target_)) {
      view.width = (view.width + 1) / 2;
      view.height = (view.height + 1) / 2;
    }
    const auto width = static_cast<int>(view.width);
    const auto height = static_cast<int>(view.height);
    if (target.picture().width() != width || target.picture().height() != height) {
      target = desktop::ColourTarget(width, height, target.samples());
    }
    return view;
  }

  ShaderVariant foggy(const ShaderVariant& variant) const { return variant.with("FOG", options_.fog.has_value()); }

  Result<void> draw_shadow_map() {
    if (!shadow_map_) shadow_map_.emplace(kShadowMapSide);
    shadow_map_->begin(1);
    set_pipeline(kCasters);
    QM_TRY(shaders_.use({"caster", "caster"}));
    scene_.bind_faces();
    lists_.draw_casters();
    if (shadows_->from_edges) {
      QM_TRY(shaders_.use({"caster", "caster", {"EDGES"}}));
      scene_.bind_edges();
      lists_.draw_edges(Primitive::Lines);
    }
    // Recorded last, so that a shader failure above does not mark the wanted map as drawn.
    drawn_map_ = wanted_map_;
    return {};
  }

  Result<void> draw_surfaces(std::size_t begin, std::size_t end) {
    const bool realistic = options_.realistic_scene != nullptr;
    const Pipeline translucent{.depth_test = DepthTest::Greater,
                               .blend = realistic ? Blend::FilterAndAdd : Blend::Over};
    const ShaderVariant look =
        foggy({"face", realistic ? "realistic" : "styled"}).with("SHADOWS", shadows_ && shadows_->on_faces);
    scene_.bind_faces();
    for (std::size_t index = begin; index < end; ++index) {
      const bool blended = lists_.surfaces()[index].translucent;
      // Binding also reports whether the surface has a texture, which picks the shader variant, so
      // it has to happen before the shader is chosen.
      QM_TRY(shaders_.use(look.with("TEXTURED", surfaces_.bind(index)).with("BLENDED", blended && realistic)));
      set_pipeline(blended ? translucent : kOpaque);
      lists_.draw_surface(index);
    }
    return {};
  }

  /// It comes after the opaque faces, so that only the pixels that they leave are shaded.
  Result<void> draw_background() {
    const auto* plain = std::get_if<PlainBackground>(&options_.background);
    // A fully transparent plain background takes precedence over the environment, even in a
    // realistic scene.
    const bool clear = plain && plain->colour.a == 0;
    const bool surroundings =
        !clear && options_.realistic_scene && options_.realistic_scene->environment.show_background;
    QM_TRY(shaders_.use(ShaderVariant{"screen", surroundings ? "environment" : "background"}.with(
        "SHADOWS", shadows_ && shadows_->on_ground)));
    set_pipeline(kBackground);
    no_inputs_.bind();
    // Three vertices without any inputs: the shader places one triangle over the picture from the
    // vertex numbers.
    desktop::draw_triangles(3);
    return {};
  }

  Result<void> draw_guides() {
    set_pipeline(kGuides);
    QM_TRY(shaders_.use({"guide", "stroke", {"FADING"}}));
    axes_.draw();
    QM_TRY(shaders_.use({"guide", "stroke"}));
    guides_.draw();
    return {};
  }

  Result<void> draw_edges(const Pipeline& pipeline) {
    const ShaderVariant edges = foggy({"edge", "stroke"});
    scene_.bind_edges();
    // The hidden parts of the edges go first, in their own variant; the pass below then draws the
    // edges as in other modes.
    if (draws_edges(options_) && options_.mode == DrawMode::BackEdges) {
      QM_TRY(shaders_.use(edges.with("BACK_EDGES")));
      set_pipeline(kLinesBehind);
      lists_.draw_edges(Primitive::Triangles);
    }
    QM_TRY(shaders_.use(edges));
    set_pipeline(pipeline);
    if (draws_edges(options_)) lists_.draw_edges(Primitive::Triangles);
    // Section cuts are drawn even when the options turn edges off.
    lists_.draw_cut_lines();
    return {};
  }

  int largest_target_;
  std::uint32_t max_texture_side_;
  Shaders shaders_;
  desktop::VertexLayout no_inputs_;

  ResidentScene scene_;
  ResidentSurfaces surfaces_;
  std::optional<ResidentSky> sky_;
  DrawLists lists_;
  std::optional<std::uint64_t> scene_version_;
  std::optional<std::uint64_t> revision_;
  std::optional<HoverHighlight> hover_;

  DrawOptions options_;
  desktop::MirroredBuffer uniforms_;
  GuideBuffer axes_;
  GuideBuffer guides_;

  std::optional<Shadows> shadows_;
  std::optional<desktop::DepthTarget> shadow_map_;
  MapKey wanted_map_{};
  std::optional<MapKey> drawn_map_;
};

ViewRenderer::ViewRenderer(const GpuSettings& settings) : state_(std::make_unique<State>(settings)) {
  log_info("quillmere_ui::gpu", "viewport renderer: {}x MSAA, backend OpenGL on {}", target().samples(),
           desktop::gpu_name());
}

// Defined here because destroying the unique_ptr needs the complete State.
ViewRenderer::~ViewRenderer() = default;

void ViewRenderer::prepare(const GpuFrame& frame) { state_->prepare(frame); }
Result<void> ViewRenderer::draw() { return state_->draw(); }
const desktop::ColourTarget& ViewRenderer::target() const { return state_->target; }

}  // namespace qm::ui
