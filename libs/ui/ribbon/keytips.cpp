/*
 * Hands out keytips, matches typed characters against them and recognises a tap of Alt. The
 * functions keep nothing between calls: half-typed text belongs to the caller, and AltTap holds
 * what must be remembered from frame to frame.
 */
#include "ui/ribbon/keytips.h"

#include <algorithm>
#include <utility>

#include "base/text.h"

namespace qm::ui {
namespace {

// Has no 0 and no Z, which leaves 34 second characters, from "Z1" to "ZY".
constexpr std::string_view kAfterZ = "123456789ABCDEFGHIJKLMNOPQRSTUVWXY";

std::string free_keytip(std::string_view label, std::span<const std::string> taken) {
  const auto is_free = [&](const std::string& keytip) { return std::ranges::count(taken, keytip) == 0; };
  for (const char letter : to_upper(label)) {
    // Z is not given out alone, since it would complete before "Z1" could be typed. "Line" and
    // then "Lasso" get "L" and "A".
    if (letter >= 'A' && letter < 'Z' && is_free({letter})) return {letter};
  }
  for (const char second : kAfterZ) {
    if (is_free({'Z', second})) return {'Z', second};
  }
  return "";
}

/// Losing the focus releases Alt as well, as when it was held to switch windows.
bool spoils_tap(const desktop::Event& event) {
  if (const auto* key = std::get_if<desktop::KeyEvent>(&event)) {
    return key->key != kit::Key::AltLeft && key->key != kit::Key::AltRight;
  }
  return !std::holds_alternative<desktop::PointerMoved>(event) && !std::holds_alternative<desktop::PointerLeft>(event);
}

}  // namespace

std::vector<std::string> item_keytips(std::span<const std::string> labels) {
  std::vector<std::string> keytips;
  for (const std::string& label : labels) keytips.push_back(free_keytip(label, keytips));
  return keytips;
}

std::string quick_access_keytip(std::size_t index) { return (index < 9 ? "" : "0") + std::to_string(index + 1); }

std::optional<std::size_t> keytip_type(std::string& typed, char character, std::span<const std::string> keytips) {
  // Emptied first and put back only for a beginning. If "Z1" is the only long keytip, "Z" is kept,
  // "1" then completes it, and "5" instead would leave typed empty.
  const std::string text = std::exchange(typed, {}) + character;
  if (const auto found = std::ranges::find(keytips, text); found != keytips.end()) {
    return static_cast<std::size_t>(found - keytips.begin());
  }
  if (std::ranges::any_of(keytips, [&](const std::string& keytip) { return keytip.starts_with(text); })) typed = text;
  return std::nullopt;
}

bool AltTap::update(const kit::Input& input) {
  const bool undisturbed = !input.modifiers.ctrl && !input.modifiers.shift &&
                           std::ranges::none_of(input.events, spoils_tap) &&
                           std::ranges::none_of(input.buttons, &kit::ButtonState::held);
  const bool was_held = std::exchange(held_, input.modifiers.alt);
  // A disturbed frame clears alone_, and it can't come back while Alt stays down, as was_held is
  // then true. The release therefore counts only if no frame since the press was disturbed.
  alone_ = undisturbed && (alone_ || !was_held);
  return was_held && !held_ && alone_;
}

}  // namespace qm::ui
