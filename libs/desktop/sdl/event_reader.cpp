/*
 * Translates each SDL event into none, one or two events of the program, appended in order. `read`
 * picks by type and scales pointer positions to points; `read_key` finds the key, and adds a
 * clipboard event after the key event when the chord asks for one. The held modifiers are
 * remembered from the last key event, because the button and wheel events made here take theirs
 * from that memory. Texts that SDL allocates are freed here, whether or not they lead to an event.
 */
#include "desktop/sdl/event_reader.h"

#include <cmath>
#include <memory>

#include <SDL_clipboard.h>

namespace qm::desktop {
namespace {

/// SDL reports a touchpad's travel in tenths.
constexpr double kPointsPerScrollUnit = 10;

// Searched before the ranges in `key_of`. Keypad 0 needs an entry because SDL numbers it after
// keypad 9 and not before keypad 1. Tab, Escape, Backspace and Delete have codes below 0x80, but
// `key_from_character` does not know them.
constexpr std::pair<SDL_Keycode, Key> kNamedKeys[] = {{SDLK_DOWN, Key::Down},
                                                      {SDLK_LEFT, Key::Left},
                                                      {SDLK_RIGHT, Key::Right},
                                                      {SDLK_UP, Key::Up},
                                                      {SDLK_ESCAPE, Key::Escape},
                                                      {SDLK_TAB, Key::Tab},
                                                      {SDLK_BACKSPACE, Key::Backspace},
                                                      {SDLK_RETURN, Key::Enter},
                                                      {SDLK_KP_ENTER, Key::Enter},
                                                      {SDLK_INSERT, Key::Insert},
                                                      {SDLK_DELETE, Key::Delete},
                                                      {SDLK_HOME, Key::Home},
                                                      {SDLK_END, Key::End},
                                                      {SDLK_PAGEUP, Key::PageUp},
                                                      {SDLK_PAGEDOWN, Key::PageDown},
                                                      {SDLK_COPY, Key::Copy},
                                                      {SDLK_CUT, Key::Cut},
                                                      {SDLK_PASTE, Key::Paste},
                                                      {SDLK_KP_PLUS, Key::Plus},
                                                      {SDLK_KP_MINUS, Key::Minus},
                                                      {SDLK_KP_DIVIDE, Key::Slash},
                                                      {SDLK_KP_PERIOD, Key::Period},
                                                      {SDLK_KP_0, Key::Num0},
                                                      {SDLK_AC_BACK, Key::BrowserBack},
                                                      {SDLK_LSHIFT, Key::ShiftLeft},
                                                      {SDLK_RSHIFT, Key::ShiftRight},
                                                      {SDLK_LCTRL, Key::ControlLeft},
                                                      {SDLK_RCTRL, Key::ControlRight},
                                                      {SDLK_LALT, Key::AltLeft},
                                                      {SDLK_RALT, Key::AltRight},
                                                      {SDLK_LGUI, Key::SuperLeft},
                                                      {SDLK_RGUI, Key::SuperRight}};

std::optional<Key> key_of(const SDL_Keysym& symbol) {
  const SDL_Keycode code = symbol.sym;
  for (const auto& [named, key] : kNamedKeys) {
    if (named == code) return key;
  }
  // SDL's codes for F1 to F12 and for F13 to F24 are two separate runs, so each is counted from
  // its own start: F15 is two places after F13.
  if (code >= SDLK_F1 && code <= SDLK_F12) return key_after(Key::F1, code - SDLK_F1);
  if (code >= SDLK_F13 && code <= SDLK_F24) return key_after(Key::F13, code - SDLK_F13);
  if (code >= SDLK_KP_1 && code <= SDLK_KP_9) return key_after(Key::Num1, code - SDLK_KP_1);
  // A code below 0x80 is the ASCII character that the layout gives the key, so on a French
  // keyboard the key in the place of Q yields `A`. Other codes, such as 0xe9 for é, go on to the
  // checks by position.
  if (const auto key = code < 0x80 ? key_from_character(static_cast<char>(code)) : std::nullopt) return key;
  // In a layout without Latin letters, shortcuts go by position.
  if (symbol.scancode >= SDL_SCANCODE_A && symbol.scancode <= SDL_SCANCODE_Z) {
    return key_after(Key::A, symbol.scancode - SDL_SCANCODE_A);
  }
  // Comes after the look at the character: the extra key yields `Backslash` where it types a
  // backslash, and `IntlBackslash` where it types '<', which no key stands for.
  if (symbol.scancode == SDL_SCANCODE_NONUSBACKSLASH) return Key::IntlBackslash;
  return std::nullopt;
}

/// Copies and frees a text that SDL allocated.
std::string take_text(char* text) {
  // Frees the text after the returned string has been built, and also if building it throws. A
  // null text gives an empty string.
  const std::unique_ptr<char, decltype(&SDL_free)> owner(text, SDL_free);
  return text ? text : "";
}

std::optional<Button> button_of(std::uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return Button::Primary;
    case SDL_BUTTON_RIGHT: return Button::Secondary;
    case SDL_BUTTON_MIDDLE: return Button::Middle;
    // Further buttons, such as those on a mouse's side, lead to no event.
    default: return std::nullopt;
  }
}

WheelEvent wheel_of(const SDL_MouseWheelEvent& wheel, Modifiers modifiers) {
  const Vec2 delta{-wheel.preciseX, wheel.preciseY};
  // Whole numbers on both axes are taken for the notches of a wheel. A vertical travel of 1 gives
  // 1 line, while 0.3 gives 3 points.
  const bool notches = delta.x == std::round(delta.x) && delta.y == std::round(delta.y);
  if (notches) return {delta, WheelUnit::Lines, modifiers};
  return {delta * kPointsPerScrollUnit, WheelUnit::Points, modifiers};
}

Transition transition_of(std::uint8_t state) {
  return state == SDL_PRESSED ? Transition::Pressed : Transition::Released;
}

}  // namespace

void EventReader::read(const SDL_Event& event, double units_per_point, std::vector<Event>& events) {
  switch (event.type) {
    case SDL_MOUSEMOTION: events.push_back(PointerMoved{Vec2(event.motion.x, event.motion.y) / units_per_point}); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (const auto button = button_of(event.button.button)) {
        events.push_back(ButtonEvent{*button, transition_of(event.button.state),
                                     Vec2(event.button.x, event.button.y) / units_per_point, event.button.clicks,
                                     modifiers_});
      }
      break;
    case SDL_MOUSEWHEEL: events.push_back(wheel_of(event.wheel, modifiers_)); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: read_key(event.key, events); break;
    case SDL_TEXTINPUT: events.push_back(TextEvent{event.text.text}); break;
    case SDL_DROPFILE: events.push_back(FileDropped{take_text(event.drop.file)}); break;
    // Dropped text is not used, but SDL leaves the freeing of it to the receiver of the event.
    case SDL_DROPTEXT: SDL_free(event.drop.file); break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) events.push_back(CloseRequested{});
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) events.push_back(PointerLeft{});
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Keys released while another window has the focus are not reported here, so a modifier
        // that is still remembered would stay held.
        modifiers_ = {};
        events.push_back(FocusLost{});
      }
      break;
    default: break;
  }
}

void EventReader::read_key(const SDL_KeyboardEvent& event, std::vector<Event>& events) {
  // The right Alt key types characters on French and Belgian keyboards, so it makes no chords.
  const int held = event.keysym.mod;
  // Set before the return below, so that a key without a `Key` still brings the modifiers up to
  // date.
  modifiers_ = {.ctrl = (held & KMOD_CTRL) != 0, .alt = (held & KMOD_LALT) != 0, .shift = (held & KMOD_SHIFT) != 0};
  const auto key = key_of(event.keysym);
  // A modifier that is held down repeats without news; the repeats of other keys are passed on.
  if (!key || (event.repeat && is_modifier(*key))) return;
  events.push_back(KeyEvent{*key, transition_of(event.state), modifiers_});

  // Releases are left out, or each chord would act twice.
  const auto action = event.state == SDL_PRESSED ? clipboard_action(*key, modifiers_) : std::nullopt;
  if (!action) return;
  // The clipboard is fetched for a paste alone; `take_text` frees the copy that SDL hands out.
  events.push_back(ClipboardEvent{*action, action == ClipboardAction::Paste ? take_text(SDL_GetClipboardText()) : ""});
}

}  // namespace qm::desktop
