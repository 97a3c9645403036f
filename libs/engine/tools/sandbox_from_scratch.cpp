// The From Scratch tool: click the origin of a new terrain grid, then its width and direction, then its depth.

#include <cmath>

#include "engine/edit_context.h"
#include "engine/editing/sandbox.h"
#include "engine/history.h"
#include "engine/session.h"
#include "engine/tool.h"
#include "engine/tools/feedback.h"
#include "engine/tools/picking.h"
#include "engine/tools/sandbox_picks.h"
#include "engine/typed_entry.h"
#include "model/core/tolerances.h"

namespace qm {
namespace {

constexpr double kMaxDivisions = 200;

Vec3 left_of(const Vec3& u) { return {-u.y, u.x, 0}; }

Vec3 plan_part(const Vec3& v) { return {v.x, v.y, 0}; }

double plan_length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

class FromScratchTool final : public Tool {
 public:
  explicit FromScratchTool(const Session& session) : spacing_(default_terrain_span(session.model.units.length)) {}

  std::string_view id() const override { return "sandbox_from_scratch"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    if (event.kind != PointerKind::Move && event.kind != PointerKind::Down && event.kind != PointerKind::Drag)
      return {};
    Vec3 point;
    if (phase_ == Phase::Idle) {
      inference_ = pick_inference(session, event);
      point = inference_->point;
    } else {
      inference_ = pick_inference(session, event, origin_);
      point = is_finite(origin_) ? pick_on_plane(*inference_, event.ray, {kUnitZ, -origin_.z}) : inference_->point;
    }
    if (!is_finite(point)) return {};
    hover_ = point;
    if (event.kind != PointerKind::Down) return {};
    switch (phase_) {
      case Phase::Idle:
        origin_ = point;
        phase_ = Phase::OriginSet;
        return {};
      case Phase::OriginSet: {
        const Vec3 d = plan_part(point - origin_);
        const double length = plan_length(d);
        if (length > kTolerance) {
          direction_ = d / length;
          width_ = length;
          phase_ = Phase::WidthSet;
        }
        return {};
      }
      case Phase::WidthSet: return commit(session, width_, dot(point - origin_, left_of(direction_)));
    }
    return {};
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    if (phase_ == Phase::Idle) {
      const double typed = QM_TRY(parse_typed_length(session, text));
      if (!(typed > kTolerance)) return failed("the grid spacing must be positive");
      spacing_ = typed;
      return {};
    }
    if (phase_ == Phase::OriginSet) {
      const TypedEntry entry = QM_TRY(parse_typed_point(session.model, text));
      const auto* lengths = std::get_if<TypedLengths>(&entry);
      if (!lengths) return failed("type the width (or width,depth)");
      direction_ = hover_direction();
      if (lengths->lengths.size() == 1 && std::abs(lengths->lengths[0]) > kTolerance) {
        const double w = lengths->lengths[0];
        direction_ = w < 0 ? -direction_ : direction_;
        width_ = std::abs(w);
        phase_ = Phase::WidthSet;
        return {};
      }
      if (lengths->lengths.size() == 2) return commit(session, lengths->lengths[0], lengths->lengths[1]);
      return failed("type the width (or width,depth)");
    }
    const double depth = QM_TRY(parse_typed_length(session, text));
    double side = 1;
    if (hover_) {
      const double across = dot(*hover_ - origin_, left_of(direction_));
      if (std::abs(across) > kTolerance) side = across < 0 ? -1 : 1;
    }
    return commit(session, width_, depth * side);
  }

  void cancel(Session&) override { phase_ = Phase::Idle; }

  std::optional<Vec3> anchor() const override { return phase_ == Phase::Idle ? std::nullopt : std::optional(origin_); }

  ToolView view(const Session& session) const override {
    ToolView view{.cursor = ToolCursor::Rectangle};
    if (inference_) {
      preview_push_segment(view.preview, *inference_);
      view.inference = inference_;
    }
    if (phase_ == Phase::Idle) {
      view.vcb_label = "Grid Spacing";
      view.vcb_value = format_model_length(session, spacing_);
      view.status = "Click the origin of the grid (type the grid spacing first).";
      return view;
    }
    view.vcb_label = "Length";
    const Vec3& o = origin_;
    if (phase_ == Phase::OriginSet) {
      view.status = "Click to set the width and direction of the grid, or type it.";
      const double length = hover_ ? plan_length(*hover_ - o) : 0;
      if (length > kTolerance) {
        view.vcb_value = format_model_length(session, length);
        const Vec3 u = plan_part(*hover_ - o) / length;
        const double k = divisions(length);
        for (int i = 0; i < k; ++i) {
          const Vec3 a = o + u * (i * length / k);
          const Vec3 b = o + u * ((i + 1) * length / k);
          view.preview.lines.push_back({a, b, kPreviewBlack});
          view.preview.points.push_back({b, kPreviewBlue});
        }
      }
      return view;
    }
    view.status = "Click to set the depth of the grid, or type it.";
    const Vec3 n = left_of(direction_);
    const double along = hover_ ? dot(*hover_ - o, n) : 0;
    view.vcb_value = format_model_length(session, std::abs(along));
    const double depth = std::abs(along) > kTolerance ? along : spacing_;
    const double k1 = divisions(std::abs(width_));
    const double k2 = divisions(std::abs(depth));
    for (int i = 0; i <= k1; ++i) {
      const Vec3 a = o + direction_ * (i * width_ / k1);
      view.preview.lines.push_back({a, a + n * depth, kPreviewBlack});
    }
    for (int j = 0; j <= k2; ++j) {
      const Vec3 a = o + n * (j * depth / k2);
      view.preview.lines.push_back({a, a + direction_ * width_, kPreviewBlack});
    }
    return view;
  }

 private:
  enum class Phase { Idle, OriginSet, WidthSet };

  double divisions(double length) const {
    const double size = spacing_ > kTolerance ? spacing_ : kTolerance;
    return std::clamp(std::round(length / size), 1.0, kMaxDivisions);
  }

  Vec3 hover_direction() const {
    if (hover_ && plan_length(*hover_ - origin_) > kTolerance) {
      return plan_part(*hover_ - origin_) / plan_length(*hover_ - origin_);
    }
    return kUnitX;
  }

  EngineResult<> commit(Session& session, double width, double depth) {
    if (std::abs(width) <= kTolerance || std::abs(depth) <= kTolerance)
      return failed("the grid needs a width and a depth");
    const Vec3 p0 = world_to_context(session, origin_);
    const Vec3 p1 = world_to_context(session, origin_ + direction_ * width);
    const Vec3 p2 = world_to_context(session, origin_ + left_of(direction_) * depth);
    const Vec3 d = p1 - p0;
    const double length = plan_length(d);
    const Vec3 normal = left_of(d) / length;
    if (!(length >= 1e-12) || !std::isfinite(length) || !is_finite(normal)) {
      return failed("the grid direction must be horizontal");
    }
    const double context_depth = dot(normal, p2 - p0);
    const double spacing = context_length(session, spacing_);
    QM_TRY(transact(session, "From Scratch",
                    [&] { return grid_terrain_group(session, p0, d, length, context_depth, spacing); }));
    phase_ = Phase::Idle;
    return {};
  }

  std::optional<Vec3> hover_;
  Phase phase_ = Phase::Idle;
  Vec3 origin_{};
  Vec3 direction_ = kUnitX;
  double width_ = 0;
  std::optional<InferenceResult> inference_;
  double spacing_;
};

}  // namespace

NewTool new_sandbox_from_scratch_tool(Session& session) { return std::make_unique<FromScratchTool>(session); }

}  // namespace qm
