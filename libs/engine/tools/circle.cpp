// The circle and the polygon tool: a centre, and then a radius.

#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "base/overloaded.h"
#include "engine/drawing_plane.h"
#include "engine/edit_context.h"
#include "engine/editing/drawing.h"
#include "engine/history.h"
#include "engine/tools/drawing_cursor.h"
#include "engine/tools/feedback.h"
#include "engine/tools/typed_values.h"
#include "model/core/tolerances.h"

namespace qm {
namespace {

enum class RoundKind { Circle, Polygon };

/// A shape as the user gave it, in the world.
struct Round {
  PlacedPoint centre;
  Vec3 direction;  ///< A unit vector: the way that the radius was measured.
  // In world units, as measured or typed; shape_of applies the circumscribed setting afterwards.
  double radius;
};

/// Draws a shape of the world. In a group that is stretched it keeps its centre, its plane and its first corner.
EngineResult<Drawn> draw_in_world(Session& session, CircleShape shape) {
  const Mat4 to_context = world_to_context_transform(session);
  // The radius is transformed as a vector and not as a number, because a stretched group changes
  // lengths differently in each direction. With a transform that halves x, a radius of 10 along x
  // becomes a spoke of 5, and that length is the radius in the group. value() relies on shape_of
  // having set a direction.
  const Vec3 spoke = mat4_transform_vector(to_context, shape.start_direction.value() * shape.radius);
  shape.center = mat4_transform_point(to_context, shape.center);
  // A normal that cannot be transformed stays as it was in the world.
  shape.normal = mat4_transform_normal(to_context, shape.normal).value_or(shape.normal);
  shape.start_direction = spoke;
  shape.radius = length(spoke);
  return add_circle(session, shape);
}

// Idle waits for a centre and Drawing for a radius. After a commit, last_ describes the shape and
// step_ stands for the undo step that made it, so typed sides or a typed radius can still replace
// the shape once the tool is idle again.
class CircleTool final : public Tool {
 public:
  CircleTool(RoundKind kind, std::uint32_t sides) : polygon_(kind == RoundKind::Polygon), sides_(sides) {}

  std::string_view id() const override { return polygon_ ? "polygon" : "circle"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    Drawing* drawing = std::get_if<Drawing>(&phase_);
    cursor_ = track_pointer_from(session, event, drawing ? &drawing->centre : nullptr);
    if (event.kind != PointerKind::Down) return {};
    if (!drawing) {
      phase_ = Drawing{lock_.place(cursor_->inference)};
      return {};
    }
    const double radius = reach(*drawing);
    // A press on the centre is ignored, and the centre stays placed.
    return radius > kTolerance ? commit(session, *drawing, radius) : EngineResult<>();
  }

  EngineResult<KeyOutcome> key(Session&, const KeyEvent& event) override {
    // The toggle comes first and applies to polygons alone; whatever it does not take goes on to
    // the plane lock.
    if (polygon_ && toggle_on_key(event, "ctrl", circumscribed_) == KeyOutcome::Handled) return KeyOutcome::Handled;
    Drawing* drawing = std::get_if<Drawing>(&phase_);
    return lock_.key(event, drawing ? &drawing->centre : nullptr);
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    const TypedEntry entry = QM_TRY(parse_typed_point(session.model, text));
    const Drawing* drawing = std::get_if<Drawing>(&phase_);
    if (const auto* typed = std::get_if<TypedSides>(&entry)) {
      sides_ = typed->count;
      // During a drawing the new count shows in the next preview. When idle, it redraws the last
      // shape at its old radius, provided that shape is still the newest step; otherwise it waits
      // for the next shape. last_ is set by then, as commit fills it after each step that
      // succeeds.
      return !drawing && step_.is_newest(session) ? redraw(session, last_.value().radius) : EngineResult<>();
    }
    const std::optional<double> typed = length_or_radius(entry);
    if (!typed) return unusable_value(text);
    // The sign is dropped: -5 draws the same shape as 5.
    const double radius = std::abs(*typed);
    if (radius <= kTolerance) return unusable_value("zero radius");
    // A shape under way takes the typed radius before the last finished one does.
    if (drawing) return commit(session, *drawing, radius);
    if (!last_) return unusable_value("click the center first");
    return redraw(session, radius);
  }

  // last_ and step_ are kept, so the last shape can still be changed by typing.
  void cancel(Session&) override { phase_ = Idle{}; }

  std::optional<Vec3> anchor() const override {
    const auto* drawing = std::get_if<Drawing>(&phase_);
    return drawing ? std::optional(drawing->centre.point) : std::nullopt;
  }

  ToolView view(const Session& session) const override {
    ToolView view{.cursor = polygon_ ? ToolCursor::Polygon : ToolCursor::Circle};
    if (cursor_) show_inference(view, cursor_->inference);
    match(
        phase_,
        [&](const Idle&) {
          view.vcb_label = "Sides";
          view.vcb_value = fmt::to_string(sides_);
          view.status = idle_status();
        },
        [&](const Drawing& drawing) {
          view.vcb_label = "Radius";
          view.vcb_value = format_model_length(session, reach(drawing));
          view.status = "Select edge point, or type the radius.";
          const Round round = in_progress(drawing, reach(drawing));
          // The preview stays in world space; draw_in_world converts to the space of the open
          // group when the shape is stored.
          if (const auto corners = circle_points(shape_of(round))) preview_shape(view.preview, *corners);
          preview_rubber_band(view.preview, {drawing.centre.point, cursor_->point}, cursor_->inference,
                              LineStyle::Dashed);
        });
    return view;
  }

 private:
  struct Idle {};
  /// The centre is placed and fixes the plane; the pointer gives the radius.
  struct Drawing {
    PlacedPoint centre;
  };
  using Phase = std::variant<Idle, Drawing>;

  /// From the centre to the pointer.
  double reach(const Drawing& drawing) const { return distance(drawing.centre.point, cursor_.value().point); }

  std::string idle_status() const {
    const std::string hint = "Select center point. Type a number followed by s to change the sides.";
    if (!polygon_) return hint;
    return fmt::format("{} Ctrl: {}.", hint,
                       circumscribed_ ? "circumscribed (back to inscribed)" : "inscribed (switch to circumscribed)");
  }

  Round in_progress(const Drawing& drawing, double radius) const {
    const double aim = reach(drawing);
    const PlacedPoint& centre = drawing.centre;
    // The direction follows the pointer even when the radius is typed. With the pointer at (3, 4)
    // from the centre, aim is 5 and the direction (0.6, 0.8), so a typed 10 puts the end of the
    // spoke at (6, 8). With the pointer on the centre, dividing by aim would give no direction,
    // and the x axis of the plane is used.
    return {centre, aim > kTolerance ? (cursor_->point - centre.point) / aim : plane_axes_for_normal(centre.normal).x,
            radius};
  }

  CircleShape shape_of(const Round& round) const {
    // sides_ and circumscribed_ are read as they are now, since Round does not store them; this is
    // how a redraw picks up a new side count.
    const CircleShape shape{round.centre.point, round.centre.normal, round.radius, sides_, round.direction, polygon_};
    return circumscribed_ ? circumscribed(shape) : shape;
  }

  EngineResult<> commit(Session& session, const Drawing& drawing, double radius) {
    const Round round = in_progress(drawing, radius);
    // A failure returns here, with the centre still placed and last_ unchanged.
    QM_TRY(step_.commit(session, polygon_ ? "Polygon" : "Circle",
                        [&] { return draw_in_world(session, shape_of(round)); }));
    last_ = round;
    phase_ = Idle{};
    return {};
  }

  EngineResult<> redraw(Session& session, double radius) {
    // Callers make sure that last_ is set. The centre and the direction are kept, so the first
    // corner still points the same way.
    const Round round{last_->centre, last_->direction, radius};
    QM_TRY(step_.amend(session, unusable_value_text("the last shape can no longer be changed"),
                       [&] { return draw_in_world(session, shape_of(round)); }));
    last_ = round;
    return {};
  }

  bool polygon_;
  std::uint32_t sides_;
  bool circumscribed_ = false;  ///< The radius reaches the middle of a side.
  PlaneLock lock_;
  std::optional<DrawingCursor> cursor_;
  Phase phase_;
  /// What the newest step drew, while typed values may still change it: in every phase, as the step is.
  std::optional<Round> last_;
  AmendableStep step_;
};

}  // namespace

NewTool new_circle_tool(Session&) { return std::make_unique<CircleTool>(RoundKind::Circle, 24); }

NewTool new_polygon_tool(Session&) { return std::make_unique<CircleTool>(RoundKind::Polygon, 6); }

}  // namespace qm
