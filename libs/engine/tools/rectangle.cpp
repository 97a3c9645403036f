// The rectangle tool: from two opposite corners, or from the centre and a corner.

#include <array>
#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "base/text.h"
#include "engine/drawing_plane.h"
#include "engine/editing/drawing.h"
#include "engine/history.h"
#include "engine/tools/drawing_cursor.h"
#include "engine/tools/feedback.h"
#include "engine/tools/typed_values.h"
#include "model/core/tolerances.h"

namespace qm {
namespace {

/// A rectangle in the world, as it grows from its first point.
struct GrownRectangle {
  // The opposite corner is measured from here, or the centre if `from_center` is set.
  Vec3 first;
  bool from_center;
  PlaneAxes axes;
  Vec2 size;  ///< Signed, along the axes.

  // Both sides have to exceed the tolerance, so a 5 by 0 rectangle has no area.
  bool has_area() const { return std::abs(size.x) > kTolerance && std::abs(size.y) > kTolerance; }

  // Goes around the outline, so neighbours in the array share a side. From a centre at (0, 0),
  // size (4, 2) gives (-2, -1), (2, -1), (2, 1), (-2, 1). One negative side reverses the direction
  // of travel.
  std::array<Vec3, 4> corners() const {
    const Vec3 width = axes.x * size.x;
    const Vec3 height = axes.y * size.y;
    const Vec3 corner = from_center ? first - width / 2 - height / 2 : first;
    return {corner, corner + width, corner + width + height, corner + height};
  }
};

// The corners are worked out in the world and converted here, so callers never pass context
// coordinates.
EngineResult<Drawn> draw_rectangle(Session& session, const GrownRectangle& rectangle) {
  return add_rectangle(session, points_to_context(session, rectangle.corners()));
}

/// One half of "width,height". Left empty, it is the side that is `shown`.
EngineResult<double> typed_side(const Model& model, std::string_view text, std::optional<double> shown) {
  if (trim(text).empty()) {
    if (!shown) return unusable_value("type both dimensions: width,height");
    // The sign is dropped because `with_typed_size` multiplies it back in; keeping it would turn a
    // side of -4 into 4.
    return std::abs(*shown);
  }
  const std::optional<double> side = single_length(QM_TRY(parse_typed_point(model, text)));
  if (!side) return unusable_value(text);
  return *side;
}

/// `shown` with the typed sides, which point the way that its own do.
EngineResult<GrownRectangle> with_typed_size(const Model& model, std::string_view text,
                                             std::optional<GrownRectangle> shown) {
  const std::vector<std::string> sides = split_entry(text);
  if (sides.size() != 2) return unusable_value("type two dimensions: width,height");
  // The sides are parsed before `shown` is checked, so an empty half with no rectangle to borrow
  // from asks for both dimensions, while two good numbers lead to the request for a first corner.
  const double width = QM_TRY(typed_side(model, sides[0], shown ? std::optional(shown->size.x) : std::nullopt));
  const double height = QM_TRY(typed_side(model, sides[1], shown ? std::optional(shown->size.y) : std::nullopt));
  if (!shown) return unusable_value("click the first corner");
  // Typing 5 for the width and nothing for the height of a (-3, 2) rectangle gives (-5, 2): it
  // stays on the side where it was drawn. A typed minus flips that side.
  shown->size = {width * side_of(shown->size.x), height * side_of(shown->size.y)};
  // Catches a typed zero, and also an empty half that borrows a side which is still zero.
  if (!shown->has_area()) return unusable_value("both sides must be longer than zero");
  return *shown;
}

// The first click moves `phase_` to `Drawing`; a second click or a typed size then commits. When
// idle, a typed size instead redoes the last rectangle through `step_`, with `last_` supplying its
// place, axes and directions.
class RectangleTool final : public Tool {
 public:
  std::string_view id() const override { return "rectangle"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    // Has to come first, as both `in_progress` and the placing of the first point read `cursor_`.
    cursor_ = track_pointer_from(session, event, start());
    if (event.kind != PointerKind::Down) return {};
    if (const auto* drawing = std::get_if<Drawing>(&phase_)) {
      const GrownRectangle rectangle = in_progress(*drawing);
      // A second click that spans no area is ignored and the drawing goes on, so a stray double
      // click does no harm to it.
      return rectangle.has_area() ? commit(session, rectangle) : EngineResult<>();
    }
    // Ctrl held during the first click can switch centre mode on but not off. The mode then lasts
    // for later rectangles until the key toggles it or the tool is cancelled.
    from_center_ |= event.ctrl;
    phase_ = Drawing{lock_.place(cursor_->inference), session.model.annotations.axes};
    return {};
  }

  EngineResult<KeyOutcome> key(Session&, const KeyEvent& event) override {
    if (toggle_on_key(event, "ctrl", from_center_) == KeyOutcome::Handled) return KeyOutcome::Handled;
    return lock_.key(event, start());
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    const auto* drawing = std::get_if<Drawing>(&phase_);
    // With neither a drawing nor an earlier rectangle this is empty, and `with_typed_size` returns
    // an error.
    const GrownRectangle typed =
        QM_TRY(with_typed_size(session.model, text, drawing ? std::optional(in_progress(*drawing)) : last_));
    if (drawing) return commit(session, typed);
    QM_TRY(step_.amend(session, unusable_value_text("the last rectangle can no longer be changed"),
                       [&] { return draw_rectangle(session, typed); }));
    // Reached only if the amendment succeeded, so after a failure `last_` still holds the earlier
    // size.
    last_ = typed;
    return {};
  }

  // Keeps `last_` and `step_`, so a size typed after a cancel still addresses the last rectangle.
  void cancel(Session&) override {
    phase_ = Idle{};
    from_center_ = false;
  }

  std::optional<Vec3> anchor() const override {
    const auto* drawing = std::get_if<Drawing>(&phase_);
    return drawing ? std::optional(drawing->start.point) : std::nullopt;
  }

  ToolView view(const Session& session) const override {
    ToolView view{.vcb_label = "Dimensions", .status = status(), .cursor = ToolCursor::Rectangle};
    if (cursor_) show_inference(view, cursor_->inference);
    if (const auto* drawing = std::get_if<Drawing>(&phase_)) {
      const GrownRectangle rectangle = in_progress(*drawing);
      preview_shape(view.preview, rectangle.corners());
      view.vcb_value = fmt::format("{}, {}", format_model_length(session, std::abs(rectangle.size.x)),
                                   format_model_length(session, std::abs(rectangle.size.y)));
    }
    return view;
  }

 private:
  struct Idle {};
  /// The first corner, or the centre, is placed.
  struct Drawing {
    PlacedPoint start;
    DrawingAxes axes;  ///< As they were at the first click.
  };

  using Phase = std::variant<Idle, Drawing>;

  // Points into `phase_`, so it must not be kept across an assignment to that; null while idle.
  PlacedPoint* start() {
    auto* drawing = std::get_if<Drawing>(&phase_);
    return drawing ? &drawing->start : nullptr;
  }

  std::string status() const {
    if (std::holds_alternative<Drawing>(phase_)) return "Select opposite corner or enter value.";
    return fmt::format("{}; arrow keys choose the plane (Up blue, Right red, Left green).",
                       from_center_ ? "Select the center. Ctrl draws from a corner again"
                                    : "Select first corner. Ctrl draws from the center");
  }

  /// In the plane of the drawing axes, the sides follow those.
  static PlaneAxes axes_of(const Drawing& drawing) {
    const Vec3& normal = drawing.start.normal;
    if (vectors_parallel(normal, drawing.axes.z, 1e-6)) return {drawing.axes.x, drawing.axes.y};
    // In another plane the drawing axes do not both lie flat, so the sides take axes derived from
    // the normal alone.
    return plane_axes_for_normal(normal);
  }

  GrownRectangle in_progress(const Drawing& drawing) const {
    const PlaneAxes axes = axes_of(drawing);
    const Vec3& start = drawing.start.point;
    // From the centre, the pointer marks half the diagonal. With the centre at (0, 0) and the
    // pointer at (3, 2), the size is (6, 4) and `corners` puts a corner right at the pointer.
    // `cursor_` has a value here, since `pointer` sets it before it enters `Drawing`.
    const Vec3 diagonal = (cursor_.value().point - start) * (from_center_ ? 2 : 1);
    // The dot products split the diagonal into the two sides; a negative one means that the
    // pointer is on the other side of the start along that axis.
    return {start, from_center_, axes, {dot(diagonal, axes.x), dot(diagonal, axes.y)}};
  }

  EngineResult<> commit(Session& session, const GrownRectangle& rectangle) {
    // On failure this returns early, so the phase remains `Drawing` and the user can click or type
    // again.
    QM_TRY(step_.commit(session, "Rectangle", [&] { return draw_rectangle(session, rectangle); }));
    last_ = rectangle;
    phase_ = Idle{};
    return {};
  }

  PlaneLock lock_;
  bool from_center_ = false;
  std::optional<DrawingCursor> cursor_;
  Phase phase_;
  // The last rectangle committed or amended, in world coordinates; empty until there is one.
  std::optional<GrownRectangle> last_;
  AmendableStep step_;
};

}  // namespace

NewTool new_rectangle_tool(Session&) { return std::make_unique<RectangleTool>(); }

}  // namespace qm
