#include "ui/viewport/picture.h"

#include <memory>

#include "base/log.h"
#include "desktop/gpu/faults.h"
#include "desktop/window.h"
#include "render/overlay/annotation_overlay.h"
#include "render/raster/draw_view.h"
#include "render/realistic_scene.h"
#include "ui/app/gui_app.h"
#include "ui/app/recovery.h"
#include "ui/app/tool_events.h"
#include "ui/gpu/trace/device_check.h"
#include "ui/gpu/trace/gpu_preview.h"
#include "ui/gpu/view_renderer.h"
#include "ui/kit/context.h"
#include "ui/kit/texture.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/viewport/scene_cache.h"
#include "ui/viewport/sky_job.h"
#include "ui/viewport/trace_preview.h"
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
  bool traced;  ///< The path tracer on the GPU draws over the model.
  bool operator==(const PictureKey&) const = default;
};

struct Picture {
  std::optional<PictureKey> key;
  kit::Texture texture;
  SkyJob sky;
  std::shared_ptr<const RealisticScene> realistic;

  std::optional<ViewRenderer> renderer;
  /// Made when the traced preview first has a scene to trace on the GPU, as its programs take long to compile.
  std::optional<GpuPreview> traced;
  std::optional<bool> gpu_can_trace;  ///< Whether the device passed the tracer's check.
};

bool gpu_in_use(const GuiApp& app) { return gpu_device_usable(app) && app.ui_state.prefs.use_gpu; }

/// The GPU keeps the realistic look where the CPU gives it up for back edges.
DrawMode draw_mode(const Model& model, DrawPath path) {
  const Style& style = model.rendering.style;
  const DrawMode mode = view_draw_options(model).mode;
  const bool realistic = style.faces.mode == FaceMode::Realistic && !style.color_by_tag;
  return path == DrawPath::Gpu && mode == DrawMode::BackEdges && realistic ? DrawMode::Realistic : mode;
}

/// The face of the open group that the pointer is over. A group or component, an edge, and what lies outside the
/// open group are marked by the overlay: a group that covers the ground, such as the terrain, would otherwise take
/// on the tint wherever the pointer goes.
std::optional<HoverHighlight> hover_highlight(const GuiApp& app) {
  const std::optional<IndexSource>& hover = app.tool_snapshot.hover;
  const InstancePath& open = app.session.edit_path;
  if (!hover || pointer_left_view(app) || hover->path != open) return std::nullopt;
  const auto* face = std::get_if<FaceId>(&hover->id);
  if (!face) return std::nullopt;
  return HoverHighlight{hover->path, *face, kit::palette_of(app.theme).view_hover};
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
  auto image = draw_view(scene_cache(app).whole_mesh(app.session.model), key.view, options);
  if (!image) return fail(image.error().message());
  // The last picture's texture takes the new pixels, so that its copy on the GPU is renewed rather than made again.
  kit::Texture texture = picture.texture;
  texture.replace(*std::move(image));
  return texture;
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

PictureKey picture_key(const GuiApp& app, Picture& picture, bool over_photo, bool traced) {
  const Session& session = app.session;
  const DrawPath path = gpu_in_use(app) ? DrawPath::Gpu : DrawPath::Cpu;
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
          .over_photo = over_photo,
          .traced = traced};
}

/// When the GPU cannot draw, the CPU takes over for good. When that cannot, the last picture stays.
void redraw(const GuiApp& app, Picture& picture, PictureKey key) {
  auto drawn = key.path == DrawPath::Gpu ? draw_on_gpu(app, picture, key) : draw_on_cpu(app, picture, key);
  PictureState& state = app.state<PictureState>();
  if (drawn) {
    picture.texture = *std::move(drawn);
    state.path = key.path;
    state.gpu_samples = key.path == DrawPath::Gpu ? std::optional(picture.renderer->target().samples()) : std::nullopt;
    picture.key = std::move(key);
  } else if (key.path == DrawPath::Gpu) {
    log_warn("quillmere_ui::gpu", "the viewport draws on the CPU: {}", drawn.error());
    state.gpu_failed = true;
    redraw(app, picture, picture_key(app, picture, key.over_photo, key.traced));
  }
}

void report_gpu_faults(GuiApp& app) {
  if (const auto fault = app.window && app.window->has_gpu() ? desktop::poll_gpu_fault() : std::nullopt) {
    report_gpu_fault(app, fault->lost ? GpuFaultKind::DeviceLost : GpuFaultKind::Error, fault->message);
  }
}

/// What the traced preview does this frame: nothing while it is off, else trace on the GPU or on the CPU.
struct TracedFrame {
  bool on_gpu = false;
  std::optional<GpuPreviewRequest> request;  ///< On the GPU, once there is a scene.
};

TracedFrame traced_frame(GuiApp& app, Picture& picture, TracePreview& preview) {
  if (!preview.options().on) return {};
  const bool viewport_can = gpu_in_use(app);
  preview.update_scene(app.session.model, app.session.revision, app.session.document_generation, viewport_can);
  if (!preview.use_gpu(viewport_can)) return {};
  preview.stop_cpu();
  const ViewParams pixels = pixel_view(app);
  auto request = preview.gpu_request(app.session.model, pixels.width, pixels.height, app.frame_ms);
  // Once the scene is there, so that the status has been shown while the programs compile.
  if (request && !picture.traced) picture.traced.emplace(GpuPreview::create());
  return {true, std::move(request)};
}

/// The traced picture over the model's in the renderer's target.
void trace_over_gpu_picture(Picture& picture, const GpuPreviewRequest& request) {
  const desktop::ColourTarget& target = picture.renderer->target();
  target.begin(1);
  picture.traced->frame(request);
  target.resolve();
}

/// The CPU's traced picture, stretched over the view; until its first pass the model stays in sight.
void paint_trace_preview(GuiApp& app, TracePreview& preview, const kit::Painter& painter, const kit::Rect& rect) {
  const ViewParams pixels = pixel_view(app);
  if (const kit::Texture* image =
          preview.cpu_picture(app.session.model, pixels.width, pixels.height, app.frame_ms, app.wake)) {
    painter.image(*image, rect);
  }
}

}  // namespace

void paint_model(GuiApp& app, const kit::Painter& painter, const kit::Rect& rect, bool over_photo) {
  Picture& picture = app.state<Picture>();
  TracePreview& preview = app.state<TracePreview>();
  const TracedFrame traced = traced_frame(app, picture, preview);
  if (PictureKey key = picture_key(app, picture, over_photo, traced.request.has_value()); picture.key != key) {
    redraw(app, picture, std::move(key));
  }
  if (traced.request && draw_path(app) == DrawPath::Gpu) trace_over_gpu_picture(picture, *traced.request);
  painter.image(picture.texture, rect);
  if (preview.options().on && !traced.on_gpu) paint_trace_preview(app, preview, painter, rect);
  report_gpu_faults(app);
}

void paint_trace_badge(GuiApp& app, const kit::Painter& painter, const kit::Rect& rect) {
  TracePreview& preview = app.state<TracePreview>();
  if (!preview.options().on) return;
  if (preview.busy()) painter.context().request_repaint();
  const bool dark = app.theme == kit::Theme::Dark;
  const Rgba8 fill = dark ? Rgba8{36, 37, 40, 217} : Rgba8{209, 208, 206, 217};
  const Rgba8 text = dark ? Rgba8{236, 236, 238, 255} : Rgba8{29, 28, 26, 255};
  const std::string status = preview.status_text();
  const Vec2 corner = rect.min + Vec2{8, 8};
  const Vec2 size = painter.text_size(status, kit::kSmallFont);
  painter.rect(kit::Rect::from_size(corner, size).expanded(4), 3, fill);
  painter.text(corner, kit::kTopLeft, status, kit::kSmallFont, text);
}

bool gpu_path_tracer_available(const GuiApp& app) {
  Picture& picture = app.state<Picture>();
  if (draw_path(app) != DrawPath::Gpu) return false;
  if (picture.traced) return !picture.traced->unavailable();
  if (!picture.gpu_can_trace)
    picture.gpu_can_trace = gpu_trace_support_check(desktop::read_compute_limits()).has_value();
  return *picture.gpu_can_trace;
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
