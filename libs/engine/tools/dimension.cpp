// The Dimension tool: two points or an edge, and then the place of the label.

#include <variant>

#include "base/overloaded.h"
#include "engine/editing/annotating.h"
#include "engine/history.h"
#include "engine/picking.h"
#include "engine/tool.h"
#include "engine/tools/feedback.h"
#include "model/core/tolerances.h"

namespace qm {
namespace {

constexpr Rgba8 kDimensionPreviewColor{31, 41, 55};

/// The dimension with its line drawn through `point`.
LinearDimension placed_at(LinearDimension line, const Vec3& point) {
  const std::optional<Vec3> along = vec3_normalize_checked(line.end - line.start);
  // Only the part across the measured line counts: for a line from (0, 0, 0) to (10, 0, 0) and a
  // point at (4, 3, 0), the offset is (0, 3, 0). A line without length has no direction, and gets
  // no offset.
  line.offset = along ? perpendicular_part(point - line.start, *along) : Vec3{};
  return line;
}

/// The dimension with its label at `point`, or outside the circle when that lies on it.
RadialDimension placed_at(RadialDimension circle, const Vec3& point) {
  const Vec3 spoke = radial_direction(circle, point) * circle.radius;
  circle.at = circle.center + spoke;
  // With a radius of 5 and a point 8 from the centre along the spoke, the leader is 3 long. A
  // point on the circle would give a leader without length, so half the spoke is used, 2.5
  // outwards.
  circle.leader = distance(point, circle.at) > kTolerance ? point - circle.at : spoke * 0.5;
  return circle;
}

void show_dimension(const Session& session, ToolView& view, const LinearDimension& line) {
  const Segment drawn{line.start + line.offset, line.end + line.offset};
  // Two lines lead from the measured points to the shifted line, and the third is that line
  // itself.
  for (const Segment& piece : {Segment{line.start, drawn.a}, Segment{line.end, drawn.b}, drawn}) {
    preview_line(view.preview, piece, kDimensionPreviewColor);
  }
  // The value is the distance between the measured points, so moving the label does not change it.
  view.vcb_value = format_model_length(session, distance(line.start, line.end));
  view.tooltip = view.vcb_value;
}

void show_dimension(const Session& session, ToolView& view, const RadialDimension& circle) {
  // view.inference has to be filled in by then, which is why DimensionTool::view calls
  // show_inference before it shows a dimension.
  preview_line(view.preview, {circle.at, view.inference->point}, kDimensionPreviewColor);
  view.vcb_value = format_model_length(session, circle.diameter ? 2 * circle.radius : circle.radius);
  view.tooltip = (circle.diameter ? "Ø" : "R") + view.vcb_value;
}

// The first press leads to Started, or straight to a dimension when it lands on a usable edge; a
// second point turns Started into a LinearDimension. The next press places the label, stores the
// dimension and returns to Idle.
class DimensionTool final : public Tool {
 public:
  std::string_view id() const override { return "dimension"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    inference_ = pick_inference(session, event, anchor());
    if (event.kind != PointerKind::Down) return {};
    const Vec3 point = inference_->point;
    if (std::holds_alternative<Idle>(phase_)) {
      phase_ = first_click(session, event);
    } else if (const std::optional<Vec3> start = anchor()) {
      // A second point on top of the first is ignored, as there would be nothing to measure.
      if (distance(*start, point) > kTolerance) phase_ = LinearDimension{.start = *start, .end = point};
    } else if (const auto* line = std::get_if<LinearDimension>(&phase_)) {
      // placed_at returns a new dimension, so finish can reset phase_ without losing what it is
      // about to store.
      return finish(session, placed_at(*line, point));
    } else {
      return finish(session, placed_at(std::get<RadialDimension>(phase_), point));
    }
    return {};
  }

  EngineResult<> value(Session&, std::string_view) override { return failed("place the dimension with the mouse"); }

  void cancel(Session&) override { phase_ = Idle{}; }

  std::optional<Vec3> anchor() const override {
    const auto* started = std::get_if<Started>(&phase_);
    return started ? std::optional(started->point) : std::nullopt;
  }

  ToolView view(const Session& session) const override {
    ToolView view{.vcb_label = "Length", .cursor = ToolCursor::Dimension};
    if (inference_) show_inference(view, *inference_);
    match(
        phase_,
        [&](const Idle&) {
          view.status = "Select a start point or an edge (an arc or circle gives a radius; Shift+click a diameter).";
        },
        [&](const Started& start) {
          view.status = "Select the end point.";
          // inference_ is set in every phase but the first, because phases advance in pointer
          // after it has picked.
          preview_line(view.preview, {start.point, inference_->point}, kDimensionPreviewColor, LineStyle::Dashed);
          view.vcb_value = format_model_length(session, distance(start.point, inference_->point));
        },
        [&](const auto& dimension) {
          view.status = "Move to place the dimension, then click.";
          // The label goes through the same placed_at as in the final press, so the preview
          // matches what is stored.
          show_dimension(session, view, placed_at(dimension, inference_->point));
        });
    return view;
  }

 private:
  struct Idle {};
  struct Started {
    Vec3 point;
  };

  /// A dimension here knows what it measures and waits for its place.
  using Phase = std::variant<Idle, Started, LinearDimension, RadialDimension>;

  Phase first_click(const Session& session, const PointerEvent& event) const {
    const std::optional<IndexSource>& entity = inference_->entity;
    // An edge counts only when it lies in the context being edited; on an edge elsewhere the press
    // just gives a start point.
    const bool on_open_edge = inference_->kind == InferenceKind::OnEdge && entity && entity->path == session.edit_path;
    if (const EdgeId* edge = on_open_edge ? std::get_if<EdgeId>(&entity->id) : nullptr) {
      // The radial reading is tried first, so an edge of an arc or circle is measured by its curve
      // and not as a straight piece. If neither reading fits, the press falls through to a plain
      // start point.
      if (std::optional<RadialDimension> circle = radial_from_edge(session, *edge)) {
        circle->diameter = event.shift;
        return *circle;
      }
      if (const auto line = linear_from_edge(session, *edge)) return *line;
    }
    return Started{inference_->point};
  }

  EngineResult<> finish(Session& session, const AnnotationKind& dimension) {
    // The reset comes before the transaction, so the tool is idle again even when storing fails.
    cancel(session);
    QM_TRY(transact(session, "Dimension", [&] { return store_annotation(session, dimension); }));
    return {};
  }

  std::optional<InferenceResult> inference_;
  Phase phase_;
};

}  // namespace

NewTool new_dimension_tool(Session&) { return std::make_unique<DimensionTool>(); }

}  // namespace qm
