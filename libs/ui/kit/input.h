#pragma once

#include <array>
#include <optional>
#include <variant>
#include <vector>

#include "desktop/cursor.h"
#include "desktop/events.h"

namespace qm::ui::kit {

using desktop::Button;
using desktop::Cursor;
using desktop::Key;
using desktop::Modifiers;

inline constexpr Modifiers kCtrl{.ctrl = true};
inline constexpr Modifiers kAlt{.alt = true};
inline constexpr Modifiers kShift{.shift = true};

/// A pointer that moves farther than this, in points, between press and release drags and does not click.
inline constexpr double kClickDistance = 6;

struct ButtonState {
  bool held = false;
  /// Went down, or came up, in this frame.
  bool pressed = false;
  bool released = false;
  /// In the frame of a release that did not drag: 1 for a click, 2 for a double click, 3 for a triple click. Else 0.
  int clicks = 0;
  /// Where it last went down, and whether the pointer has left that spot since.
  Vec2 press_position;
  bool dragged = false;
};

/// The pointer and the keyboard in this frame. Queued input is dealt out so that a frame holds at most one button
/// event or one key press, and the pointer has arrived before it presses.
struct Input {
  /// None while the pointer is outside the window.
  std::optional<Vec2> pointer;
  Vec2 pointer_delta;
  Modifiers modifiers;
  std::array<ButtonState, 3> buttons;
  /// This frame's events in order, without those that were consumed.
  std::vector<desktop::Event> events;

  const ButtonState& button(Button which = Button::Primary) const { return buttons[static_cast<std::size_t>(which)]; }

  /// Whether `key` went down (or repeated) with exactly these modifiers.
  bool key_pressed(Key key, Modifiers with = {}) const;
  /// The same, and nobody else sees the press.
  bool consume_key(Key key, Modifiers with = {});

  /// This frame's events of one kind.
  template <class Kind>
  std::vector<Kind> all() const {
    std::vector<Kind> found;
    for (const auto& event : events) {
      if (const auto* one = std::get_if<Kind>(&event)) found.push_back(*one);
    }
    return found;
  }

  /// The same, and nobody else sees them.
  template <class Kind>
  std::vector<Kind> consume_all() {
    auto found = all<Kind>();
    std::erase_if(events, [](const auto& event) { return std::holds_alternative<Kind>(event); });
    return found;
  }
};

}  // namespace qm::ui::kit
