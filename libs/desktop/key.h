#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qm::desktop {

/// A key by what it means in the user's layout, not by where it lies on the keyboard.
// clang-format off
enum class Key : std::uint8_t {
  Down, Left, Right, Up, Escape, Tab, Backspace, Enter, Space, Insert, Delete, Home, End, PageUp, PageDown,
  Copy, Cut, Paste,
  Colon, Comma, Backslash, Slash, Pipe, Questionmark, Exclamationmark, OpenBracket, CloseBracket, OpenCurlyBracket,
  CloseCurlyBracket, Backtick, Minus, Period, Plus, Equals, Semicolon, Quote,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16, F17, F18, F19, F20, F21, F22, F23, F24, F25,
  F26, F27, F28, F29, F30, F31, F32, F33, F34, F35,
  BrowserBack, ShiftLeft, ShiftRight, ControlLeft, ControlRight, AltLeft, AltRight, SuperLeft, SuperRight,
  IntlBackslash,
};
// clang-format on

/// The modifier keys that are held.
struct Modifiers {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;

  bool operator==(const Modifiers&) const = default;
};

/// The name under which shortcuts store a key: "Up", "Comma", "7", "A", "F5".
std::string_view key_name(Key key);

/// The key of a stored name, of a one-character symbol ("+", "a") or of an alternative name ("Esc", "ArrowUp", "KeyA").
std::optional<Key> key_from_name(std::string_view name);

/// The key that types `character`: a letter in either case, a digit, a space or punctuation.
std::optional<Key> key_from_character(char character);

/// Whether `key` is a Shift, Control, Alt or Super key.
bool is_modifier(Key key);

/// The key `steps` places after `first` in a run of digits, letters or function keys.
constexpr Key key_after(Key first, int steps) { return static_cast<Key>(static_cast<int>(first) + steps); }

}  // namespace qm::desktop
