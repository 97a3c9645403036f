/*
 * Brings pointer and key events from different senders to one form, so that tools and shortcuts
 * can compare them directly.
 */
#include "engine/input_events.h"

#include <algorithm>
#include <vector>

#include "base/text.h"

namespace qm {

PickScale effective_pick_scale(const PointerEvent& event) {
  constexpr double kUsualPixelAngle = 0.0008;
  if (event.scale && pick_scale_is_valid(*event.scale)) return *event.scale;
  return PerspectiveScale{event.ray.origin, kUsualPixelAngle};
}

std::string normalize_key_name(const KeyEvent& event) {
  // Tested before trimming, which would leave nothing of a space.
  if (event.key == " ") return "space";
  constexpr std::string_view kArrow = "arrow";
  std::string name = ascii_lower(trim(event.key));
  // "ArrowLeft" becomes "arrowleft" and then "left".
  if (name.starts_with(kArrow)) name.erase(0, kArrow.size());
  if (name == "esc") return "escape";
  if (name == "return") return "enter";
  if (name == "cmd" || name == "command" || name == "control" || name == "option") return "ctrl";
  return name;
}

bool chord_matches(std::string_view chord, const KeyEvent& event) {
  const std::string lower = ascii_lower(chord);
  // The parts are views into `lower`, which must outlive them. "Ctrl+Shift+S" gives the modifiers
  // "ctrl" and "shift" and the key "s". Apart from "del", a chord must spell its key as
  // `normalize_key_name` returns it.
  std::vector<std::string_view> parts = split(lower, '+');
  const std::string_view key = parts.back() == "del" ? "delete" : parts.back();
  parts.pop_back();
  const auto holds = [&](std::string_view modifier) { return std::ranges::find(parts, modifier) != parts.end(); };
  return key == normalize_key_name(event) && holds("ctrl") == event.ctrl && holds("shift") == event.shift &&
         holds("alt") == event.alt;
}

}  // namespace qm
