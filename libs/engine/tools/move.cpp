// The move tool: carries the selection, or copies of it, from one point to another.

#include <utility>
#include <variant>

#include "base/overloaded.h"
#include "engine/edit_context.h"
#include "engine/tools/drawing_cursor.h"
#include "engine/tools/feedback.h"
#include "engine/tools/tool_targets.h"
#include "engine/tools/transform_tool.h"
#include "engine/tools/typed_values.h"

namespace qm {
namespace {

// Carries entities and annotations from a start point to a destination in two presses, or by a
// press and a typed value. The first press fills Moving with the set, its preview edges and the
// start; later events only update the cursor until put_down() or value() hands a vector to
// finish(), which commits it as a Slide. With no move in progress, a typed value changes the last
// move instead, either its vector or its array of copies. The steps themselves are made by
// TransformTool, whose copy_ and fold_ flags are set here.
class MoveTool final : public TransformTool {
 public:
  MoveTool()
      : TransformTool({.label = "Move",
                       .no_copy_yet = "move a copy first",
                       .not_a_copy = "arrays need a copy: press Ctrl while moving",
                       .too_late = "the last move can no longer be changed"}) {}

  std::string_view id() const override { return "move"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    cursor_ = track_pointer(session, event, anchor());
    const auto* moving = std::get_if<Moving>(&phase_);
    hover_ = moving ? std::nullopt : hover_pick(session, event);
    // Releases and drags end here, so letting go of the button does not put the set down; that
    // takes a second press.
    if (event.kind != PointerKind::Down) return {};
    if (moving) return put_down(session, *moving, event);
    EntitySet set = tool_target_set(session, event, CurvePick::WholeCurve);
    // Selected annotations alone are enough to start a move, so the set in Moving may be empty.
    // With neither, the press does nothing.
    if (!set.empty() || !session.selected_annotations.empty()) {
      // Collected once, before the set is moved away below; view() then only shifts these edges
      // with the pointer.
      std::vector<Segment> edges = collect_preview_edges(session, set);
      add_annotation_lines(edges, session.model, session.selected_annotations);
      phase_ = Moving{std::move(edges), std::move(set), cursor_->point};
    }
    return {};
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    const TypedEntry entry = QM_TRY(parse_typed_point(session.model, text));
    if (const auto* moving = std::get_if<Moving>(&phase_)) {
      return finish(session, *moving, QM_TRY(typed_destination(session, *moving, entry)));
    }
    if (!last()) return failed("move something first");
    // Arrays are tried before lengths, since typed_correction() has no place for an entry such as
    // 3x.
    if (const std::optional<CopyArray> copies = typed_array(entry)) return change_copies(session, *copies);
    return change_motion(session, Slide{QM_TRY(typed_correction(entry))}, folding());
  }

  // Does not touch the last move, so a value typed afterwards is still meant for that one.
  void cancel(Session&) override {
    phase_ = Idle{};
    copy_ = fold_ = false;
  }

  std::optional<Vec3> anchor() const override {
    const auto* moving = std::get_if<Moving>(&phase_);
    return moving ? std::optional(moving->start) : std::nullopt;
  }

  ToolView view(const Session& session) const override {
    ToolView view{.vcb_label = "Distance", .cursor = copy_ ? ToolCursor::MoveCopy : ToolCursor::Move, .hover = hover_};
    if (cursor_) show_inference(view, cursor_->inference);
    match(
        phase_,
        [&](const Idle&) {
          view.status = "Pick two points to move. Ctrl toggles copy, Alt forces auto-fold; after a copy type 3x or /3.";
        },
        [&](const Moving& moving) {
          view.status = moving_status();
          preview_carried(view.preview, moving.edges, mat4_translation(pointer_vector(moving)));
          preview_rubber_band(view.preview, {moving.start, cursor_->point}, cursor_->inference, LineStyle::Dashed);
          view.vcb_value = format_model_length(session, length(pointer_vector(moving)));
        });
    return view;
  }

 private:
  struct Idle {};
  /// From the start point on, the set follows the pointer.
  struct Moving {
    std::vector<Segment> edges;  ///< Shown carried along, in the world.
    EntitySet set;
    Vec3 start;
  };
  using Phase = std::variant<Idle, Moving>;

  const char* moving_status() const {
    if (fold_) return "Auto-fold: faces bent by the move are folded. Pick the destination or type a distance.";
    return copy_ ? "Copy: pick the destination or type a distance."
                 : "Pick the destination or type a distance. Ctrl copies.";
  }

  // Moving is entered only in pointer(), after the cursor is stored, and nothing here clears the
  // cursor, so it has a value throughout a move.
  Vec3 pointer_vector(const Moving& moving) const { return cursor_.value().point - moving.start; }

  /// The vector that an entry gives the move in progress.
  EngineResult<Vec3> typed_destination(const Session& session, const Moving& moving, const TypedEntry& entry) const {
    if (const auto* typed = std::get_if<TypedOffset>(&entry)) return typed->offset;
    // A point is a place, not a vector, so the start is taken off: from x = 1 to a typed point at
    // x = 4 in the world, the move is 3 along x.
    if (const auto* typed = std::get_if<TypedPoint>(&entry))
      return context_to_world(session, typed->point) - moving.start;
    const std::optional<double> distance = single_length(entry);
    if (!distance) return failed("type a distance, <x,y,z> or [x,y,z]");
    // A bare length takes its direction from the pointer: pointing 2 along y and typing 5 moves 5
    // along y. With the pointer on the start there is no direction, and the move stays in
    // progress.
    const std::optional<Vec3> direction = vec3_normalize_checked(pointer_vector(moving));
    if (!direction) return failed("move the cursor to set the direction");
    return *direction * *distance;
  }

  /// The vector that an entry gives the last move.
  EngineResult<Vec3> typed_correction(const TypedEntry& entry) const {
    if (const auto* typed = std::get_if<TypedOffset>(&entry)) return typed->offset;
    const std::optional<double> distance = single_length(entry);
    if (!distance) return failed("type 3x, /3, a distance or <x,y,z>");
    // Needs a last move, which value() has checked. A slide of 3 along x with 5 typed becomes 5
    // along x, and -5 turns it round.
    const std::optional<Vec3> direction = vec3_normalize_checked(std::get<Slide>(last()->motion).vector);
    if (!direction) return failed("the last move had no direction");
    return *direction * *distance;
  }

  EngineResult<> put_down(Session& session, const Moving& moving, const PointerEvent& event) {
    // Keys held at the press can switch copying and folding on, but never off if they were toggled
    // on before.
    copy_ |= event.ctrl;
    fold_ |= event.alt;
    const std::optional<FaceId> face = glue_face_under_pointer(session, moving.set, event);
    if (!face) return finish(session, moving, pointer_vector(moving));
    // The drop point is given in the open context, while the vector stays in the world.
    return finish(session, moving, pointer_vector(moving), GlueDrop{*face, world_to_context(session, cursor_->point)});
  }

  EngineResult<> finish(Session& session, const Moving& moving, const Vec3& vector,
                        const std::optional<GlueDrop>& drop = {}) {
    // The commit comes before the phase is reset, because moving refers to what phase_ holds. If
    // it fails, the move stays in progress with its copy flag. A move that goes nowhere is
    // skipped, unless a copy was asked for.
    if (copy_ || !goes_nowhere(Slide{vector})) QM_TRY(commit(session, moving.set, Slide{vector}, drop));
    phase_ = Idle{};
    copy_ = false;
    return {};
  }

  std::optional<DrawingCursor> cursor_;
  std::optional<IndexSource> hover_;
  Phase phase_;
};

}  // namespace

NewTool new_move_tool(Session&) { return std::make_unique<MoveTool>(); }

}  // namespace qm
