/*
 * Brings a record of preferences within fixed limits, in place and without reporting what it
 * changed. The autosave interval and the texture size are clamped, while text that is too long is
 * replaced whole and never cut, since part of a path or address would mean something else.
 */
#include "ui/prefs/records/preferences.h"

#include <algorithm>

#include "engine/lengths.h"
#include "ui/prefs/records/shortcut_text.h"

namespace qm::ui {
namespace {

constexpr std::uint32_t kMinTextureSize = 512;
constexpr std::uint32_t kMaxTextureSize = 16'384;
constexpr std::size_t kMaxLocationBytes = 2048;
constexpr std::size_t kMaxVersionBytes = 64;
constexpr std::size_t kMaxLanguageBytes = 16;
constexpr std::size_t kMaxShortcuts = 2000;
constexpr std::size_t kMaxCommandIdBytes = 64;

}  // namespace

void sanitize_preferences(Preferences& prefs) {
  prefs.autosave_minutes = std::min(prefs.autosave_minutes, kMaxAutosaveMinutes);
  // 0 leaves the limit to the graphics card, so it has to escape the clamp, which would turn it
  // into 512.
  if (prefs.max_texture_size != 0) {
    prefs.max_texture_size = std::clamp(prefs.max_texture_size, kMinTextureSize, kMaxTextureSize);
  }
  for (std::string* location :
       {&prefs.models_folder, &prefs.templates_folder, &prefs.help_url, &prefs.update_url, &prefs.default_template}) {
    if (location->size() > kMaxLocationBytes) location->clear();
  }
  if (!parse_unit(prefs.default_units)) prefs.default_units.clear();
  if (prefs.parcel_licence.empty() || prefs.parcel_licence.size() > kMaxLocationBytes) {
    prefs.parcel_licence = kFlemishParcelLicence;
  }
  if (prefs.skipped_update.size() > kMaxVersionBytes) prefs.skipped_update.clear();
  if (prefs.language.size() > kMaxLanguageBytes) prefs.language = Preferences{}.language;
  if (prefs.shortcuts.size() > kMaxShortcuts) prefs.shortcuts.clear();
  // An empty shortcut stays, because it takes a command's default away; erasing the entry would
  // bring that default back.
  std::erase_if(prefs.shortcuts, [](const auto& entry) {
    const auto& [command, shortcut] = entry;
    return command.size() > kMaxCommandIdBytes || (!shortcut.empty() && !format_shortcut(shortcut));
  });
}

}  // namespace qm::ui
