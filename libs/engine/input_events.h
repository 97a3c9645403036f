#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/words.h"
#include "geom/ray.h"
#include "infer/pick_scale.h"

namespace qm {

enum class PointerButton : std::uint8_t { Left, Middle, Right };

template <>
struct Words<PointerButton> {
  static constexpr Word<PointerButton> table[]{
      {PointerButton::Left, "left"}, {PointerButton::Middle, "middle"}, {PointerButton::Right, "right"}};
};

/// Every click is a `Down` and an `Up`; a second or third one is followed by `DoubleClick` or `TripleClick`.
enum class PointerKind : std::uint8_t { Move, Down, Up, Drag, DoubleClick, TripleClick };

/// The first word of a kind is its name; callers may use the others too.
template <>
struct Words<PointerKind> {
  using enum PointerKind;
  static constexpr Word<PointerKind> table[]{
      {Move, "move"},
      {Move, "hover"},
      {Down, "down"},
      {Down, "press"},
      {Up, "up"},
      {Up, "release"},
      {Drag, "drag"},
      {DoubleClick, "double_click"},
      {DoubleClick, "double"},
      {DoubleClick, "dblclick"},
      {DoubleClick, "doubleclick"},
      {TripleClick, "triple_click"},
      {TripleClick, "triple"},
      {TripleClick, "tripleclick"},
  };
};

struct PointerEvent {
  PointerKind kind = PointerKind::Move;
  PointerButton button = PointerButton::Left;
  Ray ray{};                         ///< Through the pointer, in the world. A tool gets a unit direction.
  std::optional<PickScale> scale{};  ///< Read it through `effective_pick_scale`.
  double x = 0;                      ///< In viewport points.
  double y = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

struct KeyEvent {
  std::string key;  ///< As the sender spells it; read it through `normalize_key_name`.
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool released = false;
};

/// The event's scale if it is usable, or else that of an ordinary perspective view from the ray's origin.
PickScale effective_pick_scale(const PointerEvent& event);

/// The key's one name, in lower case: "escape", "enter", "space", "left", "ctrl", "p".
std::string normalize_key_name(const KeyEvent& event);

/// Whether the event is the chord, such as "Ctrl+Shift+S", with no other modifier held.
bool chord_matches(std::string_view chord, const KeyEvent& event);

}  // namespace qm
