// The rotated rectangle tool: two clicks give the base edge, and a third the width and the tilt about that edge.

#include <array>
#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "base/overloaded.h"
#include "engine/editing/drawing.h"
#include "engine/history.h"
#include "engine/lengths.h"
#include "engine/tools/drawing_cursor.h"
#include "engine/tools/feedback.h"
#include "engine/tools/typed_values.h"
#include "model/core/tolerances.h"

namespace qm {
namespace {

constexpr std::string_view kNoSize = "the rectangle has no size";

/// In the world.
struct TiltedRectangle {
  // Its normal gives the plane that `angle` is measured from.
  PlacedPoint start;
  Vec3 end;
  double width = 0;
  double angle = 0;  ///< Radians, out of the plane of `start`.

  // Empty when the values make no rectangle. The callers check this before they draw, since
  // draw_tilted() takes the value unchecked.
  std::optional<std::array<Vec3, 4>> corners() const {
    return rotated_rectangle_corners(start.point, end, start.normal, width, angle);
  }
};

/// The rectangle on a base edge whose far side passes through `point`. On the base line it has no width.
TiltedRectangle reaching(const PlacedPoint& start, const Vec3& end, const Vec3& point) {
  const ChordFrame frame = chord_frame(start.point, end, start.normal).value_or(ChordFrame{});
  // The part along the base edge is dropped, so sliding the pointer parallel to the base changes
  // nothing.
  const Vec2 across{dot(point - end, frame.side), dot(point - end, frame.normal)};
  if (length(across) <= kTolerance) return {start, end};
  // The width is a distance and so not negative, and the angle tells the side. With 3 across the
  // plane and 4 along the normal, the width is 5 and the angle about 53.13 degrees. With -3 and 0,
  // the width is 3 and the angle 180 degrees.
  return {start, end, length(across), std::atan2(across.y, across.x)};
}

/// `shown` with the typed "width" or "width,angle".
EngineResult<TiltedRectangle> with_typed_side(const Model& model, std::string_view text,
                                              std::optional<TiltedRectangle> shown) {
  const std::vector<std::string> parts = split_entry(text);
  if (parts.empty() || parts.size() > 2) return unusable_value("type a width, or width,angle");
  // The text is parsed before `shown` is checked, so a mistyped number is reported as such even
  // when there is no rectangle to apply it to.
  const double width = QM_TRY(parse_length(parts[0], model.units.length));
  std::optional<double> angle;
  if (parts.size() == 2) angle = to_radians(QM_TRY(parse_angle(parts[1])));
  if (!shown) return unusable_value("click the first corner");
  // A width alone keeps the tilt: typing 5 while the rectangle leans 30 degrees gives 5 wide at 30
  // degrees.
  const TiltedRectangle typed{shown->start, shown->end, width, angle.value_or(shown->angle)};
  if (!typed.corners()) return unusable_value(kNoSize);
  return typed;
}

// The rectangle must have corners, or value() throws. They are in the world and are converted to
// the open context here.
EngineResult<Drawn> draw_tilted(Session& session, const TiltedRectangle& rectangle) {
  return add_rectangle(session, points_to_context(session, rectangle.corners().value()));
}

// The phase goes from NoCorner to OneCorner to TwoCorners, by clicks or, for the base edge, by a
// typed length. reaching() turns the pointer into a width and a tilt for the preview and for the
// final click alike, so what is drawn is what was shown. commit() records the result in last_, and
// a value typed afterwards amends that step instead of adding a new one.
class RotatedRectangleTool final : public Tool {
 public:
  std::string_view id() const override { return "rotated_rectangle"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    // The third point is free of the plane, so that pointing at something above it tilts the rectangle.
    const auto* base = std::get_if<TwoCorners>(&phase_);
    cursor_ = base ? track_pointer(session, event, base->end) : track_pointer_from(session, event, lone_corner());
    if (event.kind != PointerKind::Down) return {};
    if (base) {
      const TiltedRectangle rectangle = in_progress(*base);
      // A click on the base line gives no corners and is ignored, and the base edge stays for
      // another try.
      return rectangle.corners() ? commit(session, rectangle) : EngineResult<>();
    }
    if (const PlacedPoint* start = lone_corner()) {
      // A second click within tolerance of the first is ignored, since a base edge without length
      // has no direction. The new phase copies *start before it replaces the corner that *start
      // lives in.
      if (distance(start->point, cursor_->point) > kTolerance) phase_ = TwoCorners{*start, cursor_->point};
    } else {
      // The plane comes from the lock and the inference together, and the rest of the rectangle is
      // measured from it.
      phase_ = OneCorner{lock_.place(cursor_->inference)};
    }
    return {};
  }

  // The lock is given the corner while it stands alone. Once the base edge is placed it gets null,
  // so arrow keys can no longer change that rectangle's plane.
  EngineResult<KeyOutcome> key(Session&, const KeyEvent& event) override { return lock_.key(event, lone_corner()); }

  EngineResult<> value(Session& session, std::string_view text) override {
    // With one corner the text is the length of the base edge. In the other phases it is a width
    // with an optional angle.
    if (const PlacedPoint* start = lone_corner()) return type_base_edge(session, *start, text);
    const auto* base = std::get_if<TwoCorners>(&phase_);
    // Values left out are filled from the rectangle under the pointer, or from the last one drawn
    // when no base edge is placed. Before the first rectangle both are missing and the entry is
    // refused.
    const TiltedRectangle typed =
        QM_TRY(with_typed_side(session.model, text, base ? std::optional(in_progress(*base)) : last_));
    if (base) return commit(session, typed);
    QM_TRY(step_.amend(session, unusable_value_text("the last rectangle can no longer be changed"),
                       [&] { return draw_tilted(session, typed); }));
    // Reached when the amendment has succeeded, so that further entries build on it: after 5,30
    // typing 8 gives 8 wide at 30 degrees.
    last_ = typed;
    return {};
  }

  // last_ and step_ are left alone, because value() still needs them to amend the finished
  // rectangle.
  void cancel(Session&) override { phase_ = NoCorner{}; }

  std::optional<Vec3> anchor() const override {
    return match(
        phase_, [](const NoCorner&) -> std::optional<Vec3> { return std::nullopt; },
        [](const OneCorner& corner) -> std::optional<Vec3> { return corner.start.point; },
        [](const TwoCorners& base) -> std::optional<Vec3> { return base.end; });
  }

  ToolView view(const Session& session) const override {
    ToolView view{.vcb_label = "Width, Angle",
                  .status = "Select first corner. Arrow keys choose the plane.",
                  .cursor = ToolCursor::Rectangle};
    if (cursor_) show_inference(view, cursor_->inference);
    if (const auto* base = std::get_if<TwoCorners>(&phase_)) {
      view.status = "Select the width, or type width,angle.";
      const TiltedRectangle rectangle = in_progress(*base);
      // While the pointer is on the base line there are no corners, so neither a shape nor a value
      // is shown.
      if (const auto corners = rectangle.corners()) {
        preview_shape(view.preview, *corners);
        view.vcb_value =
            fmt::format("{}, {}", format_model_length(session, rectangle.width), format_degrees(rectangle.angle));
      }
    } else if (const auto* corner = std::get_if<OneCorner>(&phase_)) {
      const Vec3& start = corner->start.point;
      view.status = "Select second corner (the base edge), or type its length.";
      // The cursor is used without a check because OneCorner is entered from pointer(), which has
      // set it by then.
      preview_rubber_band(view.preview, {start, cursor_->point}, cursor_->inference);
      view.vcb_label = "Length";
      view.vcb_value = format_model_length(session, distance(start, cursor_->point));
    }
    return view;
  }

 private:
  struct NoCorner {};
  struct OneCorner {
    PlacedPoint start;
  };
  /// The base edge is placed.
  struct TwoCorners {
    PlacedPoint start;
    Vec3 end;
  };

  using Phase = std::variant<NoCorner, OneCorner, TwoCorners>;

  /// The first corner, while it is the only one.
  PlacedPoint* lone_corner() {
    // The pointer leads into phase_ and is mutable, because key() hands it to the lock. It is dead
    // as soon as the phase changes.
    auto* corner = std::get_if<OneCorner>(&phase_);
    return corner ? &corner->start : nullptr;
  }

  TiltedRectangle in_progress(const TwoCorners& base) const {
    return reaching(base.start, base.end, cursor_.value().point);
  }

  EngineResult<> type_base_edge(const Session& session, const PlacedPoint& start, std::string_view text) {
    // The segment from the corner to the pointer goes along with the text. When the entry fails,
    // the macro returns before the phase changes and the corner stays.
    const Vec3 end = QM_TRY(
        typed_end_point(session.model, text, {start.point, cursor_.value().point}, "type the length of the base edge"));
    phase_ = TwoCorners{start, end};
    return {};
  }

  EngineResult<> commit(Session& session, const TiltedRectangle& rectangle) {
    // A step that fails returns here, so the base edge stays placed and last_ still describes the
    // rectangle drawn before.
    QM_TRY(step_.commit(session, "Rotated Rectangle", [&] { return draw_tilted(session, rectangle); }));
    last_ = rectangle;
    cancel(session);
    return {};
  }

  PlaneLock lock_;
  std::optional<DrawingCursor> cursor_;
  Phase phase_;
  // The rectangle that step_ drew, including later amendments. It is empty until the first commit.
  std::optional<TiltedRectangle> last_;
  AmendableStep step_;
};

}  // namespace

NewTool new_rotated_rectangle_tool(Session&) { return std::make_unique<RotatedRectangleTool>(); }

}  // namespace qm
