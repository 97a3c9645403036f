#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/words.h"
#include "json/fwd.h"
#include "ui/prefs/records/preferences.h"

namespace qm::ui {

enum class ThemePref : std::uint8_t { System, Light, Dark };

inline constexpr std::size_t kMaxTrays = 32;
inline constexpr std::size_t kMaxQuickAccessEntries = 16;

struct RibbonPrefs {
  bool collapsed = false;
  std::string tab = "home";
  std::vector<std::string> quick_access;  ///< The command ids that the user added to the quick-access bar.

  bool operator==(const RibbonPrefs&) const = default;
};

/// A tray that the user made.
struct TrayDef {
  std::string name;
  std::vector<std::string> panels;

  bool operator==(const TrayDef&) const = default;
};

/// All that the window remembers of its user from one run to the next.
struct UiState {
  ThemePref theme = ThemePref::Light;
  bool in_window_menu = true;  ///< Never stored.
  bool show_toolbar = true;
  bool show_sandbox_toolbar = false;
  bool show_tray = true;
  bool show_status_bar = true;
  bool show_axes = true;
  bool show_scene_tabs = true;
  bool hide_rest_of_model = false;
  bool hide_similar_components = false;
  bool warn_scene_style = true;  ///< Ask what to do with a changed style when a scene is added or updated.

  // Which panels of the tray are expanded.
  bool panel_entity_info = true;
  bool panel_tags = true;
  bool panel_materials = true;
  bool panel_outliner = true;
  bool panel_components = true;
  bool panel_styles = false;
  bool panel_shadows = false;
  bool panel_fog = false;
  bool panel_environment = false;
  bool panel_scenes = false;
  bool panel_plants = false;
  bool panel_garden_setup = false;
  bool panel_soften_edges = false;
  bool panel_instructor = false;

  std::vector<std::string> recent;  ///< Newest first. It follows the session's list.
  Preferences prefs;
  std::vector<TrayDef> trays;
  std::string active_tray;  ///< Empty or unknown for the default tray.
  RibbonPrefs ribbon;

  bool operator==(const UiState&) const = default;
};

/// Drops quick-access entries that are fixed, repeated or too many, and a tab id that cannot be one.
void sanitize_ribbon_prefs(RibbonPrefs& ribbon);

// The JSON forms. Every key is written, and a key that is missing takes its default.

Json ui_state_to_json(const UiState& state);
Json preferences_to_json(const Preferences& prefs);
Json trays_to_json(const std::vector<TrayDef>& trays);

/// One bad value fails the whole record. Nothing is sanitized.
Result<Preferences> preferences_from_json(const Json& value);

/// The text in which the state is stored.
std::string stored_text(const UiState& state);

/// Reads a stored text. What is damaged in it takes its default, and is logged; the rest is kept.
UiState read_stored_text(std::string_view text);

}  // namespace qm::ui

template <>
struct qm::Words<qm::ui::ThemePref> {
  using enum ui::ThemePref;
  static constexpr Word<ui::ThemePref> table[]{{System, "system"}, {Light, "light"}, {Dark, "dark"}};
};
