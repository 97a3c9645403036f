/*
 * Loads the state once at construction, then compares it with the last saved copy at each tick and
 * writes it when they differ.
 */
#include "ui/prefs/stored_state.h"

#include "base/log.h"
#include "ui/app/gui_app.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {
namespace {

constexpr std::string_view kKey = "quillmere.prefs";
constexpr std::string_view kFormerKey = "hexdune.prefs";
constexpr double kSaveIntervalMs = 30'000;

}  // namespace

StoredState::StoredState(desktop::SettingsStore store, GuiApp& app) : store_(std::move(store)) {
  std::optional<std::string> text = store_.get(kKey);
  if (!text) text = store_.get(kFormerKey);
  if (text) app.ui_state = read_stored_text(*text);
  set_recent_files(app.session, app.ui_state.recent);
  apply_preferences(app);
  refresh_model_view(app);
  // Copied last, so that what the calls above change in the state does not count as unsaved.
  saved_ = app.ui_state;
}

std::optional<double> StoredState::tick(const GuiApp& app) {
  if (app.ui_state == saved_) return std::nullopt;
  // After a save at 10,000 ms, a change seen at 25,000 ms has 15 seconds to wait. The first save
  // does not wait.
  const double wait_ms = saved_at_ms_ ? *saved_at_ms_ + kSaveIntervalMs - app.frame_ms : 0;
  if (wait_ms > 0) return wait_ms / 1000;
  save(app);
  return std::nullopt;
}

void StoredState::save(const GuiApp& app) {
  // Set before the write, so a failed write is not tried again at every tick.
  saved_ = app.ui_state;
  saved_at_ms_ = app.frame_ms;
  if (const auto stored = store_.set(kKey, stored_text(saved_)); !stored) {
    log_warn("quillmere_ui::prefs", "the settings were not stored: {}", stored.error());
  }
}

}  // namespace qm::ui
