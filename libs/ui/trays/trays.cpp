/*
 * Carries out the tray commands on `UiState` and answers which panels the shown tray has. A tray
 * is known by its name alone: `active_tray` holds the name of the shown one, and is empty for the
 * default tray, which is not in the list. Each command that changes something checks its
 * parameters first, so a failed one leaves the state as it was, and each answers with the
 * resulting state.
 */
#include "ui/trays/trays.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.h"
#include "engine/references.h"
#include "model/core/names.h"
#include "ui/app/params.h"
#include "ui/app/ui_commands.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/trays/tray_windows.h"

namespace qm::ui {
namespace {

constexpr std::string_view kDefaultTray = "Default Tray";
constexpr std::size_t kMaxNameChars = 60;
// Entries of a `panels` array after the 28th are neither checked nor kept.
constexpr std::size_t kMaxPanelsRead = 28;
constexpr std::size_t kMaxEchoedPanelChars = 30;

using PanelIds = std::vector<std::string>;

PanelIds all_panel_ids() {
  PanelIds ids;
  for (const TrayPanel& panel : tray_panels()) ids.emplace_back(panel.id);
  return ids;
}

bool is_default_tray_name(std::string_view name) { return equal_ignoring_ascii_case(name, kDefaultTray); }

// The name that comes back may differ from the text given, as it is trimmed, filtered and cut;
// callers must store the result, not their input.
Result<std::string> validate_tray_name(std::string_view text) {
  const std::string name = keep_printable(trim(text), kMaxNameChars);
  if (name.empty()) return fail(std::string(tr("trays.need_name")));
  // Both the English name, in any ASCII case, and its translation in the current language are
  // refused, so that no named tray passes for the default one.
  if (is_default_tray_name(name) || name == default_tray_name()) return fail(std::string(tr("trays.reserved")));
  return name;
}

/// None without the parameter "panels".
Result<std::optional<PanelIds>> parse_panel_ids(const Json& params) {
  const Json* given = find_param(params, "panels");
  if (!given) return std::nullopt;
  if (!given->is_array()) return fail("`panels` must be an array of panel ids");
  PanelIds ids;
  for (std::size_t i = 0; i < std::min(given->size(), kMaxPanelsRead); ++i) {
    const std::string id(text_or_empty((*given)[i]));
    if (!find_tray_panel(id)) {
      return fail(fmt::format("unknown panel `{}` (one of {})", first_chars(id, kMaxEchoedPanelChars),
                              join(all_panel_ids(), ", ")));
    }
    // A repeated id keeps its first place: fog, tags, fog gives fog, tags.
    if (std::ranges::count(ids, id) == 0) ids.push_back(id);
  }
  return ids;
}

std::string name_param(const Json& params) { return param_text(params, "name").value_or(""); }

// The match is exact, including case. The pointer leads into `state.trays` and holds only until a
// tray is added or erased.
Result<TrayDef*> tray_named(UiState& state, std::string_view name) {
  const auto found = std::ranges::find(state.trays, name, &TrayDef::name);
  if (found == state.trays.end()) return fail(tr_args("trays.unknown", {{"name", first_chars(name, kMaxNameChars)}}));
  return &*found;
}

Result<void> require_free_name(UiState& state, const std::string& name) {
  // Here finding a tray is the failure. "Work" and "work" count as different names.
  if (tray_named(state, name)) return fail(tr_args("trays.exists", {{"name", name}}));
  return {};
}

Outcome new_tray(GuiApp& app, const Json& params) {
  UiState& state = app.ui_state;
  const auto panels = QM_TRY(parse_panel_ids(params));
  const std::string name = QM_TRY(validate_tray_name(name_param(params)));
  QM_TRY(require_free_name(state, name));
  if (state.trays.size() >= kMaxTrays) return fail(fmt::format("at most {} trays", kMaxTrays));
  // Without `panels` the new tray starts out empty.
  state.trays.push_back({name, panels.value_or(PanelIds{})});
  state.active_tray = name;
  state.show_tray = true;
  return tray_state_json(state);
}

Outcome tray_show(GuiApp& app, const Json& params) {
  UiState& state = app.ui_state;
  const std::string name = name_param(params);
  // A missing name reads as empty, so the command without parameters shows the default tray.
  if (name.empty() || is_default_tray_name(name)) {
    state.active_tray.clear();
  } else {
    state.active_tray = QM_TRY(tray_named(state, name))->name;
  }
  state.show_tray = true;
  return tray_state_json(state);
}

Outcome tray_update(GuiApp& app, const Json& params) {
  UiState& state = app.ui_state;
  const auto panels = QM_TRY(parse_panel_ids(params));
  const std::string old_name = name_param(params);
  std::string name = old_name;
  if (const auto rename = param_text(params, "rename")) name = QM_TRY(validate_tray_name(*rename));
  // An unchanged name skips this check, which would otherwise find the tray itself and report its
  // name as taken.
  if (name != old_name) QM_TRY(require_free_name(state, name));

  TrayDef* tray = QM_TRY(tray_named(state, old_name));
  // No `panels` keeps the current ones, while an empty array empties the tray.
  if (panels) tray->panels = *panels;
  // The shown tray is remembered by name, so the name has to follow the change; otherwise
  // `shown_tray` would find nothing and fall back to the default tray.
  if (state.active_tray == old_name) state.active_tray = name;
  tray->name = name;
  return tray_state_json(state);
}

Outcome tray_delete(GuiApp& app, const Json& params) {
  UiState& state = app.ui_state;
  const std::string name = name_param(params);
  QM_TRY(tray_named(state, name));
  std::erase_if(state.trays, [&](const TrayDef& tray) { return tray.name == name; });
  if (state.active_tray == name) state.active_tray.clear();
  return tray_state_json(state);
}

Outcome list_trays(GuiApp& app, const Json&) { return tray_state_json(app.ui_state); }

}  // namespace

std::string_view default_tray_name() { return tr_menu(kDefaultTray); }

const TrayDef* shown_tray(const UiState& state) {
  const auto found = std::ranges::find(state.trays, state.active_tray, &TrayDef::name);
  // An active name that matches no tray also gives null, and so shows the default tray.
  return state.active_tray.empty() || found == state.trays.end() ? nullptr : &*found;
}

std::vector<const TrayPanel*> panels_of(const TrayDef& tray) {
  std::vector<const TrayPanel*> panels;
  for (const std::string& id : tray.panels) {
    if (const TrayPanel* panel = find_tray_panel(id)) panels.push_back(panel);
  }
  return panels;
}

std::vector<const TrayPanel*> active_tray_panels(const UiState& state) {
  const TrayDef* tray = shown_tray(state);
  // The temporary tray may go at once: the pointers lead into the lasting panel table.
  return tray ? panels_of(*tray) : panels_of({"", all_panel_ids()});
}

Json shown_tray_json(const UiState& state) {
  const TrayDef* tray = shown_tray(state);
  PanelIds ids;
  for (const TrayPanel* panel : active_tray_panels(state)) ids.emplace_back(panel->id);
  return {{"shown", tray ? tray->name : default_tray_name()}, {"panels", ids}};
}

// Here `shown` is null for the default tray, where `shown_tray_json` gives its translated name,
// and `panels` lists every panel that exists, not those of the shown tray.
Json tray_state_json(const UiState& state) {
  return {{"shown", state.active_tray.empty() ? Json() : Json(state.active_tray)},
          {"trays", trays_to_json(state.trays)},
          {"panels", all_panel_ids()}};
}

UiActions tray_actions() {
  // Where there is a third item, it opens the window that belongs to the command; `manage_trays`
  // itself only lists the trays.
  return {{"new_tray", new_tray, open_new_tray_window},
          {"tray_show", tray_show},
          {"tray_update", tray_update},
          {"tray_delete", tray_delete},
          {"manage_trays", list_trays, open_manage_trays_window}};
}

}  // namespace qm::ui
