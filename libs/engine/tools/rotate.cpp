// The rotate tool: one click places the protractor, the next sets where the angle starts and the third where it ends.

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "base/overloaded.h"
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
  // The limit itself is refused on both sides: 99,999 and -99,999 pass, while 100,000 and -100,000
  // fail.
  constexpr double kDegreesLimit = 100'000;
  const double degrees = QM_TRY(parse_angle(text));
  if (std::abs(degrees) >= kDegreesLimit) return failed("angle out of range");
  // The sign of the typed number is relative to the present turn. With the turn at -0.5 rad,
  // typing 30 gives -30 degrees and typing -30 gives +30 degrees. A turn of exactly zero counts as
  // positive.
  return Turn{turn.centre, turn.axis, to_radians(turn.angle < 0 ? -degrees : degrees)};
}

// Pointer presses carry phase_ from NotPlaced through Placed to Rotating, and finish() commits the
// turn and goes back to NotPlaced. The start and the sweep are both measured from cursor_, so
// pointer() refreshes it before it looks at the phase. Once a rotation is done, a typed entry acts
// on the step that last() returns, which is why cancel() resets the phase but not that step.
class RotateTool final : public TransformTool {
 public:
  RotateTool()
      : TransformTool({.label = "Rotate",
                       .no_copy_yet = "rotate a copy first",
                       .not_a_copy = "radial arrays need a copy: press Ctrl while rotating",
                       .too_late = "the last rotation can no longer be changed"}) {}

  std::string_view id() const override { return "rotate"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    // This points into phase_, so it is good only until the phase is assigned. It is used for
    // tracking and hovering, and the match below takes its own references.
    const Placed* placed = placed_protractor();
    cursor_ = track_pointer_from(session, event, placed ? &placed->centre : nullptr);
    hover_ = placed ? std::nullopt : hover_pick(session, event);
    // Events other than a press just refresh the cursor and the hover, so the phase stays as it
    // is.
    if (event.kind != PointerKind::Down) return {};
    return match(
        phase_, [&](const NotPlaced&) { return place_protractor(session, event); },
        [&](Placed& protractor) -> EngineResult<> {
          // The spoke is flattened into the protractor plane first, since the pointer may rest on
          // something above or below it. A pointer on the axis leaves no direction, and then the
          // click is ignored and the tool stays in Placed.
          const std::optional<Vec3> start =
              vec3_normalize_checked(perpendicular_part(spoke(protractor), protractor.centre.normal));
          // The new Rotating is complete before it is assigned, so it can take its contents from
          // the Placed that phase_ still holds. The reference `protractor` is dead after this
          // line.
          if (start) phase_ = Rotating{std::move(protractor), *start};
          return {};
        },
        [&](const Rotating& rotating) {
          // The modifiers are added to what is already set, so Ctrl held at the first click still
          // counts here when it has been let go. cancel() clears both flags.
          copy_ |= event.ctrl;
          fold_ |= event.alt;
          return finish(session, rotating, swept(rotating));
        });
  }

  EngineResult<KeyOutcome> key(Session& session, const KeyEvent& event) override {
    // The plane lock gets no keys once the start is set, because the start vector was computed for
    // the present plane and a new normal would no longer fit it.
    if (!std::holds_alternative<Rotating>(phase_)) {
      auto* placed = std::get_if<Placed>(&phase_);
      if (lock_.key(event, placed ? &placed->centre : nullptr) == KeyOutcome::Handled) return KeyOutcome::Handled;
    }
    return TransformTool::key(session, event);
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    // The meaning of the text depends on the phase: it ends a running rotation, is refused between
    // the first and second click, and otherwise changes the last rotation.
    if (const auto* rotating = std::get_if<Rotating>(&phase_)) {
      // The pointer still decides the sense of the turn. Text that does not parse returns from
      // here before finish() runs, so the rotation goes on.
      return finish(session, *rotating, QM_TRY(with_typed_angle(swept(*rotating), text)));
    }
    if (std::holds_alternative<Placed>(phase_)) return unusable_value("click the start of the rotation first");
    if (!last()) return failed("rotate something first");
    // Array entries such as 5x or /5 are tried first. An entry that does not parse as a point, or
    // is no array, falls through and is read as an angle.
    if (const auto entry = parse_typed_point(session.model, text)) {
      if (const std::optional<CopyArray> copies = typed_array(*entry)) return change_copies(session, *copies);
    }
    // The typed angle keeps the sense of the last turn: after -90 degrees, typing 45 gives -45.
    // std::get needs the last motion to be a Turn, which is the kind of motion that this tool
    // commits.
    return change_motion(session, QM_TRY(with_typed_angle(std::get<Turn>(last()->motion), text)), last()->folding);
  }

  void cancel(Session&) override {
    // The plane lock and the cursor are kept, so the next protractor can be previewed without
    // waiting for a pointer event.
    phase_ = NotPlaced{};
    copy_ = fold_ = false;
  }

  std::optional<Vec3> anchor() const override {
    const Placed* placed = placed_protractor();
    return placed ? std::optional(placed->centre.point) : std::nullopt;
  }

  ToolView view(const Session&) const override {
    ToolView view{.vcb_label = "Angle", .cursor = copy_ ? ToolCursor::RotateCopy : ToolCursor::Rotate, .hover = hover_};
    match(
        phase_,
        [&](const NotPlaced&) {
          view.status =
              "Select the center of rotation. Arrow keys lock the protractor plane; Ctrl copies; after a copy type 5x "
              "or /5.";
          if (!cursor_) return;
          show_inference(view, cursor_->inference);
          // This makes the same lock_.place call as place_protractor(), so the dial is shown where
          // a click would put it.
          preview_dial(view.preview, lock_.place(cursor_->inference), cursor_->pixel_size);
        },
        [&](const Placed& placed) {
          view.status = "Select the start of the rotation.";
          if (!cursor_) return;
          show_inference(view, cursor_->inference);
          preview_dial(view.preview, placed.centre, cursor_->pixel_size);
          preview_line(view.preview, {placed.centre.point, cursor_->point}, kOutlineColor, LineStyle::Dashed);
        },
        [&](const Rotating& rotating) {
          // swept() needs a cursor, and the check for one comes two lines later. That holds
          // because Rotating is entered from pointer(), which sets the cursor first.
          view.vcb_value = format_degrees(swept(rotating).angle);
          view.status = rotating_status();
          if (!cursor_) return;
          show_inference(view, cursor_->inference);
          preview_dial(view.preview, rotating.placed.centre, cursor_->pixel_size, rotating.start);
          preview_sweep(view.preview, rotating);
        });
    return view;
  }

 private:
  struct NotPlaced {};
  /// The protractor lies at the centre, and the set that it turns is fixed.
  struct Placed {
    PlacedPoint centre;
    std::vector<Segment> edges;  ///< Shown turned along, in the world.
    // Taken at the first click, so a selection that changes later does not alter what is turned.
    EntitySet set;
  };
  /// The start of the angle is set too, and the pointer gives its end.
  struct Rotating {
    Placed placed;
    // It lies in the protractor plane, perpendicular to the normal.
    Vec3 start;  ///< The unit vector that the angle is measured from.
  };
  using Phase = std::variant<NotPlaced, Placed, Rotating>;

  /// The protractor, once it is placed.
  const Placed* placed_protractor() const {
    // The result points into phase_ and must not be kept across a change of phase.
    return match(
        phase_, [](const NotPlaced&) -> const Placed* { return nullptr; }, [](const Placed& placed) { return &placed; },
        [](const Rotating& rotating) { return &rotating.placed; });
  }

  // Throws when there is no cursor yet, so callers must be in a phase that a pointer event has led
  // to.
  Vec3 spoke(const Placed& placed) const { return cursor_.value().point - placed.centre.point; }

  /// The turn from the start to the pointer.
  Turn swept(const Rotating& rotating) const {
    const auto [centre, axis] = rotating.placed.centre;
    const double angle = signed_angle_about_axis(rotating.start, spoke(rotating.placed), axis);
    // The sign follows the axis, and the snapping takes the inference into account, so the result
    // can differ from the raw angle under the pointer.
    return {centre, axis, snapped_angle(angle, cursor_->inference)};
  }

  const char* rotating_status() const {
    // Auto-fold takes precedence over the copy text when both flags are set.
    if (fold_) return "Auto-fold: faces bent by the rotation are folded. Select the angle or type it.";
    return copy_ ? "Copy: select the angle or type it (degrees or rise:run)."
                 : "Select the angle or type it (degrees or rise:run). Ctrl copies.";
  }

  void preview_sweep(ToolPreview& preview, const Rotating& rotating) const {
    const auto [centre, axis, angle] = swept(rotating);
    // The arm reaches to the pointer but is not shorter than the dial's radius. With a radius of 5
    // and the pointer 2 from the centre, the arm is 5 long.
    const Vec3 arm = rotating.start * std::max(length(spoke(rotating.placed)), kDialPixels * cursor_->pixel_size);
    preview_line(preview, {centre, centre + arm}, kOutlineColor, LineStyle::Dashed);
    preview_line(preview, {centre, centre + rotate_vector(arm, axis, angle)}, kOutlineColor, LineStyle::Dashed);
    preview_carried(preview, rotating.placed.edges, mat4_rotation_about_line(centre, axis, angle).value());
  }

  EngineResult<> place_protractor(Session& session, const PointerEvent& event) {
    // An empty set is refused before the phase or the copy flag is touched, so a failed click
    // leaves the tool as it was.
    EntitySet set = tool_target_set(session, event);
    if (set.empty()) return failed("select something to rotate");
    // Braced initializers run from left to right, so the preview edges are read from the set
    // before it is moved. Swapping the two members would collect edges from a moved-from set.
    phase_ = Placed{lock_.place(cursor_->inference), collect_preview_edges(session, set), std::move(set)};
    copy_ |= event.ctrl;
    return {};
  }

  EngineResult<> finish(Session& session, const Rotating& rotating, const Turn& turn) {
    // A turn of 1e-9 rad or less, such as a typed 0, ends the gesture without a commit. A failed
    // commit returns here and leaves Rotating in place for another try.
    if (std::abs(turn.angle) > kSmallestTurn) QM_TRY(commit(session, rotating.placed.set, turn));
    // This has to follow the commit, because `rotating` refers into phase_ and cancel() destroys
    // it.
    cancel(session);
    return {};
  }

  PlaneLock lock_;
  // Empty until the first pointer event.
  std::optional<DrawingCursor> cursor_;
  // Set while no protractor is placed, and cleared by the first pointer event after that.
  std::optional<IndexSource> hover_;
  Phase phase_;
};

}  // namespace

NewTool new_rotate_tool(Session&) { return std::make_unique<RotateTool>(); }

}  // namespace qm
