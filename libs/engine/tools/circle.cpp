// The circle and the polygon tool: a centre, and then a radius.

#include <cmath>

#include <fmt/format.h>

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
  double radius;
};

/// Draws a shape of the world. In a group that is stretched it keeps its centre, its plane and its first corner.
EngineResult<Drawn> draw_in_world(Session& session, CircleShape shape) {
  const Mat4 to_context = world_to_context_transform(session);
  const Vec3 spoke = mat4_transform_vector(to_context, shape.start_direction.value() * shape.radius);
  shape.center = mat4_transform_point(to_context, shape.center);
  shape.normal = mat4_transform_normal(to_context, shape.normal).value_or(shape.normal);
  shape.start_direction = spoke;
  shape.radius = length(spoke);
  return add_circle(session, shape);
}

class CircleTool final : public Tool {
 public:
  CircleTool(RoundKind kind, std::uint32_t sides) : polygon_(kind == RoundKind::Polygon), sides_(sides) {}

  std::string_view id() const override { return polygon_ ? "polygon" : "circle"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    cursor_ = track_pointer_from(session, event, centre());
    if (event.kind != PointerKind::Down) return {};
    if (centre_) return reach() > kTolerance ? commit(session, reach()) : EngineResult<>();
    centre_ = lock_.place(cursor_->inference);
    return {};
  }

  EngineResult<KeyOutcome> key(Session&, const KeyEvent& event) override {
    if (polygon_ && toggle_on_key(event, "ctrl", circumscribed_) == KeyOutcome::Handled) return KeyOutcome::Handled;
    return lock_.key(event, centre());
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    const TypedEntry entry = QM_TRY(parse_typed_point(session.model, text));
    if (const auto* typed = std::get_if<TypedSides>(&entry)) {
      sides_ = typed->count;
      return !centre_ && step_.is_newest(session) ? redraw(session, last_.value().radius) : EngineResult<>();
    }
    const std::optional<double> typed = length_or_radius(entry);
    if (!typed) return unusable_value(text);
    const double radius = std::abs(*typed);
    if (radius <= kTolerance) return unusable_value("zero radius");
    if (centre_) return commit(session, radius);
    if (!last_) return unusable_value("click the center first");
    return redraw(session, radius);
  }

  void cancel(Session&) override { centre_.reset(); }

  std::optional<Vec3> anchor() const override { return centre_ ? std::optional(centre_->point) : std::nullopt; }

  ToolView view(const Session& session) const override {
    ToolView view{.vcb_label = centre_ ? "Radius" : "Sides",
                  .vcb_value = centre_ ? format_model_length(session, reach()) : fmt::to_string(sides_),
                  .status = status(),
                  .cursor = polygon_ ? ToolCursor::Polygon : ToolCursor::Circle};
    if (cursor_) show_inference(view, cursor_->inference);
    if (centre_) {
      if (const auto corners = circle_points(shape_of(in_progress(reach())))) preview_shape(view.preview, *corners);
      preview_rubber_band(view.preview, {centre_->point, cursor_->point}, cursor_->inference, LineStyle::Dashed);
    }
    return view;
  }

 private:
  PlacedPoint* centre() { return centre_ ? &*centre_ : nullptr; }

  /// From the centre to the pointer.
  double reach() const { return distance(centre_->point, cursor_.value().point); }

  std::string status() const {
    if (centre_) return "Select edge point, or type the radius.";
    const std::string hint = "Select center point. Type a number followed by s to change the sides.";
    if (!polygon_) return hint;
    return fmt::format("{} Ctrl: {}.", hint,
                       circumscribed_ ? "circumscribed (back to inscribed)" : "inscribed (switch to circumscribed)");
  }

  Round in_progress(double radius) const {
    const bool aimed = reach() > kTolerance;
    return {*centre_, aimed ? (cursor_->point - centre_->point) / reach() : plane_axes_for_normal(centre_->normal).x,
            radius};
  }

  CircleShape shape_of(const Round& round) const {
    const CircleShape shape{round.centre.point, round.centre.normal, round.radius, sides_, round.direction, polygon_};
    return circumscribed_ ? circumscribed(shape) : shape;
  }

  EngineResult<> commit(Session& session, double radius) {
    const Round round = in_progress(radius);
    QM_TRY(step_.commit(session, polygon_ ? "Polygon" : "Circle",
                        [&] { return draw_in_world(session, shape_of(round)); }));
    last_ = round;
    centre_.reset();
    return {};
  }

  EngineResult<> redraw(Session& session, double radius) {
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
  std::optional<PlacedPoint> centre_;
  std::optional<Round> last_;
  AmendableStep step_;
};

}  // namespace

NewTool new_circle_tool(Session&) { return std::make_unique<CircleTool>(RoundKind::Circle, 24); }

NewTool new_polygon_tool(Session&) { return std::make_unique<CircleTool>(RoundKind::Polygon, 6); }

}  // namespace qm
