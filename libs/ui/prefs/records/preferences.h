#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/version.h"
#include "base/words.h"
#include "engine/cmd/site_map/site_credits.h"
#include "engine/draw_style.h"

namespace qm::ui {

enum class ToolbarStyle : std::uint8_t { Ribbon, Classic };

/// What dragging two fingers over a touchpad does in the viewport.
enum class TwoFingerDrag : std::uint8_t { Orbit, Pan, Zoom };

inline constexpr std::uint32_t kMaxAutosaveMinutes = 120;

/// What the Preferences window edits. After a change, call `apply_preferences`.
struct Preferences {
  std::string language = "system";     ///< A language code, or "system".
  std::uint32_t autosave_minutes = 2;  ///< 0 turns autosave off.
  bool backup = true;                  ///< Keep the previous version beside a file that is saved over.
  bool check_problems = true;          ///< Check a model when it is opened.
  bool show_welcome = true;
  ToolbarStyle toolbar_style = ToolbarStyle::Ribbon;
  DrawStyle draw_style = DrawStyle::Auto;
  bool continue_lines = true;
  std::string default_units;     ///< Of new models; empty leaves them as they are.
  std::string default_template;  ///< The file that new models start from, if any.
  bool antialiasing = true;
  std::uint32_t max_texture_size = 0;  ///< In pixels; 0 is what the graphics card allows.
  bool use_gpu = true;
  std::string models_folder;                ///< Where file dialogs start.
  std::string templates_folder;             ///< Empty for the one in the data directory.
  std::string help_url;                     ///< Empty for the built-in help.
  std::string update_url{download_page()};  ///< The releases page that "Open Download Page" opens.
  bool check_updates = true;
  bool online_maps = true;
  bool online_ai = true;
  TwoFingerDrag two_finger_drag = TwoFingerDrag::Orbit;
  std::string skipped_update;
  std::uint64_t last_update_check = 0;  ///< Seconds since 1970; 0 is never.
  /// The user's own shortcuts by command id. An empty one takes the command's default away.
  std::map<std::string, std::string, std::less<>> shortcuts;
  std::string parcel_licence{kFlemishParcelLicence};  ///< Named in the credit of the Flemish parcels.

  bool operator==(const Preferences&) const = default;
};

/// Silently brings every value within its limits.
void sanitize_preferences(Preferences& prefs);

}  // namespace qm::ui

template <>
struct qm::Words<qm::ui::ToolbarStyle> {
  using enum ui::ToolbarStyle;
  static constexpr Word<ui::ToolbarStyle> table[]{{Ribbon, "ribbon"}, {Classic, "classic"}};
};

template <>
struct qm::Words<qm::ui::TwoFingerDrag> {
  using enum ui::TwoFingerDrag;
  static constexpr Word<ui::TwoFingerDrag> table[]{{Orbit, "orbit"}, {Pan, "pan"}, {Zoom, "zoom"}};
};
