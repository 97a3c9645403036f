// The push/pull tool: by dragging, by two clicks, by a typed distance, or by a double click that repeats the last one.

#include "engine/editing/push_pull.h"

#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "engine/edit_context.h"
#include "engine/history.h"
#include "engine/tools/drawing_cursor.h"
#include "engine/tools/feedback.h"
#include "engine/tools/picking.h"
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

/// A face that follows the pointer, in the world.
struct PushInProgress {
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
    return active_ ? pointer_while_pushing(session, event) : pointer_while_idle(session, event);
  }

  EngineResult<KeyOutcome> key(Session&, const KeyEvent& event) override {
    if (toggle_on_key(event, "ctrl", new_face_) == KeyOutcome::Handled) return KeyOutcome::Handled;
    return toggle_on_key(event, "alt", stretch_);
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    const double typed =
        QM_TRY(parse_typed_distance(session.model, text, fmt::format("type a distance, not `{}`", text)));
    if (active_) return finish(session, typed * active_->typed_side());
    if (!last_) return failed("click a face first");
    last_ = QM_TRY(step_.amend(session, "the last push/pull can no longer be changed", [&] {
      const double scale = length(world_step(session, last_->face));
      return run_push(session, {last_->face, typed * side_of(last_->distance) / scale, last_->mode});
    }));
    return {};
  }

  void cancel(Session&) override {
    active_.reset();
    missed_ = new_face_ = stretch_ = false;
  }

  std::optional<Vec3> anchor() const override { return active_ ? std::optional(active_->start) : std::nullopt; }

  ToolView view(const Session& session) const override {
    ToolView view{.vcb_label = "Distance", .status = status(), .cursor = ToolCursor::PushPull, .hover = hover_};
    if (active_) {
      active_->show(view.preview);
      view.inference = active_->inference;
      view.vcb_value = format_model_length(session, std::abs(active_->distance));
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
  PushPullMode mode() const {
    return stretch_ ? PushPullMode::Stretch : new_face_ ? PushPullMode::NewFace : PushPullMode::Plain;
  }

  std::string status() const {
    std::string status = active_ ? "Move to set the distance, click or type a value."
                                 : "Click a face to push or pull. Double-click repeats the last distance.";
    if (mode() == PushPullMode::Stretch) status += " (stretch)";
    if (mode() == PushPullMode::NewFace) status += " (new starting face)";
    if (missed_) status += " (Push/pull works on faces of the open context)";
    return status;
  }

  EngineResult<> pointer_while_idle(Session& session, const PointerEvent& event) {
    if (event.kind == PointerKind::DoubleClick) return repeat(session, event);
    const std::optional<PickHit> hit = pick_face(session, event);
    const std::optional<FaceId> face = context_face_of(session, hit);
    if (event.kind == PointerKind::Move) hover_ = source_of(hit);
    if (event.kind != PointerKind::Up) press_committed_ = false;
    if (event.kind == PointerKind::Down && !face) missed_ = true;
    if (event.kind == PointerKind::Down && face) begin(session, event, *face, hit->point);
    return {};
  }

  /// If the pointer slipped between the two clicks, they have made a sliver of their own, which gives way.
  EngineResult<> repeat(Session& session, const PointerEvent& event) {
    if (std::exchange(press_committed_, false) && step_.take_back(session)) session.last_pushpull = earlier_distance_;
    const std::optional<FaceId> face = context_face_of(session, pick_face(session, event));
    if (!face || !session.last_pushpull) return {};
    return commit(session, {*face, *session.last_pushpull, mode()});
  }

  EngineResult<> press_again(Session& session, const PointerEvent& event) {
    active_->follow(session, event);
    if (active_->has_moved()) {
      earlier_distance_ = session.last_pushpull;
      QM_TRY(finish(session, active_->distance));
      press_committed_ = true;
    }
    active_.reset();
    return {};
  }

  EngineResult<> pointer_while_pushing(Session& session, const PointerEvent& event) {
    switch (event.kind) {
      case PointerKind::Drag: active_->dragged = true; [[fallthrough]];
      case PointerKind::Move: active_->follow(session, event); return {};
      case PointerKind::Down: return press_again(session, event);
      case PointerKind::Up:
        if (!active_->dragged || !active_->has_moved()) return {};
        active_->follow(session, event);
        return finish(session, active_->distance);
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
    active_ = PushInProgress{face, std::move(points.outer), start, *normal, length(step)};
  }

  EngineResult<> finish(Session& session, double world_distance) {
    return commit(session, {active_->face, world_distance / active_->scale, mode()});
  }

  EngineResult<> commit(Session& session, const Push& push) {
    last_ = QM_TRY(step_.commit(session, "Push/Pull", [&] { return run_push(session, push); }));
    active_.reset();
    return {};
  }

  bool new_face_ = false;
  bool stretch_ = false;
  bool missed_ = false;                     ///< A click has found no face to push.
  bool press_committed_ = false;            ///< The latest press pushed a face, and the pointer has not moved since.
  std::optional<double> earlier_distance_;  ///< That of the session's last push/pull before that press.
  std::optional<IndexSource> hover_;
  std::optional<PushInProgress> active_;
  std::optional<Push> last_;
  AmendableStep step_;
};

}  // namespace

NewTool new_push_pull_tool(Session&) { return std::make_unique<PushPullTool>(); }

}  // namespace qm
