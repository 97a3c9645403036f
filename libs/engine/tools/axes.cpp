// The Axes tool: the origin, a point on the red axis, and a point on the side of the green one.

#include <algorithm>

#include "engine/history.h"
#include "engine/tool.h"
#include "engine/tools/feedback.h"
#include "engine/tools/picking.h"
#include "model/core/tolerances.h"
#include "model/view/annotations.h"

namespace qm {
namespace {

constexpr double kAxisPixels = 80;

class AxesTool final : public Tool {
 public:
  std::string_view id() const override { return "axes"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    inference_ = pick_inference(session, event, origin_);
    const Vec3 point = inference_->point;
    const double pixel = pixel_size_at(effective_pick_scale(event), origin_.value_or(point));
    axis_length_ = std::clamp(kAxisPixels * pixel, 1e-3, 1e7);
    if (event.kind != PointerKind::Down) return {};
    if (red_) return finish(session);
    if (!origin_) {
      origin_ = point;
    } else if (distance(*origin_, point) > kTolerance) {
      red_ = vec3_normalize_checked(point - *origin_);
    }
    return {};
  }

  void cancel(Session&) override {
    origin_.reset();
    red_.reset();
  }

  std::optional<Vec3> anchor() const override { return origin_; }

  ToolView view(const Session&) const override {
    ToolView view{.status = red_      ? "Select a point to set the green axis."
                            : origin_ ? "Select a point along the red axis."
                                      : "Select the origin.",
                  .cursor = ToolCursor::Axes};
    if (!inference_) return view;
    show_inference(view, *inference_);
    const Vec3 origin = origin_.value_or(inference_->point);
    const auto show_axis = [&](Axis axis, const Vec3& direction) {
      preview_line(view.preview, {origin, origin + direction * axis_length_}, axis_hint_color(axis));
    };
    if (!origin_) {
      for (const Axis axis : kAxes) show_axis(axis, axis_vector(axis));
    } else if (!red_) {
      preview_line(view.preview, {origin, inference_->point}, axis_hint_color(Axis::X));
    } else {
      show_axis(Axis::X, *red_);
      if (const std::optional<DrawingAxes> axes = axes_to_pointer()) {
        show_axis(Axis::Y, axes->y);
        show_axis(Axis::Z, axes->z);
      }
    }
    return view;
  }

 private:
  std::optional<DrawingAxes> axes_to_pointer() const {
    return make_drawing_axes(*origin_, *red_, inference_->point - *origin_);
  }

  EngineResult<> finish(Session& session) {
    const std::optional<DrawingAxes> axes = axes_to_pointer();
    if (!axes) return failed("pick a point off the red axis");
    cancel(session);
    return transact(session, "Axes", [&]() -> EngineResult<> {
      model_mut(session).annotations.axes = *axes;
      return {};
    });
  }

  std::optional<InferenceResult> inference_;
  std::optional<Vec3> origin_;
  std::optional<Vec3> red_;  ///< A unit vector; only with an origin.
  double axis_length_ = 36;
};

}  // namespace

NewTool new_axes_tool(Session&) { return std::make_unique<AxesTool>(); }

}  // namespace qm
