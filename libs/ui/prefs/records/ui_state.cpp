/*
 * Converts the window's state and preferences to and from JSON, and repairs a damaged stored text
 * piece by piece. The record tables tie members to keys and serve both directions. On reading,
 * each member of the stored object is tried alone as if it were the whole state; one that fails is
 * searched for the parts that can be kept, and what survives is then converted together. Limits on
 * the trays and the ribbon are applied after that, while the preferences leave here unsanitized.
 */
#include "ui/prefs/records/ui_state.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "base/function_ref.h"
#include "base/log.h"
#include "json/choice.h"
#include "json/convert.h"
#include "json/record.h"

namespace qm {

template <>
struct json::Record<ui::Preferences> {
  using P = ui::Preferences;
  static constexpr std::string_view name = "Preferences";
  // The keys are the stored format. After a key is renamed, texts stored before lack the new one,
  // so the member falls back to its default and the user's choice is lost.
  static constexpr std::tuple fields{
      defaulted("language", &P::language),
      defaulted("autosaveMinutes", &P::autosave_minutes),
      defaulted("backup", &P::backup),
      defaulted("checkProblems", &P::check_problems),
      defaulted("showWelcome", &P::show_welcome),
      defaulted("toolbarStyle", &P::toolbar_style),
      defaulted("drawStyle", &P::draw_style),
      defaulted("continueLines", &P::continue_lines),
      defaulted("defaultUnits", &P::default_units),
      defaulted("defaultTemplate", &P::default_template),
      defaulted("antialiasing", &P::antialiasing),
      defaulted("maxTextureSize", &P::max_texture_size),
      defaulted("useGpu", &P::use_gpu),
      defaulted("modelsFolder", &P::models_folder),
      defaulted("templatesFolder", &P::templates_folder),
      defaulted("helpUrl", &P::help_url),
      defaulted("updateUrl", &P::update_url),
      defaulted("checkUpdates", &P::check_updates),
      defaulted("onlineMaps", &P::online_maps),
      defaulted("onlineAi", &P::online_ai),
      defaulted("twoFingerDrag", &P::two_finger_drag),
      defaulted("skippedUpdate", &P::skipped_update),
      defaulted("lastUpdateCheck", &P::last_update_check),
      defaulted("shortcuts", &P::shortcuts),
      // Last, so that the others keep their places in the array form.
      defaulted("parcelLicence", &P::parcel_licence),
  };
};

template <>
struct json::Record<ui::RibbonPrefs> {
  static constexpr std::string_view name = "RibbonPrefs";
  static constexpr std::tuple fields{
      defaulted("collapsed", &ui::RibbonPrefs::collapsed),
      defaulted("tab", &ui::RibbonPrefs::tab),
      defaulted("quickAccess", &ui::RibbonPrefs::quick_access),
  };
};

template <>
struct json::Record<ui::TrayDef> {
  static constexpr std::string_view name = "TrayDef";
  static constexpr std::tuple fields{defaulted("name", &ui::TrayDef::name), defaulted("panels", &ui::TrayDef::panels)};
};

// Converting a UiState also needs the tables of Preferences, RibbonPrefs and TrayDef. All of them
// stand ahead of the functions that convert, because a template has to be specialized before its
// first use.
template <>
struct json::Record<ui::UiState> {
  using S = ui::UiState;
  static constexpr std::string_view name = "UiState";
  static constexpr std::tuple fields{
      defaulted("theme", &S::theme),
      defaulted("showToolbar", &S::show_toolbar),
      defaulted("showSandboxToolbar", &S::show_sandbox_toolbar),
      defaulted("showTray", &S::show_tray),
      defaulted("showStatusBar", &S::show_status_bar),
      defaulted("panelEntityInfo", &S::panel_entity_info),
      defaulted("panelTags", &S::panel_tags),
      defaulted("panelMaterials", &S::panel_materials),
      defaulted("panelOutliner", &S::panel_outliner),
      defaulted("panelComponents", &S::panel_components),
      defaulted("hideRestOfModel", &S::hide_rest_of_model),
      defaulted("hideSimilarComponents", &S::hide_similar_components),
      defaulted("showAxes", &S::show_axes),
      defaulted("panelStyles", &S::panel_styles),
      defaulted("panelShadows", &S::panel_shadows),
      defaulted("panelFog", &S::panel_fog),
      defaulted("panelEnvironment", &S::panel_environment),
      defaulted("showSceneTabs", &S::show_scene_tabs),
      defaulted("panelScenes", &S::panel_scenes),
      defaulted("panelPlants", &S::panel_plants),
      defaulted("panelGardenSetup", &S::panel_garden_setup),
      defaulted("warnSceneStyle", &S::warn_scene_style),
      defaulted("recent", &S::recent),
      defaulted("inWindowMenu", &S::in_window_menu),
      defaulted("panelSoftenEdges", &S::panel_soften_edges),
      defaulted("panelInstructor", &S::panel_instructor),
      defaulted("prefs", &S::prefs),
      defaulted("trays", &S::trays),
      defaulted("activeTray", &S::active_tray),
      defaulted("ribbon", &S::ribbon),
  };
};

namespace ui {
namespace {

constexpr std::string_view kLogTarget = "quillmere_ui::prefs";
constexpr std::size_t kMaxTabIdBytes = 64;
constexpr std::size_t kMaxQuickAccessIdBytes = 128;

template <class T>
void keep_first(std::vector<T>& list, std::size_t count) {
  // Without the size test, resize would fill a shorter list up with empty elements.
  if (list.size() > count) list.resize(count);
}

/// Whether the state can be read with this value at one place of it.
using Readable = FunctionRef<bool(const Json&)>;

// Declared ahead because it and the two functions below call each other, going one level deeper
// into the value each time.
std::optional<Json> sound_part(const Json& value, const std::string& place, Readable readable);

Json sound_members(const Json& object, const std::string& place, Readable readable) {
  Json kept = Json::object();
  for (const auto& member : object.items()) {
    // Puts the candidate back under its key and hands it to the test of the level above, so that
    // the outermost test sees a whole state. The other members are missing there and take their
    // defaults, so a failure can only come from this one.
    const auto alone = [&](const Json& value) { return readable({{member.key(), value}}); };
    if (auto part = sound_part(member.value(), place + "/" + member.key(), alone)) kept[member.key()] = *part;
  }
  return kept;
}

// Dropped elements leave no gap. In "recent", ["a", 5, "b"] becomes ["a", "b"], and the 5 is
// logged as "/recent/1", its place in the stored text.
Json sound_elements(const Json& array, const std::string& place, Readable readable) {
  const auto alone = [&](const Json& value) { return readable(Json::array({value})); };
  Json kept = Json::array();
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (auto part = sound_part(array[i], fmt::format("{}/{}", place, i), alone)) kept.push_back(*part);
  }
  return kept;
}

/// `value` without the members and elements that keep it from being read.
std::optional<Json> sound_part(const Json& value, const std::string& place, Readable readable) {
  // A sound value is kept whole at the first test, so only damaged branches are searched further.
  if (readable(value)) return std::make_optional(value);
  // An empty container of the same type shows whether an object or an array can stand here at all.
  // If even that is refused, the parts are not searched and the value is dropped whole.
  if (value.is_structured() && readable(Json(value.type()))) {
    const Json kept =
        value.is_object() ? sound_members(value, place, readable) : sound_elements(value, place, readable);
    // Parts that can be read one by one may still fail together, so what is left is tested once
    // more.
    if (readable(kept)) return std::make_optional(kept);
  }
  log_warn(kLogTarget, "the stored setting {} is damaged and takes its default", place);
  return std::nullopt;
}

}  // namespace

void sanitize_ribbon_prefs(RibbonPrefs& ribbon) {
  // Only the length is tested, so a short id that names no tab is kept.
  if (ribbon.tab.size() > kMaxTabIdBytes) ribbon.tab = RibbonPrefs{}.tab;
  std::vector<std::string>& ids = ribbon.quick_access;
  std::erase_if(ids, [](const std::string& id) {
    return id.empty() || id.size() > kMaxQuickAccessIdBytes || id == "save" || id == "undo" || id == "redo";
  });
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  // The cut comes last, so that the entries dropped above use up none of the 16 places.
  keep_first(ids, kMaxQuickAccessEntries);
}

Json ui_state_to_json(const UiState& state) { return json::to_value(state); }
Json preferences_to_json(const Preferences& prefs) { return json::to_value(prefs); }
Json trays_to_json(const std::vector<TrayDef>& trays) { return json::to_value(trays); }

Result<Preferences> preferences_from_json(const Json& value) {
  return map_error(json::from_value<Preferences>(value), [](const json::Error& error) { return error.text(); });
}

std::string stored_text(const UiState& state) {
  Json value = ui_state_to_json(state);
  // The table writes this key for ui_state_to_json, so it has to be taken out of the stored form
  // here.
  value.erase("inWindowMenu");
  return json::compact(value);
}

UiState read_stored_text(std::string_view text) {
  const auto stored = json::parse(text);
  // Text that does not parse offers no parts to save, so everything takes its default. An array is
  // turned away too, although records have an array form.
  if (!stored || !stored->is_object()) {
    log_warn(kLogTarget, "the stored settings are no JSON object and take their defaults");
    return {};
  }
  // The test is the conversion itself, so the repair and the final reading cannot disagree on what
  // is readable.
  const auto readable = [](const Json& value) { return json::from_value<UiState>(value).has_value(); };
  UiState state = json::from_value<UiState>(sound_members(*stored, "", readable)).value_or(UiState{});
  // A stored text may still hold this key, and the table would read it; this makes the value start
  // as true whatever the text says.
  state.in_window_menu = true;
  // Trays beyond the first 32 are dropped. The active tray may then name one that is gone, which
  // counts as the default tray.
  keep_first(state.trays, kMaxTrays);
  sanitize_ribbon_prefs(state.ribbon);
  return state;
}

}  // namespace ui
}  // namespace qm
