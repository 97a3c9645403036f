#include "ui/viewport/overlay.h"

#include <algorithm>
#include <map>
#include <ranges>
#include <span>
#include <string>
#include <vector>

#include "engine/selection.h"
#include "model/core/walk.h"
#include "model/topology/lookups.h"
#include "render/open_context.h"
#include "ui/app/gui_app.h"
#include "ui/kit/block_cache.h"
#include "ui/kit/world_shapes.h"
#include "ui/viewport/annotations.h"
#include "ui/viewport/picture.h"
#include "ui/viewport/scene_cache.h"
#include "ui/viewport/snap_glyphs.h"
#include "ui/viewport/tool_pointer.h"
#include "ui/viewport/world_painter.h"

namespace qm::ui {
namespace {

constexpr std::size_t kMaxMarkedOutlines = 2000;
constexpr double kHoverFillOpacity = 0.18;
constexpr double kGlyphMargin = 20;
constexpr double kSnappedPoint = 1e-9;  // Inches between a shown point and the point snapped to.

/// The loops of a face in the world. An edge is an outer loop of two points, and anything else has none.
FacePoints world_outline(const Model& model, const IndexSource& source) {
  const Entities* entities = entities_at_path(model, source.path);
  if (!entities) return {};
  FacePoints loops;
  if (const auto* face = std::get_if<FaceId>(&source.id)) loops = face_points(*entities, *face).value_or(loops);
  if (const auto* edge = std::get_if<EdgeId>(&source.id)) {
    if (const auto ends = edge_points(*entities, *edge)) loops.outer = {ends->a, ends->b};
  }
  const Mat4 to_world = path_transform(model, source.path).value_or(Mat4{});
  const auto carry = [&](std::vector<Vec3>& loop) {
    for (Vec3& point : loop) point = mat4_transform_point(to_world, point);
  };
  carry(loops.outer);
  std::ranges::for_each(loops.holes, carry);
  return loops;
}

/// Draws the selected dimensions and texts in the selection's colour.
void mark_selected(AnnotationOverlay& overlay, const std::set<AnnotationId>& selected, Rgba8 colour) {
  if (selected.empty()) return;
  const auto mark = [&](auto& shapes) {
    for (auto& shape : shapes) {
      if (selected.contains(shape.annotation)) shape.colour = colour;
    }
  };
  mark(overlay.lines);
  mark(overlay.ends);
  mark(overlay.labels);
}

/// Of an extension's overlay, as many faces or dashed lines as are cached in one block: few enough that their triangles
/// fit one.
constexpr std::size_t kFacesPerBlock = 16;
constexpr std::size_t kLinesPerBlock = 512;

void paint_faces(const WorldPainter& world, std::span<const PreviewFace> faces) {
  for (const PreviewFace& face : faces) world.fill(face.points, {}, face.color);
}

void paint_lines(const WorldPainter& world, std::span<const PreviewLine> lines) {
  for (const auto& [a, b, colour, dashed] : lines) {
    world.line({a, b}, {dashed ? 1.2 : 1.6, colour}, dashed ? std::optional(Dashes{5, 4}) : std::nullopt);
  }
}

/// A point that the pointer snapped to shows the glyph of its snap, as far as it lies within the view.
void paint_points(const WorldPainter& world, std::span<const PreviewPoint> points,
                  const std::optional<InferenceResult>& inference) {
  PointMarks marks(world.flat);
  for (const auto& [point, colour] : points) {
    const auto at = world.project(point);
    if (!at || !world.flat.clip().expanded(kGlyphMargin).contains(*at)) continue;
    if (inference && distance(inference->point, point) <= kSnappedPoint) {
      paint_snap_glyph(world.flat, *at, inference->kind, colour);
    } else {
      marks.paint(*at, colour);
    }
  }
}

using WorldBlocks = std::vector<std::shared_ptr<const desktop::WorldBlock>>;

/// The lines of one extension's overlay in the order they are painted: runs of solid lines that the GPU places from
/// the view, and between them runs of dashed ones, whose dashes are laid out where the view shows them.
struct LineRun {
  WorldBlocks solid;
  std::size_t first_dashed = 0;
  std::size_t dashed_count = 0;
};

/// What the extensions' overlays show. Their lines and points stand in the world as blocks that the GPU places in
/// every frame, made again only when the overlays, the scale or the opacity change. The rest, painted where the view
/// puts it, is cached in blocks of the toolkit that later frames show again as they are while the view, the viewport's
/// place and the overlays stay the same: they may hold thousands of items, which would otherwise be painted and sent
/// again in every frame.
struct OverlayCache {
  std::map<std::string, ToolPreview> overlays;
  ViewParams view;
  kit::Rect rect;
  std::vector<kit::BlockCache> blocks;

  double scale = 0;  ///< Of the world blocks; 0 before any.
  double opacity = 1;
  std::vector<std::vector<LineRun>> lines;  ///< By overlay.
  std::vector<WorldBlocks> points;

  void make_world_blocks(const kit::Painter& painter) {
    scale = painter.pixels_per_point();
    opacity = painter.opacity();
    lines.clear();
    points.clear();
    kit::WorldShapes shapes(painter);
    PointMarkShapes marks(painter.context());
    for (const auto& [extension, overlay] : overlays) {
      std::vector<LineRun>& runs = lines.emplace_back();
      for (std::size_t i = 0; i < overlay.lines.size(); ++i) {
        const auto& [a, b, colour, dashed] = overlay.lines[i];
        if (!dashed) {
          shapes.line(a, b, {1.6, colour});
          continue;
        }
        if (!shapes.empty() || runs.empty() || runs.back().first_dashed + runs.back().dashed_count != i) {
          runs.push_back({shapes.blocks(), i});
        }
        ++runs.back().dashed_count;
      }
      if (!shapes.empty()) runs.push_back({shapes.blocks(), overlay.lines.size()});
      for (const auto& [point, colour] : overlay.points) {
        if (const kit::PaintedShapes* mark = marks.find(colour)) {
          shapes.shapes(point, *mark);
        } else {
          shapes.shapes(point, record_point_mark(painter.context(), colour));
        }
      }
      points.push_back(shapes.blocks());
    }
  }
};

/// Paints runs of items, each run in a cached block of its own while `caching` holds.
class OverlayBlocks {
 public:
  OverlayBlocks(kit::Ui& ui, OverlayCache& cache, bool caching) : ui_(ui), cache_(cache), caching_(caching) {}

  template <class Item, class Paint>
  void paint(std::span<const Item> items, std::size_t per_block, Paint paint) {
    if (!caching_) return paint(items);
    for (std::size_t first = 0; first < items.size(); first += per_block) {
      if (next_ == cache_.blocks.size()) cache_.blocks.emplace_back();
      ui_.cached(cache_.blocks[next_++],
                 [&](kit::Ui&) { paint(items.subspan(first, std::min(per_block, items.size() - first))); });
    }
  }

 private:
  kit::Ui& ui_;
  OverlayCache& cache_;
  bool caching_;
  std::size_t next_ = 0;
};

void add_outline(std::vector<Segment>& segments, const FacePoints& loops) {
  if (loops.outer.size() == 2) return segments.push_back({loops.outer[0], loops.outer[1]});
  add_loop_sides(segments, loops.outer);
  for (const auto& hole : loops.holes) add_loop_sides(segments, hole);
}

class OverlayPainter {
 public:
  OverlayPainter(const GuiApp& app, kit::Ui& ui, const kit::Painter& painter, const kit::Rect& rect)
      : app_(app),
        ui_(ui),
        rect_(rect),
        model_(app.session.model),
        tool_(app.tool_snapshot),
        cache_(scene_cache(app)),
        palette_(painter.palette()),
        view_(viewport_view(app)),
        world_(painter, view_, rect.min) {}

  void paint() const {
    paint_model_marks();
    paint_selected_instances();
    paint_marked();
    const bool pointer_here = !pointer_left_view(app_);
    if (tool_.hover && pointer_here) paint_hover(*tool_.hover);
    paint_preview();
    if (const auto band = rubber_band(app_)) paint_band(*band);
    const auto pointer = last_tool_position(app_);
    if (pointer && pointer_here && tool_.tooltip && !tool_.tooltip->empty())
      paint_tooltip(*tool_.tooltip, world_.corner + *pointer);
  }

 private:
  void paint_model_marks() const {
    AnnotationOverlay annotations = annotation_overlay(model_, view_);
    // The GPU has drawn the guides into the scene, where faces hide them.
    if (draw_path(app_) == DrawPath::Gpu) std::erase_if(annotations.lines, [](const auto& line) { return line.guide; });
    mark_selected(annotations, app_.session.selected_annotations, palette_.view_selection);
    paint_annotations(world_, annotations);

    std::vector<Segment> open_group;
    add_box_edges(open_group, cache_.context_bounds());
    for (const Segment& edge : open_group) world_.line(edge, {1, palette_.text_weak}, Dashes{6, 4});
    paint_section_planes(world_, cache_.section_quads(), model_.rendering.style.modeling.section_plane_color,
                         {selected_section_plane(app_.session), palette_.view_selection});
  }

  void add_instance_box(std::vector<Segment>& segments, EntityId id) const {
    const auto* instance = std::get_if<InstanceId>(&id);
    if (const Aabb* box = instance ? cache_.child_bounds(*instance) : nullptr) add_box_edges(segments, *box);
  }

  void paint_selected_instances() const {
    std::vector<Segment> boxes;
    for (const InstanceId id : app_.session.selection.instances) add_instance_box(boxes, id);
    world_.halo_lines(boxes, {1.5, palette_.view_selection});
  }

  void paint_marked() const {
    std::vector<Segment> boxes;
    std::vector<Segment> outlines;
    std::size_t outlined = 0;
    for (const IndexSource& marked : tool_.marked) {
      if (std::holds_alternative<InstanceId>(marked.id)) {
        add_instance_box(boxes, marked.id);
      } else if (outlined++ < kMaxMarkedOutlines) {
        add_outline(outlines, world_outline(model_, marked));
      }
    }
    world_.halo_lines(boxes, {2, palette_.view_selection});
    world_.halo_lines(outlines, {1.5, palette_.view_hover});
  }

  /// The picture tints a face of the open context where it is seen. Within a group or component of the open context,
  /// what a click takes is the whole of it, so its box is marked.
  void paint_hover(const IndexSource& hover) const {
    const InstancePath& open = app_.session.edit_path;
    std::vector<Segment> outline;
    if (path_is_within(hover.path, open) && hover.path != open) {
      add_instance_box(outline, hover.path[open.size()]);
      return world_.halo_lines(outline, {2, palette_.view_hover});
    }
    if (hover.path == open && std::holds_alternative<FaceId>(hover.id)) return;
    const FacePoints loops = world_outline(model_, hover);
    if (std::holds_alternative<FaceId>(hover.id)) {
      world_.fill(loops.outer, loops.holes, kit::faded(palette_.view_hover, kHoverFillOpacity));
    }
    add_instance_box(outline, hover.id);
    add_outline(outline, loops);
    world_.halo_lines(outline, {2, palette_.view_hover});
  }

  /// What the tool shows, with the extensions' overlays, which the session keeps for every tool: all faces, then all
  /// lines, then all points, the tool's before the extensions'.
  void paint_preview() const {
    OverlayCache& cache = app_.state<OverlayCache>();
    bool same = true;
    if (cache.overlays != app_.session.overlays) {
      cache.overlays = app_.session.overlays;
      cache.scale = 0;
      same = false;
    }
    if (cache.view != view_ || cache.rect != rect_) {
      cache.view = view_;
      cache.rect = rect_;
      same = false;
    }
    if (!same) cache.blocks.clear();
    const kit::Painter& flat = world_.flat;
    if (cache.scale != flat.pixels_per_point() || cache.opacity != flat.opacity()) cache.make_world_blocks(flat);
    const desktop::WorldView view = world_.world_view();
    // While the view moves in every frame, as in an orbit, caching would only copy; blocks are cached from the first
    // frame that shows the same.
    OverlayBlocks blocks(ui_, cache, same);
    paint_faces(world_, tool_.preview.faces);
    for (const auto& [extension, overlay] : cache.overlays) {
      blocks.paint(std::span(overlay.faces), kFacesPerBlock, [&](auto faces) { paint_faces(world_, faces); });
    }
    paint_lines(world_, tool_.preview.lines);
    auto runs = cache.lines.begin();
    for (const auto& [extension, overlay] : cache.overlays) {
      for (const LineRun& run : *runs++) {
        flat.world(run.solid, view);
        blocks.paint(std::span(overlay.lines).subspan(run.first_dashed, run.dashed_count), kLinesPerBlock,
                     [&](auto lines) { paint_lines(world_, lines); });
      }
    }
    paint_points(world_, tool_.preview.points, tool_.inference);
    auto points = cache.points.begin();
    for (const auto& [extension, overlay] : cache.overlays) {
      // The glyph of the snap goes where the pointer is.
      if (tool_.inference) {
        paint_points(world_, overlay.points, tool_.inference);
      } else {
        flat.world(*points, view);
      }
      ++points;
    }
  }

  void paint_band(const RubberBand& band) const {
    const kit::Rect rect = kit::Rect::between(band.start, band.end).translated(world_.corner);
    if (!band.crossing()) return world_.flat.rect(rect, 0, palette_.window_band, {1, palette_.window_band_edge});
    world_.flat.rect(rect, 0, palette_.crossing_band);
    const kit::Rect edge = rect.shrunk(0.5);
    world_.flat.dashed_line({edge.min, edge.at(kit::kTopRight), edge.max, edge.at(kit::kBottomLeft), edge.min},
                            {1, palette_.crossing_band_edge}, 5, 3);
  }

  /// Below and to the right of the pointer, or on its other side where it would not fit.
  void paint_tooltip(std::string_view text, Vec2 pointer) const {
    constexpr Vec2 kPadding{4, 2};
    const kit::Painter& flat = world_.flat;
    const Vec2 size = flat.text_size(text, kit::kSmallFont) + kPadding * 2;
    Vec2 corner = pointer + Vec2{16, 18};
    if (corner.x + size.x > flat.clip().max.x) corner.x = pointer.x - 12 - size.x;
    if (corner.y + size.y > flat.clip().max.y) corner.y = pointer.y - 12 - size.y;
    flat.rect(kit::Rect::from_size(corner, size), 2, palette_.view_tip, {1, palette_.border});
    flat.text(corner + kPadding, kit::kTopLeft, text, kit::kSmallFont, palette_.view_tip_text);
  }

  const GuiApp& app_;
  kit::Ui& ui_;
  kit::Rect rect_;
  const Model& model_;
  const ToolView& tool_;
  const SceneCache& cache_;
  const kit::Palette& palette_;
  ViewParams view_;
  WorldPainter world_;
};

}  // namespace

void paint_overlay(const GuiApp& app, kit::Ui& ui, const kit::Painter& painter, const kit::Rect& rect) {
  OverlayPainter(app, ui, painter, rect).paint();
}

}  // namespace qm::ui
