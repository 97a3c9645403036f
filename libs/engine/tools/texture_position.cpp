// The tool that moves, turns and scales the texture of a face by dragging on it.

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "engine/edit_context.h"
#include "engine/history.h"
#include "engine/picking.h"
#include "engine/session.h"
#include "engine/tool.h"
#include "engine/tools/drawing_cursor.h"
#include "engine/tools/tool_targets.h"
#include "geom/arc.h"
#include "geom/polygon.h"
#include "model/core/face_uv.h"
#include "model/edit/texture_placement.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

constexpr std::string_view kStepLabel = "Position Texture";
constexpr Rgba8 kDragLineColour{255, 160, 0};
constexpr double kShortestDrag = 1e-9;  // Inches.
constexpr double kMinScale = 0.001;
constexpr double kMaxScale = 1000;

/// A drag on one side of a face. Points are in the open context.
struct TextureDrag {
  FaceId face;
  FaceSide side;
  Plane plane;
  Vec3 centre;
  Vec3 start;
  Vec3 last;
  UvMap start_map;
  bool rotates = false;
  bool scales = false;

  bool moves() const { return !rotates && !scales; }
  std::string_view measure() const { return scales ? "Scale" : rotates ? "Angle" : "Distance"; }

  /// What takes the texture from `start` to `last`; none when it would be turned or scaled from or onto the centre.
  std::optional<Mat4> transform() const {
    if (moves()) return mat4_translation(last - start);
    const Vec3 from = start - centre;
    const Vec3 to = last - centre;
    if (length(from) < kShortestDrag || length(to) < kShortestDrag) return std::nullopt;

    const double angle = rotates ? signed_angle_about_axis(from, to, plane.normal) : 0;
    const double factor = scales ? std::clamp(length(to) / length(from), kMinScale, kMaxScale) : 1;
    const auto rotation = mat4_rotation_about_line(centre, plane.normal, angle);
    if (!rotation) return std::nullopt;
    return *rotation * mat4_scale_about_point(centre, {factor, factor, factor});
  }
};

/// The drag that a press starts; none unless it is on a face of the open context.
std::optional<TextureDrag> drag_from(const Session& session, const PointerEvent& event) {
  const auto id = context_face_of(session, pick_entity(session, event));
  const Entities& entities = open_entities(session);
  const Face* face = id ? entities.faces.get(*id) : nullptr;
  if (!face) return std::nullopt;

  const Ray ray = ray_to_context(session, event.ray);
  const auto start = ray_plane_hit(ray, face->plane);
  if (!start) return std::nullopt;
  const FaceSide side = dot(face->plane.normal, ray.direction) > 0 ? FaceSide::Back : FaceSide::Front;
  return TextureDrag{.face = *id,
                     .side = side,
                     .plane = face->plane,
                     .centre = mean_point(loop_points(entities, face->outer)),
                     .start = *start,
                     .last = *start,
                     .start_map = face_uv(*face, side),
                     .rotates = event.ctrl,
                     .scales = event.shift};
}

/// The model follows the pointer, yet a whole drag is one undo step: each event's step replaces the one before.
class TexturePositionTool final : public Tool {
 public:
  std::string_view id() const override { return "texture_position"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    auto* drag = std::get_if<TextureDrag>(&phase_);
    if (event.kind == PointerKind::Down) {
      step_.forget();
      std::optional<TextureDrag> pressed = drag_from(session, event);
      phase_ = pressed ? Phase(std::move(*pressed)) : Phase(Idle{});
    } else if (event.kind == PointerKind::Drag) {
      if (const auto point = dragged_point(session, event, drag)) return apply(session, *drag, *point);
    } else if (event.kind == PointerKind::Up) {
      // A click that never moved leaves the face as it was.
      const auto point = dragged_point(session, event, drag);
      if (point && distance(*point, drag->last) > kShortestDrag) QM_TRY(apply(session, *drag, *point));
      end_drag();
    } else {
      hover_ = source_of(pick_entity(session, event));
    }
    return {};
  }

  EngineResult<KeyOutcome> key(Session& session, const KeyEvent& event) override {
    if (!std::holds_alternative<TextureDrag>(phase_) || !is_key_press(event, "escape")) return KeyOutcome::Ignored;
    cancel(session);
    return KeyOutcome::Handled;
  }

  void cancel(Session& session) override {
    step_.take_back(session);
    deactivate(session);
  }

  void deactivate(Session&) override {
    end_drag();
    hover_.reset();
  }

  ToolView view(const Session& session) const override {
    ToolView view{.status =
                      "Drag on a face to move its texture; Ctrl-drag rotates, Shift-drag scales (about the face "
                      "centre).",
                  .cursor = ToolCursor::Move,
                  .hover = hover_};
    if (const auto* drag = std::get_if<TextureDrag>(&phase_)) {
      view.vcb_label = drag->measure();
      view.preview.lines.push_back({.a = context_to_world(session, drag->moves() ? drag->start : drag->centre),
                                    .b = context_to_world(session, drag->last),
                                    .color = kDragLineColour,
                                    .dashed = true});
    }
    return view;
  }

 private:
  struct Idle {};

  /// While a drag is in progress, whether it has been applied yet is whether its undo step is the newest.
  using Phase = std::variant<Idle, TextureDrag>;

  /// None while no drag is in progress.
  static std::optional<Vec3> dragged_point(const Session& session, const PointerEvent& event, const TextureDrag* drag) {
    return drag ? ray_plane_hit(ray_to_context(session, event.ray), drag->plane) : std::nullopt;
  }

  EngineResult<> apply(Session& session, TextureDrag& drag, const Vec3& point) {
    drag.last = point;
    const auto transform = drag.transform();
    const auto map = transform ? transform_uv_map(drag.start_map, *transform) : std::nullopt;
    if (!map) return {};

    const auto place = [&] { return set_face_uv(open_entities_mut(session), drag.face, drag.side, map); };
    return step_.is_newest(session) ? step_.amend(session, {}, place) : step_.commit(session, kStepLabel, place);
  }

  void end_drag() {
    phase_ = Idle{};
    step_.forget();
  }

  Phase phase_;
  std::optional<IndexSource> hover_;
  AmendableStep step_;  ///< Of the drag in progress.
};

}  // namespace

NewTool new_texture_position_tool(Session&) { return std::make_unique<TexturePositionTool>(); }

}  // namespace qm
