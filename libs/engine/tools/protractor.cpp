// The Protractor tool: a centre, a base line, and then the angle of a guide.

#include <algorithm>
#include <cmath>

#include "engine/drawing_plane.h"
#include "engine/editing/annotating.h"
#include "engine/history.h"
#include "engine/lengths.h"
#include "engine/tool.h"
#include "engine/tools/dial.h"
#include "engine/tools/drawing_cursor.h"
#include "engine/tools/feedback.h"
#include "engine/tools/guide_mode.h"
#include "engine/tools/picking.h"
#include "geom/arc.h"
#include "model/core/tolerances.h"
#include "model/edit/shape_outlines.h"

namespace qm {
namespace {

constexpr Rgba8 kRimColor{37, 99, 235};
constexpr double kMaxTypedDegrees = 1e6;

/// How far the base line and the angle's line are drawn, in radii of the rim.
constexpr double kLineReach = 40;

class ProtractorTool final : public Tool {
 public:
  std::string_view id() const override { return "protractor"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    inference_ = pick_inference(session, event, anchor());
    const Vec3 centre = anchor().value_or(inference_->point);
    radius_ = std::clamp(kDialPixels * pixel_size_at(effective_pick_scale(event), centre), 1e-3, 1e7);
    if (event.kind != PointerKind::Down) return {};
    if (!centre_) {
      centre_ = lock_.place(*inference_);
    } else if (!base_) {
      if (distance(inference_->point, centre) > kTolerance) base_ = pointer_direction();
    } else if (const std::optional<double> angle = pointer_angle()) {
      return finish(session, *angle);
    }
    return {};
  }

  EngineResult<KeyOutcome> key(Session&, const KeyEvent& event) override {
    if (guides_.key(event) == KeyOutcome::Handled) return KeyOutcome::Handled;
    return centre_ ? KeyOutcome::Ignored : lock_.toggle(event);
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    if (!base_) return failed("click the centre and the base line first");
    const double degrees = QM_TRY(parse_angle(text));
    if (std::abs(degrees) > kMaxTypedDegrees) return failed("angle out of range");
    return finish(session, to_radians(pointer_angle().value_or(0) < 0 ? -degrees : degrees));
  }

  void cancel(Session&) override {
    centre_.reset();
    base_.reset();
  }

  std::optional<Vec3> anchor() const override { return centre_ ? std::optional(centre_->point) : std::nullopt; }

  ToolView view(const Session&) const override {
    ToolView view{.vcb_label = "Angle", .cursor = ToolCursor::Protractor};
    if (inference_) show_inference(view, *inference_);
    if (!centre_) {
      if (last_angle_) view.vcb_value = format_degrees(*last_angle_);
      view.status =
          fmt::format("Place the protractor's centre (arrow keys pick the plane; {}, Ctrl toggles).", guides_.text());
      return view;
    }
    show_rim(view.preview);
    if (base_) {
      show_angle(view);
    } else {
      preview_line(view.preview, {centre_->point, inference_->point}, kGuidePreviewColor, LineStyle::Dashed);
      view.status = "Select a point on the base line.";
    }
    return view;
  }

 private:
  /// From the centre towards the pointer, in the protractor's plane.
  std::optional<Vec3> pointer_direction() const {
    return vec3_normalize_checked(perpendicular_part(inference_->point - centre_->point, centre_->normal));
  }

  std::optional<double> pointer_angle() const {
    const std::optional<Vec3> direction = pointer_direction();
    return direction ? std::optional(signed_angle_about_axis(*base_, *direction, centre_->normal)) : std::nullopt;
  }

  EngineResult<> finish(Session& session, double angle) {
    const GuideLine guide{centre_->point, rotate_vector(*base_, centre_->normal, angle)};
    last_angle_ = angle;
    cancel(session);
    if (guides_.on) QM_TRY(transact(session, "Protractor", [&] { return store_annotation(session, guide); }));
    return {};
  }

  void show_rim(ToolPreview& preview) const {
    const auto rim = circle_points({.center = centre_->point,
                                    .normal = centre_->normal,
                                    .radius = radius_,
                                    .segments = 32,
                                    .start_direction = base_.value_or(plane_axes_for_normal(centre_->normal).x)});
    if (rim) preview_loop(preview, *rim, kRimColor);
  }

  void show_angle(ToolView& view) const {
    const Vec3& centre = centre_->point;
    const double reach = kLineReach * radius_;
    view.status = "Select the angle, or type degrees or a slope (rise:run).";
    preview_line(view.preview, {centre, centre + *base_ * reach}, kGuidePreviewColor, LineStyle::Dashed);
    const std::optional<Vec3> direction = pointer_direction();
    if (!direction) return;
    preview_line(view.preview, {centre - *direction * reach, centre + *direction * reach}, kGuidePreviewColor,
                 LineStyle::Dashed);
    view.vcb_value = format_degrees(*pointer_angle());
    view.tooltip = fmt::format("Angle {}°", view.vcb_value);
  }

  std::optional<InferenceResult> inference_;
  std::optional<PlacedPoint> centre_;
  std::optional<Vec3> base_;  ///< A unit vector in the plane; only with a centre.
  std::optional<double> last_angle_;
  double radius_ = 12;
  PlaneLock lock_;
  GuideMode guides_;
};

}  // namespace

NewTool new_protractor_tool(Session&) { return std::make_unique<ProtractorTool>(); }

}  // namespace qm
