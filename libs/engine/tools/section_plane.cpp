// The Section Plane tool: places planes, slides them along their normals, and switches their cuts on and off.

#include <algorithm>
#include <cmath>
#include <variant>

#include "engine/edit_context.h"
#include "engine/history.h"
#include "engine/lengths.h"
#include "engine/picking.h"
#include "engine/selection.h"
#include "engine/tool.h"
#include "engine/tools/drawing_cursor.h"
#include "engine/tools/feedback.h"
#include "engine/view/section_quads.h"
#include "model/core/walk.h"
#include "model/view/sections.h"

namespace qm {
namespace {

constexpr Rgba8 kSectionColor{232, 140, 30};

// Inches.
constexpr double kShortestSlide = 1e-6;
constexpr double kLongestSlide = 1e9;

/// Names one square. Unlike a copy of its quad, this stays true when the plane is moved, turned or undone.
struct SquareName {
  SectionId id;
  InstancePath path;
  std::uint64_t document_generation;
};

SquareName name_of(const Session& session, const SectionPlaneQuad& quad) {
  return {quad.id, quad.path, session.document_generation};
}

/// The model's squares. Finding them walks the model, so that is done again only after it has changed.
class Squares {
 public:
  explicit Squares(const Session& session)
      : revision_(session.geometry_revision),
        half_size_(section_half_size(session.model)),
        quads_(section_plane_quads(session.model)) {}

  bool describe(const Session& session) const { return revision_ == session.geometry_revision; }
  double half_size() const { return half_size_; }
  std::optional<SectionQuadHit> under(const Ray& ray) const { return pick_section_plane(quads_, ray); }

  /// The first placement of a plane; null when it is gone.
  const SectionPlaneQuad* first_of(std::optional<SectionId> id) const {
    const auto found = std::ranges::find_if(quads_, [&](const SectionPlaneQuad& quad) { return quad.id == id; });
    return found == quads_.end() ? nullptr : &*found;
  }

  /// Null when it is gone.
  const SectionPlaneQuad* find(const Session& session, const std::optional<SquareName>& name) const {
    if (!name || name->document_generation != session.document_generation) return nullptr;
    const auto found = std::ranges::find_if(
        quads_, [&](const SectionPlaneQuad& quad) { return quad.id == name->id && quad.path == name->path; });
    return found == quads_.end() ? nullptr : &*found;
  }

 private:
  std::uint64_t revision_;
  double half_size_;
  std::vector<SectionPlaneQuad> quads_;
};

/// The phase in which nothing is under the pointer, and a click places a plane.
struct Placing {};

/// The pointer is over a square.
struct Hovering {
  SquareName square;
};

/// A square follows the pointer along its normal while the button is held.
struct Dragging {
  SectionPlaneQuad quad;
  Vec3 grip;            ///< Where the square was pressed.
  SquareName square;    ///< As it was pressed; it is hovered again once the drag ends.
  double distance = 0;  ///< Along its normal.

  /// Goes as near to the ray as it can. A ray along the normal leaves it at the start.
  void follow(const Ray& ray) {
    const Vec3 sideways = perpendicular_part(quad.normal, ray.direction);
    const double squared = dot(sideways, sideways);
    const double way = squared < 1e-12 ? 0 : dot(ray.origin - grip, sideways) / squared;
    distance = std::abs(way) < kLongestSlide ? way : 0;
  }
};

/// By `distance` in the world, along the quad's normal.
EngineResult<> move_section_plane(Session& session, const SectionPlaneQuad& quad, double distance) {
  const Mat4 to_world = path_transform(session.model, quad.path).value_or(Mat4{});
  const Vec3 offset = mat4_transform_vector(mat4_inverse(to_world).value_or(Mat4{}), quad.normal * distance);
  if (!is_finite(offset)) return failed("that move is out of range");
  return transact(session, "Move Section Plane", [&] {
    return transform_section_plane(model_mut(session).sections, quad.id, mat4_translation(offset));
  });
}

EngineResult<> toggle_cut(Session& session, const SectionPlaneQuad& quad) {
  return transact(session, "Active Cut",
                  [&] { return set_section_active(model_mut(session).sections, quad.id, !quad.active); });
}

class SectionPlaneTool final : public Tool {
 public:
  std::string_view id() const override { return "section_plane"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    if (auto* drag = std::get_if<Dragging>(&phase_)) {
      drag->follow(event.ray);
      return event.kind == PointerKind::Up ? drop(session) : EngineResult<>();
    }
    if (const std::optional<SectionQuadHit> hit = squares(session).under(event.ray)) {
      const SquareName square = name_of(session, *hit->quad);
      if (event.kind == PointerKind::Down) {
        phase_ = Dragging{*hit->quad, hit->point, square};
      } else {
        phase_ = Hovering{square};
      }
      return event.kind == PointerKind::DoubleClick ? toggle_cut(session, *hit->quad) : EngineResult<>();
    }
    phase_ = Placing{};
    inference_ = pick_inference(session, event);
    return event.kind == PointerKind::Down ? place(session, lock_.place(*inference_)) : EngineResult<>();
  }

  EngineResult<KeyOutcome> key(Session&, const KeyEvent& event) override { return lock_.key(event); }

  /// While a plane is dragged, it moves that far the way it is dragged; else the plane placed, dragged, pointed at
  /// or selected last moves along its normal.
  EngineResult<> value(Session& session, std::string_view text) override {
    const double distance = QM_TRY(parse_length(text, session.model.units.length));
    if (std::holds_alternative<Dragging>(phase_)) {
      const Dragging drag = end_drag();
      last_ = name_of(session, drag.quad);
      return move_section_plane(session, drag.quad, drag.distance < 0 ? -distance : distance);
    }
    const Squares& all = squares(session);
    const SectionPlaneQuad* quad = all.find(session, last_);
    if (!quad) quad = all.find(session, hovered());
    if (!quad) quad = all.first_of(selected_section_plane(session));
    if (!quad) return failed("place a section plane first, then type a distance to move it");
    return move_section_plane(session, *quad, distance);
  }

  void cancel(Session&) override {
    if (std::holds_alternative<Dragging>(phase_)) end_drag();
    inference_.reset();
    lock_ = {};
  }

  ToolView view(const Session& session) const override {
    ToolView view{.vcb_label = "Distance", .cursor = ToolCursor::Pencil};
    if (const auto* drag = std::get_if<Dragging>(&phase_)) {
      show_drag(session, view, *drag);
    } else if (const SectionPlaneQuad* quad = squares(session).find(session, hovered())) {
      preview_loop(view.preview, quad->corners, kSectionColor);
      view.tooltip = quad->name;
      view.status = "Drag to move this section plane; double-click to turn its cut on or off.";
    } else {
      if (inference_) show_candidate(session, view);
      view.status = "Click to place a section plane (arrow keys lock its orientation).";
    }
    return view;
  }

 private:
  using Phase = std::variant<Placing, Hovering, Dragging>;

  std::optional<SquareName> hovered() const {
    const auto* hovering = std::get_if<Hovering>(&phase_);
    return hovering ? std::optional(hovering->square) : std::nullopt;
  }

  /// The drag that was in progress; its square is hovered again.
  Dragging end_drag() {
    Dragging drag = std::get<Dragging>(phase_);
    phase_ = Hovering{drag.square};
    return drag;
  }

  const Squares& squares(const Session& session) const {
    if (!squares_ || !squares_->describe(session)) squares_.emplace(session);
    return *squares_;
  }

  EngineResult<> place(Session& session, const PlacedPoint& spot) {
    const Vec3 origin = world_to_context(session, spot.point);
    // Carried like a direction, the normal would tilt in a group that is scaled unevenly.
    const Vec3 normal = mat4_transform_vector(mat4_transpose(edit_context_transform(session)), spot.normal);
    const SectionId id = QM_TRY(transact(session, "Section Plane", [&] {
      return add_section_plane(model_mut(session).sections, edit_context(session), origin, normal, "");
    }));
    last_ = {id, session.edit_path, session.document_generation};
    return {};
  }

  EngineResult<> drop(Session& session) {
    const Dragging drag = end_drag();
    if (std::abs(drag.distance) > kShortestSlide) QM_TRY(move_section_plane(session, drag.quad, drag.distance));
    last_ = name_of(session, drag.quad);
    return {};
  }

  void show_drag(const Session& session, ToolView& view, const Dragging& drag) const {
    const SectionPlaneQuad& quad = drag.quad;
    const Vec3 centre = quad.origin + quad.normal * drag.distance;
    preview_loop(view.preview, section_square(centre, quad.normal, squares(session).half_size()), kSectionColor,
                 LineStyle::Dashed);
    view.tooltip = "Move";
    view.vcb_value = format_model_length(session, drag.distance);
    view.status = "Move the section plane along its normal; release to place.";
  }

  void show_candidate(const Session& session, ToolView& view) const {
    const auto [point, normal] = lock_.place(*inference_);
    const double half_size = squares(session).half_size();
    preview_loop(view.preview, section_square(point, normal, 0.5 * half_size), kSectionColor, LineStyle::Dashed);
    preview_line(view.preview, {point, point - normal * (0.3 * half_size)}, kSectionColor);
    show_inference(view, *inference_);
  }

  mutable std::optional<Squares> squares_;
  std::optional<InferenceResult> inference_;
  Phase phase_;
  std::optional<SquareName> last_;  ///< Placed or dragged last; a typed distance moves it.
  PlaneLock lock_;
};

}  // namespace

NewTool new_section_plane_tool(Session&) { return std::make_unique<SectionPlaneTool>(); }

}  // namespace qm
