/*
 * Follows the primary button from frame to frame and turns it into events for the active tool. The
 * state lives with the document, while a driver is made anew for each frame. A press of the Select
 * tool is held back until it proves to be a click or a rubber band; other tools hear of the press
 * at once. Within a frame the order is press, movement, release, repeated clicks and finally
 * hover, so a press and release in one frame still reach the tool in sequence.
 */
#include "ui/viewport/tool_pointer.h"

#include <utility>

#include "engine/tool_input.h"
#include "engine/tools/select.h"
#include "ui/app/gui_app.h"

namespace qm::ui {
namespace {

using kit::Button;

/// Points. A press of the Select tool that moves farther than this is a rubber band.
constexpr double kBandThreshold = 4;

// `start` stays where the button went down, while `latest` keeps the last known position, which
// serves the release when the pointer has none.
struct Press {
  enum class Phase { Undecided, Band, WithTool };
  Phase phase;
  Vec2 start;
  Vec2 latest;
};

/// All that decides what a tool makes of the pointer.
struct Sight {
  Camera camera;
  Vec2 position;
  kit::Modifiers modifiers;
  std::uint64_t revision;
  std::string tool;
  bool operator==(const Sight&) const = default;
};

struct ToolPointer {
  std::optional<Press> press;
  std::optional<Sight> last_move;
  bool over_view = false;
};

/// One frame's dealings with the tool.
class ToolDriver {
 public:
  ToolDriver(GuiApp& app, const ViewPointer& pointer) : app_(app), pointer_(pointer) {}

  void run() {
    // The exchange stores the new value whatever follows, so leaving is noticed once. During a
    // press it is not reported.
    if (std::exchange(state().over_view, pointer_.over_view) && !pointer_.over_view && !state().press) {
      note_pointer_left_view(app_);
      state().last_move.reset();
    }
    if (pointer_.pressed(Button::Primary)) begin(*pointer_.position);
    if (state().press && pointer_.position) follow(*state().press, *pointer_.position);
    // The press is taken out of the state before it is finished, so no gesture is running any more
    // while the tool handles the release.
    if (state().press && !pointer_.held(Button::Primary)) finish(*std::exchange(state().press, std::nullopt));
    if (const int clicks = pointer_.clicks(Button::Primary); clicks > 1) {
      send(clicks == 2 ? PointerKind::DoubleClick : PointerKind::TripleClick, *pointer_.position);
    }
    // A pointer at rest sends nothing until the camera, modifiers, revision or tool changes what
    // it would mean.
    if (pointer_.over_view && !state().press && state().last_move != sight()) send_move(PointerKind::Move);
  }

 private:
  ToolPointer& state() const { return app_.document_state<ToolPointer>(); }

  Sight sight() const {
    const Session& session = app_.session;
    return {session.model.camera, *pointer_.position, pointer_.input.modifiers, session.revision,
            std::string(active_tool_id(session))};
  }

  void send(PointerKind kind, Vec2 position) {
    const auto sent = send_pointer_event(app_, pointer_event_at(app_, position, kind, pointer_.input.modifiers));
    if (!sent) set_status(app_, sent.error());
  }

  void send_move(PointerKind kind) {
    send(kind, *pointer_.position);
    // Taken after the event, because handling it may change the revision; an earlier sight would
    // then differ in the next frame and send the move again.
    state().last_move = sight();
  }

  void begin(Vec2 position) {
    const bool selecting = active_tool_id(app_.session) == kSelectToolId;
    state().press = Press{selecting ? Press::Phase::Undecided : Press::Phase::WithTool, position, position};
    if (!selecting) send(PointerKind::Down, position);
  }

  void follow(Press& press, Vec2 position) {
    const bool moved = std::exchange(press.latest, position) != position;
    if (press.phase == Press::Phase::WithTool) {
      if (moved && pointer_.held(Button::Primary)) send_move(PointerKind::Drag);
    } else if (distance(press.start, position) > kBandThreshold) {
      // Once a band, the press stays one, even if the pointer comes back to within the threshold.
      press.phase = Press::Phase::Band;
    }
  }

  void finish(const Press& press) {
    switch (press.phase) {
      // The tool has heard nothing yet, so it gets both halves of the click now, at the place of
      // the press: a drift of up to 4 points does not shift it.
      case Press::Phase::Undecided: send(PointerKind::Down, press.start); return send(PointerKind::Up, press.start);
      case Press::Phase::Band: return select_in_band(app_, {press.start, press.latest}, pointer_.input.modifiers);
      case Press::Phase::WithTool: return send(PointerKind::Up, press.latest);
    }
  }

  GuiApp& app_;
  const ViewPointer& pointer_;
};

}  // namespace

void drive_tool(GuiApp& app, const ViewPointer& pointer) { ToolDriver(app, pointer).run(); }

void abandon_tool_gesture(GuiApp& app) { app.document_state<ToolPointer>().press.reset(); }

bool tool_gesture_running(const GuiApp& app) { return app.document_state<ToolPointer>().press.has_value(); }

std::optional<RubberBand> rubber_band(const GuiApp& app) {
  const auto& press = app.document_state<ToolPointer>().press;
  if (!press || press->phase != Press::Phase::Band) return std::nullopt;
  return RubberBand{press->start, press->latest};
}

}  // namespace qm::ui
