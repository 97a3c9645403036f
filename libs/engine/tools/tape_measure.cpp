// The Tape Measure tool: measures from a point or square to a line, lays guides, and offers to resize the model.

#include <algorithm>
#include <cmath>

#include "engine/edit_context.h"
#include "engine/editing/annotating.h"
#include "engine/editing/resize.h"
#include "engine/history.h"
#include "engine/picking.h"
#include "engine/tool.h"
#include "engine/tools/feedback.h"
#include "engine/tools/guide_mode.h"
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

class TapeMeasureTool final : public Tool {
 public:
  std::string_view id() const override { return "tape_measure"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    inference_ = pick_inference(session, event, anchor());
    const Vec3 point = inference_->point;
    auto* measuring = std::get_if<Measuring>(&phase_);
    if (measuring && event.kind == PointerKind::Drag && distance(measuring->start.point, point) > kTolerance) {
      measuring->dragged = true;
    }
    if (measuring && event.kind == PointerKind::Up && measuring->dragged) return finish(session, point);
    if (event.kind != PointerKind::Down) return {};
    if (measuring) return finish(session, point);
    phase_ = Measuring{start_at(session.model, *inference_)};
    return {};
  }

  EngineResult<KeyOutcome> key(Session&, const KeyEvent& event) override { return guides_.key(event); }

  EngineResult<> value(Session& session, std::string_view text) override {
    const std::optional<double> length = single_length(QM_TRY(parse_typed_point(session.model, text)));
    if (!length) return failed("type a length");
    if (!(std::abs(*length) > kTolerance)) return failed("the length must not be zero");
    const auto* measuring = std::get_if<Measuring>(&phase_);
    if (!measuring) return offer_resize(session, *length);

    const TapeStart& start = measuring->start;
    const Vec3 foot = start.foot(inference_->point);
    const std::optional<Vec3> direction = vec3_normalize_checked(inference_->point - foot);
    if (direction) return finish(session, foot + *direction * *length);
    return start.line ? failed("move the cursor off the line first") : failed("move the cursor to set the direction");
  }

  /// A measurement in progress is dropped; a finished one stays, without its request.
  void cancel(Session&) override {
    if (auto* measured = std::get_if<Measured>(&phase_)) {
      measured->request.reset();
    } else {
      phase_ = Idle{};
    }
  }

  std::optional<Vec3> anchor() const override {
    const auto* measuring = std::get_if<Measuring>(&phase_);
    return measuring ? std::optional(measuring->start.point) : std::nullopt;
  }

  ToolView view(const Session& session) const override {
    ToolView view{.vcb_label = "Length", .cursor = ToolCursor::TapeMeasure};
    if (inference_) show_inference(view, *inference_);
    std::string_view prompt = "Select a start point: an edge makes a parallel guide line, a point a guide point";
    if (const auto* measuring = std::get_if<Measuring>(&phase_)) {
      show_tape(session, view, measuring->start);
      prompt = "Select the end point, or type a length";
    } else if (const Measured* measured = still_measured(session)) {
      view.vcb_value = format_model_length(session, measured->length);
      if (measured->request) view.request = *measured->request;
      prompt = "Select a start point, or type a new length to resize the model";
    }
    view.status = fmt::format("{} ({}; Ctrl toggles).", prompt, guides_.text());
    return view;
  }

 private:
  struct Idle {};
  /// A start is set.
  struct Measuring {
    TapeStart start;
    bool dragged = false;  ///< Away from the start, so that the release ends the measurement.
  };
  /// The last measurement, from which the model can be resized.
  struct Measured {
    double length;
    Entities of;  ///< The open context as it was. Once that has changed, by a resize above all, the length is stale.
    std::optional<ConfirmRequest> request{};
  };

  using Phase = std::variant<Idle, Measuring, Measured>;

  /// The last measurement, while the open context is as it was measured.
  const Measured* still_measured(const Session& session) const {
    const auto* measured = std::get_if<Measured>(&phase_);
    return measured && measured->of.shares_all_with(open_entities(session)) ? measured : nullptr;
  }

  EngineResult<> finish(Session& session, const Vec3& end) {
    const TapeStart start = std::get<Measuring>(phase_).start;
    phase_ = Idle{};
    const double length = distance(start.foot(end), end);
    if (!(length > kTolerance)) return {};
    phase_ = Measured{length, open_entities(session)};
    if (!guides_.on || !(start.line || start.snapped)) return {};

    AnnotationKind guide = GuidePoint{end, start.point};
    if (start.line) guide = QM_TRY(parallel_guide(*start.line, end));
    QM_TRY(transact(session, "Tape Measure", [&] { return store_annotation(session, guide); }));
    return {};
  }

  EngineResult<> offer_resize(const Session& session, double length) {
    const Measured* measured = still_measured(session);
    if (!measured) return failed("measure a distance first");
    if (length <= 0) return failed("the new length must be positive");
    std::get<Measured>(phase_).request = resize_confirmation(session, measured->length, length);
    return {};
  }

  void show_tape(const Session& session, ToolView& view, const TapeStart& start) const {
    const Vec3& end = inference_->point;
    const Segment tape{start.foot(end), end};
    const double length = distance(tape.a, tape.b);
    view.vcb_value = format_model_length(session, length);
    view.tooltip = fmt::format("Length {}", view.vcb_value);

    const bool makes_point = guides_.on && start.snapped;
    preview_line(view.preview, tape, kOutlineColor, makes_point ? LineStyle::Dashed : LineStyle::Solid);
    if (makes_point) view.preview.points.push_back({end, kGuidePreviewColor});
    if (!guides_.on || !start.line) return;
    if (const auto guide = parallel_guide(*start.line, end)) {
      const double size = std::max(length, distance(start.line->a, start.line->b));
      const Vec3 half = guide->direction * std::clamp(50 * size, 1e2, 1e6);
      preview_line(view.preview, {end - half, end + half}, kGuidePreviewColor, LineStyle::Dashed);
    }
  }

  std::optional<InferenceResult> inference_;
  Phase phase_;
  GuideMode guides_;
};

}  // namespace

NewTool new_tape_measure_tool(Session&) { return std::make_unique<TapeMeasureTool>(); }

}  // namespace qm
