// The commands that read and change the preferences.

#include <fmt/format.h>

#include "base/text.h"
#include "ui/app/params.h"
#include "ui/app/ui_commands.h"
#include "ui/prefs/preferences_window.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {
namespace {

// These two limit how much of the caller's own text an error message repeats.
constexpr std::size_t kMaxEchoedLanguageChars = 16;
constexpr std::size_t kMaxEchoedKeyChars = 40;

Result<void> set_language(GuiApp& app, std::string_view text) {
  // Case and surrounding blanks do not matter: " NL " becomes "nl".
  const std::string code = ascii_lower(trim(text));
  const auto language = language_from_code(code);
  // A code has to come back unchanged from `language_from_code` and `language_code`, so a variant
  // that the first would accept as a language is still refused.
  if (code != "system" && (!language || code != language_code(*language))) {
    return fail(
        fmt::format("unknown language `{}` (en, nl, fr or system)", first_chars(code, kMaxEchoedLanguageChars)));
  }
  app.ui_state.prefs.language = code;
  apply_preferences(app);
  return {};
}

Outcome language(GuiApp& app, const Json& params) {
  Json answer;
  // The change comes first, so that the answer below tells the new state. Without a "language"
  // nothing changes and the choices are listed instead.
  if (const auto text = param_text(params, "language")) {
    QM_TRY(set_language(app, *text));
  } else {
    for (const UiLanguage available : kUiLanguages) answer["available"].push_back(language_code(available));
  }
  answer["language"] = app.ui_state.prefs.language;
  answer["shown"] = language_code(ui_language());
  return answer;
}

Outcome preferences(GuiApp& app, const Json& params) {
  // A section that is not known is passed over without an error. Only "open" set to true has an
  // effect; false does not close the window.
  if (const auto section = param_text(params, "section")) show_preferences_section(app, *section);
  if (param_flag(params, "open") == true) open_preferences_window(app);
  return preferences_to_json(app.ui_state.prefs);
}

bool window_is_open(const GuiApp& app) { return shown_preferences_section(app).has_value(); }

Outcome set_preferences(GuiApp& app, const Json& params) {
  if (!params.is_object()) return fail(R"(pass an object of preferences, e.g. {"autosaveMinutes": 5})");
  // Starting from the present preferences keeps those that the caller leaves out, and gives the
  // list of known keys.
  Json merged = preferences_to_json(app.ui_state.prefs);
  for (const auto& [key, value] : params.items()) {
    if (!merged.contains(key))
      return fail(fmt::format("unknown preference `{}`", first_chars(key, kMaxEchoedKeyChars)));
    merged[key] = value;
  }
  const Result<Preferences> prefs = preferences_from_json(merged);
  if (!prefs) return fail("preferences: " + prefs.error());
  // Reached only when every key is known and the merged whole can be read, so a request with one
  // bad entry changes nothing.
  app.ui_state.prefs = *prefs;
  apply_preferences(app);
  return preferences_to_json(app.ui_state.prefs);
}

}  // namespace

UiActions preference_actions() {
  return {
      {.id = "language", .run = language},
      {.id = "preferences", .run = preferences, .chosen = open_preferences_window, .checked = window_is_open},
      {.id = "preferences_set", .run = set_preferences},
  };
}

}  // namespace qm::ui
