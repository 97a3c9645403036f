/*
 * Turns the accepted spellings of a shortcut into one text, so that two shortcuts can be compared
 * as plain strings. The text is split at its plus signs: the last part has to name a key, and the
 * parts before it modifiers. A user's own shortcut and a command's default both take this path.
 */
#include "ui/prefs/records/shortcut_text.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.h"
#include "ui/prefs/records/preferences.h"

namespace qm::ui {
namespace {

using desktop::Key;
using desktop::key_from_name;
using desktop::Modifiers;

constexpr std::size_t kMaxShortcutChars = 40;

struct ModifierWord {
  std::string_view word;
  bool Modifiers::*held;
};

// The words are in lower case because each part is lowered before the search. "cmd" and "ctrl" set
// the same flag and so give the same text.
constexpr ModifierWord kModifierWords[]{
    {"ctrl", &Modifiers::ctrl},    {"control", &Modifiers::ctrl}, {"cmd", &Modifiers::ctrl},
    {"command", &Modifiers::ctrl}, {"meta", &Modifiers::ctrl},    {"super", &Modifiers::ctrl},
    {"alt", &Modifiers::alt},      {"opt", &Modifiers::alt},      {"option", &Modifiers::alt},
    {"shift", &Modifiers::shift},
};

/// The key of that name as it was typed, or else with only its first letter a capital.
std::optional<Key> parse_key(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (equal_ignoring_ascii_case(name, "del")) return Key::Delete;
  if (const auto key = key_from_name(name)) return key;
  return key_from_name(ascii_upper(name.substr(0, 1)) + ascii_lower(name.substr(1)));
}

}  // namespace

std::string chord_text(Key key, Modifiers modifiers) {
  return fmt::format("{}{}{}{}", modifiers.ctrl ? "Ctrl+" : "", modifiers.alt ? "Alt+" : "",
                     modifiers.shift ? "Shift+" : "", key_name(key));
}

std::optional<std::string> format_shortcut(std::string_view text) {
  text = trim(text);
  if (char_count(text) > kMaxShortcutChars) return std::nullopt;
  // The plus sign is also the separator, so alone it would split into empty parts that name no
  // key.
  if (text == "+") return chord_text(Key::Plus, {});

  std::vector<std::string_view> parts = split(text, '+');
  const std::optional<Key> key = parse_key(parts.back());
  if (!key) return std::nullopt;
  parts.pop_back();

  Modifiers modifiers;
  for (const std::string_view part : parts) {
    const auto modifier = std::ranges::find(kModifierWords, ascii_lower(part), &ModifierWord::word);
    if (modifier == std::end(kModifierWords)) return std::nullopt;
    // Order and repeats do not matter here: "shift+cmd+k" sets the shift and ctrl flags, and
    // chord_text writes Ctrl first.
    modifiers.*modifier->held = true;
  }
  return chord_text(*key, modifiers);
}

std::optional<std::string> shortcut_text(const Preferences& prefs, std::string_view id,
                                         std::optional<std::string_view> default_shortcut) {
  if (const auto own = prefs.shortcuts.find(id); own != prefs.shortcuts.end()) {
    // An empty entry must not fall through to the default, whereas one that does not parse does.
    if (own->second.empty()) return std::nullopt;
    if (auto shortcut = format_shortcut(own->second)) return shortcut;
  }
  return default_shortcut ? format_shortcut(*default_shortcut) : std::nullopt;
}

}  // namespace qm::ui
