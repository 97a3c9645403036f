// The line tool: chains of edges, each an undo step of its own.

#include <array>
#include <cmath>
#include <utility>
#include <variant>

#include "base/overloaded.h"
#include "engine/edit_context.h"
#include "engine/editing/drawing.h"
#include "engine/history.h"
#include "engine/tools/drawing_cursor.h"
#include "engine/tools/feedback.h"
#include "engine/tools/typed_values.h"
#include "model/core/tolerances.h"

namespace qm {
namespace {

// Turns presses, drags and typed values into straight segments, each starting where the one before
// it ended. New segments go through draw_to(), which commits an undo step, and corrections go
// through redraw_last(), which amends the newest one. Both then call go_on(), which records the
// segment and decides whether the chain continues. The open chain lives in phase_ and the newest
// segment in last_, so a typed length can still change a segment whose chain has ended.
constexpr double kDragPixels = 4;

/// Draws a segment of the world, and tells whether that made a face.
EngineResult<bool> draw_segment(Session& session, const Segment& segment) {
  // Only growth counts: 2 faces before and 3 after gives true, an unchanged or smaller number
  // false.
  const std::size_t faces_before = open_entities(session).faces.size();
  QM_TRY(add_line(session, points_to_context(session, std::array{segment.a, segment.b})));
  return open_entities(session).faces.size() > faces_before;
}

class LineTool final : public Tool {
 public:
  std::string_view id() const override { return "line"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    cursor_ = track_pointer(session, event, anchor());
    const Vec2 on_screen{event.x, event.y};
    // After each change the window sends the pointer again from where it rests. That aims at nothing new.
    const bool moved = std::exchange(ray_, event.ray) != event.ray;
    switch (event.kind) {
      case PointerKind::Down: return press(session, on_screen);
      case PointerKind::Up: return release(session);
      case PointerKind::Drag:
        // The mark stays until the release, so a drag that comes back to where it began still
        // counts. With a limit of 4, a pointer 3 pixels away is still a click and one 5 pixels
        // away is a drag.
        if (press_ && distance(press_->on_screen, on_screen) > kDragPixels) press_->dragged = true;
        [[fallthrough]];
      case PointerKind::Move:
        if (auto* drawing = std::get_if<Drawing>(&phase_); drawing && moved) drawing->aimed = true;
        return {};
      default: return {};
    }
  }

  EngineResult<KeyOutcome> key(Session& session, const KeyEvent& event) override {
    if (!is_key_press(event, "enter")) return KeyOutcome::Ignored;
    cancel(session);
    return KeyOutcome::Handled;
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    const TypedEntry entry = QM_TRY(parse_typed_point(session.model, text));
    // A typed point works in either phase: with no chain it becomes the start, otherwise the end
    // of the next segment.
    if (const auto* typed = std::get_if<TypedPoint>(&entry))
      return place(session, context_to_world(session, typed->point));
    const auto* drawing = std::get_if<Drawing>(&phase_);
    if (const auto* typed = std::get_if<TypedOffset>(&entry)) {
      if (!drawing) return unusable_value("click a start point first");
      return draw_to(session, *drawing, drawing->end + typed->offset);
    }
    const std::optional<double> length = single_length(entry);
    if (!length) return unusable_value(text);
    // This guards both uses below, and keeps redraw_last() from storing a segment too short to
    // divide by the next time. A negative length passes and runs backwards.
    if (std::abs(*length) <= kTolerance) return unusable_value("zero length");
    // After clicks at x = 0 and x = 4, typing 6 with the pointer at rest stretches that segment to
    // x = 6. If the pointer moves first, 6 is the length of a new segment from x = 4.
    return drawing && drawing->aimed ? draw_towards_cursor(session, *drawing, *length) : redraw_last(session, *length);
  }

  // Leaves last_ and step_ alone, so a length typed after the chain has ended still applies to the
  // last segment.
  void cancel(Session&) override {
    phase_ = Idle{};
    press_.reset();
  }

  std::optional<Vec3> anchor() const override {
    const auto* drawing = std::get_if<Drawing>(&phase_);
    return drawing ? std::optional(drawing->end) : std::nullopt;
  }

  ToolView view(const Session& session) const override {
    ToolView view{.vcb_label = "Length", .cursor = ToolCursor::Pencil};
    if (cursor_) show_inference(view, cursor_->inference);
    match(
        phase_, [&](const Idle&) { view.status = "Select start point."; },
        [&](const Drawing& drawing) {
          view.status = "Select end point, or type a length. Arrow keys lock an axis, Shift locks the inference.";
          // A chain begun by a typed point can exist before the first pointer event, and then
          // there is nothing to preview.
          if (!cursor_) return;
          preview_rubber_band(view.preview, {drawing.end, cursor_->point}, cursor_->inference);
          view.vcb_value = format_model_length(session, distance(drawing.end, cursor_->point));
        });
    return view;
  }

 private:
  struct Idle {};
  /// A chain of segments is under way.
  struct Drawing {
    // Empty when a retyped length resumes a chain that cancel() had ended; such a chain has no
    // start to close on.
    std::optional<Vec3> first;  ///< Coming back to it ends the chain.
    Vec3 end;                   ///< Where the next segment starts.
    bool aimed = false;         ///< The pointer has moved since, so a typed length is for that segment.
  };
  using Phase = std::variant<Idle, Drawing>;

  struct Press {
    Vec2 on_screen;
    bool dragged = false;
  };

  struct LastSegment {
    Segment segment;
    bool continued;
  };

  EngineResult<> press(Session& session, Vec2 on_screen) {
    press_ = Press{on_screen};
    // In this style each press starts afresh: without the reset, place() would draw a segment from
    // an earlier end to this point.
    if (session.line_flag == DrawStyle::ClickDrag) phase_ = Idle{};
    return place(session, cursor_->point);
  }

  EngineResult<> release(Session& session) {
    // Read before the reset below, which would lose it.
    const bool dragged = press_ && press_->dragged;
    press_.reset();
    const auto* drawing = std::get_if<Drawing>(&phase_);
    if (drawing && dragged && session.line_flag != DrawStyle::ClickMoveClick) {
      QM_TRY(draw_to(session, *drawing, cursor_->point));
    }
    if (session.line_flag == DrawStyle::ClickDrag) phase_ = Idle{};
    return {};
  }

  EngineResult<> place(Session& session, const Vec3& point) {
    if (const auto* drawing = std::get_if<Drawing>(&phase_)) return draw_to(session, *drawing, point);
    phase_ = Drawing{point, point};
    return {};
  }

  EngineResult<> draw_to(Session& session, const Drawing& drawing, const Vec3& point) {
    const Segment segment{drawing.end, point};
    // A second click on the same spot succeeds without an undo step, and the chain stays as it
    // was.
    if (distance(segment.a, segment.b) <= kTolerance) return {};
    // A failure returns here, before go_on(), so the chain and last_ keep their values and the
    // user can try another point.
    const bool made_face = QM_TRY(step_.commit(session, "Line", [&] { return draw_segment(session, segment); }));
    go_on(session, segment, !made_face);
    return {};
  }

  EngineResult<> draw_towards_cursor(Session& session, const Drawing& drawing, double length) {
    // The cursor is present whenever this runs: value() comes here only when aimed is set, and
    // pointer() stores the cursor before it sets that.
    const std::optional<Vec3> direction = vec3_normalize_checked(cursor_.value().point - drawing.end);
    if (!direction) return unusable_value("move the cursor to set the direction");
    return draw_to(session, drawing, drawing.end + *direction * length);
  }

  EngineResult<> redraw_last(Session& session, double length) {
    if (!last_) return unusable_value("draw a segment first");
    const auto [from, to] = last_->segment;
    // Scales the old segment about its start. From x = 0 to x = 4 with 6 typed, the factor is 6 /
    // 4 = 1.5 and the new end is x = 6.
    const Segment segment{from, from + (to - from) * (length / distance(from, to))};
    const bool made_face = QM_TRY(step_.amend(session, unusable_value_text("the last segment can no longer be changed"),
                                              [&] { return draw_segment(session, segment); }));
    // A segment that had ended its chain keeps it ended, even if the new length makes no face.
    go_on(session, segment, last_->continued && !made_face);
    return {};
  }

  /// Continues the chain from the end of a segment that was just drawn, or ends it.
  void go_on(const Session& session, const Segment& drawn, bool may_continue) {
    const auto* drawing = std::get_if<Drawing>(&phase_);
    // Taken from phase_ before it is replaced below, so the start of the chain is carried from
    // segment to segment.
    const std::optional<Vec3> first = drawing ? drawing->first : std::nullopt;
    const bool closes_loop = first && distance(*first, drawn.b) <= kTolerance;
    const bool continued =
        may_continue && !closes_loop && session.continue_lines && session.line_flag != DrawStyle::ClickDrag;
    last_ = LastSegment{drawn, continued};
    if (continued) {
      // The new phase starts with aimed false, which is what lets a length typed at once correct
      // the segment just drawn.
      phase_ = Drawing{first, drawn.b};
    } else {
      phase_ = Idle{};
    }
  }

  std::optional<Ray> ray_;  ///< Of the latest pointer event.
  std::optional<DrawingCursor> cursor_;
  Phase phase_;
  std::optional<Press> press_;  ///< While the button is held, in either phase.
  /// What the newest step drew, while typed values may still change it: in every phase, as the step is.
  std::optional<LastSegment> last_;
  AmendableStep step_;
};

}  // namespace

NewTool new_line_tool(Session&) { return std::make_unique<LineTool>(); }

}  // namespace qm
