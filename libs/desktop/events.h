#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "desktop/key.h"
#include "geom/vec.h"

namespace qm::desktop {

enum class Button : std::uint8_t { Primary, Secondary, Middle };

/// Whether a key or button went down or came up.
enum class Transition : std::uint8_t { Pressed, Released };

/// The pointer moved. Positions are in points from the window's top-left corner.
struct PointerMoved {
  Vec2 position;
};

/// The pointer left the window.
struct PointerLeft {};

struct ButtonEvent {
  Button button = Button::Primary;
  Transition transition = Transition::Pressed;
  Vec2 position;
  /// 2 for the second click of a double click, 3 for the third, and so on.
  int clicks = 1;
  Modifiers modifiers = {};
};

/// A wheel turns in whole lines; a touchpad scrolls by points.
enum class WheelUnit : std::uint8_t { Lines, Points };

struct WheelEvent {
  /// How far the content should move: positive is right and down (the wheel rolled away from the user).
  Vec2 delta;
  WheelUnit unit = WheelUnit::Lines;
  Modifiers modifiers = {};
};

/// A key went down (again and again while it is held) or came up. `modifiers` is the state after the event.
struct KeyEvent {
  Key key = Key::Escape;
  Transition transition = Transition::Pressed;
  Modifiers modifiers = {};
};

/// Characters were typed. It follows the press of the key that typed them.
struct TextEvent {
  std::string text;
};

enum class ClipboardAction : std::uint8_t { Copy, Cut, Paste };

/// What a chord asks of the clipboard, if anything.
std::optional<ClipboardAction> clipboard_action(Key key, Modifiers modifiers);

/// Follows the press of a clipboard chord. A paste carries the clipboard's text, which may be empty.
struct ClipboardEvent {
  ClipboardAction action = ClipboardAction::Copy;
  std::string text = {};
};

struct FileDropped {
  std::filesystem::path path;
};

/// The window lost the keyboard: whatever was held no longer is.
struct FocusLost {};

/// The user asked to close the window. It stays open until its owner destroys it.
struct CloseRequested {};

/// One thing that the user did. Events keep their order, so that no quick click or chord is lost.
using Event = std::variant<PointerMoved, PointerLeft, ButtonEvent, WheelEvent, KeyEvent, TextEvent, ClipboardEvent,
                           FileDropped, FocusLost, CloseRequested>;

}  // namespace qm::desktop
