// The Protractor tool: a centre, a base line, and then the angle of a guide.

#include <algorithm>
#include <cmath>
#include <variant>

#include "base/overloaded.h"
#include "engine/drawing_plane.h"
#include "engine/editing/annotating.h"
#include "engine/history.h"
#include "engine/lengths.h"
#include "engine/picking.h"
#include "engine/tool.h"
#include "engine/tools/dial.h"
#include "engine/tools/drawing_cursor.h"
#include "engine/tools/feedback.h"
#include "engine/tools/guide_mode.h"
#include "geom/arc.h"
#include "model/core/tolerances.h"
#include "model/edit/shape_outlines.h"

namespace qm {
namespace {

// Turns three clicks into a guide line: the centre, the direction of the base line, and the angle
// from it. `phase_` holds what is fixed so far, and `finish` empties it again. Each pointer event
// first refreshes the inference and the rim's radius, from which the previews and the angle are
// then worked out. A typed angle goes through the same `finish` as the third click, but takes its
// side from where the pointer is.
constexpr Rgba8 kRimColor{37, 99, 235};
constexpr double kMaxTypedDegrees = 1e6;

/// How far the base line and the angle's line are drawn, in radii of the rim.
constexpr double kLineReach = 40;

class ProtractorTool final : public Tool {
 public:
  std::string_view id() const override { return "protractor"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    inference_ = pick_inference(session, event, anchor());
    // Before the first click there is no anchor, so the rim is sized for the point under the
    // pointer.
    const Vec3 centre = anchor().value_or(inference_->point);
    // Multiplying a pixel count by the world size of a pixel at the centre keeps the rim about
    // equally large on screen at different zooms. The clamp keeps the radius above zero and finite
    // in extreme views.
    radius_ = std::clamp(kDialPixels * pixel_size_at(effective_pick_scale(event), centre), 1e-3, 1e7);
    if (event.kind != PointerKind::Down) return {};
    if (std::holds_alternative<NoCentre>(phase_)) {
      phase_ = Centre{lock_.place(*inference_)};
    } else if (const auto* placed = std::get_if<Centre>(&phase_)) {
      // A click on the centre itself gives no direction, so it is ignored and the tool goes on
      // waiting for the base line.
      if (distance(inference_->point, centre) <= kTolerance) return {};
      // The direction is also missing when the pointer is straight along the normal from the
      // centre; the phase then stays as it is.
      if (const std::optional<Vec3> base = pointer_direction(placed->centre)) phase_ = Base{placed->centre, *base};
    } else if (const auto* based = std::get_if<Base>(&phase_)) {
      if (const std::optional<double> angle = pointer_angle(*based)) return finish(session, *based, *angle);
    }
    return {};
  }

  EngineResult<KeyOutcome> key(Session&, const KeyEvent& event) override {
    if (guides_.key(event) == KeyOutcome::Handled) return KeyOutcome::Handled;
    // The plane can be chosen only until the centre is placed, because the click stores the normal
    // together with the point.
    return std::holds_alternative<NoCentre>(phase_) ? lock_.toggle(event) : KeyOutcome::Ignored;
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    const auto* based = std::get_if<Base>(&phase_);
    if (!based) return failed("click the centre and the base line first");
    const double degrees = QM_TRY(parse_angle(text));
    // This also stops infinity, which could not be turned into a usable rotation.
    if (std::abs(degrees) > kMaxTypedDegrees) return failed("angle out of range");
    // The typed angle opens towards the pointer. With the pointer at -30°, typing 45 gives -45°
    // and typing -45 gives 45°. Without a pointer direction the angle counts as 0, and the typed
    // sign stands.
    return finish(session, *based, to_radians(pointer_angle(*based).value_or(0) < 0 ? -degrees : degrees));
  }

  // Leaves the last angle, the plane lock and the guide mode alone. `finish` relies on this, as it
  // calls `cancel` after storing the angle.
  void cancel(Session&) override { phase_ = NoCentre{}; }

  // The generic lambda serves both later phases, since `Centre` and `Base` each have a `centre`.
  std::optional<Vec3> anchor() const override {
    return match(
        phase_, [](const NoCentre&) -> std::optional<Vec3> { return std::nullopt; },
        [](const auto& placed) -> std::optional<Vec3> { return placed.centre.point; });
  }

  ToolView view(const Session&) const override {
    ToolView view{.vcb_label = "Angle", .cursor = ToolCursor::Protractor};
    if (inference_) show_inference(view, *inference_);
    match(
        phase_,
        [&](const NoCentre&) {
          if (last_angle_) view.vcb_value = format_degrees(*last_angle_);
          view.status = fmt::format("Place the protractor's centre (arrow keys pick the plane; {}, Ctrl toggles).",
                                    guides_.text());
        },
        [&](const Centre& placed) {
          show_rim(view.preview, placed.centre, std::nullopt);
          // `inference_` is set here: the phase leaves `NoCentre` only in `pointer`, which fills
          // it first.
          preview_line(view.preview, {placed.centre.point, inference_->point}, kGuidePreviewColor, LineStyle::Dashed);
          view.status = "Select a point on the base line.";
        },
        [&](const Base& based) {
          show_rim(view.preview, based.centre, based.base);
          show_angle(view, based);
        });
    return view;
  }

 private:
  struct NoCentre {};
  /// The centre and the plane are fixed.
  struct Centre {
    PlacedPoint centre;
  };
  /// The base line is fixed too.
  struct Base {
    PlacedPoint centre;
    Vec3 base;  ///< A unit vector in the plane.
  };

  using Phase = std::variant<NoCentre, Centre, Base>;

  /// From the centre towards the pointer, in the protractor's plane.
  std::optional<Vec3> pointer_direction(const PlacedPoint& centre) const {
    // Removes the offset along the normal and scales the rest to length one. With normal (0, 0,
    // 1), an offset of (3, 4, 5) becomes (3, 4, 0) and then (0.6, 0.8, 0). Empty if nothing is
    // left in the plane.
    return vec3_normalize_checked(perpendicular_part(inference_->point - centre.point, centre.normal));
  }

  std::optional<double> pointer_angle(const Base& based) const {
    const std::optional<Vec3> direction = pointer_direction(based.centre);
    return direction ? std::optional(signed_angle_about_axis(based.base, *direction, based.centre.normal))
                     : std::nullopt;
  }

  EngineResult<> finish(Session& session, const Base& based, double angle) {
    // Must be built before `cancel`: `based` refers into `phase_`, which `cancel` overwrites, so
    // nothing may read `based` after that.
    const GuideLine guide{based.centre.point, rotate_vector(based.base, based.centre.normal, angle)};
    last_angle_ = angle;
    cancel(session);
    // With guides off the tool just measures: the angle is kept for the value box and the model is
    // not touched.
    if (guides_.on) QM_TRY(transact(session, "Protractor", [&] { return store_annotation(session, guide); }));
    return {};
  }

  void show_rim(ToolPreview& preview, const PlacedPoint& centre, std::optional<Vec3> base) const {
    // The rim starts at the base line once there is one, and before that at an axis derived from
    // the plane's normal.
    const auto rim = circle_points({.center = centre.point,
                                    .normal = centre.normal,
                                    .radius = radius_,
                                    .segments = 32,
                                    .start_direction = base.value_or(plane_axes_for_normal(centre.normal).x)});
    if (rim) preview_loop(preview, *rim, kRimColor);
  }

  void show_angle(ToolView& view, const Base& based) const {
    const Vec3& centre = based.centre.point;
    const double reach = kLineReach * radius_;
    view.status = "Select the angle, or type degrees or a slope (rise:run).";
    preview_line(view.preview, {centre, centre + based.base * reach}, kGuidePreviewColor, LineStyle::Dashed);
    const std::optional<Vec3> direction = pointer_direction(based.centre);
    // Past this point `pointer_angle` has a value, because it depends on the same direction; that
    // is why it can be dereferenced below.
    if (!direction) return;
    // Drawn to both sides of the centre, as the guide is a whole line, whereas the base line runs
    // one way.
    preview_line(view.preview, {centre - *direction * reach, centre + *direction * reach}, kGuidePreviewColor,
                 LineStyle::Dashed);
    view.vcb_value = format_degrees(*pointer_angle(based));
    view.tooltip = fmt::format("Angle {}°", view.vcb_value);
  }

  std::optional<InferenceResult> inference_;
  Phase phase_;
  std::optional<double> last_angle_;
  double radius_ = 12;
  PlaneLock lock_;
  GuideMode guides_;
};

}  // namespace

NewTool new_protractor_tool(Session&) { return std::make_unique<ProtractorTool>(); }

}  // namespace qm
