/*
 * Maps a key and its modifiers to the clipboard action they ask for, or to nothing, without
 * keeping state.
 */
#include "desktop/events.h"

namespace qm::desktop {

std::optional<ClipboardAction> clipboard_action(Key key, Modifiers modifiers) {
  // Compares the whole set, so Ctrl+Shift+C is not a copy. The dedicated keys below work with any
  // modifiers.
  const bool ctrl = modifiers == Modifiers{.ctrl = true};
  const bool shift = modifiers == Modifiers{.shift = true};
  if (key == Key::Copy || (ctrl && (key == Key::C || key == Key::Insert))) return ClipboardAction::Copy;
  if (key == Key::Cut || (ctrl && key == Key::X)) return ClipboardAction::Cut;
  if (key == Key::Paste || (ctrl && key == Key::V) || (shift && key == Key::Insert)) return ClipboardAction::Paste;
  return std::nullopt;
}

}  // namespace qm::desktop
