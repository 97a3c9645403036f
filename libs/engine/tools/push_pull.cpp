// The push/pull tool: by dragging, by two clicks, by a typed distance, or by a double click that repeats the last one.

#include "engine/editing/push_pull.h"

#include <cmath>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "base/overloaded.h"
#include "engine/edit_context.h"
#include "engine/history.h"
#include "engine/picking.h"
#include "engine/tools/drawing_cursor.h"
#include "engine/tools/feedback.h"
#include "engine/tools/tool_targets.h"
#include "engine/tools/typed_values.h"
#include "model/core/tolerances.h"
#include "model/edit/transform.h"

namespace qm {
namespace {

/// A push/pull as the model takes it, in the inches of the open context.
struct Push {
  FaceId face;
  double distance;
  PushPullMode mode;
};

EngineResult<Push> run_push(Session& session, const Push& push) {
  if (std::abs(push.distance) <= kTolerance) return failed("push/pull distance is zero");
  QM_TRY(push_pull_op(session, push.face, push.distance, push.mode));
  return push;
}

/// How far, and which way, a face goes in the world for each inch that it is pushed in the open context.
Vec3 world_step(const Session& session, FaceId face) {
  return mat4_transform_vector(edit_context_transform(session), open_entities(session).faces.at(face).plane.normal);
}

/// The phase in which no face follows the pointer.
struct Idle {
  bool press_committed = false;            ///< The latest press pushed a face, and the pointer has not moved since.
  std::optional<double> earlier_distance;  ///< That of the session's last push/pull before that press.
};

/// The phase in which a face follows the pointer, in the world.
struct Operating {
  FaceId face;
  std::vector<Vec3> outline;
  Vec3 start;    ///< Where it was taken hold of.
  Vec3 normal;   ///< A unit vector.
  double scale;  ///< The length of its `world_step`.
  double distance = 0;
  bool dragged = false;
  std::optional<InferenceResult> inference{};

  bool has_moved() const { return std::abs(distance) > kTolerance; }

  /// The way that a typed distance goes. A face on the ground looks down, but is meant to be pulled up.
  double typed_side() const {
    const bool on_ground = normal.z < -0.99 && std::abs(start.z) <= kTolerance;
    return has_moved() ? side_of(distance) : on_ground ? -1 : 1;
  }

  void follow(Session& session, const PointerEvent& event) {
    inference = pick_inference(session, event, start);
    if (snaps_to_geometry(*inference)) {
      distance = dot(inference->point - start, normal);
    } else if (const auto nearest = closest_line_parameters(start, normal, event.ray.origin, event.ray.direction)) {
      distance = nearest->s;
    }
  }

  void show(ToolPreview& preview) const {
    std::vector<Vec3> moved;
    for (const Vec3& corner : outline) moved.push_back(corner + normal * distance);
    for (std::size_t i = 0; i < moved.size(); ++i) {
      preview_line(preview, {moved[i], moved[(i + 1) % moved.size()]});
      preview_line(preview, {outline[i], moved[i]});
    }
    preview.faces.push_back({std::move(moved), kShapeFaceColor});
  }
};

class PushPullTool final : public Tool {
 public:
  std::string_view id() const override { return "pushpull"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    return match(
        phase_, [&](Idle& idle) { return pointer_while_idle(session, event, idle); },
        [&](Operating& push) { return pointer_while_pushing(session, event, push); });
  }

  EngineResult<KeyOutcome> key(Session&, const KeyEvent& event) override {
    if (toggle_on_key(event, "ctrl", new_face_) == KeyOutcome::Handled) return KeyOutcome::Handled;
    return toggle_on_key(event, "alt", stretch_);
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    const double typed =
        QM_TRY(parse_typed_distance(session.model, text, fmt::format("type a distance, not `{}`", text)));
    if (const auto* push = std::get_if<Operating>(&phase_)) return finish(session, *push, typed * push->typed_side());
    if (!last_) return failed("click a face first");
    last_ = QM_TRY(step_.amend(session, "the last push/pull can no longer be changed", [&] {
      const double scale = length(world_step(session, last_->face));
      return run_push(session, {last_->face, typed * side_of(last_->distance) / scale, last_->mode});
    }));
    return {};
  }

  /// An idle tool keeps what its latest press did, for a double click that follows.
  void cancel(Session&) override {
    if (std::holds_alternative<Operating>(phase_)) phase_ = Idle{};
    missed_ = new_face_ = stretch_ = false;
  }

  std::optional<Vec3> anchor() const override {
    const auto* push = std::get_if<Operating>(&phase_);
    return push ? std::optional(push->start) : std::nullopt;
  }

  ToolView view(const Session& session) const override {
    ToolView view{.vcb_label = "Distance", .status = status(), .cursor = ToolCursor::PushPull, .hover = hover_};
    if (const auto* push = std::get_if<Operating>(&phase_)) {
      push->show(view.preview);
      view.inference = push->inference;
      view.vcb_value = format_model_length(session, std::abs(push->distance));
    }
    return view;
  }

  std::vector<ToolOption> options(const Session&) const override {
    return {{"new_face", "New face", BoolOption{new_face_}, "Ctrl"},
            {"stretch", "Stretch", BoolOption{stretch_}, "Alt"}};
  }

  EngineResult<> set_option(Session& session, std::string_view name, const Json& value) override {
    if (name != "new_face" && name != "stretch") return Tool::set_option(session, name, value);
    (name == "stretch" ? stretch_ : new_face_) = QM_TRY(parse_on_off(name, value));
    return {};
  }

 private:
  using Phase = std::variant<Idle, Operating>;

  PushPullMode mode() const {
    return stretch_ ? PushPullMode::Stretch : new_face_ ? PushPullMode::NewFace : PushPullMode::Plain;
  }

  std::string status() const {
    std::string status = std::holds_alternative<Operating>(phase_)
                             ? "Move to set the distance, click or type a value."
                             : "Click a face to push or pull. Double-click repeats the last distance.";
    if (mode() == PushPullMode::Stretch) status += " (stretch)";
    if (mode() == PushPullMode::NewFace) status += " (new starting face)";
    if (missed_) status += " (Push/pull works on faces of the open context)";
    return status;
  }

  EngineResult<> pointer_while_idle(Session& session, const PointerEvent& event, Idle& idle) {
    if (event.kind == PointerKind::DoubleClick) return repeat(session, event, idle);
    const std::optional<PickHit> hit = pick_face(session, event);
    const std::optional<FaceId> face = context_face_of(session, hit);
    if (event.kind == PointerKind::Move) hover_ = source_of(hit);
    if (event.kind != PointerKind::Up) idle.press_committed = false;
    if (event.kind == PointerKind::Down && !face) missed_ = true;
    if (event.kind == PointerKind::Down && face) begin(session, event, *face, hit->point);
    return {};
  }

  /// If the pointer slipped between the two clicks, they have made a sliver of their own, which gives way.
  EngineResult<> repeat(Session& session, const PointerEvent& event, Idle& idle) {
    if (std::exchange(idle.press_committed, false) && step_.take_back(session)) {
      session.last_pushpull = idle.earlier_distance;
    }
    const std::optional<FaceId> face = context_face_of(session, pick_face(session, event));
    if (!face || !session.last_pushpull) return {};
    return commit(session, {*face, *session.last_pushpull, mode()});
  }

  EngineResult<> press_again(Session& session, const PointerEvent& event, Operating& push) {
    push.follow(session, event);
    if (!push.has_moved()) {
      phase_ = Idle{};
      return {};
    }
    const std::optional<double> earlier = session.last_pushpull;
    QM_TRY(finish(session, push, push.distance));
    phase_ = Idle{true, earlier};
    return {};
  }

  EngineResult<> pointer_while_pushing(Session& session, const PointerEvent& event, Operating& push) {
    switch (event.kind) {
      case PointerKind::Drag: push.dragged = true; [[fallthrough]];
      case PointerKind::Move: push.follow(session, event); return {};
      case PointerKind::Down: return press_again(session, event, push);
      case PointerKind::Up:
        if (!push.dragged || !push.has_moved()) return {};
        push.follow(session, event);
        return finish(session, push, push.distance);
      default: return {};
    }
  }

  void begin(const Session& session, const PointerEvent& event, FaceId face, const Vec3& start) {
    new_face_ |= event.ctrl;
    stretch_ |= event.alt;
    const Vec3 step = world_step(session, face);
    const std::optional<Vec3> normal = vec3_normalize_checked(step);
    if (!normal) return;
    FacePoints points = transformed(face_points(open_entities(session), face).value(), edit_context_transform(session));
    phase_ = Operating{face, std::move(points.outer), start, *normal, length(step)};
  }

  /// Pushes the face of `push`, which then no longer follows the pointer.
  EngineResult<> finish(Session& session, const Operating& push, double world_distance) {
    return commit(session, {push.face, world_distance / push.scale, mode()});
  }

  EngineResult<> commit(Session& session, const Push& push) {
    last_ = QM_TRY(step_.commit(session, "Push/Pull", [&] { return run_push(session, push); }));
    phase_ = Idle{};
    return {};
  }

  bool new_face_ = false;
  bool stretch_ = false;
  bool missed_ = false;  ///< A click has found no face to push.
  std::optional<IndexSource> hover_;
  Phase phase_;
  std::optional<Push> last_;
  AmendableStep step_;
};

}  // namespace

NewTool new_push_pull_tool(Session&) { return std::make_unique<PushPullTool>(); }

}  // namespace qm
