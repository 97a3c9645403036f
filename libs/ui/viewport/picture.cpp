#include "ui/viewport/picture.h"

#include <memory>

#include "base/log.h"
#include "desktop/gpu/faults.h"
#include "desktop/window.h"
#include "render/open_context.h"
#include "render/overlay/annotation_overlay.h"
#include "render/raster/draw_view.h"
#include "render/realistic_scene.h"
#include "ui/app/gui_app.h"
#include "ui/app/recovery.h"
#include "ui/gpu/view_renderer.h"
#include "ui/kit/texture.h"
#include "ui/viewport/scene_cache.h"
#include "ui/viewport/sky_job.h"
#include "ui/viewport/tool_pointer.h"
#include "ui/viewport/view.h"

namespace qm::ui {
namespace {

/// All that a picture depends on.
struct PictureKey {
  DrawPath path;
  ViewParams view;
  double pixels_per_point;
  std::uint64_t document;
  std::uint64_t revision;
  std::uint64_t geometry;
  std::uint64_t scene;
  bool axes;
  std::shared_ptr<const SkyLight> sky;
  std::optional<HoverHighlight> hover;
  bool over_photo;
  bool operator==(const PictureKey&) const = default;
};

struct Picture {
  std::optional<PictureKey> key;
  kit::Texture texture;
  SkyJob sky;
  std::shared_ptr<const RealisticScene> realistic;

  std::optional<ViewRenderer> renderer;
  bool gpu_failed = false;
};

bool gpu_in_use(const GuiApp& app, const Picture& picture) {
  return app.window && app.window->has_gpu() && app.ui_state.prefs.use_gpu && !picture.gpu_failed;
}

/// The GPU keeps the realistic look where the CPU gives it up for back edges.
DrawMode draw_mode(const Model& model, DrawPath path) {
  const Style& style = model.rendering.style;
  const DrawMode mode = view_draw_options(model).mode;
  const bool realistic = style.faces.mode == FaceMode::Realistic && !style.color_by_tag;
  return path == DrawPath::Gpu && mode == DrawMode::BackEdges && realistic ? DrawMode::Realistic : mode;
}

/// What the pointer is over in the open group: one of its faces, or the whole of a group or component in it, which is
/// what a click there takes. An edge, and what lies outside the open group, are marked by the overlay.
std::optional<HoverHighlight> hover_highlight(const GuiApp& app) {
  const std::optional<IndexSource>& hover = app.tool_snapshot.hover;
  const InstancePath& open = app.session.edit_path;
  if (!hover || pointer_left_view(app) || !path_is_within(hover->path, open)) return std::nullopt;
  const Rgba8 colour = kit::palette_of(app.theme).view_hover;
  if (hover->path.size() > open.size()) {
    return HoverHighlight{InstancePath(hover->path.begin(), hover->path.begin() + std::ssize(open) + 1), std::nullopt,
                          colour};
  }
  if (const auto* face = std::get_if<FaceId>(&hover->id)) return HoverHighlight{hover->path, *face, colour};
  if (const auto* instance = std::get_if<InstanceId>(&hover->id)) {
    InstancePath path = hover->path;
    path.push_back(*instance);
    return HoverHighlight{std::move(path), std::nullopt, colour};
  }
  return std::nullopt;
}

DrawOptions viewport_options(const GuiApp& app) {
  DrawOptions options = view_draw_options(app.session.model);
  options.axes = app.ui_state.show_axes;
  options.texture_set = scene_cache(app).textures();
  options.selection.selection_colour = kit::palette_of(app.theme).view_selection;
  options.hover = hover_highlight(app);
  return options;
}

/// The materials are gone through again only when they, or the sky, may have changed.
std::shared_ptr<const RealisticScene> realistic_scene(const GuiApp& app, Picture& picture, const PictureKey& key) {
  if (!key.sky) return picture.realistic = nullptr;
  const auto& last = picture.key;
  if (!picture.realistic || !last || last->sky != key.sky || last->geometry != key.geometry ||
      last->document != key.document) {
    picture.realistic = std::make_shared<const RealisticScene>(
        prepare_realistic_scene(app.session.model, *scene_cache(app).textures(), key.sky));
  }
  return picture.realistic;
}

/// Over a photo only the model is drawn, so that the photo shows around it.
void leave_background_clear(DrawOptions& options, const PictureKey& key) {
  if (key.over_photo) options.background = PlainBackground{{0, 0, 0, 0}};
}

Result<kit::Texture> draw_on_cpu(const GuiApp& app, Picture& picture, const PictureKey& key) {
  DrawOptions options = window_draw_options(app);
  leave_background_clear(options, key);
  options.realistic_scene = realistic_scene(app, picture, key);
  const auto image = draw_view(scene_cache(app).whole_mesh(app.session.model), key.view, options);
  if (!image) return fail(image.error().message());
  return kit::Texture(*image);
}

Result<kit::Texture> draw_on_gpu(const GuiApp& app, Picture& picture, const PictureKey& key) {
  const Preferences& prefs = app.ui_state.prefs;
  if (!picture.renderer) picture.renderer.emplace(GpuSettings{prefs.antialiasing, prefs.max_texture_size});
  const Session& session = app.session;
  DrawOptions options = viewport_options(app);
  options.mode = draw_mode(session.model, DrawPath::Gpu);
  options.realistic_scene = realistic_scene(app, picture, key);
  leave_background_clear(options, key);
  picture.renderer->prepare({.scene = scene_cache(app).scene(),
                             .view = key.view,
                             .pixels_per_point = key.pixels_per_point,
                             .options = options,
                             .edit_path = session.edit_path,
                             .selection = session.selection,
                             .revision = session.revision,
                             .annotations = annotation_overlay(session.model, key.view)});
  QM_TRY(picture.renderer->draw());
  const desktop::GpuTexture& drawn = picture.renderer->target().picture();
  return kit::Texture::on_gpu(drawn.name(), drawn.width(), drawn.height());
}

PictureKey picture_key(const GuiApp& app, Picture& picture, bool over_photo) {
  const Session& session = app.session;
  const DrawPath path = gpu_in_use(app, picture) ? DrawPath::Gpu : DrawPath::Cpu;
  const bool realistic = draw_mode(session.model, path) == DrawMode::Realistic;
  return {.path = path,
          .view = pixel_view(app),
          .pixels_per_point = app.pixels_per_point,
          .document = session.document_generation,
          .revision = session.revision,
          .geometry = session.geometry_revision,
          .scene = scene_cache(app).scene().version(),
          .axes = app.ui_state.show_axes,
          .sky = realistic ? picture.sky.light_for(sky_cache_key(session.model), app.wake) : nullptr,
          .hover = hover_highlight(app),
          .over_photo = over_photo};
}

/// When the GPU cannot draw, the CPU takes over for good. When that cannot, the last picture stays.
void redraw(const GuiApp& app, Picture& picture, PictureKey key) {
  auto drawn = key.path == DrawPath::Gpu ? draw_on_gpu(app, picture, key) : draw_on_cpu(app, picture, key);
  if (drawn) {
    picture.texture = *std::move(drawn);
    picture.key = std::move(key);
  } else if (key.path == DrawPath::Gpu) {
    log_warn("quillmere_ui::gpu", "the viewport draws on the CPU: {}", drawn.error());
    picture.gpu_failed = true;
    redraw(app, picture, picture_key(app, picture, key.over_photo));
  }
}

void report_gpu_faults(GuiApp& app) {
  if (const auto fault = app.window && app.window->has_gpu() ? desktop::poll_gpu_fault() : std::nullopt) {
    report_gpu_fault(app, fault->lost ? GpuFaultKind::DeviceLost : GpuFaultKind::Error, fault->message);
  }
}

}  // namespace

void paint_model(GuiApp& app, const kit::Painter& painter, const kit::Rect& rect, bool over_photo) {
  Picture& picture = app.state<Picture>();
  if (PictureKey key = picture_key(app, picture, over_photo); picture.key != key) redraw(app, picture, std::move(key));
  painter.image(picture.texture, rect);
  report_gpu_faults(app);
}

DrawPath draw_path(const GuiApp& app) {
  const auto& key = app.state<Picture>().key;
  return key ? key->path : DrawPath::None;
}

std::optional<int> gpu_sample_count(const GuiApp& app) {
  if (draw_path(app) != DrawPath::Gpu) return std::nullopt;
  return app.state<Picture>().renderer->target().samples();
}

DrawOptions window_draw_options(const GuiApp& app) {
  const EntitySet& selection = app.session.selection;
  DrawOptions options = viewport_options(app);
  options.selection.path = app.session.edit_path;
  options.selection.selected_faces = {selection.faces.begin(), selection.faces.end()};
  options.selection.selected_edges = {selection.edges.begin(), selection.edges.end()};
  return options;
}

}  // namespace qm::ui
