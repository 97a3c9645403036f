// The rotate tool: one click places the protractor, the next sets where the angle starts and the third where it ends.

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/lengths.h"
#include "engine/tools/dial.h"
#include "engine/tools/feedback.h"
#include "engine/tools/tool_targets.h"
#include "engine/tools/transform_tool.h"
#include "engine/tools/typed_values.h"
#include "geom/arc.h"

namespace qm {
namespace {

/// Radians.
constexpr double kSmallestTurn = 1e-9;

/// `turn` by a typed angle, in the sense that it turns now.
EngineResult<Turn> with_typed_angle(const Turn& turn, std::string_view text) {
  constexpr double kDegreesLimit = 100'000;
  const double degrees = QM_TRY(parse_angle(text));
  if (std::abs(degrees) >= kDegreesLimit) return failed("angle out of range");
  return Turn{turn.centre, turn.axis, to_radians(turn.angle < 0 ? -degrees : degrees)};
}

class RotateTool final : public TransformTool {
 public:
  RotateTool()
      : TransformTool({.label = "Rotate",
                       .no_copy_yet = "rotate a copy first",
                       .not_a_copy = "radial arrays need a copy: press Ctrl while rotating",
                       .too_late = "the last rotation can no longer be changed"}) {}

  std::string_view id() const override { return "rotate"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    cursor_ = track_pointer_from(session, event, centre());
    hover_ = placed_ ? std::nullopt : hover_pick(session, event);
    if (event.kind != PointerKind::Down) return {};
    if (!placed_) return place_protractor(session, event);
    if (!placed_->start) {
      placed_->start = vec3_normalize_checked(perpendicular_part(spoke(), placed_->centre.normal));
      return {};
    }
    copy_ |= event.ctrl;
    fold_ |= event.alt;
    return finish(session, swept());
  }

  EngineResult<KeyOutcome> key(Session& session, const KeyEvent& event) override {
    if (!rotating() && lock_.key(event, centre()) == KeyOutcome::Handled) return KeyOutcome::Handled;
    return TransformTool::key(session, event);
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    if (rotating()) return finish(session, QM_TRY(with_typed_angle(swept(), text)));
    if (placed_) return unusable_value("click the start of the rotation first");
    if (!last()) return failed("rotate something first");
    if (const auto entry = parse_typed_point(session.model, text)) {
      if (const std::optional<CopyArray> copies = typed_array(*entry)) return change_copies(session, *copies);
    }
    return change_motion(session, QM_TRY(with_typed_angle(std::get<Turn>(last()->motion), text)), last()->folding);
  }

  void cancel(Session&) override {
    placed_.reset();
    copy_ = fold_ = false;
  }

  std::optional<Vec3> anchor() const override { return placed_ ? std::optional(placed_->centre.point) : std::nullopt; }

  ToolView view(const Session&) const override {
    ToolView view{.vcb_label = "Angle",
                  .vcb_value = rotating() ? format_degrees(swept().angle) : "",
                  .status = status(),
                  .cursor = copy_ ? ToolCursor::RotateCopy : ToolCursor::Rotate,
                  .hover = hover_};
    if (!cursor_) return view;
    show_inference(view, cursor_->inference);
    if (!placed_) {
      preview_dial(view.preview, lock_.place(cursor_->inference), cursor_->pixel_size);
      return view;
    }
    preview_dial(view.preview, placed_->centre, cursor_->pixel_size, placed_->start);
    if (rotating()) {
      preview_sweep(view.preview);
    } else {
      preview_line(view.preview, {placed_->centre.point, cursor_->point}, kOutlineColor, LineStyle::Dashed);
    }
    return view;
  }

 private:
  struct Placed {
    PlacedPoint centre;
    std::vector<Segment> edges;
    EntitySet set;
    std::optional<Vec3> start{};  ///< The unit vector that the angle is measured from.
  };

  bool rotating() const { return placed_ && placed_->start; }
  PlacedPoint* centre() { return placed_ ? &placed_->centre : nullptr; }
  Vec3 spoke() const { return cursor_.value().point - placed_->centre.point; }

  /// The turn from the start to the pointer.
  Turn swept() const {
    const auto [centre, axis] = placed_->centre;
    return {centre, axis, snapped_angle(signed_angle_about_axis(*placed_->start, spoke(), axis), cursor_->inference)};
  }

  const char* status() const {
    if (!placed_) {
      return "Select the center of rotation. Arrow keys lock the protractor plane; Ctrl copies; after a copy type 5x "
             "or /5.";
    }
    if (!rotating()) return "Select the start of the rotation.";
    if (fold_) return "Auto-fold: faces bent by the rotation are folded. Select the angle or type it.";
    return copy_ ? "Copy: select the angle or type it (degrees or rise:run)."
                 : "Select the angle or type it (degrees or rise:run). Ctrl copies.";
  }

  void preview_sweep(ToolPreview& preview) const {
    const auto [centre, axis, angle] = swept();
    const Vec3 arm = *placed_->start * std::max(length(spoke()), kDialPixels * cursor_->pixel_size);
    preview_line(preview, {centre, centre + arm}, kOutlineColor, LineStyle::Dashed);
    preview_line(preview, {centre, centre + rotate_vector(arm, axis, angle)}, kOutlineColor, LineStyle::Dashed);
    preview_carried(preview, placed_->edges, mat4_rotation_about_line(centre, axis, angle).value());
  }

  EngineResult<> place_protractor(Session& session, const PointerEvent& event) {
    EntitySet set = tool_target_set(session, event);
    if (set.empty()) return failed("select something to rotate");
    placed_ = Placed{lock_.place(cursor_->inference), collect_preview_edges(session, set), std::move(set)};
    copy_ |= event.ctrl;
    return {};
  }

  EngineResult<> finish(Session& session, const Turn& turn) {
    if (std::abs(turn.angle) > kSmallestTurn) QM_TRY(commit(session, placed_->set, turn));
    cancel(session);
    return {};
  }

  PlaneLock lock_;
  std::optional<DrawingCursor> cursor_;
  std::optional<IndexSource> hover_;
  std::optional<Placed> placed_;
};

}  // namespace

NewTool new_rotate_tool(Session&) { return std::make_unique<RotateTool>(); }

}  // namespace qm
