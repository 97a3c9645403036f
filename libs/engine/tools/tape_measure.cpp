// The Tape Measure tool: measures from a point or square to a line, lays guides, and offers to resize the model.

#include <algorithm>
#include <cmath>

#include "engine/edit_context.h"
#include "engine/editing/annotating.h"
#include "engine/editing/resize.h"
#include "engine/history.h"
#include "engine/tool.h"
#include "engine/tools/feedback.h"
#include "engine/tools/guide_mode.h"
#include "engine/tools/picking.h"
#include "engine/tools/typed_values.h"
#include "model/core/tolerances.h"

namespace qm {
namespace {

/// Where a measurement begins.
struct TapeStart {
  Vec3 point;                     ///< Where the user pressed.
  std::optional<Segment> line{};  ///< The edge or guide there, to which the tape is then held square.
  bool snapped = false;           ///< To a point of the model; only from there is a guide point made.

  /// The end of the tape that lies here, when the other is at `end`.
  Vec3 foot(const Vec3& end) const {
    if (!line) return point;
    const std::optional<Vec3> along = vec3_normalize_checked(line->b - line->a);
    return along ? end - perpendicular_part(end - line->a, *along) : line->a;
  }
};

TapeStart start_at(const Model& model, const InferenceResult& inference) {
  TapeStart start{.point = inference.point, .snapped = is_point_snap(inference.kind)};
  const EdgeId* edge = inference.entity ? std::get_if<EdgeId>(&inference.entity->id) : nullptr;
  if (inference.kind == InferenceKind::OnEdge && edge) {
    if (const auto ends = edge_world_points(model, inference.entity->path, *edge)) start.line = *ends;
  } else if (inference.kind == InferenceKind::OnGuide && inference.direction) {
    start.line = Segment{inference.point, inference.point + *inference.direction};
  }
  return start;
}

/// A finished measurement, from which the model can be resized.
struct Measurement {
  double length;
  Entities of;  ///< The open context as it was. Once that has changed, by a resize above all, the length is stale.
};

class TapeMeasureTool final : public Tool {
 public:
  std::string_view id() const override { return "tape_measure"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    inference_ = pick_inference(session, event, anchor());
    const Vec3 point = inference_->point;
    if (event.kind == PointerKind::Drag && start_ && distance(start_->point, point) > kTolerance) dragged_ = true;
    if (event.kind == PointerKind::Up && dragged_) return finish(session, point);
    if (event.kind != PointerKind::Down) return {};
    request_.reset();
    if (start_) return finish(session, point);
    start_ = start_at(session.model, *inference_);
    last_.reset();
    return {};
  }

  EngineResult<KeyOutcome> key(Session&, const KeyEvent& event) override { return guides_.key(event); }

  EngineResult<> value(Session& session, std::string_view text) override {
    const std::optional<double> length = single_length(QM_TRY(parse_typed_point(session.model, text)));
    if (!length) return failed("type a length");
    if (!(std::abs(*length) > kTolerance)) return failed("the length must not be zero");
    if (!start_) return offer_resize(session, *length);

    const Vec3 foot = start_->foot(inference_->point);
    const std::optional<Vec3> direction = vec3_normalize_checked(inference_->point - foot);
    if (direction) return finish(session, foot + *direction * *length);
    return start_->line ? failed("move the cursor off the line first") : failed("move the cursor to set the direction");
  }

  void cancel(Session&) override {
    start_.reset();
    dragged_ = false;
    request_.reset();
  }

  std::optional<Vec3> anchor() const override { return start_ ? std::optional(start_->point) : std::nullopt; }

  ToolView view(const Session& session) const override {
    ToolView view{.vcb_label = "Length", .cursor = ToolCursor::TapeMeasure};
    if (inference_) show_inference(view, *inference_);
    std::string_view prompt = "Select a start point: an edge makes a parallel guide line, a point a guide point";
    if (start_) {
      show_tape(session, view);
      prompt = "Select the end point, or type a length";
    } else if (const std::optional<double> measured = last_length(session)) {
      view.vcb_value = format_model_length(session, *measured);
      if (request_) view.request = *request_;
      prompt = "Select a start point, or type a new length to resize the model";
    }
    view.status = fmt::format("{} ({}; Ctrl toggles).", prompt, guides_.text());
    return view;
  }

 private:
  std::optional<double> last_length(const Session& session) const {
    return last_ && last_->of.shares_all_with(open_entities(session)) ? std::optional(last_->length) : std::nullopt;
  }

  EngineResult<> finish(Session& session, const Vec3& end) {
    const TapeStart start = *start_;
    cancel(session);
    const double length = distance(start.foot(end), end);
    if (!(length > kTolerance)) return {};
    last_ = {length, open_entities(session)};
    if (!guides_.on || !(start.line || start.snapped)) return {};

    AnnotationKind guide = GuidePoint{end, start.point};
    if (start.line) guide = QM_TRY(parallel_guide(*start.line, end));
    QM_TRY(transact(session, "Tape Measure", [&] { return store_annotation(session, guide); }));
    return {};
  }

  EngineResult<> offer_resize(const Session& session, double length) {
    const std::optional<double> measured = last_length(session);
    if (!measured) return failed("measure a distance first");
    if (length <= 0) return failed("the new length must be positive");
    request_ = resize_confirmation(session, *measured, length);
    return {};
  }

  void show_tape(const Session& session, ToolView& view) const {
    const Vec3& end = inference_->point;
    const Segment tape{start_->foot(end), end};
    const double length = distance(tape.a, tape.b);
    view.vcb_value = format_model_length(session, length);
    view.tooltip = fmt::format("Length {}", view.vcb_value);

    const bool makes_point = guides_.on && start_->snapped;
    preview_line(view.preview, tape, kOutlineColor, makes_point ? LineStyle::Dashed : LineStyle::Solid);
    if (makes_point) view.preview.points.push_back({end, kGuidePreviewColor});
    if (!guides_.on || !start_->line) return;
    if (const auto guide = parallel_guide(*start_->line, end)) {
      const double size = std::max(length, distance(start_->line->a, start_->line->b));
      const Vec3 half = guide->direction * std::clamp(50 * size, 1e2, 1e6);
      preview_line(view.preview, {end - half, end + half}, kGuidePreviewColor, LineStyle::Dashed);
    }
  }

  std::optional<InferenceResult> inference_;
  std::optional<TapeStart> start_;
  bool dragged_ = false;  ///< Away from the start, so that the release ends the measurement.
  std::optional<Measurement> last_;
  std::optional<ConfirmRequest> request_;
  GuideMode guides_;
};

}  // namespace

NewTool new_tape_measure_tool(Session&) { return std::make_unique<TapeMeasureTool>(); }

}  // namespace qm
