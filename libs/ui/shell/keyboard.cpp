#include "ui/shell/keyboard.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "base/text.h"
#include "desktop/events.h"
#include "engine/tool_input.h"
#include "ui/app/bindings.h"
#include "ui/app/gui_app.h"
#include "ui/app/ui_commands.h"
#include "ui/kit/context.h"
#include "ui/menus/dispatch.h"
#include "ui/prefs/records/shortcut_text.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/shortcuts/editor.h"

namespace qm::ui {
namespace {

using desktop::ClipboardAction;
using kit::Key;
using kit::Modifiers;
using KeyPress = desktop::KeyEvent;

constexpr std::size_t kMaxTypedChars = 256;
/// Letters are not among them, and so stay shortcuts, unless the tool's value may be a word.
constexpr std::u32string_view kValueStarters = U"0123456789\"'*,-./<[";
/// Put on the system's clipboard, so that it does not go on holding an older text.
constexpr std::string_view kClipboardMarker = "Quillmere entities";

struct SeenModifiers {
  Modifiers held;
};

bool is_among(Key key, Key first, Key last) { return key >= first && key <= last; }

KeyEvent engine_key(std::string name, Modifiers modifiers) {
  return {.key = std::move(name), .shift = modifiers.shift, .ctrl = modifiers.ctrl, .alt = modifiers.alt};
}

KeyEvent engine_key(const KeyPress& press) {
  const std::string_view prefix = is_among(press.key, Key::Down, Key::Up) ? "Arrow" : "";
  return engine_key(std::string(prefix).append(key_name(press.key)), press.modifiers);
}

void send_key_to_engine(GuiApp& app, const KeyEvent& event) {
  const auto taken = tool_key_event(app.session, event);
  refresh_model_view(app);
  if (!taken) set_status(app, taken.error());
}

/// A tool hears of Shift going down and coming up, and of Ctrl going down. A tap of Alt goes to it first, and to the
/// ribbon's keytips only when it has no use for it (`handle_ribbon_keys`).
void send_modifier_changes(GuiApp& app, Modifiers before, Modifiers now) {
  if (now.shift != before.shift) {
    KeyEvent shift = engine_key("Shift", now);
    shift.released = !now.shift;
    send_key_to_engine(app, shift);
  }
  if (now.ctrl && !before.ctrl) send_key_to_engine(app, engine_key("Ctrl", now));
}

/// What a key press asks of the clipboard. Ctrl+C, X and V are shortcuts like any other, which the user may change;
/// the desktop's further chords, such as Shift+Insert, work as long as no command has them.
std::optional<ClipboardAction> clipboard_request(const KeyPress& press, const std::optional<ShortcutRow>& binding) {
  if (!binding) {
    return is_among(press.key, Key::A, Key::Z) ? std::nullopt : desktop::clipboard_action(press.key, press.modifiers);
  }
  if (binding->id == "cut") return ClipboardAction::Cut;
  if (binding->id == "copy") return ClipboardAction::Copy;
  if (binding->id == "paste") return ClipboardAction::Paste;
  return std::nullopt;
}

void use_clipboard(GuiApp& app, kit::Context& context, ClipboardAction action) {
  if (action == ClipboardAction::Paste) {
    if (app.session.clipboard) run_menu_command(app, "paste");
  } else if (!app.session.selection.empty()) {
    run_menu_command(app, action == ClipboardAction::Cut ? "cut" : "copy");
    if (app.session.clipboard) context.copy_text(std::string(kClipboardMarker));
  }
}

bool starts_value(const GuiApp& app, char32_t c) {
  const bool is_letter = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  return kValueStarters.contains(c) || (is_letter && app.tool_snapshot.vcb_takes_words);
}

/// Returns whether any of `typed` was meant for the box.
bool type_into_box(GuiApp& app, std::string_view typed) {
  std::string& box = app.vcb_text;
  bool meant = false;
  for (const char32_t c : decode_utf8(typed)) {
    const bool is_control = c < 32 || (c >= 127 && c < 160);
    if (is_control || (box.empty() && !starts_value(app, c))) continue;
    if (char_count(box) < kMaxTypedChars) append_char(box, c);
    meant = true;
  }
  return meant;
}

/// Returns whether the key was meant for a box that holds text.
bool edit_box(GuiApp& app, Key key) {
  std::string& box = app.vcb_text;
  switch (key) {
    case Key::Escape: box.clear(); return true;
    case Key::Backspace: box.resize(first_chars(box, char_count(box) - 1).size()); return true;
    case Key::Enter: parse_typed_value(app, std::exchange(box, {})); return true;
    default: return key == Key::Space || is_among(key, Key::Num0, Key::Z);
  }
}

/// Tools use these; any other key reaches the engine only as a shortcut.
bool is_tool_key(Key key) {
  return is_among(key, Key::Down, Key::Space) || key == Key::Delete || is_among(key, Key::A, Key::F12);
}

/// Some of the engine's commands are more in the window: they open a dialog, or fit the viewport.
bool is_chosen_in_window(const ShortcutRow& binding) {
  const UiAction* action = find_ui_action(binding.id);
  return binding.ui_owned || (action && action->chosen);
}

/// The engine locks an axis, cancels or erases with these keys before it looks for a shortcut.
bool engine_keeps(Key key) {
  return is_among(key, Key::Down, Key::Escape) || key == Key::Backspace || key == Key::Delete;
}

/// So a shortcut that the user has put on one of them, such as Alt+Left, must not go that way.
bool overrides_engine_key(const ShortcutRow& binding, Key key) {
  return engine_keeps(key) && binding.shortcut != binding.default_shortcut;
}

/// A key that no tool takes reaches the engine only as the shortcut of its command. When the window would not offer
/// that command now, it says why in its own words, as the menus do, instead of passing on the engine's refusal to a
/// caller.
bool is_refused_shortcut(const GuiApp& app, const ShortcutRow& binding, Key key) {
  return !engine_keeps(key) && key != Key::Enter && menu_command_refusal(app, binding.id);
}

void handle_key(GuiApp& app, kit::Context& context, const KeyPress& press, std::string_view typed) {
  const auto binding = command_for_key_press(app.ui_state.prefs, chord_text(press.key, press.modifiers));
  const bool is_chord = press.modifiers.ctrl || (press.modifiers.alt && binding);
  if (!is_chord && (type_into_box(app, typed) || (!app.vcb_text.empty() && edit_box(app, press.key)))) return;
  if (const auto request = clipboard_request(press, binding)) return use_clipboard(app, context, *request);
  if (binding && (is_chosen_in_window(*binding) || overrides_engine_key(*binding, press.key) ||
                  is_refused_shortcut(app, *binding, press.key))) {
    return run_menu_command(app, binding->id);
  }
  if (is_tool_key(press.key)) return send_key_to_engine(app, engine_key(press));
  if (binding) run_menu_command(app, binding->id);
}

}  // namespace

void handle_key_input(GuiApp& app, kit::Context& context) {
  const kit::Input& input = context.input();
  const Modifiers before = std::exchange(app.state<SeenModifiers>().held, input.modifiers);
  if (app.modal || context.wants_keyboard() || is_capturing_shortcut(app)) return;
  send_modifier_changes(app, before, input.modifiers);

  // A frame holds one key press at most, with the text that came of it.
  std::string typed;
  for (const desktop::TextEvent& event : input.all<desktop::TextEvent>()) typed += event.text;
  const auto keys = input.all<KeyPress>();
  const auto press = std::ranges::find(keys, desktop::Transition::Pressed, &KeyPress::transition);
  if (press != keys.end() && !is_modifier(press->key)) {
    handle_key(app, context, *press, typed);
  } else if (!input.modifiers.ctrl) {
    type_into_box(app, typed);
  }
}

}  // namespace qm::ui
