/*
 * Turns a dragged band or a secondary click into a change of the selection. For a band, shapes of
 * the open context are projected to the screen and compared there with the band's window, and the
 * entities and labels caught are combined with the old selection in one commit. For a click, a
 * label under the pointer is tried before the geometry. Both ways end in the same helper, which
 * commits and then refreshes the view of the model.
 */
#include "ui/viewport/selecting.h"

#include <algorithm>
#include <vector>

#include "engine/edit_context.h"
#include "engine/editing/curve_picks.h"
#include "engine/picking.h"
#include "engine/selection.h"
#include "engine/tools/annotation_picks.h"
#include "engine/tools/select.h"
#include "geom/polygon.h"
#include "model/core/tags.h"
#include "model/topology/lookups.h"
#include "render/overlay/annotation_overlay.h"
#include "render/raster/scan.h"
#include "ui/app/gui_app.h"
#include "ui/viewport/scene_cache.h"
#include "ui/viewport/view.h"

namespace qm::ui {
namespace {

/// Tests shapes against a band. One with a point behind the eye is never caught.
class BandTest {
 public:
  BandTest(const GuiApp& app, const RubberBand& band) : view_(viewport_view(app)), crossing_(band.crossing()) {
    // Both corners are added as points, so the drag's direction does not matter here: from (10,
    // 10) to (4, 20) the window spans 4 to 10 and 10 to 20, and the band is a crossing one because
    // 4 < 10.
    window_.add(band.start);
    window_.add(band.end);
  }

  /// An edge or the outline of a face, which `to_world` carries into the world.
  bool catches(std::span<const Vec3> ring, const Mat4& to_world) {
    if (!project(ring, to_world)) return false;
    if (!crossing_) return encloses(aabb_of(pixels_));
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
      // The remainder closes the ring by joining the last point to the first; with an edge's two
      // points that merely tests the same segment twice.
      if (clip_to_window(pixels_[i], pixels_[(i + 1) % pixels_.size()], window_)) return true;
    }
    // No side meets the window, so what is left to catch is an outline that surrounds it; the
    // window's centre stands for the whole window.
    return ring_contains(pixels_, window_.center());
  }

  /// A label, by its centre in the world or its corner on the screen.
  bool catches(const std::variant<Vec3, Vec2>& anchor) {
    if (const Vec2* corner = std::get_if<Vec2>(&anchor)) return window_.contains(*corner);
    const auto seen = world_to_screen(view_, std::get<Vec3>(anchor));
    return seen && window_.contains(seen->pixel);
  }

  bool catches(const Aabb& box) {
    std::array<Vec3, 8> corners;
    for (unsigned i = 0; i < corners.size(); ++i) corners[i] = box.corner(i);
    if (!project(corners, {})) return false;
    // A crossing band is compared with the rectangle around the projected corners, which can be
    // larger than the box looks on the screen.
    return crossing_ ? window_.overlaps(aabb_of(pixels_)) : encloses(aabb_of(pixels_));
  }

 private:
  bool encloses(const Aabb2& shape) const { return window_.contains(shape.min) && window_.contains(shape.max); }

  // Refills the shared `pixels_`, so its content is valid just until the next call, and incomplete
  // after a false. An empty list of points gives false too.
  bool project(std::span<const Vec3> points, const Mat4& to_world) {
    pixels_.clear();
    for (const Vec3& point : points) {
      const auto seen = world_to_screen(view_, mat4_transform_point(to_world, point));
      if (!seen) return false;
      pixels_.push_back(seen->pixel);
    }
    return !pixels_.empty();
  }

  Projector view_;
  bool crossing_;
  Aabb2 window_;
  std::vector<Vec2> pixels_;
};

std::vector<EntityId> band_hits(const GuiApp& app, const RubberBand& band) {
  const Model& model = app.session.model;
  const Entities& entities = open_entities(app.session);
  const Mat4 to_world = edit_context_transform(app.session);
  const auto shown = [&](const auto& attrs) {
    return (!attrs.hidden || model.rendering.style.modeling.hidden_geometry) && tag_visible(model.tags, attrs.tag);
  };

  BandTest test(app, band);
  std::vector<EntityId> hits;
  for (const auto& [id, edge] : entities.edges) {
    const auto ends = shown(edge.attrs) ? edge_points(entities, id) : std::nullopt;
    if (ends && test.catches(std::array{ends->a, ends->b}, to_world)) hits.push_back(id);
  }
  for (const auto& [id, face] : entities.faces) {
    if (shown(face.attrs) && test.catches(loop_points(entities, face.outer), to_world)) hits.push_back(id);
  }
  const SceneCache& cache = scene_cache(app);
  for (const auto& [id, instance] : entities.instances) {
    // These boxes are already in the world, so unlike edges and faces they are not carried there
    // by `to_world`.
    if (const Aabb* box = cache.child_bounds(id); box && test.catches(*box)) hits.push_back(id);
  }
  return hits;
}

/// The dimensions and texts whose labels the band catches, at the top level, where they belong.
std::vector<AnnotationId> band_labels(const GuiApp& app, const RubberBand& band) {
  if (!app.session.edit_path.empty()) return {};
  const ViewParams view = viewport_view(app);
  BandTest test(app, band);
  std::vector<AnnotationId> caught;
  for (const auto& label : annotation_overlay(app.session.model, view).labels) {
    if (test.catches(label.anchor)) caught.push_back(label.annotation);
  }
  return caught;
}

void change_selection(GuiApp& app, SelectOp op, std::span<const EntityId> picked,
                      std::span<const AnnotationId> labels = {}) {
  Session& session = app.session;
  // Entities and labels go through the same operation and into one commit, so a band changes both
  // together.
  commit_change(session, combine_selection(session.selection, op, picked),
                combine_selection(session.selected_annotations, op, labels));
  refresh_model_view(app);
}

}  // namespace

void select_in_band(GuiApp& app, const RubberBand& band, kit::Modifiers modifiers) {
  change_selection(app, select_op_of({.shift = modifiers.shift, .ctrl = modifiers.ctrl}), band_hits(app, band),
                   band_labels(app, band));
}

std::optional<EntityId> select_under_cursor(GuiApp& app, Vec2 position) {
  const Session& session = app.session;
  const PointerEvent event = pointer_event_at(app, position);
  if (const auto label = label_at_pointer(session, event)) {
    // A label that is already selected leaves the selection alone, so a secondary click on one of
    // several keeps them all.
    if (!session.selected_annotations.contains(*label))
      change_selection(app, SelectOp::Replace, {}, std::array{*label});
    return std::nullopt;
  }
  const auto hit = pick_entity(session, event);
  const auto target = hit ? pick_in_context(session, hit->source) : std::nullopt;
  // The same holds for entities: one that is selected already is returned without touching the
  // rest of the selection.
  if (target && !session.selection.contains(*target)) {
    change_selection(app, SelectOp::Replace, curve_edges_of(session, *target));
  }
  return target;
}

}  // namespace qm::ui
