/*
 * Spreads a backlog of window events over frames and folds them into `Input`. `start_frame` wipes
 * the momentary flags; `deal` then takes a share from the front of the queue. Each event is first
 * applied to the pointer, buttons or modifiers where it bears on them, then moved into
 * `input.events`, where key presses are looked up or consumed.
 */
#include "ui/kit/core/input_queue.h"

#include <algorithm>

#include "base/overloaded.h"

namespace qm::ui::kit {
namespace {

using desktop::ButtonEvent;
using desktop::Event;
using desktop::KeyEvent;
using desktop::Transition;

bool is_motion(const Event& event) {
  return std::holds_alternative<desktop::PointerMoved>(event) || std::holds_alternative<desktop::WheelEvent>(event);
}

/// Whether `event` belongs in the frame of the key press before it.
bool follows_key_press(const Event& event) {
  return std::holds_alternative<desktop::TextEvent>(event) || std::holds_alternative<desktop::ClipboardEvent>(event);
}

void move_pointer(Input& input, Vec2 position) {
  if (input.pointer) input.pointer_delta += position - *input.pointer;
  input.pointer = position;
  // Once set, `dragged` lasts until the next press, so moving back to where the press began does
  // not make it a click again.
  for (ButtonState& button : input.buttons) {
    if (button.held && distance(position, button.press_position) > kClickDistance) button.dragged = true;
  }
}

void change_button(Input& input, const ButtonEvent& event) {
  input.modifiers = event.modifiers;
  ButtonState& button = input.buttons[std::to_underlying(event.button)];
  if (event.transition == Transition::Pressed) {
    button = {.held = true, .pressed = true, .press_position = event.position};
  } else if (button.held) {
    button.held = false;
    button.released = true;
    // A drag ends with 0 clicks; otherwise a count of 0 becomes 1 and 5 becomes 3.
    button.clicks = button.dragged ? 0 : std::clamp(event.clicks, 1, 3);
  }
}

bool is_press_of(const Event& event, Key key, Modifiers with) {
  const auto* press = std::get_if<KeyEvent>(&event);
  return press && press->transition == Transition::Pressed && press->key == key && press->modifiers == with;
}

}  // namespace

bool Input::key_pressed(Key key, Modifiers with) const {
  return std::ranges::any_of(events, [&](const Event& event) { return is_press_of(event, key, with); });
}

bool Input::consume_key(Key key, Modifiers with) {
  // Takes out every matching press, so that whoever asks later in the frame does not find it.
  return std::erase_if(events, [&](const Event& event) { return is_press_of(event, key, with); }) > 0;
}

void InputQueue::add(std::vector<Event> events) {
  for (Event& event : events) waiting_.push_back(std::move(event));
}

void InputQueue::start_frame(Input& input) {
  input.events.clear();
  input.pointer_delta = {};
  for (ButtonState& button : input.buttons) {
    button.pressed = button.released = false;
    button.clicks = 0;
  }
}

void InputQueue::deal(Input& input) {
  if (waiting_.empty()) return;
  // A button event away from the known pointer gets a motion put before it. With the pointer at
  // (10, 10) and a press at (50, 20), this call only moves the pointer; the next finds the
  // positions equal and deals the press.
  if (const auto* button = std::get_if<ButtonEvent>(&waiting_.front()); button && input.pointer != button->position) {
    waiting_.push_front(desktop::PointerMoved{button->position});
  }
  // Read before the loop, since `deal_one` removes the front event.
  const bool motion = is_motion(waiting_.front());
  do {
    deal_one(input);
  } while (!waiting_.empty() && (motion ? is_motion(waiting_.front()) : follows_key_press(waiting_.front())));
}

void InputQueue::deal_one(Input& input) {
  match(
      waiting_.front(), [&](const desktop::PointerMoved& event) { move_pointer(input, event.position); },
      [&](const desktop::PointerLeft&) {
        // A held button keeps the last position, so that a drag outlives the pointer's leaving the
        // window.
        if (std::ranges::none_of(input.buttons, &ButtonState::held)) input.pointer.reset();
      },
      [&](const ButtonEvent& event) { change_button(input, event); },
      [&](const KeyEvent& event) { input.modifiers = event.modifiers; },
      [&](const desktop::WheelEvent& event) { input.modifiers = event.modifiers; },
      [&](const desktop::FocusLost&) {
        input.modifiers = {};
        // Held buttons come out as released, with no click counted for them.
        for (ButtonState& button : input.buttons) button.released = std::exchange(button.held, false);
      },
      [](const auto&) {});
  input.events.push_back(std::move(waiting_.front()));
  waiting_.pop_front();
}

}  // namespace qm::ui::kit
