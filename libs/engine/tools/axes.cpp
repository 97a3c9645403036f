// The Axes tool: the origin, a point on the red axis, and a point on the side of the green one.

#include <algorithm>
#include <variant>

#include "base/overloaded.h"
#include "engine/history.h"
#include "engine/picking.h"
#include "engine/tool.h"
#include "engine/tools/feedback.h"
#include "model/core/tolerances.h"
#include "model/view/annotations.h"

namespace qm {
namespace {

// The length on screen of each previewed axis, in pixels; pointer turns it into model units.
constexpr double kAxisPixels = 80;

// The phases run from PickingOrigin through PickingRed to PickingGreen and back, and each holds
// just the points that earlier presses settled. A press in pointer is what moves them forward, and
// pointer sets inference_ before it touches phase_, so the later phases can rely on inference_
// being there.
class AxesTool final : public Tool {
 public:
  std::string_view id() const override { return "axes"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    const std::optional<Vec3> origin = anchor();
    inference_ = pick_inference(session, event, origin);
    const Vec3 point = inference_->point;
    const double pixel = pixel_size_at(effective_pick_scale(event), origin.value_or(point));
    // Scaling by the size of a pixel at the origin, or at the pointer while there is no origin,
    // keeps the preview equally long on screen: 0.05 units per pixel gives axes of 4 units. The
    // clamp bounds the length when the pixel size is extreme.
    axis_length_ = std::clamp(kAxisPixels * pixel, 1e-3, 1e7);
    if (event.kind != PointerKind::Down) return {};
    return match(
        phase_,
        [&](const PickingOrigin&) -> EngineResult<> {
          phase_ = PickingRed{point};
          return {};
        },
        [&](const PickingRed& picking) -> EngineResult<> {
          // A press on the origin gives no direction, so the phase stays and another press can
          // follow.
          if (distance(picking.origin, point) <= kTolerance) return {};
          if (const std::optional<Vec3> red = vec3_normalize_checked(point - picking.origin)) {
            // picking refers into phase_; the new value is built in full before the assignment
            // replaces the old one.
            phase_ = PickingGreen{picking.origin, *red};
          }
          return {};
        },
        [&](const PickingGreen& picking) { return finish(session, picking); });
  }

  // inference_ stays, so view goes on drawing at the last known pointer position.
  void cancel(Session&) override { phase_ = PickingOrigin{}; }

  std::optional<Vec3> anchor() const override {
    return match(
        phase_, [](const PickingOrigin&) -> std::optional<Vec3> { return std::nullopt; },
        [](const auto& picking) -> std::optional<Vec3> { return picking.origin; });
  }

  ToolView view(const Session&) const override {
    ToolView view{.cursor = ToolCursor::Axes};
    match(
        phase_, [&](const PickingOrigin&) { view.status = "Select the origin."; },
        [&](const PickingRed&) { view.status = "Select a point along the red axis."; },
        [&](const PickingGreen&) { view.status = "Select a point to set the green axis."; });
    if (!inference_) return view;
    show_inference(view, *inference_);
    const auto show_axis = [&](const Vec3& origin, Axis axis, const Vec3& direction) {
      preview_line(view.preview, {origin, origin + direction * axis_length_}, axis_hint_color(axis));
    };
    match(
        phase_,
        [&](const PickingOrigin&) {
          for (const Axis axis : kAxes) show_axis(inference_->point, axis, axis_vector(axis));
        },
        [&](const PickingRed& picking) {
          preview_line(view.preview, {picking.origin, inference_->point}, axis_hint_color(Axis::X));
        },
        [&](const PickingGreen& picking) {
          show_axis(picking.origin, Axis::X, picking.red);
          // Without a result for this pointer position the red axis is drawn alone.
          if (const std::optional<DrawingAxes> axes = axes_to_pointer(picking)) {
            show_axis(picking.origin, Axis::Y, axes->y);
            show_axis(picking.origin, Axis::Z, axes->z);
          }
        });
    return view;
  }

 private:
  struct PickingOrigin {};
  struct PickingRed {
    Vec3 origin;
  };
  struct PickingGreen {
    Vec3 origin;
    Vec3 red;  ///< A unit vector.
  };
  using Phase = std::variant<PickingOrigin, PickingRed, PickingGreen>;

  // The preview and the last press both come through here, so the axes that are stored are the
  // ones that were shown.
  std::optional<DrawingAxes> axes_to_pointer(const PickingGreen& picking) const {
    return make_drawing_axes(picking.origin, picking.red, inference_->point - picking.origin);
  }

  EngineResult<> finish(Session& session, const PickingGreen& picking) {
    const std::optional<DrawingAxes> axes = axes_to_pointer(picking);
    // Returning before cancel keeps the origin and the red axis, so just the last point has to be
    // picked again.
    if (!axes) return failed("pick a point off the red axis");
    // This destroys the PickingGreen that picking refers to, so axes is computed above and picking
    // must not be read below.
    cancel(session);
    return transact(session, "Axes", [&]() -> EngineResult<> {
      model_mut(session).annotations.axes = *axes;
      return {};
    });
  }

  std::optional<InferenceResult> inference_;
  Phase phase_;
  double axis_length_ = 36;
};

}  // namespace

NewTool new_axes_tool(Session&) { return std::make_unique<AxesTool>(); }

}  // namespace qm
