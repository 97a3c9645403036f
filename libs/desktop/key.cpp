/*
 * Turns keys into the names that shortcuts store and back, and characters into keys. One table
 * runs parallel to the enumerators of `Key`, so a position in it is a key's value; another runs
 * parallel to the keys from `Colon` to `Quote`; a third lists second names. Whoever inserts or
 * moves an enumerator must change the table beside it: the static_assert notices a wrong count,
 * but not a wrong order.
 */
#include "desktop/key.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace qm::desktop {
namespace {

// clang-format off
constexpr std::string_view kNames[] = {
    "Down", "Left", "Right", "Up", "Escape", "Tab", "Backspace", "Enter", "Space", "Insert", "Delete", "Home", "End",
    "PageUp", "PageDown", "Copy", "Cut", "Paste",
    "Colon", "Comma", "Backslash", "Slash", "Pipe", "Questionmark", "Exclamationmark", "OpenBracket", "CloseBracket",
    "OpenCurlyBracket", "CloseCurlyBracket", "Backtick", "Minus", "Period", "Plus", "Equals", "Semicolon", "Quote",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14", "F15", "F16", "F17", "F18",
    "F19", "F20", "F21", "F22", "F23", "F24", "F25", "F26", "F27", "F28", "F29", "F30", "F31", "F32", "F33", "F34", "F35",
    "BrowserBack", "ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft", "AltRight", "SuperLeft",
    "SuperRight", "IntlBackslash"};
// clang-format on
static_assert(std::size(kNames) == std::to_underlying(Key::IntlBackslash) + 1);

/// The symbols of the keys from `Colon` to `Quote`.
constexpr std::string_view kPunctuation = ":,\\/|?![]{}`-.+=;'";

// Accepted when a name is read but never given out by `key_name`: "Esc" that is read and named
// again becomes "Escape".
constexpr std::pair<std::string_view, Key> kAlternativeNames[] = {
    {"ArrowDown", Key::Down}, {"ArrowLeft", Key::Left}, {"ArrowRight", Key::Right}, {"ArrowUp", Key::Up},
    {"Esc", Key::Escape},     {"Return", Key::Enter},   {"Help", Key::Insert},      {"Equal", Key::Equals}};

}  // namespace

std::string_view key_name(Key key) { return kNames[std::to_underlying(key)]; }

std::optional<Key> key_from_name(std::string_view name) {
  // A single character never reaches the tables below. The one-character entries of `kNames` are
  // digits and capitals, which this finds as well.
  if (name.size() == 1) return key_from_character(name[0]);
  if (name.size() == 4 && name.starts_with("Key") && name[3] >= 'A' && name[3] <= 'Z') {
    return key_from_character(name[3]);
  }
  if (const auto found = std::ranges::find(kNames, name); found != std::end(kNames)) {
    return static_cast<Key>(found - std::begin(kNames));
  }
  for (const auto& [alternative, key] : kAlternativeNames) {
    if (alternative == name) return key;
  }
  return std::nullopt;
}

std::optional<Key> key_from_character(char character) {
  if (character >= 'a' && character <= 'z') return key_after(Key::A, character - 'a');
  if (character >= 'A' && character <= 'Z') return key_after(Key::A, character - 'A');
  if (character >= '0' && character <= '9') return key_after(Key::Num0, character - '0');
  if (character == ' ') return Key::Space;
  const auto at = kPunctuation.find(character);
  if (at == std::string_view::npos) return std::nullopt;
  // `at` counts from `Colon`: '+' stands at 14 in the symbols, and 14 places after `Colon` is
  // `Plus`.
  return key_after(Key::Colon, static_cast<int>(at));
}

// Relies on the eight modifiers standing together in `Key`.
bool is_modifier(Key key) { return key >= Key::ShiftLeft && key <= Key::SuperRight; }

}  // namespace qm::desktop
